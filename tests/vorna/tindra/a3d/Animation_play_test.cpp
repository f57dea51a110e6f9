// The writer's sample scenes loaded from files and played in software, against golden images.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fake_sounds_fixture.h"
#include "lark/data/PakInterface.h"
#include "lark/data/PakWriter.h"
#include "picture_loader_fixture.h"
#include "platform/MessageBox.h"
#include "scene_fixture.h"
#include "support/lark/PngImage.h"
#include "support/platform/TempDir.h"
#include "vorna/tindra/a3d/AnimationRender.h"
#include "vorna/tindra/a3d/LoadAnimation.h"

namespace {

using testing_support::TempDir;
namespace a3d = vorna::tindra::a3d;
using anim_test::PictureLoader;

// The sample scenes and their sound files live under the test data folder.
const std::string kPlayData = std::string(VORNA_TEST_DATA_DIR) + "/a3d/";

// The scene drawn at t into a 200 by 200 image cleared to opaque black.
std::vector<uint32_t> picture(a3d::Animation& a, float t) {
  Lark::MemoryImage image;
  image.Create(200, 200);
  uint32_t* bits = image.GetBits();
  // Opaque black marks pixels that were not drawn, matching the golden images.
  std::fill(bits, bits + 200 * 200, 0xFF000000u);
  Lark::Graphics g(&image);
  vorna::math::Matrix4 m;
  // The golden images were drawn with this 20-pixel shift in x. Changing it makes every golden
  // image differ.
  m.translate(vorna::math::Vector3<float>(20, 0, 0));
  a.render(g, m, t, Lark::Color(255, 255, 255, 255));
  return std::vector<uint32_t>(bits, bits + 200 * 200);
}

TEST(AnimationPlay, SamplesMatchTheirGoldenImages) {
  for (const char* sample : {"sample", "sample_camera"}) {
    PictureLoader loader;
    const auto a = a3d::load_animation(kPlayData + sample + ".a3d", 2, loader);
    ASSERT_TRUE(a) << sample;
    for (float t : {0.0f, 0.6f, 1.25f}) {
      // The golden file is named from t in hundredths, rounded: 0.6 gives "a3d/sample_60.png" and
      // 1.25 gives "..._125.png". lround keeps 0.6·100 from truncating to 59.
      const std::string name =
          std::string("a3d/") + sample + "_" + std::to_string(int(std::lround(t * 100))) + ".png";
      const std::vector<uint32_t> pixels = picture(*a, t);
      EXPECT_TRUE(testing_support::MatchesGoldenPng(name, 200, 200, pixels.data())) << name;
    }
  }
}

TEST(AnimationPlay, LoadsFromAFolderAndFromAnArchiveWithoutMessages) {
  TempDir dir;
  // A folder gets the scene, its sound list and two stub sound files whose contents are "x".
  for (const auto& [name, bytes] :
       {std::pair<std::string, std::string>{"fx.a3d", TempDir::read(kPlayData + "every_class.a3d")},
        {"fx.snd", TempDir::read(kPlayData + "every_class.snd")},
        {"whoosh_0.wav", "x"},
        {"hum_loop.ogg", "x"}})
    dir.write("data/anim/" + name, bytes);
  // The queue is emptied so the final check sees only messages from these loads.
  platform::headless_message_box().clear();
  anim_test::FakeSounds sounds;
  PictureLoader loader;
  const auto old = std::filesystem::current_path();
  // The working folder becomes data, so the relative path "anim/fx.a3d" finds the scene. It is set
  // back before the later checks.
  std::filesystem::current_path(dir.path() / "data");

  const auto from_disk = a3d::load_animation("anim/fx.a3d", 1, loader);
  ASSERT_TRUE(from_disk);
  EXPECT_EQ(from_disk->sounds.size(), 2u);

  // The same folder packed and then removed: everything comes from the archive.
  const std::string archive = dir.path().string() + "/main.pak";
  pak::PackOptions options;
  options.zero_times = true;
  std::string error;
  ASSERT_TRUE(pak::PackFolder(".", archive, options, &error)) << error;
  // With the folder gone, the second load can only be served by the archive.
  std::filesystem::remove_all("anim");
  boost::shared_ptr<a3d::Animation> from_pak;
  {
    // The archive stays registered only while pak lives, so the load must happen inside this
    // scope.
    PakInterface pak;
    ASSERT_TRUE(pak.AddArchive(archive));
    from_pak = a3d::load_animation("anim/fx.a3d", 1, loader);
  }
  std::filesystem::current_path(old);
  ASSERT_TRUE(from_pak);
  EXPECT_EQ(from_pak->sounds.size(), 2u);
  // Each load asks for the two sounds by path without extension, so the list repeats once per
  // load.
  EXPECT_EQ(sounds.loaded, (std::vector<std::string>{"anim/whoosh_0", "anim/hum_loop",
                                                     "anim/whoosh_0", "anim/hum_loop"}));
  EXPECT_EQ(from_pak->objects.size(), from_disk->objects.size());
  EXPECT_TRUE(platform::headless_message_box().requests().empty());
}

TEST(AnimationPlay, ThreeHundredUpdatesFollowTheClock) {
  anim_test::FakeSounds sounds;
  PictureLoader loader;
  const auto a = a3d::load_animation(kPlayData + "sample.a3d", 2, loader);
  ASSERT_TRUE(a);
  a3d::AnimationRender r;
  r.set_animation(a);
  Lark::MemoryImage image;
  image.Create(200, 200);
  Lark::Graphics g(&image);
  std::vector<uint32_t> at_60, at_125;
  float t_60 = 0, t_125 = 0;
  for (int i = 1; i <= 300; ++i) {
    // Three hundred steps of 0.01 add up to 3 seconds within float error.
    r.update(0.01f);
    image.Clear();
    r.render(g);
    // The render's own accumulated time is kept rather than 0.6 or 1.25, because float sums drift
    // from the exact values.
    if (i == 60 || i == 125) {
      (i == 60 ? at_60 : at_125).assign(image.GetBits(), image.GetBits() + 200 * 200);
      (i == 60 ? t_60 : t_125) = r.time;
    }
  }
  EXPECT_NEAR(r.time, 3.0f, 1e-3);
  EXPECT_TRUE(r.is_finished());
  // Drawn at the render's time: the same as drawing the animation there directly.
  a3d::Animation& anim = *a;
  for (auto [frame, t] : {std::pair{&at_60, t_60}, std::pair{&at_125, t_125}}) {
    Lark::MemoryImage direct;
    direct.Create(200, 200);
    Lark::Graphics dg(&direct);
    // Drawing the animation directly with an identity matrix must match what the render draws with
    // its default placement.
    anim.render(dg, vorna::math::Matrix4(), t, Lark::Color(255, 255, 255, 255));
    EXPECT_EQ(*frame, std::vector<uint32_t>(direct.GetBits(), direct.GetBits() + 200 * 200)) << t;
  }
}

}  // namespace

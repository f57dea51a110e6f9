/*
 * Tests loading an animation file together with its textures and its sound list. Sounds resolve to
 * numbered variant files or to a file of their own name in the animation's folder. Sounds without
 * files, or that fail to load, are dropped. Missing or damaged files give no animation, and
 * textures still held after the application is gone are released. Each test gets a temp folder
 * holding a textured quad animation, and a FakeSounds member that records every sound service
 * call.
 */
#include "vorna/tindra/a3d/LoadAnimation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <boost/weak_ptr.hpp>

#include "fake_loader_fixture.h"
#include "fake_sounds_fixture.h"
#include "lark/LarkAppBase.h"
#include "lark/graphics/MemoryImage.h"
#include "platform/MessageBox.h"
#include "scene_fixture.h"
#include "support/lark/PngImage.h"
#include "support/platform/TempDir.h"
#include "support/vorna/LogCapture.h"
#include "vorna/stream.h"
#include "vorna/tindra/a3d/record_bytes_fixture.h"

namespace {

using anim_test::FakeLoader;
using anim_test::FakeSounds;
using testing_support::TempDir;
namespace a3d = vorna::tindra::a3d;

// Writes the animation as a file.
void save(const a3d::Animation& a, const std::string& path) {
  vorna::io::OFStream out(path.c_str(), 18, vorna::io::Stream::kSavedDataMask);
  a.write(out);
  out.close();
}

// Writes a sound list whose i-th sound is named names[i] and starts at i seconds; load_animation
// reads it as fx.snd beside fx.a3d.
void save_sounds(const std::vector<std::string>& names, const std::string& path) {
  a3d::Animation a;
  for (size_t i = 0; i < names.size(); ++i) {
    auto s = boost::make_shared<a3d::Animation::SoundInfo>();
    s->name = names[i];
    s->start_time = float(i);
    a.sounds.push_back(s);
  }
  vorna::io::OFStream out(path.c_str(), 18, vorna::io::Stream::kSavedDataMask);
  a.write_sounds(out);
  out.close();
}

// An animation of one quad textured "skin.png".
a3d::Animation textured() {
  a3d::Animation a;
  // The quad has no image, only a map name, so its texture must come through the loader.
  auto object = anim_test::quad_object(0, 0, 10, 0, nullptr);
  object->material.map1().set_name("skin.png");
  a.add_object(object);
  return a;
}

std::vector<std::string> names_of(const a3d::Animation& a) {
  std::vector<std::string> out;
  for (const auto& s : a.sounds) out.push_back(s->name);
  return out;
}

class LoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = dir.path().string();
    // Every test starts with fx.a3d present and an empty message box log, and the log is cleared
    // again afterwards so boxes never carry over between tests.
    save(textured(), folder + "/fx.a3d");
    platform::headless_message_box().clear();
  }
  void TearDown() override { platform::headless_message_box().clear(); }

  TempDir dir;
  std::string folder;
  FakeSounds sounds;
};

TEST_F(LoadTest, SoundsResolveToTheirVariantsOrTheirOwnFile) {
  // rain has _0 and _2 but no _1, so it gets one variant; step mixes .wav and .mp3 and gets two;
  // door has only a file of its own name; gone and lost have no file at all.
  for (const char* file : {"rain_0.ogg", "rain_2.wav", "step_0.wav", "step_1.mp3", "door.au",
                           "Wind_Loop_0.wav", "wind_0.wav", "keep_0.ogg"})
    dir.write(file, "x");
  save_sounds({"rain", "step", "door", "gone", "lost", "keep", "Wind_Loop", "wind"},
              folder + "/fx.snd");
  FakeLoader loader({folder + "/skin"});
  const auto a = a3d::load_animation(folder + "/fx.a3d", 2, loader);
  ASSERT_TRUE(a);
  // Two sounds without files are dropped; the one after them keeps its variant.
  EXPECT_EQ(names_of(*a),
            (std::vector<std::string>{"rain", "step", "door", "keep", "Wind_Loop", "wind"}));
  EXPECT_EQ(a->sounds[0]->variants.size(), 1u);
  EXPECT_EQ(a->sounds[1]->variants.size(), 2u);
  // Variant ids index FakeSounds::loaded, and the name loaded is the path without its extension.
  EXPECT_EQ(sounds.loaded.at(size_t(a->sounds[1]->variants[1])), folder + "/step_1");
  EXPECT_EQ(sounds.loaded.at(size_t(a->sounds[2]->variants[0])), folder + "/door");
  // Wind_Loop loads looping with fade-in while wind does not, so the flags follow the name and not
  // just its file.
  EXPECT_TRUE(a->sounds[4]->loop && a->sounds[4]->fade_in);
  EXPECT_FALSE(a->sounds[5]->loop || a->sounds[5]->fade_in);
  // Only files that exist are loaded, always forced.
  for (const auto& call : sounds.calls) EXPECT_NE(call.find(" forced"), std::string::npos);
  // One load per existing file: rain_0, step_0, step_1, door, keep_0, Wind_Loop_0 and wind_0 make
  // 7.
  EXPECT_EQ(sounds.calls.size(), 7u);
}

TEST_F(LoadTest, SoundsThatCannotLoadAreDropped) {
  dir.write("bell_0.wav", "x");
  save_sounds({"bell"}, folder + "/fx.snd");
  // No sound name is in the loadable set, so every load returns -1.
  sounds.loadable = {"nothing"};
  FakeLoader loader({folder + "/skin"});
  const auto a = a3d::load_animation(folder + "/fx.a3d", 2, loader);
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->sounds.empty());
}

TEST_F(LoadTest, MissingFilesAndTextures) {
  FakeLoader loader;
  // A missing animation file fails before any texture or sound is asked for.
  EXPECT_FALSE(a3d::load_animation(folder + "/none.a3d", 0, loader));
  EXPECT_TRUE(loader.asked.empty());
  EXPECT_TRUE(sounds.calls.empty());

  // Without a sound list: no sounds. A missing texture follows the mode.
  {
    testing_support::LogCapture log;
    const auto a = a3d::load_animation(folder + "/fx.a3d", 0, loader);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->sounds.empty());
    EXPECT_FALSE(a->objects[0]->material.map1().image());
    // In mode 0 the missing texture is only logged; no message box is shown.
    EXPECT_NE(log.text().find("File :" + folder + "/skin not found!"), std::string::npos);
    EXPECT_TRUE(platform::headless_message_box().requests().empty());
  }
  // Through the default loader with no application nothing loads; mode 1 shows a box.
  ASSERT_TRUE(a3d::load_animation(folder + "/fx.a3d"));
  const auto boxes = platform::headless_message_box().requests();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error");
}

TEST_F(LoadTest, DamagedFilesGiveNothingAndOneLine) {
  a3d::Animation two = textured();
  two.add_object(anim_test::quad_object(0, 0, 5, 0, nullptr));
  save(two, folder + "/two.a3d");
  const std::string whole = TempDir::read(folder + "/two.a3d");
  // Cuts at 10 and 30 bytes, at the middle and one byte short of the end must each give no
  // animation and a log line naming the file.
  for (size_t cut : {size_t(10), size_t(30), whole.size() / 2, whole.size() - 1}) {
    SCOPED_TRACE(cut);
    dir.write("cut.a3d", whole.substr(0, cut));
    testing_support::LogCapture log;
    FakeLoader loader({folder + "/skin"});
    EXPECT_FALSE(a3d::load_animation(folder + "/cut.a3d", 0, loader));
    EXPECT_NE(log.text().find(folder + "/cut.a3d"), std::string::npos);
  }
}

TEST_F(LoadTest, AnUnknownClassAloneStillLoads) {
  // A version-7 record without objects whose camera switch is of a class nobody registered:
  // its body is skipped and the switch stays empty.
  anim_test::Record r;
  r.header().i32(7).i32(0).i32(0).i32(0);
  r.ptr("class vorna::tindra::a3d::NoSuchSwitch", [](anim_test::Record& b) { b.i32(5); });
  r.u8(0).i32(-1).i32(-1);
  r.i32(0).i32(0).u8(0).f32(0).i32(0xFF000000u);
  dir.write("odd.a3d", r.str());
  FakeLoader loader;
  const auto a = a3d::load_animation(folder + "/odd.a3d", 2, loader);
  ASSERT_TRUE(a);
  // Loading succeeds even though the class is unknown, so the reader goes on with the fields after
  // the skipped body.
  EXPECT_FALSE(a->camera_switch);
}

TEST_F(LoadTest, PathWithoutFolderUsesNoSeparator) {
  // Working from inside the temp folder gives a bare file name with no folder part; the old path
  // is restored before any ASSERT can return early.
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  dir.write("door.wav", "x");
  save_sounds({"door"}, folder + "/fx.snd");
  FakeLoader loader({"skin"});
  const auto a = a3d::load_animation("fx.a3d", 2, loader);
  std::filesystem::current_path(old);
  ASSERT_TRUE(a);
  // With an empty folder, texture and sound paths get no leading separator.
  EXPECT_EQ(loader.asked, std::vector<std::string>{"skin"});
  ASSERT_EQ(a->sounds.size(), 1u);
  EXPECT_EQ(sounds.loaded, std::vector<std::string>{"door"});
}

// Textures the application loaded for an animation that is still held at exit are released
// after the application has gone, without reaching back into it (the sanitizer sees any touch
// of the freed application).
TEST_F(LoadTest, CachedTexturesAreReleasedAfterTheApplicationIsGone) {
  const uint32_t pixels[4] = {0xFF112233, 0xFF112233, 0xFF445566, 0xFF445566};
  ASSERT_TRUE(testing_support::WritePng(folder + "/skin.png", 2, 2, pixels));
  // Loading without a loader goes through the application, so the application must exist first.
  auto app = std::make_unique<Lark::LarkAppBase>();
  auto animation = a3d::load_animation(folder + "/fx.a3d", 0);
  ASSERT_TRUE(animation);
  const boost::weak_ptr<Lark::Image> texture = animation->objects[0]->material.map1().image();
  ASSERT_FALSE(texture.expired());
  // The cache counts one use under the name and folder; after the animation goes, -1 shows the
  // cache no longer holds the texture.
  EXPECT_EQ(a3d::TextureCache::uses("skin.png", folder + "/"), 1);
  auto* image = dynamic_cast<Lark::MemoryImage*>(texture.lock().get());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->mApp, app.get()) << "loaded by the application";

  // Destroying the application detaches the image, while the animation keeps it alive.
  app.reset();
  EXPECT_EQ(image->mApp, nullptr) << "detached from the application";
  EXPECT_EQ(image->GetBits()[2], 0xFF445566u) << "its pixels stay its own";

  animation.reset();
  EXPECT_TRUE(texture.expired());
  EXPECT_EQ(a3d::TextureCache::uses("skin.png", folder + "/"), -1);
}

}  // namespace

/*
 * Tests the hardware image hooks. A Theora file beside a texture name turns a material's map into
 * a decoded video. Pixel tests on an animation draw through a display render target made by an
 * installed factory. Each test clears the global factories it set, so later tests inherit none.
 */
#include "vorna/tindra/a3d/HardwareImages.h"

#include <gtest/gtest.h>

#include "fake_loader_fixture.h"
#include "lark/graphics/D3DImage.h"
#include "lark/graphics/D3DInterface.h"
#include "scene_fixture.h"
#include "support/lark/TheoraFile.h"
#include "support/platform/TempDir.h"
#include "vorna/tindra/a3d/Material.h"

namespace anim_test {
namespace {

using vorna::tindra::a3d::Material;

TEST(HardwareImagesTest, VideoMapsPlayTheoraFiles) {
  testing_support::TempDir dir;
  const std::string folder = dir.path().string() + "/";
  testing_support::TheoraSpec spec;
  spec.frames = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}};
  dir.write("water.ogv", testing_support::TheoraFile(spec));
  vorna::tindra::a3d::install_hardware_images();
  FakeLoader loader({folder + "water"});
  Material material;
  material.map1().set_name("water.png");
  material.load_textures(loader, folder, 0);
  auto* video =
      dynamic_cast<vorna::tindra::a3d::TheoraVideoTexture*>(material.map1().image().get());
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->GetWidth(), 32);
  // Three frames last 0.12 s, so each takes 0.04 s and a time of 0.05 falls in the second frame.
  EXPECT_NEAR(video->GetDuration(), 0.12f, 1e-4);
  material.update(0.05f);                       // the second frame
  EXPECT_EQ(video->GetBits()[0], 0xFF00FF00u);  // luma 145, chroma 54 and 34: green
  // Reaching the second frame has decoded two frames in all, the first and the second.
  EXPECT_EQ(video->FramesDecoded(), 2);
  // Both global factories are cleared here so that no later test picks them up.
  vorna::tindra::a3d::set_video_image_factory({});
  vorna::tindra::a3d::set_hit_test_target_factory({});
}

TEST(HardwareImagesTest, PixelTestsDrawIntoARenderTargetOfTheDisplay) {
  // Without a display no target is made; this runs before the skip, so every machine checks it.
  EXPECT_EQ(vorna::tindra::a3d::make_hit_test_target(nullptr), nullptr);
  if (!platform::gpu::Direct3D::headless_available()) GTEST_SKIP() << "no headless OpenGL here";
  Lark::D3DInterface d3d;
  ASSERT_TRUE(d3d.Init(nullptr, 64, 64, true));
  a3d::Animation shown;
  auto quad = quad_object(0.5f, -10.5f, 10, 0, texture(4, 4, 0xFF445566));
  // The quad faces away from the viewer: the display culls one-sided faces, software does not.
  quad->material.set_two_sided(true);
  shown.add_object(quad);
  int made = 0;
  // The counter ends at 1 after every read in the loop, so one target is made and then reused.
  a3d::set_hit_test_target_factory([&]() -> Lark::Image* {
    ++made;
    return vorna::tindra::a3d::make_hit_test_target(&d3d);
  });
  for (float x : {5.0f, 2.0f, 9.0f}) {
    const uint32_t hardware = shown.get_pixel(x, 5, 0, false, 1);
    const uint32_t software = shown.get_pixel(x, 5, 0, true, 1);
    EXPECT_EQ(hardware, 0xFF445566u) << x;
    // The software path filters the 4 x 4 texture a little differently.
    for (int shift : {0, 8, 16, 24}) {
      EXPECT_NEAR(int((hardware >> shift) & 0xFF), int((software >> shift) & 0xFF), 2) << x;
    }
  }
  EXPECT_EQ(made, 1);
  // The target is released before the factory is cleared, so nothing is left holding the display's
  // target.
  a3d::release_hit_test_target();
  a3d::set_hit_test_target_factory({});
}

}  // namespace
}  // namespace anim_test

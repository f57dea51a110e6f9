// The writer's camera sample drawn on the 3-D display (headless OpenGL) by both render paths:
// the 3-D device's transform gives the picture that the player's own transform gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/LarkAppBase.h"
#include "lark/graphics/D3DImage.h"
#include "lark/graphics/D3DInterface.h"
#include "lark/graphics/Graphics.h"
#include "picture_loader_fixture.h"
#include "vorna/tindra/a3d/LoadAnimation.h"

namespace anim_test {
namespace {

namespace gpu = platform::gpu;

const std::string kData = std::string(VORNA_TEST_DATA_DIR) + "/a3d/";

// The share of pixels that may be covered by one path only, and the largest difference of the
// pictures' mean channels. The player's own transform moves its screen positions half a pixel
// up and left (texel alignment of pre-transformed vertices) while the device's transform puts
// the viewport's edge on the first pixel centres: shapes may differ by one row or column of
// edge pixels, and texels land up to a pixel apart, which on the sample's fine checker changes
// single pixels but not the picture.
constexpr double kEdgeShare = 0.09;
constexpr double kMeanTolerance = 3.0;

class AnimationDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gpu::Direct3D::headless_available()) GTEST_SKIP() << "no headless OpenGL here";
    ASSERT_TRUE(d3d.Init(nullptr, 256, 256, true));
    app.mDisplayIs3D = true;  // the player takes the 3-D path where a file asks for it
  }
  // The scene drawn at t by one render path into a 200 by 200 picture (the camera's viewport)
  // on opaque black.
  std::vector<uint32_t> Picture(a3d::Animation& a, float t, bool untransformed) {
    Lark::RTImage target(nullptr, &d3d);
    target.Create(200, 200);
    Lark::Graphics g(&target);
    target.begin_draw();
    g.SetColor(Lark::Color(0, 0, 0, 255));
    g.FillRect(0, 0, 200, 200);
    const vorna::math::Matrix4 m;
    const Lark::Color white(255, 255, 255, 255);
    if (untransformed) {
      a.render_ut(g, m, t, white, -1, -1);
    } else {
      a.render_t(g, m, t, white, -1, -1);
    }
    target.end_draw();
    const uint32_t* bits = target.GetBits();
    return std::vector<uint32_t>(bits, bits + 200 * 200);
  }
  // The pixels covered in one picture only.
  static int CoveredByOne(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += (a[i] != 0xFF000000u) != (b[i] != 0xFF000000u);
    return n;
  }
  // The mean of a channel over the picture.
  static double Mean(const std::vector<uint32_t>& a, int shift) {
    double sum = 0;
    for (uint32_t p : a) sum += static_cast<double>((p >> shift) & 0xFF);
    return sum / static_cast<double>(a.size());
  }
  static int Drawn(const std::vector<uint32_t>& a) {
    int n = 0;
    for (uint32_t p : a) n += p != 0xFF000000u ? 1 : 0;
    return n;
  }

  Lark::LarkAppBase app;
  Lark::D3DInterface d3d;
};

TEST_F(AnimationDisplayTest, CameraSampleDrawsAlikeOnBothPaths) {
  PictureLoader loader;
  const auto a = a3d::load_animation(kData + "sample_camera.a3d", 2, loader);
  ASSERT_TRUE(a);
  // Seen through the camera the mesh and the morph turn their backs: the display culls
  // one-sided faces, so they are made two-sided here to be drawn at all.
  for (const auto& object : a->objects) object->material.set_two_sided(true);
  for (float t : {0.0f, 0.6f, 1.25f}) {
    const std::vector<uint32_t> transformed = Picture(*a, t, false);
    const std::vector<uint32_t> untransformed = Picture(*a, t, true);
    const int drawn = Drawn(transformed);
    EXPECT_GT(drawn, 1000) << t;
    EXPECT_LE(CoveredByOne(untransformed, transformed), static_cast<int>(drawn * kEdgeShare))
        << t << ": " << CoveredByOne(untransformed, transformed) << " of " << drawn;
    for (int shift : {0, 8, 16}) {
      EXPECT_NEAR(Mean(untransformed, shift), Mean(transformed, shift), kMeanTolerance) << t;
    }
  }
  EXPECT_TRUE(Lark::gD3DLastError.empty()) << Lark::gD3DLastError;
}

}  // namespace
}  // namespace anim_test

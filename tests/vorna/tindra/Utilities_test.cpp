// The toolkit's small helpers: file-path pieces and an image drawn through a 4 x 4 transform.
#include "vorna/tindra/Utilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <utility>

#include "lark/graphics/D3DImage.h"
#include "lark/graphics/D3DInterface.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "platform/GpuDevice.h"
#include "support/vorna/tindra/ScreenTestSupport.h"
#include "vorna/Random.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/tindra/BasicScreen.h"
#include "vorna/tindra/gui/Control.h"

namespace vorna::tindra {
namespace {

// Expects the extension to keep its dot and to come only after the last separator of either kind.
// Dots in folder names therefore don't count, and "archive.tar.gz" gives ".gz".
TEST(Utilities, PathPieces) {
  struct Case {
    const char* path;
    const char* extension;
    const char* stem;
    const char* without_extension;
  };
  const Case cases[] = {
      {"data\\images\\logo.png", ".png", "logo", "data\\images\\logo"},
      {"data/images/logo", "", "logo", "data/images/logo"},
      {"data/images.v2/logo", "", "logo", "data/images.v2/logo"},
      {"archive.tar.gz", ".gz", "archive.tar", "archive.tar"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file_extension(c.path), c.extension) << c.path;
    EXPECT_EQ(file_stem(c.path), c.stem) << c.path;
    EXPECT_EQ(remove_extension(c.path), c.without_extension) << c.path;
  }
}

TEST(Utilities, NextPowerOfTwoInPlace) {
  // The value is rounded up in place, with 0 becoming 1. Values above 1u << 31 have no larger
  // 32-bit power, so they stay unchanged.
  const std::pair<uint32_t, uint32_t> cases[] = {{0, 1},
                                                 {1, 1},
                                                 {3, 4},
                                                 {64, 64},
                                                 {65, 128},
                                                 {1u << 31, 1u << 31},
                                                 {(1u << 31) + 1, (1u << 31) + 1},
                                                 {0xFFFFFFFFu, 0xFFFFFFFFu}};
  for (auto [value, expected] : cases) {
    uint32_t v = value;
    next_power_of_two(v);
    EXPECT_EQ(v, expected) << value;
  }
}

TEST(Utilities, WhiteWithAlphaClampsAndRounds) {
  // Alpha is clamped to 0..1 and then scaled by 255 and rounded: 0.5 gives 127.5, which becomes
  // 128, and 0.2 gives 51.
  const std::pair<float, int> cases[] = {{-1.0f, 0}, {0.5f, 128}, {0.2f, 51}, {2.0f, 255}};
  for (auto [alpha, expected] : cases) {
    EXPECT_EQ(white_with_alpha(alpha), Lark::Color(255, 255, 255, expected)) << alpha;
  }
}

TEST(Utilities, RandomInRangeTakesHundredthsOfTheRange) {
  vorna::srand(3);
  for (int i = 0; i < 200; ++i) {
    const float v = random_in_range(10.0f, 12.0f);
    EXPECT_GE(v, 10.0f);
    EXPECT_LE(v, 12.0f);
    // The range is 2, so a step of one hundredth is 0.02. Multiplying the offset by 50 yields the
    // step index from 0 to 100, which must be whole.
    const float hundredths = (v - 10.0f) * 50.0f;
    EXPECT_NEAR(hundredths, std::round(hundredths), 1e-3f) << v;
  }
  // An empty or reversed range returns the low bound.
  EXPECT_EQ(random_in_range(5.0f, 5.0f), 5.0f);
  EXPECT_EQ(random_in_range(5.0f, 1.0f), 5.0f);
}

// The scale is the smaller of box over size per axis. For example, 200x100 into 100x100 scales by
// 0.5 to 100x50, centred with offset (0, (100-50)/2) = (0, 25).
TEST(Utilities, FitSizeScalesIntoTheBoxAndCentres) {
  struct Case {
    math::Dimensions2<int> size, box, fitted;
    math::Point2<int> offset;
  } cases[] = {
      {{200, 100}, {100, 100}, {100, 50}, {0, 25}}, {{30, 60}, {100, 100}, {50, 100}, {25, 0}},
      {{3, 1}, {10, 10}, {10, 3}, {0, 3}},  // 3.33 rounds to 3
      {{3, 2}, {10, 10}, {10, 7}, {0, 1}},  // 6.67 rounds to 7
      {{0, 0}, {100, 50}, {0, 0}, {50, 25}},
  };
  for (const Case& c : cases) {
    const FittedSize<int> f = fit_size(c.size, c.box);
    EXPECT_EQ(f.size, c.fitted) << c.size.width << "x" << c.size.height;
    EXPECT_EQ(f.offset, c.offset) << c.size.width << "x" << c.size.height;
  }
  // The float version keeps the exact 10/3 without rounding.
  const FittedSize<float> f = fit_size(math::Dimensions2<float>(3, 1), {10, 10});
  EXPECT_FLOAT_EQ(f.size.width, 10);
  EXPECT_FLOAT_EQ(f.size.height, 10.0f / 3);
  EXPECT_FLOAT_EQ(f.offset.y, (10 - 10.0f / 3) / 2);
}

TEST(Utilities, TransformedQuadCorners) {
  math::Matrix4 moved;
  moved(3, 0) = 10;  // translation in the last row: points are row vectors
  moved(3, 1) = 20;
  math::Matrix4 doubled;
  doubled(0, 0) = 2;
  doubled(1, 1) = 2;
  struct Case {
    const char* what;
    math::Matrix4 transform;
    Lark::Rect source;
    float x0, y0, x3, y3;  // positions of the first and the fourth corner
    float u0, v0, u3, v3;  // their texture coordinates
  };
  // Every corner is shifted by half a pixel. For "part", source (2,1,4,2) of the 8x4 image gives u
  // from 2/8 to 6/8 and v from 1/4 to 3/4. The quad is 4x2, so its last corner lands at (3.5,
  // 1.5).
  const Case cases[] = {
      {"identity", math::Matrix4(), Lark::Rect(0, 0, 8, 4), -0.5f, -0.5f, 7.5f, 3.5f, 0, 0, 1, 1},
      {"moved", moved, Lark::Rect(0, 0, 8, 4), 9.5f, 19.5f, 17.5f, 23.5f, 0, 0, 1, 1},
      {"doubled", doubled, Lark::Rect(0, 0, 8, 4), -0.5f, -0.5f, 15.5f, 7.5f, 0, 0, 1, 1},
      {"part", math::Matrix4(), Lark::Rect(2, 1, 4, 2), -0.5f, -0.5f, 3.5f, 1.5f, 0.25f, 0.25f,
       0.75f, 0.75f},
  };
  for (const Case& c : cases) {
    const auto quad = transformed_quad(8, 4, c.source, c.transform);
    EXPECT_FLOAT_EQ(quad[0].x, c.x0) << c.what;
    EXPECT_FLOAT_EQ(quad[0].y, c.y0) << c.what;
    EXPECT_FLOAT_EQ(quad[3].x, c.x3) << c.what;
    EXPECT_FLOAT_EQ(quad[3].y, c.y3) << c.what;
    EXPECT_FLOAT_EQ(quad[0].u, c.u0) << c.what;
    EXPECT_FLOAT_EQ(quad[0].v, c.v0) << c.what;
    EXPECT_FLOAT_EQ(quad[3].u, c.u3) << c.what;
    EXPECT_FLOAT_EQ(quad[3].v, c.v3) << c.what;
    // The two triangles share the diagonal from the top right to the bottom left corner.
    EXPECT_EQ(quad[1].x, quad[5].x) << c.what;
    EXPECT_EQ(quad[2].y, quad[4].y) << c.what;
    // Each of the six vertices must be flat, with rhw 1 and no colour.
    for (const auto& vertex : quad) {
      EXPECT_EQ(vertex.z, 0.0f);
      EXPECT_EQ(vertex.rhw, 1.0f);
      EXPECT_EQ(vertex.color, 0u);
    }
  }
}

TEST(Utilities, IdentityTransformDrawsTheImageInItsOwnPlaceAndSize) {
  Lark::MemoryImage source;
  source.Create(8, 4);
  uint32_t* bits = source.GetBits();
  for (int i = 0; i < 32; ++i)
    bits[i] = 0xFF000000u | uint32_t(i * 8) << 16 | uint32_t(i * 4) << 8 | uint32_t(i * 2);
  source.MarkBitsChanged();
  Lark::MemoryImage target;
  target.Create(16, 8);
  target.Clear();
  Lark::Graphics g(&target);
  DrawImageTransform3F(&g, &source, Lark::Rect(0, 0, 8, 4), math::Matrix4());
  const uint32_t* out = target.GetBits();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      // Only the top-left 8x4 of the 16x8 target may change. Everything else stays cleared to 0.
      const uint32_t expected = x < 8 && y < 4 ? source.GetBits()[y * 8 + x] : 0u;
      // The textured path modulates by the white draw colour and may lose a few steps; the
      // neighbouring pixels differ by 8 in red, so a shift by one pixel still shows.
      for (int shift = 0; shift < 32; shift += 8) {
        const int got = int(out[y * 16 + x] >> shift & 0xFF);
        const int want = int(expected >> shift & 0xFF);
        EXPECT_LE(std::abs(got - want), 3) << x << ", " << y << " channel " << shift / 8;
      }
    }
}

// A control that fills its rectangle with one colour.
class Fill : public Control {
 public:
  Fill(Control* parent, math::Point2<int> at, math::Dimensions2<int> size)
      : Control(parent, "", kLangPropertyManagerId) {
    set_position(at);
    set_dimensions(size);
  }
  void on_draw(Lark::Graphics* g) override {
    // Color is built from kFill cast to int.
    g->SetColor(Lark::Color(int(kFill)));
    g->FillRect(0, 0, dimensions().width, dimensions().height);
  }
  static constexpr uint32_t kFill = 0xFF20C040;
};

// The widget tree and a screen drawn into render targets of the 3-D display.
TEST(Utilities, SnapshotsDrawTheWidgetsIntoRenderTargets) {
  // Snapshots need a real device, so the test is skipped when no headless one can start.
  if (!platform::gpu::Direct3D::headless_available()) GTEST_SKIP() << "no headless OpenGL here";
  testing_support::ScreenFixture f;
  f.manager.mWidth = 20;
  f.manager.mHeight = 10;
  Lark::D3DInterface d3d;
  ASSERT_TRUE(d3d.Init(nullptr, 64, 64, true));
  Control root;
  root.set_dimensions({20, 10});
  Fill fill(&root, {2, 3}, {4, 4});
  f.manager.AddWidget(root.widget());
  struct Case {
    const char* name;
    std::unique_ptr<Lark::RTImage> image;
    int width, height;
  } cases[] = {
      {"window size", std::unique_ptr<Lark::RTImage>(snapshot_widgets(f.manager, &d3d)), 20, 10},
      {"powers of two", std::unique_ptr<Lark::RTImage>(snapshot_widgets_pow2(f.manager, &d3d)), 32,
       16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.image, nullptr);
    ASSERT_EQ(c.image->GetWidth(), c.width);
    ASSERT_EQ(c.image->GetHeight(), c.height);
    const uint32_t* bits = c.image->GetBits();
    // Pixel (2,3) is the Fill's top-left corner, and (6,3) lies just right of its 4-wide span.
    EXPECT_EQ(bits[3 * c.width + 2], Fill::kFill);
    EXPECT_NE(bits[3 * c.width + 6], Fill::kFill);
  }
  // The root is removed before the screen part, so the manager no longer holds a widget that goes
  // out of scope.
  f.manager.RemoveWidget(root.widget());

  BasicScreen screen(f.system, "");
  screen.control()->set_position({5, 6});
  screen.control()->set_dimensions({20, 20});
  // The screen is hidden on purpose, to check that the render target still draws it and leaves it
  // hidden.
  screen.control()->set_visible(false);
  Fill on_screen(screen.control(), {0, 0}, {3, 3});
  std::unique_ptr<Lark::RTImage> target(create_screen_render_target(&screen, &d3d));
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->GetWidth(), 1024);
  const uint32_t* bits = target->GetBits();
  // The target is 1024 wide, so row 6 starts at 6 * 1024.
  EXPECT_EQ(bits[6 * 1024 + 5], Fill::kFill) << "the root control at its own position";
  EXPECT_FALSE(screen.control()->is_visible()) << "a hidden screen stays hidden";
  EXPECT_NE(bits[6 * 1024 + 4], Fill::kFill);
  EXPECT_TRUE(Lark::gD3DLastError.empty()) << Lark::gD3DLastError;
}

TEST(Utilities, WithoutADeviceNoTargetAndACaptureOfTheWrongSizeRaises) {
  testing_support::ScreenFixture f;
  // capture_screen reaches the widgets through the app, so the fixture's manager is swapped in
  // here and the app's own is put back at the end.
  Lark::WidgetManager* own = f.app.mWidgetManager;
  f.app.mWidgetManager = &f.manager;
  Control root;
  EXPECT_EQ(snapshot_widgets(f.manager, nullptr), nullptr);
  EXPECT_EQ(snapshot_widgets_pow2(f.manager, nullptr), nullptr);
  Lark::MemoryImage wrong;
  wrong.Create(10, 10);
  // A destination of the wrong size, or none, raises, while 800x600 is accepted.
  EXPECT_THROW(capture_screen(&wrong), std::runtime_error);
  EXPECT_THROW(capture_screen(nullptr), std::runtime_error);
  // Neither display: the destination is left as it was.
  Lark::MemoryImage right;
  right.Create(800, 600);
  right.Clear();
  capture_screen(&right);
  EXPECT_EQ(right.GetBits()[0], 0u);
  f.app.mWidgetManager = own;
}

}  // namespace
}  // namespace vorna::tindra

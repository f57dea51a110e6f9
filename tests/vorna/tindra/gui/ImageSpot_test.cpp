/*
 * Checks ImageSpot drawing an 8 by 8 image into small canvases: placement at its corner,
 * mirroring, scaling about its centre, clipping to its own size, tinting, and holding a shared
 * image alive. halves() gives a red left half and a blue right half, so one canvas row shows both
 * placement and orientation. The last test draws four placements side by side and compares them
 * with a stored picture.
 */
#include "vorna/tindra/gui/ImageSpot.h"

#include <gtest/gtest.h>

#include <boost/weak_ptr.hpp>

#include "vorna/tindra/gui/spot_fixture.h"

namespace vorna::tindra {
namespace {

constexpr uint32_t kLeft = 0xFFFF0000;
constexpr uint32_t kRight = 0xFF0000FF;

// 8 by 8: the left half red, the right half blue.
std::unique_ptr<Lark::MemoryImage> halves() {
  return testing::make_image(8, 8, [](int x, int) { return x < 4 ? kLeft : kRight; });
}

TEST(ImageSpot, DrawsAtItsCornerMirroredOrScaledAboutTheCentre) {
  struct Case {
    float scale;
    bool mirrored;
    // The canvas pixels of row 5 from x = 0 to 11 ('.' canvas, 'L' red, 'R' blue).
    const char* row;
  } cases[] = {
      {1.0f, false, "..LLLLRRRR.."}, {1.0f, true, "..RRRRLLLL.."},  {0.5f, false, "....LLRR...."},
      {0.5f, true, "....RRLL...."},  {2.0f, false, "LLLLLLLRRRRR"}, {2.0f, true, "RRRRRRRLLLLL"},
  };
  auto image = halves();
  // The spot sits at (2, 2) and is sized to the image, so its centre is x = 6; at scale 0.5 the 8
  // columns shrink to 4, giving columns 4 to 7, as in "....LLRR....".
  for (const Case& c : cases) {
    testing::Canvas canvas(12, 12);
    canvas.g.SetNearestStretch(true);
    ImageSpot spot;
    spot.set_image(image.get());
    spot.set_position({2, 2});
    spot.set_dimensions(spot.image_dimensions());
    spot.set_scale(c.scale);
    spot.set_mirrored(c.mirrored);
    spot.draw(&canvas.g);
    std::string row;
    for (int x = 0; x < 12; ++x) {
      // Each pixel becomes '.' for untouched canvas, 'L' for a near-full red channel, 'R' for a
      // near-full blue channel, and '?' for anything else, so a blended or misplaced pixel fails
      // the row comparison.
      const uint32_t p = canvas.pixel(x, 5);
      // A stretch may round a full channel down by one.
      row += p == testing::kCanvas        ? '.'
             : (p & 0xFFFFFF) >= 0xF00000 ? 'L'
             : (p & 0xFFFFFF) >= 0xF0     ? 'R'
                                          : '?';
    }
    EXPECT_EQ(row, c.row) << c.scale << " " << c.mirrored;
  }
}

TEST(ImageSpot, DrawsAtMostItsOwnSizeAndNothingWithoutImage) {
  auto image = halves();
  testing::Canvas canvas(12, 12);
  ImageSpot spot;
  spot.set_dimensions({5, 3});
  // Without an image, image_dimensions is 0 by 0 and nothing is drawn.
  spot.draw(&canvas.g);
  EXPECT_EQ(spot.image_dimensions(), math::Dimensions2<int>(0, 0));
  EXPECT_EQ(canvas.pixel(0, 0), testing::kCanvas);
  spot.set_image(image.get());
  // The 8 by 8 image in a 5 by 3 spot is cut to 5 columns and 3 rows: (4, 2) is the image's blue
  // column 4, while (5, 2) and (0, 3) stay canvas.
  spot.draw(&canvas.g);
  EXPECT_EQ(canvas.pixel(4, 2), kRight);
  EXPECT_EQ(canvas.pixel(5, 2), testing::kCanvas);
  EXPECT_EQ(canvas.pixel(0, 3), testing::kCanvas);
}

TEST(ImageSpot, TintRestoresTheContextAndSharedImageIsKeptAlive) {
  boost::shared_ptr<Lark::Image> shared(halves().release());
  boost::weak_ptr<Lark::Image> watch = shared;
  testing::Canvas canvas(12, 12);
  ImageSpot spot;
  spot.set_image(shared);
  // The spot keeps the shared image alive after the caller's pointer is reset, until set_image
  // with null drops it below.
  shared.reset();
  ASSERT_FALSE(watch.expired());
  spot.set_dimensions({8, 8});
  spot.set_color(Lark::Color(0, 0, 0, 255));
  canvas.g.SetColor(Lark::Color(1, 2, 3, 4));
  // An opaque black tint turns the pixel black; afterwards the graphics' colour and its tint
  // setting are what they were before the draw.
  spot.draw(&canvas.g);
  EXPECT_EQ(canvas.pixel(1, 1), 0xFF000000);
  EXPECT_EQ(canvas.g.GetColor(), Lark::Color(1, 2, 3, 4));
  EXPECT_FALSE(canvas.g.GetTintImages());
  spot.set_image(static_cast<Lark::Image*>(nullptr));
  EXPECT_TRUE(watch.expired());
}

TEST(ImageSpot, Picture) {
  // Red grows with x and green with y in steps of 32, with a fixed alpha, so any shift, flip or
  // scaling error changes the picture.
  auto image = testing::make_image(8, 8, [](int x, int y) {
    return 0xFF000000u | uint32_t(x * 32) << 16 | uint32_t(y * 32) << 8 | 0x80u;
  });
  testing::Canvas canvas(40, 14);
  struct Placement {
    int x;
    float scale;
    bool mirrored;
    Lark::Color color;
  } placements[] = {
      {1, 1.0f, false, {255, 255, 255, 255}},
      {11, 1.0f, true, {255, 255, 255, 255}},
      {21, 0.5f, false, {255, 255, 255, 255}},
      {31, 1.0f, false, {255, 128, 0, 200}},
  };
  // Plain, mirrored, half-scale and a half-transparent orange tint, each 10 columns apart on the
  // same canvas.
  for (const Placement& p : placements) {
    ImageSpot spot;
    spot.set_image(image.get());
    spot.set_position({p.x, 3});
    spot.set_dimensions(spot.image_dimensions());
    spot.set_scale(p.scale);
    spot.set_mirrored(p.mirrored);
    spot.set_color(p.color);
    spot.draw(&canvas.g);
  }
  EXPECT_TRUE(canvas.matches("spots/image_spot.png"));
}

}  // namespace
}  // namespace vorna::tindra

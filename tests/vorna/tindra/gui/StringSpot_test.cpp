/*
 * Tests for StringSpot, which draws one line of text in a fixed-width font ten pixels in from its
 * left edge, clipped to its own rectangle. The fixture builds a green "ab" spot at (10, 2), sized
 * to exactly fit its text, and draws it onto a 60 by 16 canvas. The font records each string it
 * draws, so tests can count renders as well as read pixels. Most tests check single pixels; the
 * last one compares the whole drawing with a stored picture.
 */
#include "vorna/tindra/gui/StringSpot.h"

#include <gtest/gtest.h>

#include "vorna/tindra/gui/spot_fixture.h"

namespace vorna::tindra {
namespace {

using testing_support::FixedWidthFont;
// The canvas pixel value expected wherever the fixture's green text is drawn.
constexpr uint32_t kGreen = 0xFF00FF00;

class StringSpotTest : public ::testing::Test {
 protected:
  StringSpotTest() {
    spot.set_font(&font);
    spot.set_text(L"ab");
    spot.set_color(Lark::Color(0, 255, 0, 255));
    spot.set_position({10, 2});
    // The spot is sized to its text, 32 by 10 for "ab": 10 pixels of margin, plus two 6-pixel
    // characters, plus 10, so nothing is clipped by default.
    spot.set_dimensions(spot.text_dimensions());
  }

  FixedWidthFont font;
  StringSpot spot;
  testing::Canvas canvas{60, 16};
};

TEST_F(StringSpotTest, TextDimensionsNeedFontAndText) {
  EXPECT_EQ(spot.text_dimensions(), math::Dimensions2<int>(32, 10));
  spot.set_text(L"");
  EXPECT_EQ(spot.text_dimensions(), math::Dimensions2<int>(0, 0));
  spot.set_text(L"abc");
  spot.set_font(nullptr);
  EXPECT_EQ(spot.text_dimensions(), math::Dimensions2<int>(0, 0));
  // With no font the spot draws nothing, and the canvas keeps its background.
  spot.draw(&canvas.g);
  EXPECT_EQ(canvas.pixel(20, 5), testing::kCanvas);
}

TEST_F(StringSpotTest, TextIsRenderedOnceUntilTextFontOrColourChange) {
  spot.draw(&canvas.g);
  spot.draw(&canvas.g);
  // Only one render is recorded for the two draws, so the second draw reuses the rendered text.
  EXPECT_EQ(font.drawn, (std::vector<std::string>{"ab@10,8"}));
  // Giving the same text and font again keeps the rendered text, while setting the colour renders
  // again even though the colour is unchanged.
  spot.set_text(L"ab");
  spot.set_font(&font);
  spot.draw(&canvas.g);
  EXPECT_EQ(font.drawn.size(), 1u);
  spot.set_color(Lark::Color(0, 255, 0, 255));
  spot.draw(&canvas.g);
  EXPECT_EQ(font.drawn.size(), 2u);
}

TEST_F(StringSpotTest, TextLiesTenPixelsInFromTheCorner) {
  spot.draw(&canvas.g);
  // 'a' covers 20..24, 'b' 26..30, rows 2..9.
  EXPECT_EQ(canvas.pixel(19, 5), testing::kCanvas);
  EXPECT_EQ(canvas.pixel(20, 2), kGreen);
  EXPECT_EQ(canvas.pixel(30, 9), kGreen);
  EXPECT_EQ(canvas.pixel(20, 10), testing::kCanvas);
}

TEST_F(StringSpotTest, NarrowSpotDrawsOnlyItsLeftPart) {
  // The clip ends at 10 + 18 = 28, so 'b' is drawn only up to x 27.
  spot.set_dimensions({18, 10});
  spot.draw(&canvas.g);
  EXPECT_EQ(canvas.pixel(24, 5), kGreen);
  EXPECT_EQ(canvas.pixel(27, 5), kGreen);
  EXPECT_EQ(canvas.pixel(28, 5), testing::kCanvas);
}

TEST_F(StringSpotTest, CentredSpotStandsHalfItsDrawnWidthLeftOfItsCorner) {
  spot.set_position({40, 2});
  spot.set_dimensions({20, 10});
  // Centring shifts the drawing left by half the width, 40 - 20 / 2 = 30. The text then starts 10
  // further in, at 40, and is clipped at 30 + 20 = 50.
  spot.set_centered();
  spot.draw(&canvas.g);
  // Drawn from x = 30: 'a' at 40..44, 'b' cut at 50.
  EXPECT_EQ(canvas.pixel(39, 5), testing::kCanvas);
  EXPECT_EQ(canvas.pixel(40, 5), kGreen);
  EXPECT_EQ(canvas.pixel(49, 5), kGreen);
  EXPECT_EQ(canvas.pixel(50, 5), testing::kCanvas);
}

// Compares the fixture's spot and a clipped, centred yellow spot with a stored picture.
TEST_F(StringSpotTest, Picture) {
  spot.draw(&canvas.g);
  StringSpot centred;
  centred.set_font(&font);
  centred.set_text(L"cut off");
  centred.set_color(Lark::Color(250, 220, 90, 255));
  centred.set_position({45, 4});
  centred.set_dimensions({30, 10});
  centred.set_centered();
  centred.draw(&canvas.g);
  EXPECT_TRUE(canvas.matches("spots/string_spot.png"));
}

}  // namespace
}  // namespace vorna::tindra

// The "+N" pictures of scored points.
#include "petalis/view/FloatPointsRenderer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "lark/graphics/MemoryImage.h"
#include "support/lark/FixedWidthFont.h"
#include "support/vorna/tindra/SkinSupport.h"

namespace {

using vorna::petalis::FloatPointsRenderer;

TEST(FloatPointsRenderer, DrawsThePlusAndTheNumberInOpaqueWhite) {
  testing_support::FixedWidthFont font;  // 6 pixels a character, ascent 8, height 10
  const FloatPointsRenderer renderer(&font);
  const struct {
    int points;
    int width;
  } cases[] = {{15, 18}, {0, 12}, {1250, 30}};
  for (const auto& c : cases) {
    const auto image = renderer.render(c.points);
    ASSERT_EQ(image->GetWidth(), c.width) << c.points;
    EXPECT_EQ(image->GetHeight(), 10) << c.points;
    const uint32_t* bits = image->GetBits();
    // Pixel (1, 2) lies in the plus, column 5 is the gap before the next character, and row 9 lies
    // below the ascent of 8.
    EXPECT_EQ(bits[2 * c.width + 1], 0xFFFFFFFFu) << "the plus, within the ascent";
    EXPECT_EQ(bits[2 * c.width + 5], 0u) << "the gap after a character";
    EXPECT_EQ(bits[9 * c.width + 1], 0u) << "below the baseline";
  }
}

TEST(FloatPointsRenderer, TakesItsFontFromTheMainSkin) {
  testing_support::SkinFixture skin;
  try {
    // The default constructor looks up root/float_points/font in the main skin and throws when it
    // is missing. Once the font is registered, "+7" is 2 * 6 = 12 wide.
    FloatPointsRenderer missing;
    ADD_FAILURE() << "no font, no renderer";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Font resource not found: root/float_points/font"),
              std::string::npos)
        << e.what();
  }
  testing_support::FixedWidthFont font;
  skin.resources.fonts["root/float_points/font"] = &font;
  EXPECT_EQ(FloatPointsRenderer().render(7)->GetWidth(), 12);
}

}  // namespace

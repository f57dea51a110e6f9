// The static text: its look read from the skin, fitting to its text, and the typing effect.
#include "vorna/tindra/gui/StaticText.h"

#include <gtest/gtest.h>

#include "support/lark/FixedWidthFont.h"
#include "support/vorna/properties/StandardManagers.h"
#include "vorna/properties/Properties.h"
#include "vorna/tindra/gui/TextSpot.h"
#include "vorna/tindra/gui/skin_fixture.h"

namespace vorna::tindra {
namespace {

TEST(StaticText, ANamedTextReadsSizeTextFontAndColourFromTheSkin) {
  testing::SkinFixture skin_fixture(
      "<panel color=\"255; 0; 0\"><font id=\"fixed\"/></panel>"
      "<broken><font id=\"absent\"/></broken>");
  testing_support::FixedWidthFont font;
  skin_fixture.resources.fonts["fixed"] = &font;
  // The size comes from the language properties, which the control binds before the skin is read.
  testing_support::StandardManagers::put(false, "root/panel", {{"dimensions", "120; 40"}});
  Control parent;
  StaticText text(&parent, "root/panel");
  EXPECT_EQ(text.dimensions(), math::Dimensions2<int>(120, 40));
  EXPECT_EQ(text.spot().dimensions(), math::Dimensions2<int>(120, 40));
  EXPECT_EQ(text.spot().font(), &font);
  EXPECT_EQ(text.spot().color().mRed, 255);
  EXPECT_EQ(text.text(), L"root/panel") << "a missing text reads as its key";
  EXPECT_EQ(text.parent(), &parent);

  StaticText broken(&parent, "root/broken");  // the font's error is swallowed
  EXPECT_EQ(broken.spot().font(), nullptr);
}

// With the toolkit's switch on, a named text binds its font id and colour properties instead of
// reading the skin, and later edits of them reach its spot.
TEST(StaticText, TheSwitchBindsFontAndColourPropertiesInsteadOfTheSkin) {
  testing::SkinFixture skin_fixture(
      "<panel color=\"255; 0; 0\"><font id=\"fixed\"/></panel>"
      "<other color=\"255; 0; 0\"><font id=\"fixed\"/></other>");
  testing_support::FixedWidthFont fixed, small;
  skin_fixture.resources.fonts["fixed"] = &fixed;
  skin_fixture.resources.fonts["small"] = &small;
  properties::Properties* node = testing_support::StandardManagers::put(
      false, "root/panel", {{"font", "small"}, {"dimensions", "120; 40"}});
  set_static_text_property_holders(true);
  Control parent;
  StaticText text(&parent, "root/panel");
  set_static_text_property_holders(false);
  EXPECT_EQ(text.spot().font(), &small);
  EXPECT_EQ(text.spot().color(), Lark::Color(0, 0, 0, 255)) << "the default, not the skin's red";
  EXPECT_EQ(text.dimensions(), math::Dimensions2<int>(120, 40));
  EXPECT_EQ(text.spot().dimensions(), math::Dimensions2<int>(120, 40));
  EXPECT_EQ(testing_support::StandardManagers::value(false, "root/panel", "color"), "0; 0; 0; 255");
  node->find_property("color")->set_value("10; 20; 30; 255");
  EXPECT_EQ(text.spot().color(), Lark::Color(10, 20, 30, 255));
  node->find_property("font")->set_value("");
  EXPECT_EQ(text.spot().font(), nullptr);

  StaticText plain(&parent, "root/other");  // the switch is off again: the skin's look
  EXPECT_EQ(plain.spot().font(), &fixed);
  EXPECT_EQ(plain.spot().color().mRed, 255);
}

TEST(StaticText, FitToTextWrapsAtTheControlsWidthAndTakesTheTextsSize) {
  testing_support::FixedWidthFont font;  // 6 by 10, line spacing 2
  StaticText text;
  text.set_font(&font);
  text.set_dimensions({60, 0});
  text.set_text(L"aaaa bbbb cccc");
  text.fit_to_text();
  EXPECT_EQ(text.dimensions(), math::Dimensions2<int>(54, 22)) << "two lines of 9 and 4 chars";
  EXPECT_EQ(text.spot().dimensions(), text.dimensions());
}

TEST(StaticText, TypingShowsStepsAndFadesTheNextCharactersIn) {
  StaticText text;
  text.set_text(L"abcdefgh");
  text.set_typing_effect(2, 0.1f);
  EXPECT_EQ(text.spot().shown_chars(), 0);
  EXPECT_EQ(text.spot().appearing_chars(), 2);
  text.update_typing(0.25f);
  EXPECT_EQ(text.spot().shown_chars(), 4);
  EXPECT_FALSE(text.all_characters_shown());
  text.set_text(L"other text");
  EXPECT_EQ(text.spot().shown_chars(), 0) << "a new text restarts the typing";
  text.show_all_characters();
  EXPECT_TRUE(text.all_characters_shown());

  StaticText backwards;
  backwards.set_text(L"abc");
  backwards.set_typing_effect(1, -0.1f);  // a negative step is off, not a loop without end
  backwards.update_typing(1.0f);
  EXPECT_EQ(backwards.spot().shown_chars(), 3);
}

}  // namespace
}  // namespace vorna::tindra

// The pair and colour text forms and the typed reads of the toolkit's property holder.
#include <gtest/gtest.h>

#include "support/vorna/properties/StandardManagers.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/properties/ValueUpdater.h"

namespace vorna::tindra {
namespace {

using testing_support::StandardManagers;

// Numbers may be separated by ";" or ",", with spaces around them. A point takes the first two
// numbers, and anything unparsed gives (0, 0). A colour needs at least three numbers, and fewer
// gives opaque black. A colour with three numbers gets alpha 255, and one with five keeps the
// first four.
TEST(PropertyTextForms, PairsAndColours) {
  struct Case {
    const char* text;
    math::Point2<int> point;
    Lark::Color color;
  };
  const Lark::Color black(0, 0, 0, 255);
  const Case cases[] = {
      {"3; 4", {3, 4}, black},
      {"3,4", {3, 4}, black},
      {"3 ;4", {3, 4}, black},
      {"3 4", {0, 0}, black},  // the "4" is taken as the separator
      {"3;;4", {0, 0}, black},
      {"1; 2; 3", {1, 2}, {1, 2, 3, 255}},
      {"10; 20; 30; 40; 50", {10, 20}, {10, 20, 30, 40}},
      {"300; 0; 0", {300, 0}, {300, 0, 0, 255}},  // taken whole, not clamped
      {"-5; 7", {-5, 7}, black},
      {"", {0, 0}, black},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_to_point(c.text), c.point) << c.text;
    const Lark::Color color = text_to_color(std::string(c.text));
    // Colours are compared through their text form.
    EXPECT_EQ(color_to_text(color), color_to_text(c.color)) << c.text;
  }
  EXPECT_EQ(int_pair_to_text(-5, 7), "-5; 7");
  EXPECT_EQ(color_to_text({1, 2, 3, 4}), "1; 2; 3; 4");
  std::pair<int, int> untouched{9, 9};
  // A single number is rejected, and the pair keeps its previous value.
  EXPECT_FALSE(text_to_int_pair("5", untouched));
  EXPECT_EQ(untouched, std::make_pair(9, 9));
}

// A missing name is created in the holder's manager with the default's text form, for example "5;
// 7", while a present one is parsed. "color" has only two numbers, so it reads as black rather
// than the default.
TEST(TindraPropertyHolderValues, TypedReadsCreateAndParse) {
  StandardManagers managers;
  StandardManagers::put(true, "root/menu", {{"color", "10; 20"}, {"offset", "1; 2; 3"}});
  TindraPropertyHolder holder("root/menu", true);
  EXPECT_EQ(holder.get_position("position", {5, 7}), math::Point2<int>(5, 7));
  EXPECT_EQ(StandardManagers::value(true, "root/menu", "position"), "5; 7");
  EXPECT_EQ(holder.get_dimensions("dimensions", {0, 20}), math::Dimensions2<int>(0, 20));
  EXPECT_EQ(holder.get_offset("offset", {}), math::Vector2<int>(1, 2));
  EXPECT_EQ(color_to_text(holder.get_color("color", {1, 1, 1})), "0; 0; 0; 255");
  EXPECT_EQ(color_to_text(holder.get_color("tint", {1, 2, 3, 4})), "1; 2; 3; 4");
  EXPECT_EQ(StandardManagers::value(true, "root/menu", "tint"), "1; 2; 3; 4");

  // A holder bound to an unknown manager id just returns the default.
  TindraPropertyHolder unbound("unknown_manager_id", "root/menu");
  EXPECT_EQ(unbound.get_position("position", {8, 9}), math::Point2<int>(8, 9));
}

// The value found in the other manager is moved into this holder's manager and removed from where
// it was.
TEST(TindraPropertyHolderValues, ReadMovesTheValueFromTheOtherManager) {
  StandardManagers managers;
  StandardManagers::put(true, "root/menu", {{"position", "30; 40"}});
  TindraPropertyHolder holder("root/menu", false);
  EXPECT_EQ(holder.get_position("position", {}), math::Point2<int>(30, 40));
  EXPECT_EQ(StandardManagers::value(false, "root/menu", "position"), "30; 40");
  EXPECT_EQ(StandardManagers::value(true, "root/menu", "position"), "(none)");
}

// The same text "300; 0; 0" reads differently: the holder keeps 300 whole, while the updater wraps
// it (300 − 256 = 44).
TEST(TindraPropertyHolderValues, ColourHolderAndUpdaterDifferOnLargeNumbers) {
  StandardManagers managers;
  StandardManagers::put(true, "root/a", {{"color", "300; 0; 0"}});
  TindraPropertyHolder holder("root/a", true);
  Lark::Color seen;
  const Lark::Color read =
      holder.get_color("color", {}, properties::make_value_updater<Lark::Color>(&seen));
  EXPECT_EQ(read.mRed, 300);
  EXPECT_EQ(seen.mRed, 44) << "the updater keeps the low 8 bits";
}

}  // namespace
}  // namespace vorna::tindra

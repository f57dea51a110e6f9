// The static string: cut at its spot's width, and the spot's size after the control is resized.
#include "vorna/tindra/gui/StaticString.h"

#include <gtest/gtest.h>

#include "support/lark/FixedWidthFont.h"
#include "vorna/tindra/gui/StringSpot.h"
#include "vorna/tindra/gui/skin_fixture.h"

namespace vorna::tindra {
namespace {

// The spot takes the 30 by 10 size from the label's properties at construction. After that its
// width follows the measured text, not later sizes of the control.
TEST(StaticString, TheSpotStartsAtTheControlsSizeThenFollowsItsText) {
  testing::SkinFixture skin_fixture("<label><font id=\"fixed\"/></label>");
  testing_support::FixedWidthFont font;
  skin_fixture.resources.fonts["fixed"] = &font;
  testing_support::StandardManagers::put(false, "root/label", {{"dimensions", "30; 10"}});
  Control parent;
  StaticString label(&parent, "root/label");
  EXPECT_EQ(label.spot().dimensions(), math::Dimensions2<int>(30, 10)) << "cut at 30 pixels";
  EXPECT_EQ(label.spot().font(), &font);
  label.set_text(L"twelve chars");
  // text_dimensions measures the whole text with the font, whatever the spot's width.
  EXPECT_EQ(label.text_dimensions(), math::Dimensions2<int>(92, 10));

  label.set_dimensions({10, 10});
  EXPECT_EQ(label.dimensions(), math::Dimensions2<int>(10, 10));
  EXPECT_EQ(label.spot().dimensions(), math::Dimensions2<int>(92, 10))
      << "the whole text shows whatever the control's size";
  label.set_text(L"a longer text of 24 char");
  // The longer text leaves the spot at 92 wide, so the text is cut rather than widened.
  EXPECT_EQ(label.spot().dimensions(), math::Dimensions2<int>(92, 10)) << "cut again";
  EXPECT_TRUE(label.is_layout_editable());
}

// With no font in the skin node, construction still completes, and the spot's font stays null with
// no text size.
TEST(StaticString, AMissingFontDoesNotStopConstruction) {
  testing::SkinFixture skin_fixture("<label/>");
  Control parent;
  StaticString label(&parent, "root/label");
  EXPECT_EQ(label.spot().font(), nullptr);
  EXPECT_EQ(label.text_dimensions(), math::Dimensions2<int>(0, 0));
}

}  // namespace
}  // namespace vorna::tindra

// Spot holders: the binding of a spot's place and size, and a position-only holder.
#include "vorna/tindra/gui/PropertySpotHolder.h"

#include <gtest/gtest.h>

#include "support/vorna/properties/StandardManagers.h"
#include "vorna/properties/Properties.h"
#include "vorna/tindra/gui/BasicSpot.h"
#include "vorna/tindra/gui/Control.h"

namespace vorna::tindra {
namespace {

using testing_support::StandardManagers;

TEST(PropertySpotHolder, BindsTheSpotWithItsCurrentValuesAsDefaults) {
  StandardManagers managers;
  Control owner;
  owner.set_position({100, 50});
  BasicSpot spot;
  spot.set_rect(Lark::Rect(3, 4, 30, 40));
  // The spot's rect at construction becomes the stored defaults, 3; 4 and 30; 40. The screen
  // position adds the owner's (100, 50) to the spot's (3, 4), giving (103, 54), and the setters
  // below write through to the spot.
  PropertySpotHolder holder(&spot, &owner, "root/panel/title", false, true);
  EXPECT_EQ(StandardManagers::value(true, "root/panel/title", "position"), "3; 4");
  EXPECT_EQ(StandardManagers::value(true, "root/panel/title", "dimensions"), "30; 40");
  EXPECT_EQ(holder.get_screen_position(), math::Point2<int>(103, 54));
  holder.set_position({7, 8});
  holder.set_dimensions({9, 10});
  EXPECT_EQ(spot.position(), math::Point2<int>(7, 8));
  EXPECT_EQ(spot.dimensions(), math::Dimensions2<int>(9, 10));
  EXPECT_FALSE(holder.is_editable()) << "not on a screen";
}

TEST(PropertySpotHolder, PositionOnlyLeavesTheSizeAloneAndCreatesNoDimensions) {
  StandardManagers managers;
  StandardManagers::put(false, "root/p", {{"position", "11; 12"}});
  Control owner;
  BasicSpot spot;
  spot.set_dimensions({5, 6});
  // The stored 11; 12 is applied to the spot, its size (5, 6) stays, and no dimensions entry is
  // written, which value reports as "(none)".
  PropertySpotHolder holder(&spot, &owner, "root/p", true, false);
  EXPECT_EQ(spot.position(), math::Point2<int>(11, 12));
  EXPECT_EQ(spot.dimensions(), math::Dimensions2<int>(5, 6));
  EXPECT_EQ(StandardManagers::value(false, "root/p", "dimensions"), "(none)");
}

}  // namespace
}  // namespace vorna::tindra

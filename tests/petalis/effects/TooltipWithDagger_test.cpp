// Hint balloons: where they go near the screen's edges, and the click on the content.
#include "petalis/effects/TooltipWithDagger.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "vorna/tindra/Input.h"

namespace {

using vorna::math::Dimensions2;
using vorna::math::Point2;
using vorna::petalis::place_balloon;

TEST(PlaceBalloon, FlipsAtTheLeftAndTopEdgesAndIsPushedBackAtTheOthers) {
  const Dimensions2<int> screen{800, 600};
  // A 200 × 100 balloon at (400, 300) goes to 400 − 200 + 15 = 215 and 300 − 100 = 200; at x 100
  // that would be −85, so it flips to 100 − 15 = 85; at x 790 its right edge 805 is pushed back to
  // 800, giving 600.
  const struct {
    const char* why;
    Dimensions2<int> size;
    bool flipped_h, flipped_v;
    Point2<int> at;
    Point2<int> position;
    bool flip_h, flip_v;
  } cases[] = {
      {"room: above, right edge 15 right of the point",
       {200, 100},
       false,
       false,
       {400, 300},
       {215, 200},
       false,
       false},
      {"left edge: flipped, to the right of the point",
       {200, 100},
       false,
       false,
       {100, 300},
       {85, 200},
       true,
       false},
      {"top edge: flipped, below the point",
       {200, 100},
       false,
       false,
       {400, 50},
       {215, 50},
       false,
       true},
      {"top-left corner: both flips", {200, 100}, false, false, {50, 50}, {35, 50}, true, true},
      {"right edge: pushed left without a flip",
       {200, 100},
       false,
       false,
       {790, 300},
       {600, 200},
       false,
       false},
      {"bottom edge: pushed up without a flip",
       {200, 100},
       false,
       false,
       {400, 650},
       {215, 500},
       false,
       false},
      {"already flipped: placed without tests",
       {200, 100},
       true,
       false,
       {400, 300},
       {385, 200},
       false,
       false},
      {"flipped near the right edge: still kept on the screen",
       {200, 100},
       true,
       false,
       {700, 300},
       {600, 200},
       false,
       false},
      {"wider and taller than the screen: at the top-left",
       {900, 700},
       false,
       false,
       {400, 300},
       {0, 0},
       true,
       true},
      {"no room on any side of a narrow screen",
       {300, 100},
       false,
       false,
       {150, 50},
       {0, 50},
       true,
       true},
  };
  for (const auto& c : cases) {
    // Only the case whose text starts with 'n' uses a 300 × 600 screen: there the flip to x 150 −
    // 15 = 135 would end at 435, so the balloon is pushed back to 0.
    const Dimensions2<int> used = c.why[0] == 'n' ? Dimensions2<int>{300, 600} : screen;
    // The 15 is how far the balloon's side edge reaches past the point: 15 to the right of it
    // unflipped, 15 to the left of it flipped.
    const auto placed = place_balloon(c.size, c.flipped_h, c.flipped_v, c.at.x, c.at.y, 15, used);
    EXPECT_EQ(placed.position, c.position) << c.why;
    EXPECT_EQ(placed.flip_horizontally, c.flip_h) << c.why;
    EXPECT_EQ(placed.flip_vertically, c.flip_v) << c.why;
  }
}

// A balloon about a box (a cell of 50 x 40) stands above it, its bottom on the box's top edge;
// where it has no room above, below it, its top on the box's bottom edge; never over it.
TEST(PlaceBalloon, BesideABoxItStandsAboveOrBelowItNeverOverIt) {
  const Dimensions2<int> screen{800, 600};
  const Dimensions2<int> size{200, 100};
  const Dimensions2<int> box{50, 40};
  // With the box's centre at x 425, the balloon's x is 425 − 200 + 15 = 240; above a box at y 300
  // it stands at 300 − 100 = 200, below one at y 60 at 60 + 40 = 100; at the corner 25 − 200 + 15
  // is negative, so it flips to 25 − 15 = 10.
  const struct {
    const char* why;
    Point2<int> box_at;
    bool flipped_v;
    Point2<int> position;
    bool flip_h, flip_v;
  } cases[] = {
      {"room above", {400, 300}, false, {240, 200}, false, false},
      {"at the top: below", {400, 60}, false, {240, 100}, false, true},
      {"at the top-left corner: below, to the right", {0, 0}, false, {10, 40}, true, true},
      {"at the bottom: above", {400, 560}, false, {240, 460}, false, false},
      {"flipped already: below", {400, 300}, true, {240, 340}, false, false},
  };
  for (const auto& c : cases) {
    const int x = c.box_at.x + box.width / 2;
    const auto placed = vorna::petalis::place_balloon_beside(size, false, c.flipped_v, x, c.box_at,
                                                             box, 15, screen);
    EXPECT_EQ(placed.position, c.position) << c.why;
    EXPECT_EQ(placed.flip_horizontally, c.flip_h) << c.why;
    EXPECT_EQ(placed.flip_vertically, c.flip_v) << c.why;
    // Two half-open rectangles overlap only when, on both axes, each starts before the other ends.
    const bool over =
        placed.position.x < c.box_at.x + box.width && c.box_at.x < placed.position.x + size.width &&
        placed.position.y < c.box_at.y + box.height && c.box_at.y < placed.position.y + size.height;
    EXPECT_FALSE(over) << c.why;
  }
}

TEST(TooltipWithDagger, AClickOnTheContentDismissesOnceAndGoesNoFurther) {
  vorna::tindra::Input input;
  vorna::tindra::Control content;
  content.set_position({100, 100});
  content.set_dimensions({50, 20});
  int dismissed = 0;
  vorna::petalis::TooltipWithDagger::ContentInputHandler handler(&content,
                                                                 [&dismissed] { ++dismissed; });
  // The content covers x 100 to 149 and y 100 to 119: (149, 119) is its last pixel inside, while
  // (99, 110) and (150, 110) lie just outside.
  const struct {
    Point2<int> at;
    bool handled;
  } clicks[] = {{{120, 110}, true}, {{99, 110}, false}, {{149, 119}, true}, {{150, 110}, false}};
  int expected = 0;
  for (const auto& c : clicks) {
    input.set_position(c.at);
    vorna::tindra::SelectPressEvent press(input);
    // Every select press passes the filter wherever it falls; only process_event tests the
    // content's bounds.
    EXPECT_TRUE(handler.filter_event(press).value());
    EXPECT_EQ(handler.process_event(press).value(), c.handled) << c.at.x;
    // A handled click adds one dismissal, an unhandled one none.
    expected += c.handled;
    EXPECT_EQ(dismissed, expected) << c.at.x;
  }
  // A press another control has handled, and a context press, are not its business.
  input.set_position({120, 110});
  vorna::tindra::SelectPressEvent taken(input);
  // Marked as processed by another widget, the press must be left alone even though it falls on
  // the content.
  taken.set_processed_by(content.widget());
  EXPECT_FALSE(handler.process_event(taken).value());
  vorna::tindra::ContextPressEvent context(input);
  EXPECT_FALSE(handler.filter_event(context).value());
  EXPECT_EQ(dismissed, expected);
}

}  // namespace

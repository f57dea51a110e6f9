// The fill rectangle and the effect control.
#include "vorna/tindra/gui/BasicStatic.h"

#include <gtest/gtest.h>

#include "vorna/tindra/gui/spot_fixture.h"

namespace vorna::tindra {
namespace {

TEST(StaticFillRect, FillsItsRectangleAlsoOutsideTheControl) {
  testing::Canvas canvas(40, 40);
  StaticFillRect fill(nullptr);
  // The rect is 820 by 620 from (-10, -10); the later set_dimensions shrinks the control to 5 by
  // 5.
  fill.set_rect(Lark::Rect(-10, -10, 820, 620));
  EXPECT_EQ(fill.dimensions(), math::Dimensions2<int>(820, 620));
  fill.set_dimensions({5, 5});
  fill.set_color(Lark::Color(255, 0, 0, 255));
  // Drawn at (10, 10), the fill still reaches the canvas corners (0, 0) and (39, 39), so it paints
  // its own rectangle rather than the control's 5 by 5 size.
  fill.draw_at(&canvas.g, 10, 10);
  EXPECT_EQ(canvas.pixel(0, 0), 0xFFFF0000u) << "outside the control's 5 by 5 pixels";
  EXPECT_EQ(canvas.pixel(39, 39), 0xFFFF0000u);
}

TEST(StaticFillRect, DisableMouseSwitchesThePointerFlagForTheSubtree) {
  StaticFillRect fill(nullptr);
  // true puts the pointer flag in the remove set and empties the add set; false swaps the two, so
  // the flag is never in both.
  fill.disable_mouse(true);
  EXPECT_EQ(fill.widget()->mRemoveFlags, Lark::WIDGETFLAGS_ALLOW_MOUSE);
  EXPECT_EQ(fill.widget()->mAddFlags, 0);
  fill.disable_mouse(false);
  EXPECT_EQ(fill.widget()->mAddFlags, Lark::WIDGETFLAGS_ALLOW_MOUSE);
  EXPECT_EQ(fill.widget()->mRemoveFlags, 0);
}

TEST(ScreenEffectControl, TakesAndHandlesEveryEvent) {
  ScreenEffectControl control(nullptr);
  const events::Event any;
  // A default-constructed event is enough: both calls return an engaged true whatever the event
  // holds.
  EXPECT_TRUE(control.filter_event(any).value());
  EXPECT_TRUE(control.process_event(any).value());
  control.on_update(0.01f);  // without an effect nothing is forwarded
}

}  // namespace
}  // namespace vorna::tindra

namespace vorna::tindra {
namespace {

// The fill sits at (4, 4) inside an 8 by 8 parent drawn at (6, 6), with a rect of 20 by 10 from
// (-2, -2) in half-transparent yellow; the result must match the stored picture.
TEST(StaticFillRect, AShadeLargerThanItsControlMatchesItsPicture) {
  testing::Canvas canvas(32, 24);
  Control parent;
  parent.set_dimensions({8, 8});
  StaticFillRect fill(&parent);
  fill.set_position({4, 4});
  fill.set_rect(Lark::Rect(-2, -2, 20, 10));
  fill.set_dimensions({4, 4});
  fill.set_color(Lark::Color(255, 255, 0, 128));
  parent.draw_at(&canvas.g, 6, 6);
  EXPECT_TRUE(canvas.matches("controls/fill_rect.png"));
}

}  // namespace
}  // namespace vorna::tindra

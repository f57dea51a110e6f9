// The pointer over the whole game on the software path: resting over the main menu, its star
// trail sparkles where it rests, and only the part of the screen around the stars is drawn
// again, never the whole menu for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "lark/widgets/DirtyArea.h"
#include "lark/widgets/Widget.h"
#include "lark/widgets/WidgetManager.h"
#include "petalis/screens/MainMenuScreen.h"
#include "support/petalis/wholegame/WholeGame.h"

namespace {

using namespace vorna::petalis;
using testing_support::Hands;
using testing_support::Script;
using testing_support::top_as;

class WholeGamePointer : public testing_support::WholeGameFixture {};

TEST_F(WholeGamePointer, ARestingPointerRedrawsOnlyAroundItsTrail) {
  software_window();
  Script script;
  testing_support::name_a_new_player(script);
  // Once the menu has faded in, the pointer comes into the window and rests.
  const vorna::math::Point2<int> rest{120, 540};
  script.after(
      "the pointer over the main menu", 300,
      [](App& app) { return top_as<MainMenuScreen>(app) != nullptr; },
      [rest](App& app) { Hands(app).move(rest); });
  int marked = 0, whole = 0, largest = 0;
  std::string outside;
  script.add(
      "the pointer resting",
      [&, updates = 0](App& app) mutable {
        Lark::WidgetManager& manager = *app.mWidgetManager;
        // The first updates take the move and start the trail.
        if (++updates < 50) return false;
        for (const Lark::Widget* widget : manager.GetChildren())
          if (widget->mDirty) ++whole;
        const Lark::Rect dirty = Lark::PendingDirtyArea(manager);
        if (dirty.mWidth > 0 && dirty.mHeight > 0) {
          ++marked;
          largest = std::max(largest, dirty.mWidth * dirty.mHeight);
          if (rest.x < dirty.mX || rest.y < dirty.mY || rest.x >= dirty.mX + dirty.mWidth ||
              rest.y >= dirty.mY + dirty.mHeight)
            outside = std::to_string(dirty.mX) + ", " + std::to_string(dirty.mY) + ", " +
                      std::to_string(dirty.mWidth) + " x " + std::to_string(dirty.mHeight);
        }
        return updates >= 250;
      },
      400);
  EXPECT_EQ(play(script), 0);
  EXPECT_TRUE(script.finished()) << script.failure << " " << script.progress();
  // The trail sparkles at rest: its part is marked at every update.
  EXPECT_EQ(marked, 200);
  EXPECT_EQ(whole, 0) << "updates that marked a whole screen to be drawn again";
  EXPECT_LT(largest, 800 * 600 / 10) << "the largest part marked, in pixels";
  EXPECT_EQ(outside, "") << "a part marked away from the resting pointer";
}

}  // namespace

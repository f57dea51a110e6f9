// The pointer resting over the main menu on the software path: where it comes to rest the star
// trail leaves a star, only the part of the screen around the trail's stars is drawn again (never
// the whole menu for them), and once the last star is gone nothing is drawn at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <typeinfo>

#include "lark/widgets/Widget.h"
#include "lark/widgets/WidgetManager.h"
#include "petalis/common/CommonControls.h"
#include "petalis/screens/MainMenuScreen.h"
#include "platform/Window.h"
#include "support/petalis/wholegame/WholeGame.h"
#include "vorna/tindra/gui/Control.h"

namespace {

using namespace vorna::petalis;
using testing_support::Hands;
using testing_support::Script;
using testing_support::top_as;

class WholeGamePointer : public testing_support::WholeGameFixture {};

std::string describe(const Lark::Rect& r) {
  return std::to_string(r.mX) + "," + std::to_string(r.mY) + " " + std::to_string(r.mWidth) + "x" +
         std::to_string(r.mHeight);
}

TEST_F(WholeGamePointer, ARestingPointersTrailRedrawsOnlyAroundItsStarsAndDiesOut) {
  software_window();
  Script script;
  testing_support::name_a_new_player(script);
  // Once the menu has faded in, the pointer comes into the window over the meadow and rests.
  const vorna::math::Point2<int> rest{120, 540};
  script.after(
      "the pointer comes to rest over the main menu", 300,
      [](App& app) {
        const MainMenuScreen* menu = top_as<MainMenuScreen>(app);
        return menu != nullptr && menu->fader() == nullptr;
      },
      [rest](App& app) {
        app.mMainWindow->note_pointer(rest.x, rest.y, true);
        Hands(app).move(rest);
      });
  // A star drifts at most 50 pixels each way and sinks 50 more while it lives; its picture is
  // small. Nothing the trail marks lies farther from where the pointer rests.
  constexpr int kReach = 160;
  bool had_stars = false;
  int whole = 0;
  std::set<std::string> whole_names;
  std::string far, unmarked, marked_without_stars;
  script.add(
      "the trail dies out and the screen stays still",
      [&, updates = 0, still = 0, last = Lark::Rect()](App& app) mutable {
        // The first updates take the move and start the trail.
        if (++updates < 3) return false;
        const Lark::WidgetManager& manager = *app.mWidgetManager;
        for (Lark::Widget* widget : manager.GetChildren()) {
          if (!widget->mDirty || !widget->mVisible) continue;
          ++whole;
          const vorna::tindra::Control* control = vorna::tindra::Control::from_widget(widget);
          whole_names.insert(control != nullptr ? typeid(*control).name() : typeid(*widget).name());
        }
        const Lark::Rect area = manager.mDirtyArea;
        const bool marked = area.mWidth > 0 && area.mHeight > 0;
        MainMenuScreen* menu = top_as<MainMenuScreen>(app);
        const bool stars = menu != nullptr && !menu->cursor().stars().empty();
        if (stars) {
          had_stars = true;
          still = 0;
          if (!marked) unmarked = "update " + std::to_string(updates);
        }
        if (marked &&
            (area.mX < rest.x - kReach || area.mY < rest.y - kReach ||
             area.mX + area.mWidth > rest.x + kReach || area.mY + area.mHeight > rest.y + kReach))
          far = describe(area);
        if (stars) return false;
        // The update that drops the last star marks its place to erase it (which stays marked
        // until the next frame is drawn); none after it marks anything.
        if (still == 0) last = area;
        if (marked && still > 0 && !(area == last)) marked_without_stars = describe(area);
        return ++still >= 100;
      },
      1000);
  EXPECT_EQ(play(script), 0);
  EXPECT_TRUE(script.finished()) << script.failure << " " << script.progress();
  EXPECT_TRUE(had_stars) << "where the pointer comes to rest it leaves a star";
  std::string names;
  for (const std::string& name : whole_names) names += " " + name;
  EXPECT_EQ(whole, 0) << "updates that marked a whole screen to be drawn again:" << names;
  EXPECT_EQ(unmarked, "") << "a trail with stars that marked nothing";
  EXPECT_EQ(far, "") << "a part marked away from the resting pointer";
  EXPECT_EQ(marked_without_stars, "") << "a part marked with the trail gone";
}

}  // namespace

// The pointer resting over the main menu on the software path: the star trail sparkles where it
// rests for as long as it rests, and only the part of the screen around the trail's stars is
// drawn again for it (never the whole menu).
#include <gtest/gtest.h>

#include <cstdlib>
#include <list>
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

TEST_F(WholeGamePointer, ARestingPointerSparklesAndRedrawsOnlyAroundItsStars) {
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
  int whole = 0;
  std::set<std::string> whole_names;
  std::string far, unmarked, no_new_star;
  script.add(
      "the trail sparkles on where the pointer rests, longer than a star lives",
      [&, updates = 0](App& app) mutable {
        // The first updates take the move and start the trail.
        if (++updates < 3) return false;
        const Lark::WidgetManager& manager = *app.mWidgetManager;
        for (Lark::Widget* widget : manager.GetChildren()) {
          // A hidden widget is never drawn, dirty or not.
          if (!widget->mDirty || !widget->mVisible) continue;
          ++whole;
          const vorna::tindra::Control* control = vorna::tindra::Control::from_widget(widget);
          whole_names.insert(control != nullptr ? typeid(*control).name() : typeid(*widget).name());
        }
        const Lark::Rect area = manager.mDirtyArea;
        const bool marked = area.mWidth > 0 && area.mHeight > 0;
        MainMenuScreen* menu = top_as<MainMenuScreen>(app);
        if (menu == nullptr) return false;
        const std::list<CursorControl::TrailStar>& stars = menu->cursor().stars();
        // The newest star was born where the pointer rests, in this update's last step (a star
        // of an earlier step has made progress).
        const vorna::math::Point2<float> at(static_cast<float>(rest.x), static_cast<float>(rest.y));
        if (stars.empty() || stars.back().start != at || stars.back().progress != 0.0f)
          no_new_star = "update " + std::to_string(updates);
        if (!marked) unmarked = "update " + std::to_string(updates);
        if (marked &&
            (area.mX < rest.x - kReach || area.mY < rest.y - kReach ||
             area.mX + area.mWidth > rest.x + kReach || area.mY + area.mHeight > rest.y + kReach))
          far = describe(area);
        return updates >= 300;
      },
      1000);
  EXPECT_EQ(play(script), 0);
  EXPECT_TRUE(script.finished()) << script.failure << " " << script.progress();
  std::string names;
  for (const std::string& name : whole_names) names += " " + name;
  EXPECT_EQ(no_new_star, "") << "an update without a new star where the pointer rests";
  EXPECT_EQ(whole, 0) << "updates that marked a whole screen to be drawn again:" << names;
  EXPECT_EQ(unmarked, "") << "a sparkling trail that marked nothing";
  EXPECT_EQ(far, "") << "a part marked away from the resting pointer";
}

}  // namespace

// The pointer resting over the main menu on the software path: the star trail sparkles where it
// rests for as long as it rests, only the part of the screen around the trail's stars is drawn
// again for it (never the whole menu), and the label of a button under it stays readable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>

#include "lark/graphics/MemoryImage.h"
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

// However long the pointer rests on a button's label, its stars twinkle around it and hide little
// of the button: they are small, short-lived and fade out (they once piled up into a solid blob
// that hid the label). What the stars change is the same frame drawn with and without them.
TEST_F(WholeGamePointer, APointerRestingOnAButtonLeavesItsLabelReadable) {
  software_window();
  Script script;
  testing_support::name_a_new_player(script);
  Lark::Rect button;
  script.after(
      "the pointer comes to rest on the label of Play", 100,
      [](App& app) {
        const MainMenuScreen* menu = top_as<MainMenuScreen>(app);
        return menu != nullptr && menu->fader() == nullptr;
      },
      [&button](App& app) {
        const vorna::tindra::Control& play = top_as<MainMenuScreen>(app)->play_button();
        const vorna::math::Point2<int> at = play.absolute_position();
        button = Lark::Rect(at.x, at.y, play.dimensions().width, play.dimensions().height);
        const vorna::math::Point2<int> rest = Hands::middle(play);
        app.mMainWindow->note_pointer(rest.x, rest.y, true);
        Hands(app).move(rest);
      });
  std::unique_ptr<Lark::MemoryImage> with_stars, without_stars;
  size_t stars = 0;
  // Longer than a star lives: the trail is as full as it gets.
  script.after(
      "the pointer has rested", 150, [](App&) { return true; },
      [&](App& app) {
        MainMenuScreen* menu = top_as<MainMenuScreen>(app);
        if (menu == nullptr) return;
        stars = menu->cursor().stars().size();
        with_stars = testing_support::draw_frame(app);
        menu->cursor().reset_trail();
        without_stars = testing_support::draw_frame(app);
      });
  EXPECT_EQ(play(script), 0);
  ASSERT_TRUE(script.finished()) << script.failure << " " << script.progress();
  ASSERT_TRUE(with_stars && without_stars);
  ASSERT_GT(button.mWidth * button.mHeight, 0);
  // A pixel counts as hidden where a star moves one of its channels by a quarter of the range.
  int changed = 0;
  int hidden = 0;
  const int width = with_stars->mWidth;
  for (int y = button.mY; y < button.mY + button.mHeight; ++y) {
    for (int x = button.mX; x < button.mX + button.mWidth; ++x) {
      const uint32_t a = with_stars->GetBits()[y * width + x];
      const uint32_t b = without_stars->GetBits()[y * width + x];
      int most = 0;
      for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
      changed += most > 0;
      hidden += most >= 64;
    }
  }
  const int area = button.mWidth * button.mHeight;
  EXPECT_GT(changed, 0) << "no sparkle on the button (" << stars << " stars)";
  EXPECT_LT(hidden * 20, area) << hidden << " of the button's " << area
                               << " pixels hidden by the stars (" << stars << " of them)";
}

}  // namespace

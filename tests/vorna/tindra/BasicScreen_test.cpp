// Basic screens on the toolkit's screen system: the shade under dialogs, the push effect, the
// placing of the root control, the resource group, and the root control's screen hooks.
#include "vorna/tindra/BasicScreen.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/vorna/tindra/ScreenTestSupport.h"
#include "support/vorna/tindra/SkinSupport.h"
#include "vorna/tindra/ScreenEffect.h"
#include "vorna/tindra/gui/BasicStatic.h"
#include "vorna/tindra/gui/ScreenControl.h"

namespace vorna::tindra {
namespace {

using Lark::testing::Take;
using testing_support::Log;
using testing_support::PhaseControl;
using testing_support::ScreenFixture;

// An effect that runs for a number of steps and logs its calls.
class CountingEffect : public PushScreenEffect {
 public:
  // step() counts down and reports true while steps remain. With 3 steps, the calls return true,
  // true and then false, so the effect ends on the third step.
  CountingEffect(BasicScreen* screen, Log* log, int steps)
      : PushScreenEffect(screen), log_(log), steps_(steps) {}
  void start() override { log_->push_back("effect:start"); }
  void finish() override { log_->push_back("effect:finish"); }
  bool step() override { return --steps_ > 0; }

 private:
  Log* log_;
  int steps_;
};

// A screen that logs its hooks and may play a push effect.
class LogScreen : public BasicScreen {
 public:
  // The effect exists only when effect_steps is positive. Otherwise effect_ stays empty, and
  // create_push_effect hands back null.
  LogScreen(ScreenSystem& system, Log* log, std::string tag, int effect_steps = 0)
      : BasicScreen(system, ""), log_(log), tag_(std::move(tag)) {
    if (effect_steps > 0) effect_ = std::make_unique<CountingEffect>(this, log, effect_steps);
  }
  ScreenEffect* create_push_effect() override { return effect_.get(); }
  void on_push_effect_finished() override { add("push_effect_finished"); }
  void on_select_press() override { add("select_press"); }
  void on_enter() override { add("enter"); }
  void on_escape() override { add("escape"); }
  void on_removed() override { add("removed"); }

  void add(const std::string& what) { log_->push_back(tag_ + ":" + what); }

 private:
  Log* log_;
  std::string tag_;
  std::unique_ptr<CountingEffect> effect_;
};

// The expected bytes equal 128 divided by one more than the number of dialogs already attached,
// truncated: 128, 64, then 128/3 = 42. Each shade covers the 800x600 screen and stays hidden until
// a calculate makes its dialog active. At the end, 0.5 becomes byte 128, so 127.5 rounds up.
TEST(BasicScreen, TheShadeDarkensLessForEachDialogAlreadyAttached) {
  ScreenFixture f;
  Log log;
  LogScreen base(f.system, &log, "base");
  f.system.push_screen(&base);
  f.system.calculate();
  std::vector<std::unique_ptr<LogScreen>> dialogs;
  for (const int expected : {128, 64, 42}) {
    dialogs.push_back(std::make_unique<LogScreen>(f.system, &log, "dialog"));
    LogScreen& dialog = *dialogs.back();
    EXPECT_EQ(dialog.shade()->color().mAlpha, expected);
    EXPECT_FLOAT_EQ(dialog.shade_alpha(), float(expected) / 255.0f);
    EXPECT_EQ(dialog.shade()->dimensions(), math::Dimensions2<int>(800, 600));
    EXPECT_FALSE(dialog.shade()->is_visible());
    f.system.push_modal_screen(&dialog);
    f.system.calculate();
    EXPECT_TRUE(dialog.shade()->is_visible()) << "shown once the dialog is active";
  }
  EXPECT_EQ(f.system.modal_count(), 3);
  f.system.pop_screen();
  f.system.calculate();
  EXPECT_EQ(f.system.modal_count(), 2);
  EXPECT_FALSE(f.manager.HasWidget(dialogs.back()->shade()->widget()));
  EXPECT_FALSE(f.manager.HasWidget(dialogs.back()->control()->widget()));

  dialogs[0]->set_shade_alpha(0.5f);
  EXPECT_EQ(dialogs[0]->shade()->color().mAlpha, 128);
  EXPECT_FLOAT_EQ(dialogs[0]->shade_alpha(), 128.0f / 255.0f);
}

// Destroying a stacked dialog removes it from the modal count and takes its widgets off the
// manager. The next dialog therefore gets the full 128 again.
TEST(BasicScreen, ADestroyedDialogNoLongerCountsAsAttached) {
  ScreenFixture f;
  Log log;
  auto dialog = std::make_unique<LogScreen>(f.system, &log, "dialog");
  f.system.push_modal_screen(dialog.get());
  f.system.calculate();
  ASSERT_EQ(f.system.modal_count(), 1);
  dialog.reset();
  EXPECT_EQ(f.system.modal_count(), 0);
  EXPECT_TRUE(f.manager.GetChildren().empty()) << "shade and root left the widget tree";
  f.system.calculate();
  LogScreen next(f.system, &log, "next");
  EXPECT_EQ(next.shade()->color().mAlpha, 128);
}

// In a three-step effect, the first calculate starts it and takes step one, step two comes on the
// next calculate, and step three ends it. While it runs, the shade and root control stay hidden
// and the effect's own control is the last child of the manager. The effect's end logs finish
// before the screen's hook; after that the shade and root control show and the effect control is
// gone.
TEST(BasicScreen, AModalScreenWithAPushEffectShowsItsShadeWhenTheEffectEnds) {
  ScreenFixture f;
  Log log;
  LogScreen dialog(f.system, &log, "dialog", 3);
  f.system.push_modal_screen(&dialog);
  f.system.calculate();  // attached, effect started, then its first step
  EXPECT_EQ(Take(log), (Log{"effect:start"}));
  EXPECT_FALSE(dialog.shade()->is_visible());
  EXPECT_FALSE(dialog.control()->is_visible());
  ASSERT_FALSE(f.manager.GetChildren().empty());
  EXPECT_TRUE(dialog.effect_control_attached());
  Lark::Widget* effect_widget = f.manager.GetChildren().back();
  EXPECT_NE(dynamic_cast<Control_Impl_*>(effect_widget), nullptr);

  f.system.calculate();
  EXPECT_TRUE(log.empty());
  f.system.calculate();
  EXPECT_EQ(Take(log), (Log{"effect:finish", "dialog:push_effect_finished"}));
  EXPECT_TRUE(dialog.shade()->is_visible());
  EXPECT_TRUE(dialog.control()->is_visible());
  EXPECT_FALSE(f.manager.HasWidget(effect_widget));
  EXPECT_FALSE(dialog.effect_control_attached());
}

// Bytes outside 0..255 are clamped, and the float alpha always follows the clamped byte.
TEST(BasicScreen, TheShadeAlphaByByteIsClamped) {
  ScreenFixture f;
  Log log;
  LogScreen screen(f.system, &log, "screen");
  for (const auto& [given, byte] : {std::pair{-5, 0}, {0, 0}, {64, 64}, {255, 255}, {300, 255}}) {
    screen.set_shade_alpha_byte(given);
    EXPECT_EQ(screen.shade()->color().mAlpha, byte) << given;
    EXPECT_FLOAT_EQ(screen.shade_alpha(), float(byte) / 255.0f) << given;
  }
}

// With the mouse off, hit tests skip both the dialog's root and its shade, so both points reach
// the base. With the mouse on, the shade covers the whole screen, so the outside point lands on
// the shade rather than the base.
TEST(BasicScreen, WithTheMouseOffNeitherTheScreenNorItsShadeTakesThePointer) {
  ScreenFixture f;
  Log log;
  LogScreen base(f.system, &log, "base");
  LogScreen dialog(f.system, &log, "dialog");
  base.control()->set_dimensions({800, 600});
  dialog.control()->set_dimensions({100, 100});
  f.system.push_screen(&base);
  f.system.push_modal_screen(&dialog);
  f.system.calculate();
  dialog.control()->set_position({0, 0});
  struct Case {
    bool off;
    Lark::Widget* inside;   // the widget under (10, 10), inside the dialog
    Lark::Widget* outside;  // and under (700, 500), outside it
  } cases[] = {
      // The pointer passes through the dialog and its shade to the screen below.
      {true, base.control()->widget(), base.control()->widget()},
      {false, dialog.control()->widget(), dialog.shade()->widget()},
  };
  for (const Case& c : cases) {
    dialog.set_mouse_off(c.off);
    EXPECT_EQ(f.manager.WidgetAt(10, 10, nullptr, nullptr), c.inside) << c.off;
    EXPECT_EQ(f.manager.WidgetAt(700, 500, nullptr, nullptr), c.outside) << c.off;
  }
}

// Pushing a second screen while the first screen's ten-step effect runs ends that effect with
// finish only, without the screen's push_effect_finished hook. The first root control is left
// visible.
TEST(BasicScreen, DeactivationCutsARunningPushEffectShort) {
  ScreenFixture f;
  Log log;
  LogScreen first(f.system, &log, "first", 10);
  LogScreen second(f.system, &log, "second");
  f.system.push_screen(&first);
  f.system.calculate();
  Take(log);
  f.system.push_screen(&second);
  f.system.calculate();
  EXPECT_EQ(Take(log), (Log{"effect:finish"})) << "no push_effect_finished";
  EXPECT_TRUE(first.control()->is_visible());
  EXPECT_EQ(first.control()->widget()->mRemoveFlags, 63);
  EXPECT_EQ(second.control()->widget()->mAddFlags, 63);
}

// Centring halves each size separately: (800/2 - 400/2, 600/2 - 300/2) = (200, 150). With 401x301
// this gives 400 - 200 and 300 - 150, so still (200, 150). A plain (800-401)/2 would give 199.
// place_screens undoes a position set by hand. The non-modal base stays at the origin.
TEST(BasicScreen, PlacesAModalRootControlInTheMiddle) {
  ScreenFixture f;
  Log log;
  LogScreen base(f.system, &log, "base");
  LogScreen dialog(f.system, &log, "dialog");
  dialog.control()->set_dimensions({400, 300});
  f.system.push_screen(&base);
  f.system.push_modal_screen(&dialog);
  f.system.calculate();
  EXPECT_EQ(dialog.control()->position(), math::Point2<int>(200, 150));
  EXPECT_EQ(base.control()->position(), math::Point2<int>(0, 0));
  dialog.control()->set_position({1, 1});
  f.system.place_screens();
  EXPECT_EQ(dialog.control()->position(), math::Point2<int>(200, 150));
  dialog.control()->set_dimensions({401, 301});
  dialog.place_control();
  EXPECT_EQ(dialog.control()->position(), math::Point2<int>(200, 150)) << "integer halves";
}

// On an empty spot, a press becomes select_press. Key 13 becomes enter and key 27 becomes escape;
// key 65 triggers no hook. Only lines starting with "base:" are kept, because the button logs too.
// Once the button handles the press, select_press is not raised.
TEST(BasicScreen, TheRootControlTurnsUnhandledInputIntoScreenHooksOnTheTopScreen) {
  ScreenFixture f;
  Log log;
  LogScreen base(f.system, &log, "base");
  base.control()->set_dimensions({800, 600});
  PhaseControl button(&log, "button", base.control(), {10, 10}, {50, 50});
  f.system.push_screen(&base);
  f.system.calculate();

  f.press(300, 300);
  f.send(testing_support::kKeyDown, 13, 0);
  f.send(testing_support::kKeyDown, 27, 0);
  f.send(testing_support::kKeyDown, 65, 0);
  Log hooks;
  for (const std::string& line : Take(log)) {
    if (line.rfind("base:", 0) == 0) hooks.push_back(line);
  }
  EXPECT_EQ(hooks, (Log{"base:select_press", "base:enter", "base:escape"}));

  button.handles = true;
  f.press(20, 20);
  for (const std::string& line : Take(log)) EXPECT_NE(line, "base:select_press");

  // A dialog over the screen: its root control handles every event first.
  LogScreen dialog(f.system, &log, "dialog");
  dialog.control()->set_dimensions({100, 100});
  f.system.push_modal_screen(&dialog);
  f.system.calculate();
  button.handles = false;
  f.send(testing_support::kKeyDown, 27, 0);
  // The button's filter sees the key first, then the dialog's escape hook runs, and the button's
  // later processing finds the key already taken.
  EXPECT_EQ(Take(log), (Log{"button:filter key", "dialog:escape", "button:process key taken"}))
      << "the dialog's root control takes the key before anything of the screen below";
}

// SkinFixture records resource calls. A screen with a path loads its group when built and unloads
// it when destroyed; an empty path makes no call. A null third argument leaves the screen with no
// root control, so control() throws.
TEST(BasicScreen, ResourceGroupsFollowTheSkinPathAndAMissingRootRaises) {
  ScreenFixture f;
  testing_support::SkinFixture skins;
  {
    BasicScreen empty(f.system, "");
    BasicScreen named(f.system, "root/options");
    EXPECT_EQ(skins.resources.calls, (Log{"load root/options"}));
  }
  EXPECT_EQ(skins.resources.calls, (Log{"load root/options", "unload root/options"}));

  BasicScreen bare(f.system, "", nullptr);
  EXPECT_THROW(bare.control(), std::logic_error);
}

}  // namespace
}  // namespace vorna::tindra

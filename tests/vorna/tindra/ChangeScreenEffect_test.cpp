// The change effect on the toolkit's screen system: which changes it holds back, its four
// phases across a push and a pop, the control riding on the top screen, and its log lines.
#include "vorna/tindra/ChangeScreenEffect.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "support/vorna/LogCapture.h"
#include "support/vorna/tindra/ScreenTestSupport.h"
#include "vorna/tindra/BasicScreen.h"
#include "vorna/tindra/a3d/Animation.h"
#include "vorna/tindra/a3d/AnimationRender.h"
#include "vorna/tindra/a3d/scene_fixture.h"
#include "vorna/tindra/gui/spot_fixture.h"

namespace vorna::tindra {
namespace {

using State = ChangeScreenEffect::State;
using testing_support::ScreenFixture;

// The quad's texture colour. The drawing test checks only that pixels differ from the canvas
// colour.
constexpr uint32_t kQuad = 0xFF112233;

// An animation that plays for `length` seconds: a quad over (0, 0)..(10, 10).
boost::shared_ptr<a3d::Animation> timed(float length) {
  // The object's transformation runs from time 0 to length, so the whole animation lasts length
  // seconds. The fixture's effect uses 1 second.
  auto animation = boost::make_shared<a3d::Animation>();
  auto object = anim_test::quad_object(0.5f, -10.5f, 10, 0, anim_test::texture(4, 4, kQuad));
  object->transformation.start_time = 0;
  object->transformation.end_time = length;
  animation->add_object(object);
  return animation;
}

// A basic screen counting its calculations.
class CountingScreen : public BasicScreen {
 public:
  explicit CountingScreen(ScreenSystem& system) : BasicScreen(system, "") {}
  // Counts first and then calls the base, so the basic screen's own calculation still runs.
  void on_calculate() override {
    ++calculations;
    BasicScreen::on_calculate();
  }
  int calculations = 0;
};

struct ChangeFixture : ScreenFixture {
  // Members are initialised before the constructor body runs, so the effect already exists when it
  // is installed on the system.
  ChangeFixture() { system.set_change_effect(effect); }

  // The screen the effect's control rides on, or null.
  BasicScreen* ridden() {
    // A screen counts as ridden when the effect's control is a child of that screen's root
    // control.
    for (BasicScreen* screen : {&a, &b, &c}) {
      if (effect->parent() == screen->control()) return screen;
    }
    return nullptr;
  }

  CountingScreen a{system};
  CountingScreen b{system};
  CountingScreen c{system};
  boost::shared_ptr<ChangeScreenEffect> effect =
      boost::make_shared<ChangeScreenEffect>(timed(1.0f));
};

// Each setup screen is followed by two rounds of calculate and a 2-second update, which play the
// 1-second animation fully in both directions so the effect is idle before the command. A held
// change leaves the effect not ready, keeps its command queued after a calculate, puts the effect
// in before_change and suspends the stack.
TEST(ChangeScreenEffect, HoldsBackOnlyAChangeThatCoversAScreenAndLeavesOne) {
  struct Case {
    const char* name;
    std::vector<int> before;  // screens on the stack first: 0 a, 1 b (2 c: modal)
    int command;              // 0 push c, 1 modal push c, 2 pop, 3 pop all
    bool held;
  } cases[] = {
      {"the first push onto an empty stack", {}, 0, false},
      {"a push over a screen", {0}, 0, true},
      {"a dialog over a screen", {0}, 1, false},
      {"a pop back to a screen", {0, 1}, 2, true},
      {"a pop of a dialog", {0, 2}, 2, false},
      {"a pop of the last screen", {0}, 2, false},
      {"a pop of all screens", {0, 1}, 3, false},
  };
  for (const Case& k : cases) {
    ChangeFixture f;
    CountingScreen* screens[] = {&f.a, &f.b, &f.c};
    for (int i : k.before) {
      if (i == 2) {
        f.system.push_modal_screen(screens[i]);
      } else {
        f.system.push_screen(screens[i]);
      }
      f.system.calculate();
      f.effect->update(2.0f);
      f.system.calculate();
      f.effect->update(2.0f);
    }
    ASSERT_EQ(f.effect->state(), State::idle) << k.name;
    ASSERT_EQ(f.system.stack().size(), k.before.size()) << k.name;
    switch (k.command) {
      case 0: f.system.push_screen(&f.c); break;
      case 1: f.system.push_modal_screen(&f.c); break;
      case 2: f.system.pop_screen(); break;
      default: f.system.pop_all_screens(); break;
    }
    EXPECT_EQ(f.effect->is_ready(), !k.held) << k.name;
    f.system.calculate();
    EXPECT_EQ(f.system.commands_empty(), !k.held) << k.name;
    EXPECT_EQ(f.effect->state(), k.held ? State::before_change : State::idle) << k.name;
    EXPECT_EQ(f.system.suspended(), k.held) << k.name;
  }
}

// Two updates of 0.6 s pass the 1-second end, so the forward phase finishes and the effect becomes
// ready. The push then runs on the next calculate, and the backward phase counts down from 1.0:
// 0.75 s leaves 0.25, and another 0.25 reaches 0 and idle. After that, b calculates again.
TEST(ChangeScreenEffect, APushPlaysForwardOverTheOldScreenAndBackwardOverTheNewOne) {
  ChangeFixture f;
  f.system.push_screen(&f.a);
  f.system.calculate();
  f.system.push_screen(&f.b);

  f.system.calculate();
  EXPECT_EQ(f.effect->state(), State::before_change);
  EXPECT_EQ(f.system.top_screen(), &f.a) << "the push waits";
  EXPECT_TRUE(f.system.suspended());
  EXPECT_FALSE(f.a.is_shown());
  EXPECT_EQ(f.ridden(), &f.a);
  EXPECT_EQ(f.effect->dimensions(), math::Dimensions2<int>(800, 600));
  const int a_calculations = f.a.calculations;

  f.effect->update(0.6f);
  f.system.calculate();
  EXPECT_EQ(f.effect->state(), State::before_change);
  EXPECT_EQ(f.system.top_screen(), &f.a);
  EXPECT_EQ(f.a.calculations, a_calculations) << "a suspended stack calculates no screen";

  f.effect->update(0.6f);
  EXPECT_EQ(f.effect->state(), State::changing);
  EXPECT_TRUE(f.effect->is_ready());

  f.system.calculate();
  EXPECT_EQ(f.system.top_screen(), &f.b);
  EXPECT_EQ(f.effect->state(), State::after_change);
  EXPECT_TRUE(f.system.suspended());
  EXPECT_FALSE(f.b.is_shown());
  EXPECT_EQ(f.ridden(), &f.b);
  EXPECT_FLOAT_EQ(f.effect->render().time, 1.0f) << "backward from the animation's end";

  f.effect->update(0.75f);
  EXPECT_FLOAT_EQ(f.effect->render().time, 0.25f);
  EXPECT_EQ(f.effect->state(), State::after_change);
  f.effect->update(0.25f);
  EXPECT_EQ(f.effect->state(), State::idle);
  EXPECT_FALSE(f.system.suspended());
  EXPECT_TRUE(f.b.is_shown());
  EXPECT_EQ(f.effect->parent(), nullptr) << "an idle effect is out of the tree";

  const int b_calculations = f.b.calculations;
  f.system.calculate();
  EXPECT_EQ(f.b.calculations, b_calculations + 1);
}

// b is pushed with no effect installed so that it is not held, and the effect is put back
// afterwards. On the pop, the control first rides on the leaving screen b. After the change it
// moves onto a and draws at a's root position (30, 40). The quad therefore covers canvas (30,
// 40)..(40, 50), so (35, 45) is painted and (5, 5) and (45, 55) are not.
TEST(ChangeScreenEffect, APopTakesTheControlOffTheLeavingScreenOntoTheOneBelow) {
  ChangeFixture f;
  f.system.push_screen(&f.a);
  f.system.calculate();
  f.system.set_change_effect({});
  f.system.push_screen(&f.b);
  f.system.calculate();
  f.system.set_change_effect(f.effect);
  f.a.control()->set_position({30, 40});
  f.a.control()->set_dimensions({800, 600});
  f.b.control()->set_position({10, 10});

  f.system.pop_screen();
  f.system.calculate();
  EXPECT_EQ(f.ridden(), &f.b);
  f.effect->update(1.5f);
  f.system.calculate();
  EXPECT_EQ(f.system.top_screen(), &f.a);
  EXPECT_EQ(f.ridden(), &f.a);
  EXPECT_TRUE(f.b.control()->widget()->GetChildren().empty())
      << "the control left with the removed screen's root";
  // The effect draws in the root control's own coordinates.
  EXPECT_EQ(f.effect->absolute_position(), math::Point2<int>(30, 40));
  testing::Canvas canvas(60, 60);
  f.manager.DrawInto(&canvas.g);
  EXPECT_NE(canvas.pixel(35, 45), testing::kCanvas) << "the animation drawn over the screen";
  EXPECT_EQ(canvas.pixel(5, 5), testing::kCanvas);
  EXPECT_EQ(canvas.pixel(45, 55), testing::kCanvas);
}

// With play off, the push goes straight to changing and runs on the next calculate. The backward
// phase starts at time 0, so it ends in that same calculate.
TEST(ChangeScreenEffect, WithoutPlayingTheChangeRunsAtTheNextCalculation) {
  ChangeFixture f;
  f.effect->set_play(false);
  f.system.push_screen(&f.a);
  f.system.calculate();
  f.system.push_screen(&f.b);
  f.system.calculate();
  EXPECT_EQ(f.effect->state(), State::changing);
  EXPECT_EQ(f.system.top_screen(), &f.a);
  f.system.calculate();
  EXPECT_EQ(f.system.top_screen(), &f.b);
  EXPECT_EQ(f.effect->state(), State::idle) << "the backward phase ends at time 0 at once";
  EXPECT_FALSE(f.system.suspended());
  EXPECT_TRUE(f.b.is_shown());
}

// Removing the effect mid-change resumes the stack and detaches the effect from both the tree and
// the system. The held push then runs on the next calculate.
TEST(ChangeScreenEffect, TakenAwayInTheMiddleOfAChangeTheStackResumes) {
  ChangeFixture f;
  f.system.push_screen(&f.a);
  f.system.calculate();
  f.system.push_screen(&f.b);
  f.system.calculate();
  ASSERT_TRUE(f.system.suspended());
  f.system.set_change_effect({});
  EXPECT_FALSE(f.system.suspended());
  EXPECT_EQ(f.effect->state(), State::idle);
  EXPECT_EQ(f.effect->parent(), nullptr);
  EXPECT_EQ(f.effect->screen_system(), nullptr);
  f.system.calculate();
  EXPECT_EQ(f.system.top_screen(), &f.b) << "the held push runs without an effect";
}

TEST(ChangeScreenEffect, EachPhaseWritesItsName) {
  // The capture starts before the fixture, so anything logged while the effect is installed is
  // included.
  testing_support::LogCapture log;
  ChangeFixture f;
  f.system.push_screen(&f.a);
  f.system.calculate();
  f.system.push_screen(&f.b);
  f.system.calculate();
  f.effect->update(1.5f);
  f.system.calculate();
  f.effect->update(1.5f);
  const std::string text = log.text();
  size_t at = 0;
  for (const char* phase : {"ChangeScreenEffect::Impl::before_change_effect_start()",
                            "ChangeScreenEffect::Impl::before_change_effect_complete()",
                            "ChangeScreenEffect::Impl::after_change_effect_start()",
                            "ChangeScreenEffect::Impl::after_change_effect_completed"}) {
    // Each search starts just past the previous match, so the phases must appear in this order.
    const size_t found = text.find(phase, at);
    ASSERT_NE(found, std::string::npos) << phase << " in order in:\n" << text;
    at = found + 1;
  }
}

}  // namespace
}  // namespace vorna::tindra

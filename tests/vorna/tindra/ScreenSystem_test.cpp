// The toolkit's screen system: two-phase delivery of the translated messages, the hover search
// for tooltips and their placement, and the attaching of basic screens.
#include "vorna/tindra/ScreenSystem.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/vorna/tindra/ScreenTestSupport.h"
#include "vorna/tindra/BasicScreen.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace vorna::tindra {
namespace {

using Lark::testing::Take;
using testing_support::at;
using testing_support::Log;
using testing_support::PhaseControl;
using testing_support::ScreenFixture;

// A root control in the widget manager with two overlapping children and a grandchild.
struct DeliveryTest : ::testing::Test {
  // above is created after below, so it is the later sibling, which the delivery order treats as
  // topmost.
  DeliveryTest() {
    root = std::make_unique<PhaseControl>(&log, "root", nullptr, math::Point2<int>(0, 0),
                                          math::Dimensions2<int>(400, 300));
    below = std::make_unique<PhaseControl>(&log, "below", root.get(), math::Point2<int>(10, 10),
                                           math::Dimensions2<int>(100, 100));
    inner = std::make_unique<PhaseControl>(&log, "inner", below.get(), math::Point2<int>(5, 5),
                                           math::Dimensions2<int>(20, 20));
    above = std::make_unique<PhaseControl>(&log, "above", root.get(), math::Point2<int>(50, 50),
                                           math::Dimensions2<int>(100, 100));
    f.manager.AddWidget(root->widget());
  }

  ScreenFixture f;
  Log log;
  std::unique_ptr<PhaseControl> root, below, inner, above;
};

// The filter phase visits children before their parent and later siblings before earlier ones.
// Only then does the process phase run, in the same order. A control that handles the event does
// not stop the others from getting it.
TEST_F(DeliveryTest, CollectsChildrenFirstTopmostFirstThenGivesEveryoneTheEvent) {
  below->handles = above->handles = true;
  f.press(60, 60);
  EXPECT_EQ(Take(log), (Log{"above:filter press", "inner:filter press", "below:filter press",
                            "root:filter press", "above:process press", "inner:process press taken",
                            "below:process press taken", "root:process press taken"}))
      << "both overlapping controls get the press; the topmost handled it first";
}

TEST_F(DeliveryTest, HiddenAndDisabledControlsHideTheirSubtrees) {
  struct Case {
    bool hide;
    const char* note;
  };
  // Each case makes below visible and enabled again afterwards, so the next case starts from the
  // whole tree.
  for (const Case c : {Case{true, "hidden"}, Case{false, "disabled"}}) {
    if (c.hide) {
      below->hide();
    } else {
      below->disable();
    }
    f.press(20, 20);
    // Hiding or disabling below also takes inner out of both phases.
    EXPECT_EQ(Take(log), (Log{"above:filter press", "root:filter press", "above:process press",
                              "root:process press"}))
        << c.note;
    below->set_visible(true);
    below->set_enabled(true);
  }
}

TEST_F(DeliveryTest, ControlsDestroyedByAnEarlierHandlerAreSkipped) {
  above->handles = true;
  // Resetting below during above's process step destroys it between the phases. below was
  // collected in the filter phase but gets no process call, while its child inner still does.
  above->on_process = [this](const events::Event&) { below.reset(); };
  f.press(60, 60);
  EXPECT_EQ(Take(log), (Log{"above:filter press", "inner:filter press", "below:filter press",
                            "root:filter press", "above:process press", "inner:process press taken",
                            "root:process press taken"}));
}

TEST_F(DeliveryTest, OnlyAcceptingControlsAreGivenTheEvent) {
  root->accepts = false;
  inner->accepts = false;
  // Controls that do not accept the event still take part in the filter phase; only the process
  // phase skips them.
  f.send(testing_support::kKeyDown, 13, 0);
  EXPECT_EQ(Take(log), (Log{"above:filter key", "inner:filter key", "below:filter key",
                            "root:filter key", "above:process key", "below:process key"}));
}

TEST_F(DeliveryTest, MessagesAreDroppedWhileAScreenCommandIsQueued) {
  // pop_screen only queues the command. Until calculate runs it, each message is dropped before
  // translation, so neither the key flag nor the position changes.
  f.system.pop_screen();
  f.move(30, 40);
  f.send(testing_support::kKeyDown, 65, 0);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(f.system.input().is_key_down(65)) << "the key state is dropped too";
  EXPECT_EQ(f.system.input().position(), math::Point2<int>(0, 0));
  f.system.calculate();
  f.send(testing_support::kKeyDown, 65, 0);
  EXPECT_TRUE(f.system.input().is_key_down(65));
}

TEST_F(DeliveryTest, ADoubleClickDeliversAPressThenTheOpenEvent) {
  root->handles = true;
  below->accepts = inner->accepts = above->accepts = false;
  // A double click gives two full deliveries, the press and then the open event, each with its own
  // filter and process phases.
  f.send(testing_support::kLeftDoubleClick, 1, at(5, 5));
  EXPECT_EQ(Take(log), (Log{"above:filter press", "inner:filter press", "below:filter press",
                            "root:filter press", "root:process press", "above:filter open",
                            "inner:filter open", "below:filter open", "root:filter open",
                            "root:process open"}));
}

// ---- Tooltips ---------------------------------------------------------------------------------

struct TestTooltip : Tooltip {
  // The default size, 200x40, is the one the placement cases are worked out with.
  explicit TestTooltip(Log* log, int width = 200, int height = 40) : log(log) {
    set_dimensions({width, height});
  }
  void on_hidden() override { log->push_back("hidden"); }
  Log* log;
};

TEST(PlaceTooltip, CentresAboveTheCursorInsideTheWindow) {
  ScreenFixture f;
  Log log;
  TestTooltip tip(&log);
  struct Case {
    int x, y;
    math::Point2<int> expected;
  };
  // With the 200x40 tip, x 400 gives 400 - 100 = 300, centred, and y 100 gives 100 - 40 + 2 = 62.
  // At x 790 the left edge would be 690, so it is clamped to 600 to end at the window's right
  // edge. y 10 would give -28, so it is clamped to 0.
  const Case cases[] = {
      {50, 100, {0, 62}},     // would start left of the window
      {790, 100, {600, 62}},  // would end past its right edge
      {400, 100, {300, 62}},
      {400, 10, {300, 0}},  // kept below the top edge
  };
  for (const Case& c : cases) {
    f.system.place_tooltip(tip, c.x, c.y);
    EXPECT_EQ(tip.position(), c.expected) << c.x << "," << c.y;
  }
  // The offset is subtracted from the placed point: 300 - 5 = 295 and 62 + 5 = 67.
  tip.set_offset({5, -5});
  f.system.place_tooltip(tip, 400, 100);
  EXPECT_EQ(tip.position(), math::Point2<int>(295, 67));
}

TEST_F(DeliveryTest, HoverShowsTheInnermostTooltipAndMovingOffTakesItDown) {
  auto outer_tip = boost::make_shared<TestTooltip>(&log, 60, 20);
  auto inner_tip = boost::make_shared<TestTooltip>(&log, 60, 20);
  below->set_tooltip(outer_tip);
  inner->set_tooltip(inner_tip);

  // For the 60x20 tip the same rule gives x 20 - 30 = -10, clamped to 0, and y 20 - 20 + 2 = 2.
  // The shown tip also becomes the manager's popup widget.
  f.send(testing_support::kMouseHover, 0, at(20, 20));  // on inner
  EXPECT_EQ(f.system.shown_tooltip(), inner_tip);
  EXPECT_EQ(f.manager.mPopupWidget, inner_tip->widget());
  EXPECT_EQ(inner_tip->position(), math::Point2<int>(0, 2));

  // below's own tip, placed at 100 - 30 = 70 and 40 - 20 + 2 = 22.
  f.send(testing_support::kMouseHover, 0, at(100, 40));  // on below only
  EXPECT_EQ(f.system.shown_tooltip(), outer_tip) << "a control without one shows its parent's";
  EXPECT_EQ(outer_tip->position(), math::Point2<int>(70, 22));

  Take(log);
  // The move takes the tip down before the move's own event is delivered, and it clears the popup
  // widget.
  f.move(300, 250);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], "hidden") << "the tooltip goes before the move's event";
  EXPECT_EQ(log[1], "above:filter move");
  EXPECT_EQ(f.system.shown_tooltip(), nullptr);
  EXPECT_EQ(f.manager.mPopupWidget, nullptr);

  // Neither root nor any control above it has a tooltip, so hovering there shows none.
  f.send(testing_support::kMouseHover, 0, at(300, 250));
  EXPECT_EQ(f.system.shown_tooltip(), nullptr);
}

TEST_F(DeliveryTest, AShownTooltipStaysWhereItIsAndHidingRunsItsHook) {
  auto tip = boost::make_shared<TestTooltip>(&log, 60, 20);
  tip->set_position({300, 200});
  // show_tooltip keeps the position already set and does not place the tip at the cursor.
  f.system.show_tooltip(tip);
  EXPECT_EQ(f.system.shown_tooltip(), tip);
  EXPECT_EQ(f.manager.mPopupWidget, tip->widget());
  EXPECT_EQ(tip->position(), math::Point2<int>(300, 200)) << "not placed";
  Take(log);
  f.system.hide_tooltip();
  EXPECT_EQ(Take(log), (Log{"hidden"}));
  EXPECT_EQ(f.system.shown_tooltip(), nullptr);
  EXPECT_EQ(f.manager.mPopupWidget, nullptr);
  f.system.hide_tooltip();  // nothing shown: nothing happens
  EXPECT_TRUE(Take(log).empty());
  EXPECT_EQ(f.system.change_effect(), nullptr);
}

TEST(ScreenSystemState, TheWaitCursorAndTheFrameworksDisplayState) {
  ScreenFixture f;
  f.app.mCursorNum = Lark::CURSOR_HAND_POINT;
  f.system.show_wait_cursor(false);
  f.app.mCursorNum = Lark::CURSOR_WAIT;
  // cursor() reports the application's current cursor number, even though it was changed here
  // without going through the system.
  EXPECT_EQ(f.system.cursor(), Lark::CURSOR_WAIT);
  f.system.show_wait_cursor(true);
  // After the two calls, mCursors holds the wait cursor followed by the hand cursor that was
  // current at the first call.
  EXPECT_EQ(f.app.mCursors, (std::vector<int>{Lark::CURSOR_WAIT, Lark::CURSOR_HAND_POINT}));

  f.app.mIsWindowed = false;
  f.app.mDisplayIs3D = true;
  EXPECT_FALSE(f.system.is_windowed());
  EXPECT_TRUE(f.system.is_hardware_drawing());
  f.system.use_image_cursors(true);
  EXPECT_TRUE(f.system.image_cursors_used());
  EXPECT_EQ(f.system.step_seconds(), 0.0f) << "no toolkit application";

  // Only bit 30 of lparam marks a repeat. The value with bit 31 alone reads false, and the
  // negative value with both bits set reads true.
  const std::pair<int32_t, bool> keys[] = {{0x00000001, false},
                                           {0x40000001, true},
                                           {int32_t(0xC0000001u), true},
                                           {int32_t(0x80000001u), false}};
  for (auto [lparam, repeat] : keys) EXPECT_EQ(ScreenSystem::key_repeat_flag(lparam), repeat);
}

TEST(ScreenSystemHover, ScreensBelowTheTopmostShowNoTooltips) {
  ScreenFixture f;
  Log log;
  BasicScreen lower(f.system, "");
  // The screen's control is sized to cover the window, so the button's point lies inside it.
  lower.control()->set_dimensions({800, 600});
  PhaseControl button(&log, "button", lower.control(), {10, 10}, {100, 100});
  auto tip = boost::make_shared<TestTooltip>(&log);
  button.set_tooltip(tip);
  f.system.push_screen(&lower);
  // calculate applies the queued push before the hover is sent.
  f.system.calculate();
  f.send(testing_support::kMouseHover, 0, at(20, 20));
  EXPECT_EQ(f.system.shown_tooltip(), tip);

  BasicScreen dialog(f.system, "");
  dialog.control()->set_dimensions({100, 100});
  // The dialog is pushed as modal, so lower is no longer the topmost screen.
  f.system.push_modal_screen(&dialog);
  f.system.calculate();
  EXPECT_EQ(f.system.modal_count(), 1);
  f.move(300, 300);  // off the tooltip, which goes
  EXPECT_EQ(f.system.shown_tooltip(), nullptr);
  f.send(testing_support::kMouseHover, 0, at(20, 20));
  // lower's button is still under the point, but no tooltip is shown for a screen that is not the
  // topmost.
  EXPECT_EQ(f.system.shown_tooltip(), nullptr);
  EXPECT_EQ(f.manager.mPopupWidget, nullptr);
  // pop_all_screens is queued like the other commands and takes effect in calculate, after which
  // no modal screen remains.
  f.system.pop_all_screens();
  f.system.calculate();
  EXPECT_EQ(f.system.modal_count(), 0);
}

}  // namespace
}  // namespace vorna::tindra

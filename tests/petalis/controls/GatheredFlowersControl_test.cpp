// The goal read-outs: the gathered-flowers panel's kinds and their fill, its markers in the
// layout editor, the removal counter with every place covered, and the clock's text and
// count-down.
#include "petalis/controls/GatheredFlowersControl.h"

#include <gtest/gtest.h>

#include "controls_fixture.h"
#include "lark/widgets/WidgetManager.h"
#include "petalis/view/CellSkin.h"
#include "vorna/tindra/BasicScreen.h"
#include "vorna/tindra/tools/TindraVisualHoldersManager.h"

namespace {

using namespace vorna::petalis;
using Point = vorna::math::Point2<int>;

constexpr uint32_t kBack = 0xFF000000u;
constexpr uint32_t kFill = 0xFF00FF00u;
constexpr uint32_t kGag = 0xFF0000FFu;

const char* const kGatheredFlowersControlSkin =
    "<gathered_flowers_control><p0 position=\"0; 0\"/><p1 position=\"20; 0\"/>"
    "<p2 position=\"40; 0\"/><open_anim play_time=\"0.5\"/></gathered_flowers_control>";

class GoalControlsTest : public ::testing::Test, public controls_test::ControlsFixture {
 protected:
  GoalControlsTest()
      : ControlsFixture(kGatheredFlowersControlSkin), cell_skin_("", "", {0, 0}, {0, 0}) {
    picture("root/gathered_flowers_control/back", 10, 40, 0xFF202020u);
    picture("root/gathered_flowers_control/fill", 10, 40, kFill);
    picture("root/gathered_flowers_control/gag", 10, 40, kGag);
    picture("root/gathered_flowers_control/open_anim", 10, 40, 0xFFFFFFFFu);
    font_at("root/tooltips/tooltip/font");
    font_at("clock");
    property("root/levels/survival/time", {{"time_text_font", "clock"}});
  }
  // The rows of the fill drawn in the marker's column from the bottom.
  static int filled_rows(Lark::MemoryImage& canvas, int x) {
    int rows = 0;
    for (int y = 39; y >= 0 && at(canvas, x, y) == kFill; --y) ++rows;
    return rows;
  }
  CellSkin cell_skin_;
};

TEST_F(GoalControlsTest, KindsCompleteOnceAndAnswerForMissingKinds) {
  GatheredFlowersControl panel("root/gathered_flowers_control", cell_skin_);
  panel.set_needed_count(3);
  EXPECT_TRUE(panel.is_complete()) << "no kinds";
  panel.add_kind(4);
  panel.add_kind(1);
  EXPECT_FALSE(panel.is_complete());
  Point target{-1, -1};
  ASSERT_TRUE(panel.get_kind_target(1, target));
  EXPECT_EQ(target, (Point{25, 20})) << "marker 1, the second kind added, plus half the fill";
  EXPECT_FALSE(panel.get_kind_target(6, target));
  EXPECT_EQ(target, (Point{25, 20}));

  EXPECT_TRUE(panel.add_gathered(4, 5)) << "past the needed count";
  EXPECT_TRUE(panel.is_kind_complete(4));
  EXPECT_FALSE(panel.add_gathered(4, 1));
  EXPECT_FALSE(panel.add_gathered(6, 1));
  EXPECT_TRUE(panel.is_kind_complete(6));
  EXPECT_EQ(panel.get_kind_gathered(6), 3);
  EXPECT_EQ(panel.get_kind_gathered(4), 3);
  EXPECT_TRUE(panel.add_gathered(1, 2));
  EXPECT_EQ(panel.get_kind_gathered(1), 2);
  EXPECT_TRUE(panel.kinds().at(1).hint) << "an incomplete kind keeps its hint";
  EXPECT_FALSE(panel.kinds().at(4).hint);
  panel.complete_kind(1);
  EXPECT_TRUE(panel.is_complete());
  EXPECT_FALSE(panel.kinds().at(1).hint);
}

TEST_F(GoalControlsTest, TheFillRisesWithTheGatheredShareWithinItsImage) {
  struct Case {
    int needed, gathered, rows;
  };
  const Case cases[] = {{10, 0, 0}, {10, 5, 20}, {10, 9, 36}, {3, 1, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gathered << " of " << c.needed);
    GatheredFlowersControl panel("root/gathered_flowers_control", cell_skin_);
    panel.set_needed_count(c.needed);
    panel.add_kind(2);
    if (c.gathered > 0) panel.add_gathered(2, c.gathered);
    auto canvas = draw(panel, 60, 40, kBack);
    EXPECT_EQ(filled_rows(*canvas, 5), c.rows);
  }
}

// A goal of none of a kind is met before anything is gathered: the kind shows open, without a
// fill or a hint, and takes no gathering.
TEST_F(GoalControlsTest, AKindOfWhichNoneIsNeededIsCompleteFromTheStart) {
  GatheredFlowersControl panel("root/gathered_flowers_control", cell_skin_);
  panel.set_needed_count(0);
  panel.add_kind(2);
  panel.add_kind(5);
  EXPECT_TRUE(panel.is_kind_complete(2));
  EXPECT_TRUE(panel.is_kind_complete(5));
  EXPECT_TRUE(panel.is_complete());
  EXPECT_EQ(panel.get_kind_gathered(2), 0);
  EXPECT_FALSE(panel.kinds().at(2).hint);
  EXPECT_TRUE(panel.kinds().at(2).open);
  EXPECT_FALSE(panel.add_gathered(2, 1));
  panel.complete_kind(7);
  EXPECT_EQ(panel.kinds().size(), 3u);
  EXPECT_TRUE(panel.is_complete());
  auto canvas = draw(panel, 60, 40, kBack);
  EXPECT_EQ(filled_rows(*canvas, 5), 0) << "an open marker, not a full fill";
}

// Each marker is offered to the layout editor as the kind picture's rectangle at the marker's
// place on screen, while the panel is on the top screen; dragging it moves the marker (its
// target and its hint area with it) and stores its place. The panel takes its markers along
// when it goes.
TEST_F(GoalControlsTest, TheLayoutEditorShowsAndDragsAMarker) {
  using vorna::tindra::RectanglePropertyHolderBase;
  vorna::tindra::TindraVisualHoldersManager& editor = app.layout_editor();
  const auto marker_holder = [&editor](const std::string& key) -> RectanglePropertyHolderBase* {
    for (RectanglePropertyHolderBase* holder : editor.holders())
      if (holder->path() == key) return holder;
    return nullptr;
  };
  property("root/gathered_flowers_control", {{"position", "500; 100"}});
  CellSkin flowers("", "", {0, 0}, {0, 0}, CellSkin::Pictures::none);
  flowers.set_image(CellType(3), 0, picture("flower_3", 16, 12, 0xFFFF0000u));
  flowers.set_image(CellType(6), 0, picture("flower_6", 16, 12, 0xFF00FF00u));
  vorna::tindra::BasicScreen screen(screens(), "");
  vorna::tindra::BasicScreen pop_up(screens(), "");
  // The editor published, and the screens taken off the stack, while the test runs.
  struct Published {
    Published(GoalControlsTest& test, vorna::tindra::TindraVisualHoldersManager& editor)
        : test(test) {
      vorna::tindra::set_visual_holders_manager(&editor);
    }
    ~Published() {
      test.screens().pop_all_screens();
      test.calculate();
      vorna::tindra::set_visual_holders_manager(nullptr);
    }
    GoalControlsTest& test;
  } published(*this, editor);
  screens().push_screen(&screen);
  calculate();
  auto panel = std::make_unique<GatheredFlowersControl>("root/gathered_flowers_control", flowers);
  screen.control()->add_child(panel.get());
  panel->set_needed_count(5);
  panel->add_kind(3);
  panel->add_kind(6);  // marker 1, at (20, 0) in the panel

  RectanglePropertyHolderBase* holder = marker_holder("root/gathered_flowers_control/p1");
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->get_screen_position(), (Point{520, 100}));
  EXPECT_EQ(holder->get_dimensions(), (vorna::math::Dimensions2<int>{16, 12}));
  EXPECT_TRUE(holder->is_editable());

  editor.activate();
  Lark::WidgetManager& input = *app.mWidgetManager;
  input.MouseMove(525, 105);
  input.MouseDown(525, 105, 1);
  input.MouseMove(530, 115);
  input.MouseMove(535, 125);
  input.MouseUp(535, 125, 1);
  editor.deactivate();
  EXPECT_EQ(holder->get_screen_position(), (Point{530, 120}));
  EXPECT_EQ(testing_support::StandardManagers::value(false, "root/gathered_flowers_control/p1",
                                                     "position"),
            "30; 20");
  Point target{-1, -1};
  ASSERT_TRUE(panel->get_kind_target(6, target));
  EXPECT_EQ(target, (Point{35, 40})) << "the marker plus half the fill";
  ASSERT_TRUE(panel->kinds().at(6).hint);
  EXPECT_EQ(panel->kinds().at(6).hint->position(), (Point{30, 20}));
  ASSERT_TRUE(panel->get_kind_target(3, target));
  EXPECT_EQ(target, (Point{5, 20})) << "marker 0 stays";

  // Under a pop-up the markers cannot be picked.
  screens().push_modal_screen(&pop_up);
  calculate();
  EXPECT_FALSE(holder->is_editable());

  panel.reset();
  EXPECT_EQ(marker_holder("root/gathered_flowers_control/p1"), nullptr);
}

TEST_F(GoalControlsTest, TheRemovalCounterCoversItsOtherPlaces) {
  // The panel's places are properties of their own (the gathered panel copies its skin
  // positions there).
  for (int i = 1; i < 8; ++i)
    property("root/gathered_flowers_control/p" + std::to_string(i),
             {{"position", std::to_string(i * 20) + "; 0"}});
  RemoveSpecCellsProgressControl progress("root/remove_spec_cell_progress");
  auto bare = draw(progress, 160, 40, kBack);
  EXPECT_EQ(at(*bare, 5, 39), kGag) << "no total: the gag at marker 0 and no fill";
  EXPECT_EQ(at(*bare, 25, 0), kGag);
  EXPECT_EQ(at(*bare, 145, 0), kGag);
  struct Case {
    int total, removed, rows;
  };
  for (const Case& c : {Case{4, 1, 10}, Case{4, 4, 40}, Case{4, 9, 40}}) {
    progress.set_total(c.total);
    progress.set_removed(c.removed);
    auto canvas = draw(progress, 160, 40, kBack);
    EXPECT_EQ(filled_rows(*canvas, 5), c.rows) << c.removed << " of " << c.total;
  }
  EXPECT_EQ(progress.get_icon_center(), (Point{5, 20}));
}

TEST_F(GoalControlsTest, TheClockShowsWholeMinutesAndSeconds) {
  TimeControl clock("root/levels/survival/time");
  struct Case {
    float seconds;
    const char* text;
  };
  const Case cases[] = {
      {65.9f, "1:05"}, {9.99f, "0:09"}, {725, "12:05"}, {0, "0:00"}, {60, "1:00"}};
  for (const Case& c : cases) {
    clock.set_time(c.seconds);
    EXPECT_EQ(clock.text(), c.text) << c.seconds;
  }
  clock.set_time(30);
  font.drawn.clear();
  draw(clock, 100, 20);
  ASSERT_EQ(font.drawn.size(), 1u);
  EXPECT_EQ(font.drawn[0].substr(0, 5), "0:30@");
}

}  // namespace

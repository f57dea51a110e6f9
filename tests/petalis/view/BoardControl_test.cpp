// The board control: a move's steps in their order and time through the board manager, the
// pointer over the selection, clicks with and without an armed bonus, the ill confirmation, the
// shooting and inactive modes, and a move played by mouse messages through the widget tree.
#include "petalis/view/BoardControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/board/Bonus.h"
#include "petalis/view/CellSelector.h"
#include "petalis/view/CellSkin.h"
#include "petalis/view/CellView.h"
#include "support/petalis/BoardMove.h"
#include "support/vorna/tindra/ScreenTestSupport.h"
#include "vorna/tindra/gui/Control.h"

namespace {

using namespace board_test;
using vorna::math::Point2;

// A step of 1/64 s keeps the rates' sums exact.
constexpr float kStep = 1.0f / 64;

TEST(BoardMoveTiming, RotationThenRemovalThenFallThenArrivalEachWhenTheOneBeforeEnds) {
  // Turning (2,1) (3,1) (2,2) brings the 1 of (2,2) up: a run of three 1s in row 1. The cells of
  // row 0 fall into it and new ones grow in at the top.
  Move move("6 7 6 5\n 1 1 3 5\n2 4 1 6", script({0, 2, 4}, 3));
  move.start(nullptr);
  ASSERT_TRUE(move.settle());
  move.events.clear();
  move.manager().rotate_cells({{2, 1}, {3, 1}, {2, 2}});

  struct Phase {
    const char* name;
    int (BoardManager::*running)() const;
    int started = 0, ended = 0;
  };
  Phase phases[] = {{"rotation", &BoardManager::rotations_in_progress},
                    {"removal", &BoardManager::removals_in_progress},
                    {"fall", &BoardManager::falls_in_progress},
                    {"arrival", &BoardManager::arrivals_in_progress}};
  phases[0].started = 1;  // started before the first frame
  for (int frame = 1; frame <= 200; ++frame) {
    move.step(kStep);
    for (Phase& p : phases) {
      const int running = (move.manager().*p.running)();
      if (running > 0 && p.started == 0) p.started = frame;
      if (running == 0 && p.started != 0 && p.ended == 0) p.ended = frame;
    }
    if (move.manager().is_settled()) break;
  }
  // The rates: a turn 7 per second, ending on the update after the last cell arrived; a fade
  // 2.5 per second (0.4 s); a fall 4 per second (0.25 s); an arrival grows 5 per second and
  // ends on the first update that finds it at 1.2 (0.24 s).
  const struct { int ended; } expected[] = {{11}, {37}, {52}, {68}};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(phases[i].ended, expected[i].ended) << phases[i].name;
  EXPECT_TRUE(move.manager().is_settled());
  ASSERT_FALSE(move.events.empty());
  EXPECT_EQ(move.events.front(), "moved 2,1");
  EXPECT_EQ(move.events.back(), "settled");
  EXPECT_EQ(move.view().at(0, 0).get_scale(), 1) << "the arrival's end sets it back";
  EXPECT_EQ(move.view().at(0, 1).get_alpha(), 1);
}

// A board control over a board of cells of 40 x 36 pixels, spacing (4, -6), at (100, 50), with
// the selection images and a board size for the control.
struct Controlled {
  explicit Controlled(const std::string& text)
      : move(text, script({}), std::string(), {},
             [this](testing_support::TestLevel& level) { dress(level.skin()); }) {
    control = std::make_unique<BoardControl>(move.manager());
    move.resident = 1;
    move.start(control.get());
    move.settle();
  }
  void dress(CellSkin& skin) {
    skin = CellSkin("", "", {100, 50}, {200, 120});
    skin.set_cell_geometry({40, 36}, {4, -6});
    skin.set_selection_image(CellSkin::kSelectionDown, "", &down, {1, 2});
    skin.set_selection_image(CellSkin::kSelectionDown, "cut", &cut_down);
  }
  // The anchor of the down triangle (0,0) (1,0) (0,1).
  static constexpr Point2<int> kFirstTriangle{138, 89};

  Lark::MemoryImage down, cut_down;
  Move move;
  std::unique_ptr<BoardControl> control;
};

// A bonus that records the cells it took effect on.
class Recording : public Bonus {
 public:
  Recording() : Bonus("cut") {}
  bool is_whole_board() const override { return false; }
  boost::shared_ptr<Bonus> clone() const override { return boost::make_shared<Recording>(); }
  std::vector<CellList> applied;

 protected:
  void apply(BoardManager&, const CellList& cells) override { applied.push_back(cells); }
};

TEST(BoardControlClicks, WhatEachClickDoes) {
  enum Armed { none, taking, refusing };
  enum Ill { no_ill, ill_confirm_yes, ill_confirm_no, ill_unasked };
  const struct {
    const char* name;
    bool selected;
    Armed armed;
    Ill ill;
    bool right;
    const char* board;  // after the click and the settling
    bool armed_after;
    int callbacks;
  } cases[] = {
      {"left, no selection", false, none, no_ill, false, "1 2 3\n 4 5 6", false, 0},
      {"left, no selection, armed", false, taking, no_ill, false, "1 2 3\n 4 5 6", true, 0},
      {"left turns clockwise", true, none, no_ill, false, "4 1 3\n 2 5 6", false, 0},
      {"right turns back", true, none, no_ill, true, "2 4 3\n 1 5 6", false, 0},
      {"left applies the bonus", true, taking, no_ill, false, "1 2 3\n 4 5 6", false, 1},
      {"a refused bonus stays armed", true, refusing, no_ill, false, "1 2 3\n 4 5 6", true, 0},
      {"right disarms", true, taking, no_ill, true, "1 2 3\n 4 5 6", false, 0},
      {"ill, confirmed", true, none, ill_confirm_yes, false, "4 1i 3\n 2 5 6", false, 0},
      {"ill, refused", true, none, ill_confirm_no, false, "1i 2 3\n 4 5 6", false, 0},
      {"ill, nobody asks", true, none, ill_unasked, false, "4 1i 3\n 2 5 6", false, 0},
  };
  for (const auto& c : cases) {
    const bool ill = c.ill != no_ill;
    Controlled t(ill ? "1i 2 3\n 4 5 6" : "1 2 3\n 4 5 6");
    int asked = 0;
    if (c.ill == ill_confirm_yes || c.ill == ill_confirm_no) {
      t.control->set_ill_confirmation([&](BoardManager*, const CellList& cells) {
        ++asked;
        EXPECT_EQ(cells.size(), 3u);
        return c.ill == ill_confirm_yes;
      });
    }
    auto bonus = boost::make_shared<Recording>();
    // A busy target refuses the bonus.
    if (c.armed == refusing) t.move.manager().places().lock({0, 0});
    int callbacks = 0;
    if (c.armed != none) t.control->arm_bonus(bonus, [&] { ++callbacks; });
    t.control->on_cursor_position(c.selected ? Controlled::kFirstTriangle : Point2<int>{0, 0});
    if (c.right)
      t.control->on_context_press();
    else
      t.control->on_select_press();
    ASSERT_TRUE(t.move.settle()) << c.name;
    EXPECT_EQ(t.move.board(), board_to_text(board_from_text(c.board))) << c.name;
    EXPECT_EQ(t.control->armed_bonus() != nullptr, c.armed_after) << c.name;
    EXPECT_EQ(t.control->get_selector()->bonus_name(), c.armed_after ? "cut" : "") << c.name;
    EXPECT_EQ(callbacks, c.callbacks) << c.name;
    const bool took = c.armed == taking && !c.right && c.selected;
    EXPECT_EQ(bonus->applied.size(), took ? 1u : 0u) << c.name;
    EXPECT_EQ(asked, c.ill == ill_confirm_yes || c.ill == ill_confirm_no ? 1 : 0) << c.name;
  }
}

TEST(BoardControlClicks, ABusyCellRefusesTheTurnSilently) {
  Controlled t("1 2 3\n 4 5 6");
  t.move.manager().places().lock({1, 0});
  t.control->on_cursor_position(Controlled::kFirstTriangle);
  t.move.sounds.clear();
  t.control->on_select_press();
  EXPECT_EQ(t.move.manager().rotations_in_progress(), 0);
  EXPECT_TRUE(t.move.sounds.empty());
}

TEST(BoardControlPointer, FollowsTheCursorInsideAndLetsGoOutside) {
  Controlled t("1 2 3\n 4 5 6\n1 2 3");
  CellSelector& selector = *t.control->get_selector();
  t.control->on_cursor_position(Controlled::kFirstTriangle);
  EXPECT_TRUE(selector.has_selection());
  EXPECT_EQ(t.control->cursor_position(), Controlled::kFirstTriangle);
  t.control->on_cursor_position({20, 20});  // outside the control
  EXPECT_FALSE(selector.has_selection());
  t.control->on_cursor_position(Controlled::kFirstTriangle);
  EXPECT_TRUE(selector.has_selection()) << "re-entering selects again";

  t.control->clear_selection();
  EXPECT_FALSE(selector.has_selection());
  t.control->on_cursor_position({182, 89});
  EXPECT_FALSE(selector.has_selection()) << "a disabled selector follows nothing";
  t.control->enable_selection();
  t.control->on_cursor_position({182, 89});
  EXPECT_TRUE(selector.has_selection());
}

TEST(BoardControlModes, ShootingAndInactiveTakeNoTurnsAndDrawNothing) {
  for (const BoardControl::Mode mode :
       {BoardControl::Mode::normal, BoardControl::Mode::shooting, BoardControl::Mode::inactive}) {
    Controlled t("1 2 3\n 4 5 6");
    std::vector<Point2<int>> shots;
    if (mode == BoardControl::Mode::shooting)
      t.control->start_shooting([&](const Point2<int>& p) { shots.push_back(p); });
    if (mode == BoardControl::Mode::inactive) t.control->deactivate();
    t.control->on_cursor_position(Controlled::kFirstTriangle);
    t.control->on_select_press();
    ASSERT_TRUE(t.move.settle());
    t.control->on_context_press();
    ASSERT_TRUE(t.move.settle());
    const bool normal = mode == BoardControl::Mode::normal;
    EXPECT_EQ(t.move.board(), board_to_text(board_from_text("1 2 3\n 4 5 6")))
        << "normal: turned and back";
    EXPECT_EQ(t.control->get_selector()->has_selection(), normal);
    EXPECT_EQ(t.control->inactive(), !normal);
    if (mode == BoardControl::Mode::shooting) {
      EXPECT_EQ(shots, (std::vector<Point2<int>>{Controlled::kFirstTriangle}))
          << "the screen point of the click, where the falling flowers are";
    } else {
      EXPECT_TRUE(shots.empty());
    }
    // The selection image shows only in the normal mode.
    Lark::MemoryImage target;
    target.Create(300, 200);
    target.Clear();
    t.down.Create(4, 4);
    t.down.Clear();
    t.down.FillRect({0, 0, 4, 4}, Lark::Color(255, 0, 0, 255), 0);
    Lark::Graphics g(&target);
    t.control->draw(g);
    const uint32_t at = target.GetBits()[(89 - 50 + 2) * 300 + (138 - 100 + 1)];
    EXPECT_EQ(at != 0, normal) << std::hex << at;
  }
}

TEST(BoardControlWidget, AMoveByMouseMessagesThroughTheWidgetTree) {
  Controlled t("1 2 3\n 4 5 6\n1 2 3");
  testing_support::ScreenFixture screen;
  vorna::tindra::Control root;
  root.set_dimensions({800, 600});
  // A control in front that takes its clicks: the board leaves them alone.
  vorna::tindra::Control* board = t.control->control();
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->position(), (Point2<int>{100, 50}));
  root.add_child(board);
  testing_support::Log log;
  testing_support::PhaseControl front(&log, "front", &root, {100, 140}, {200, 40});
  screen.manager.AddWidget(root.widget());

  screen.move(Controlled::kFirstTriangle.x, Controlled::kFirstTriangle.y);
  EXPECT_TRUE(t.control->get_selector()->has_selection());
  screen.press(Controlled::kFirstTriangle.x, Controlled::kFirstTriangle.y);
  screen.release(Controlled::kFirstTriangle.x, Controlled::kFirstTriangle.y);
  ASSERT_TRUE(t.move.settle());
  EXPECT_EQ(t.move.board(), board_to_text(board_from_text("4 1 3\n 2 5 6\n1 2 3")));
  screen.send(testing_support::kRightDown, 2, testing_support::at(138, 89));
  ASSERT_TRUE(t.move.settle());
  EXPECT_EQ(t.move.board(), board_to_text(board_from_text("1 2 3\n 4 5 6\n1 2 3")));

  // The front control takes the events now: the board does not turn.
  front.handles = true;
  screen.move(150, 150);
  screen.press(150, 150);
  ASSERT_TRUE(t.move.settle());
  EXPECT_EQ(t.move.manager().rotations_in_progress(), 0);
  EXPECT_EQ(t.move.board(), board_to_text(board_from_text("1 2 3\n 4 5 6\n1 2 3")));
  screen.manager.RemoveAllWidgets(false, false);
  board->detach();
}

}  // namespace

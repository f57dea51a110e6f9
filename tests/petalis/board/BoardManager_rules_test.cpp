// The board's rules without any level, view or screen: a bare host over a board text, no
// animator and no screen. Every step completes at once, in the order of the move, and what the
// screen would show (floating points, a bonus icon's flight) changes nothing on the board.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "petalis/board/BoardHost.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/BoardShape.h"
#include "petalis/board/Bonus.h"
#include "petalis/board/BonusRegistry.h"
#include "petalis/board/CellPictures.h"
#include "petalis/board/CellRules.h"
#include "petalis/board/CombsManager.h"
#include "petalis/board/GameEvents.h"
#include "petalis/board/GameSound.h"
#include "support/petalis/board/BoardText.h"
#include "support/petalis/board/ScriptedGenerator.h"

namespace {

using namespace vorna::petalis;
using testing_support::board_from_text;
using testing_support::board_to_text;
using Log = std::vector<std::string>;

// Formats a place as "x,y" for the event log; for example, {2, 0} gives "2,0".
std::string at(const CellIndex& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// Appends one line per board event, in the order the manager reports them. It keeps only a pointer
// to the log, so the log must outlive it.
class Trace : public GameEventsListener {
 public:
  explicit Trace(Log& log) : log_(&log) {}
  void on_cell_moved(BoardManager&, const CellIndex& p) override {
    log_->push_back("moved " + at(p));
  }
  void on_turn_done(BoardManager&, const CellList& cells) override {
    // Logs the number of cells the turn moved; for example, a rotation of two places gives "turn
    // 2".
    log_->push_back("turn " + std::to_string(cells.size()));
  }
  void on_combination(BoardManager&, const CellSet& cells) override {
    std::string text = "combination";
    for (const CellIndex& p : cells) text += " " + at(p);
    log_->push_back(text);
  }
  void on_cell_removed(BoardManager&, const CellIndex& p) override {
    log_->push_back("removed " + at(p));
  }
  void on_board_settled(BoardManager&) override { log_->push_back("settled"); }

 private:
  Log* log_;
};

// Square places of 10 pixels from (0, 0); no pictures.
class Grid : public CellPictures {
 public:
  // A place (x, y) maps to the pixel (10x, 10y). Row shift is 0, so odd rows are not offset.
  vorna::math::Point2<int> grid_to_pixel(int x, int y) const override { return {x * 10, y * 10}; }
  const vorna::math::Point2<int>& get_board_position() const override { return origin_; }
  const vorna::math::Dimensions2<int>& get_board_dimensions() const override { return size_; }
  const vorna::math::Dimensions2<int>& get_cell_dimensions() const override { return cell_; }
  int get_row_shift() const override { return 0; }
  Lark::Image* get_image(CellType, int) const override { return nullptr; }

 private:
  vorna::math::Point2<int> origin_{0, 0};
  vorna::math::Dimensions2<int> size_{100, 100};
  vorna::math::Dimensions2<int> cell_{10, 10};
};

// Rebuilds the shape from the board's own flags, row by row. This way the mask agrees with the
// board text.
BoardShape shape_of(const Board& board) {
  BoardShape shape;
  shape.width = board.width();
  shape.height = board.height();
  for (int y = 0; y < board.height(); ++y)
    for (int x = 0; x < board.width(); ++x) shape.flags.push_back(board.at(x, y).flags());
  return shape;
}

// A host that only counts: no level, no game.
class BareHost : public BoardHost {
 public:
  // The order of member declarations matters here. board_ is built before mask_ reads it through
  // shape_of, and listeners_ is built before combs_ takes it. The generator knows only kind 7 and
  // hands out the scripted arrivals.
  BareHost(const std::string& text, std::deque<int> arrivals)
      : board_(board_from_text(text)),
        mask_(shape_of(board_)),
        generator_({7}, std::move(arrivals)),
        combs_(listeners_, 0) {}

  Board& board() override { return board_; }
  const CellMask& cell_mask() const override { return mask_; }
  const CellOperationRules& cell_rules() const override { return rules_; }
  const CellPictures& cell_pictures() const override { return grid_; }
  CellGenerator& cell_generator() override { return generator_; }
  CombsManager& combs() override { return combs_; }
  GameEventsListenerList& board_listeners() override { return listeners_; }
  BonusRegistry& bonus_registry() override { return registry_; }
  Bonuses& bonus_stock() override { return stock_; }
  std::string pick_local_bonus() override { return {}; }
  // These counters record what the manager reports, so the tests can assert on it. The hooks below
  // that have empty bodies do nothing.
  void count_turn() override { ++turns; }
  void count_chain(int chain) override { chains.push_back(chain); }
  void count_comb() override {}
  void add_points(int points) override { this->points += points; }
  bool scores_minimum(const CellIndex&) override { return false; }
  bool is_gathered_cell(BoardManager&, const CellIndex&) override { return false; }
  void cell_struck(BoardManager&, const CellIndex&) override {}
  void dead_cell_healed() override {}
  void start_whirl(const vorna::math::Point2<int>& point) override { whirls.push_back(point); }
  void shake_board(BoardManager&, const boost::shared_ptr<BuzzCompleteHandler>&) override {}
  void no_move_left() override {}

  int turns = 0;
  int points = 0;
  std::vector<int> chains;
  std::vector<vorna::math::Point2<int>> whirls;

 private:
  Board board_;
  CellMask mask_;
  SimpleCellOperationRules rules_;
  Grid grid_;
  testing_support::ScriptedGenerator generator_;
  GameEventsListenerList listeners_;
  CombsManager combs_;
  BonusRegistry registry_;
  Bonuses stock_;
};

struct Rules {
  Rules(const std::string& text, std::deque<int> arrivals)
      : host(text, std::move(arrivals)), manager(host), trace(events) {
    host.board_listeners().add(&trace);
    // The sound player that was active before is kept and put back in the destructor. Capturing
    // sounds here therefore leaves the player in place for later tests.
    previous = set_game_sound_player([this](const std::string& name) { sounds.push_back(name); });
  }
  ~Rules() {
    set_game_sound_player(previous);
    host.board_listeners().remove(&trace);
  }

  BareHost host;
  BoardManager manager;
  Log events;
  Log sounds;
  Trace trace;
  GameSoundPlayer previous;
};

TEST(BoardManagerRules, AMoveRunsToTheSettledBoardWithoutAnyView) {
  // The arrivals 0, 2 and 3 refill the three places the run empties.
  Rules rules("1 1 2 1\n 4 5 6 4\n5 6 4 5", {0, 2, 3});
  ASSERT_EQ(rules.manager.animator(), nullptr);
  ASSERT_EQ(rules.manager.screen(), nullptr);
  rules.manager.start();
  rules.manager.update();
  ASSERT_TRUE(rules.manager.is_settled());

  // Swapping (2,0) and (3,0) turns the top row 1 1 2 1 into 1 1 1 2. The run 0,0 1,0 2,0 then
  // goes, and the arrivals fill the row as 0 2 3, leaving 0 2 3 2. That gives one turn, a chain of
  // 1, the rotate and chain_submit sounds, and three arrive_cell sounds.
  rules.manager.rotate_cells({{2, 0}, {3, 0}});
  EXPECT_EQ(rules.host.turns, 1);
  EXPECT_EQ(rules.events, (Log{"moved 2,0", "moved 3,0", "turn 2"}));
  // The run is found by the next update; its removals and the arrivals complete within it.
  rules.manager.update();
  rules.manager.update();
  EXPECT_TRUE(rules.manager.is_settled());
  EXPECT_EQ(rules.events, (Log{"moved 2,0", "moved 3,0", "turn 2", "combination 0,0 1,0 2,0",
                               "removed 0,0", "removed 1,0", "removed 2,0", "settled"}));
  EXPECT_EQ(board_to_text(rules.host.board()),
            board_to_text(board_from_text("0 2 3 2\n 4 5 6 4\n5 6 4 5")));
  EXPECT_EQ(rules.sounds, (Log{"data/sounds/board/rotate", "data/sounds/board/chain_submit",
                               "data/sounds/board/arrive_cell", "data/sounds/board/arrive_cell",
                               "data/sounds/board/arrive_cell"}));
  EXPECT_EQ(rules.host.chains, (std::vector<int>{1}));
}

TEST(BoardManagerRules, BusyPlacesAreTheBoardsOwn) {
  Rules rules("1 1 2 1\n 4 5 6 4\n5 6 4 5", {});
  rules.manager.start();
  rules.manager.update();
  // A held place keeps its cell out of a turn's run and out of the removals.
  rules.manager.places().lock({0, 0});
  rules.manager.rotate_cells({{2, 0}, {3, 0}});
  rules.manager.update();
  rules.manager.update();
  EXPECT_EQ(rules.events, (Log{"moved 2,0", "moved 3,0", "turn 2"}));
  rules.manager.remove_cell(0, 0, BoardAnimator::kFade);
  EXPECT_EQ(rules.manager.removals_in_progress(), 0);
  EXPECT_EQ(rules.host.board().at(0, 0).kind(), 1) << "the held cell stays";
}

// A cascade lands (1,0) and (3,0) beside an idle 1 at (2,0) while the flower at (0,0), of the
// same kind, has at once begun to fall again: the run through the moving (0,0) may not go, the
// run of the three idle flowers goes all the same instead of standing until the next move. Held
// or not, (0,0) itself stays.
TEST(BoardManagerRules, ARunThroughAMovingFlowerDoesNotHoldBackTheIdleRunItOverlaps) {
  for (const bool second_pending : {false, true}) {
    SCOPED_TRACE(second_pending ? "both landings pending" : "one landing pending");
    Rules rules("2 3 1 2 2\n 4 5 6 4 5\n5 6 4 5 6", {});
    rules.manager.start();
    rules.manager.update();
    Board& board = rules.host.board();
    // The top row becomes 1 1 1 1 2. (0,0) is locked as if it were falling, and the finder is told
    // about (0,0), (3,0) and, in the second round, (1,0).
    for (int x = 0; x < 4; ++x) board.at(x, 0).set_kind(1);
    rules.manager.places().lock({0, 0});
    rules.manager.finder().add({0, 0});
    rules.manager.finder().add({3, 0});
    if (second_pending) rules.manager.finder().add({1, 0});
    rules.events.clear();
    rules.manager.update();
    ASSERT_FALSE(rules.events.empty()) << "nothing went";
    // The first event must be the run of the three idle places. It leaves out the locked (0,0),
    // which keeps its kind.
    EXPECT_EQ(rules.events.front(), "combination 1,0 2,0 3,0");
    EXPECT_EQ(rules.host.chains, (std::vector<int>{1}));
    EXPECT_EQ(board.at(0, 0).kind(), 1);
  }
}

TEST(BoardManagerRules, AGatheredBonusIsChargedAtOnceWithoutAScreen) {
  Rules rules("1 4 2\n 4 5 6\n5 6 4", {});
  rules.manager.start();
  rules.manager.update();
  // A cell carrying "cut" is removed. Because there is no screen to fly the icon, the bonus
  // reaches the stock during remove_cell itself.
  rules.host.board().at(1, 1).set_text("cut");
  ASSERT_EQ(rules.host.bonus_stock().stock().count("cut"), 0u);
  rules.manager.remove_cell(1, 1, BoardAnimator::kFade);
  EXPECT_EQ(rules.events, (Log{"removed 1,1"}));
  EXPECT_EQ(rules.host.bonus_stock().stock().count("cut"), 1u) << "the piece is in the stock";
}

TEST(BoardManagerRules, TheWhirlBonusSetsOffFromTheMiddleOfItsCells) {
  Rules rules("1 4 2\n 4 5 6\n5 6 4", {});
  WhirlBonus whirl;
  // The manager is not started here; the whirl needs only the host. The expected (10,10) is the
  // average of the two places' centres, (5,5) and (15,15).
  ASSERT_TRUE(whirl.apply_to(rules.manager, {{0, 0}, {1, 1}}));
  EXPECT_EQ(rules.host.whirls, (std::vector<vorna::math::Point2<int>>{{10, 10}}));
}

}  // namespace

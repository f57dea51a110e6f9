// The game events reach their listeners in registration order.
#include "petalis/board/GameEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "petalis/board/BoardManager.h"
#include "support/petalis/TestLevel.h"
#include "support/petalis/board/BoardText.h"
#include "support/platform/TempDir.h"

namespace {

using namespace vorna::petalis;
using Log = std::vector<std::string>;

// Formats a cell index as "x,y", so the index (2,1) becomes "2,1"; every log line that names a
// cell is built from it.
std::string level_game_events_at(const CellIndex& p) {
  return std::to_string(p.x) + "," + std::to_string(p.y);
}

// Writes every event it hears as "<name> <event> <arguments>".
class Recorder : public GameEventsListener {
 public:
  // Keeps the log by reference, so several recorders append to one vector and their interleaving
  // shows the order of dispatch; the log must outlive every recorder that writes to it.
  Recorder(std::string name, Log& log) : name_(std::move(name)), log_(log) {}

  void on_cell_moved(BoardManager&, const CellIndex& p) override {
    note("moved " + level_game_events_at(p));
  }
  void on_turn_done(BoardManager&, const CellList& cells) override {
    note("turn " + std::to_string(cells.size()));
  }
  void on_combination(BoardManager&, const CellSet& cells) override {
    // Only the first cell of the set is written; for the set {(2,1), (1,1)} the test expects
    // "1,1", so the set's order puts (1,1) first.
    note("combination " + level_game_events_at(*cells.begin()));
  }
  void on_cell_removed(BoardManager&, const CellIndex& p) override {
    note("removed " + level_game_events_at(p));
  }
  void on_cell_dead(BoardManager&, const CellIndex& p) override {
    note("dead " + level_game_events_at(p));
  }
  void on_cell_shot(BoardManager&, const boost::shared_ptr<Cell>& cell) override {
    // The cell must not be null; a Cell built with kind 6 is written as "shot 6".
    note("shot " + std::to_string(cell->kind()));
  }
  // The comb pointer is never read, and the test passes an empty one; only the first cell of the
  // place is written, so place.cells must not be empty.
  void on_comb(BoardManager&, const boost::shared_ptr<Comb>&, const CombPlace& place) override {
    note("comb " + level_game_events_at(place.cells.front()));
  }
  void on_butterfly_arrived(BoardManager&, const CellIndex& p) override {
    note("butterfly " + level_game_events_at(p));
  }
  void on_board_arrived(BoardManager&) override { note("arrived"); }
  void on_board_settled(BoardManager&) override { note("settled"); }

 private:
  // The recorder's name goes in front so that the shared log tells which listener heard each
  // event.
  void note(const std::string& what) { log_.push_back(name_ + " " + what); }
  std::string name_;
  Log& log_;
};

// The level's illness rule in small: a moved cell level_game_events_at one place dies.
class Killer : public GameEventsListener {
 public:
  explicit Killer(CellIndex victim) : victim_(victim) {}
  void on_cell_moved(BoardManager& manager, const CellIndex& p) override {
    // Only the board cell is changed; Killer sends no event itself, so the "dead" lines the test
    // expects come from the list after every listener has heard the move.
    if (p == victim_) board_of(manager).at(p).set_state(kStateDead);
  }

 private:
  CellIndex victim_;
};

class GameEvents : public ::testing::Test {
 protected:
  // All 6 flags of the 3 x 2 board are set to kShapeCell, so every place on it holds a cell.
  static LevelDescription three_by_two() {
    LevelDescription d;
    d.board.width = 3;
    d.board.height = 2;
    d.board.flags.assign(6, kShapeCell);
    return d;
  }

  GameEvents() {
    // The text gives six different kinds, so no two neighbours match; it is copied cell by cell
    // into the level's board.
    const Board cells = testing_support::board_from_text("0 1 2\n 3 4 5");
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) level.board().set(x, y, cells.at(x, y));
    }
  }

  // The members are built in this order: the game uses the directory, the generator and the level
  // use the description, and the manager uses the level.
  testing_support::TempDir dir;
  GameState game{"adventure", dir.file("missing.xml")};
  LevelDescription description = three_by_two();
  SimpleCellGenerator generator{description};
  testing_support::TestLevel level{game, description, generator};
  BoardManager manager{level};

  Log log;
  GameEventsListenerList list;
};

TEST_F(GameEvents, EveryEventReachesEveryListenerFrontToBackWithItsArguments) {
  Recorder a("a", log), b("b", log);
  list.add(&a);
  list.add(&b);
  // Three cells go in, so each recorder writes "turn 3".
  list.turn_done(manager, {{0, 0}, {1, 0}, {0, 1}});
  list.combination(manager, {{2, 1}, {1, 1}});
  list.cell_removed(manager, {2, 0});
  list.cell_dead(manager, {1, 1});
  list.cell_shot(manager, boost::shared_ptr<Cell>(new Cell(6)));
  list.comb(manager, boost::shared_ptr<Comb>(), CombPlace{{{2, 0}, {1, 1}}, {}});
  list.butterfly_arrived(manager, {1, 0});
  list.board_arrived(manager);
  list.board_settled(manager);
  EXPECT_EQ(log, (Log{"a turn 3", "b turn 3", "a combination 1,1", "b combination 1,1",
                      "a removed 2,0", "b removed 2,0", "a dead 1,1", "b dead 1,1", "a shot 6",
                      "b shot 6", "a comb 2,0", "b comb 2,0", "a butterfly 1,0", "b butterfly 1,0",
                      "a arrived", "b arrived", "a settled", "b settled"}));
}

TEST_F(GameEvents, AddingAgainMovesAListenerToTheEndAndRemoveDropsIt) {
  Recorder a("a", log), b("b", log), c("c", log);
  list.add(&a);
  list.add(&b);
  list.add(&c);
  // Adding a listener that is already in the list moves it to the end, and it is not added twice:
  // the settle below yields three lines, not four.
  list.add(&a);
  list.board_settled(manager);
  EXPECT_EQ(log, (Log{"b settled", "c settled", "a settled"}));
  log.clear();
  list.remove(&b);
  // Removing a listener that is no longer in the list is allowed and changes nothing.
  list.remove(&b);
  EXPECT_FALSE(list.contains(&b));
  list.board_settled(manager);
  EXPECT_EQ(log, (Log{"c settled", "a settled"}));
}

TEST_F(GameEvents, ACellKilledByItsMoveIsDeadToEveryListenerBeforeTheNextMove) {
  Recorder a("a", log), b("b", log);
  Killer killer({1, 0});
  list.add(&a);
  list.add(&killer);
  list.add(&b);
  // Killer sits between a and b, yet both hear the move before either hears the death; the death
  // is reported before the move of (2,0).
  list.cell_moved(manager, {1, 0});
  list.cell_moved(manager, {2, 0});
  EXPECT_EQ(log, (Log{"a moved 1,0", "b moved 1,0", "a dead 1,0", "b dead 1,0", "a moved 2,0",
                      "b moved 2,0"}));

  // Moved again while dead: no second death.
  log.clear();
  // The cell is already dead, so the list reports no second death.
  list.cell_moved(manager, {1, 0});
  EXPECT_EQ(log, (Log{"a moved 1,0", "b moved 1,0"}));
}

}  // namespace

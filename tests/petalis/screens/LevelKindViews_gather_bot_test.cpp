// A whole gather level played by a scripted player: at every settle the game is written, read
// into a fresh game state and written again byte for byte, and a reloaded game plays on.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "petalis/board/BoardManager.h"
#include "petalis/board/MatchFinder.h"
#include "petalis/board/NoMoreConnectChecker.h"
#include "petalis/controls/GameControls.h"
#include "petalis/session/GameState.h"
#include "petalis/session/GatherFlowersLevel.h"
#include "petalis/session/PlayerFile.h"
#include "support/petalis/session/GameWorld.h"
#include "vorna/stream_bytes_fixture.h"

namespace {

using namespace vorna::petalis;

std::string game_bytes(const GameState& game) {
  return player_file_bytes([&game](vorna::io::OStream& out) { game.write(out); });
}

std::unique_ptr<GameState> reload(const std::string& bytes) {
  auto game = std::make_unique<GameState>("adventure");
  stream_test::MemoryIn in(bytes, vorna::io::Stream::kSavedDataMask);
  in.stream.read_header();
  game->read(in.stream);
  EXPECT_EQ(in.stream.remaining(), 0);
  return game;
}

// A game's gather level on screen, played one turn at a time.
class Table {
 public:
  explicit Table(GameState& game) : game_(&game), level_(level_of(game)) {
    level_.create_controls(parent_);
    level_.create_visualizers(layer_);
    level_.board_arrive();
  }

  GatherFlowersLevel& level() { return level_; }
  BoardManager& manager() { return *level_.board_manager(); }

  // Frames until the board is still and no flower flies; false when that takes too long.
  bool settle() {
    for (int i = 0; i < 5000; ++i) {
      game_->update(0.02f);
      if (still()) return true;
    }
    return false;
  }

  // Turns the first group (either way) whose one turn makes a run; false when none does.
  bool play_a_turn() {
    NoMoreConnectChecker& checker = manager().move_checker();
    checker.has_move(manager());
    for (const CellList& group : checker.candidates()) {
      for (const bool reversed : {false, true}) {
        CellList cells = group;
        if (reversed) std::reverse(cells.begin(), cells.end());
        if (!turn_makes_a_run(cells)) continue;
        manager().rotate_cells(cells);
        return true;
      }
    }
    return false;
  }

 private:
  static GatherFlowersLevel& level_of(GameState& game) {
    return dynamic_cast<GatherFlowersLevel&>(*game.current_level());
  }
  bool still() {
    return !level_.board_sliding_in() && manager().is_settled() &&
           manager().falls_in_progress() == 0 && manager().removals_in_progress() == 0 &&
           manager().arrivals_in_progress() == 0 && manager().rotations_in_progress() == 0 &&
           level_.gather_effect()->flights().empty() && level_.gathering().empty();
  }
  bool turn_makes_a_run(const CellList& cells) {
    Board copy = level_.board();
    for (size_t i = 0; i < cells.size(); ++i)
      copy.set(cells[(i + 1) % cells.size()].x, cells[(i + 1) % cells.size()].y,
               level_.board().at(cells[i].x, cells[i].y));
    MatchFinder finder(copy);
    for (const CellIndex& p : cells) finder.add(p);
    CellSets runs;
    return finder.find(runs);
  }

  GameState* game_;
  GatherFlowersLevel& level_;
  GameControl parent_;
  FlyFlowersEffectLayer layer_;
};

class BotTest : public session_test::SessionTest {};

TEST_F(BotTest, PlaysAGatherLevelToItsGoalSavingAtEverySettle) {
  vorna::srand(11);
  GameState game("adventure");
  ASSERT_TRUE(game.start_level("prehistory", 1));  // five of each of four kinds
  Table table(game);
  int turns = 0;
  bool played_on = false;
  while (true) {
    ASSERT_TRUE(table.settle()) << "after " << turns << " turns";
    const std::string bytes = game_bytes(game);
    std::unique_ptr<GameState> again = reload(bytes);
    ASSERT_TRUE(again->current_level());
    ASSERT_EQ(game_bytes(*again), bytes) << "after " << turns << " turns";
    if (!played_on && turns == 3) {
      // The reloaded game goes on: its board arrives and takes a turn of its own.
      Table other(*again);
      ASSERT_TRUE(other.settle());
      ASSERT_TRUE(other.play_a_turn());
      ASSERT_TRUE(other.settle());
      EXPECT_GT(again->stat().points(), game.stat().points());
      played_on = true;
    }
    if (table.level().is_goal_reached()) break;
    ASSERT_LT(turns, 300);
    ASSERT_TRUE(table.play_a_turn()) << "no move after " << turns << " turns";
    ++turns;
  }
  EXPECT_TRUE(played_on);
  for (const auto& [kind, n] : table.level().gathered()) EXPECT_GE(n, 5) << kind;
  EXPECT_GT(game.stat().points(), 0);
}

}  // namespace

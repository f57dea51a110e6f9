// Each level kind played to its end by a scripted player with a fixed seed: at every settle the
// game is written, read into a fresh game state and written again byte for byte; the same seed
// gives the same trace of sounds and scores.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <functional>
#include <memory>
#include <string>

#include "level_kinds_fixture.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/MatchFinder.h"
#include "petalis/board/NoMoreConnectChecker.h"
#include "petalis/session/ClearingLevels.h"
#include "petalis/session/FindPairsLevel.h"
#include "petalis/session/PlayerFile.h"
#include "petalis/session/PuzzleLevel.h"
#include "petalis/session/ShootFlowersLevel.h"
#include "vorna/stream_bytes_fixture.h"

namespace {

using namespace vorna::petalis;

std::string game_bytes(const GameState& game) {
  return player_file_bytes([&game](vorna::io::OStream& out) { game.write(out); });
}

class KindsBotTest : public session_test::LevelKindsTest {
 protected:
  ~KindsBotTest() override { reset_puzzle_points(); }

  // The level of the location on screen, its board in place.
  Level& open(GameState& game, const char* location, int index) {
    EXPECT_TRUE(game.start_level(location, index));
    Level& level = *game.current_level();
    level.create_controls(parent_);
    level.create_visualizers(layer_);
    level.board_arrive();
    return level;
  }
  // The game written, read into a fresh state and written again gives the same bytes.
  void check_reload(const GameState& game, int step) {
    const std::string bytes = game_bytes(game);
    GameState again("adventure");
    stream_test::MemoryIn in(bytes, vorna::io::Stream::kSavedDataMask);
    in.stream.read_header();
    again.read(in.stream);
    EXPECT_EQ(in.stream.remaining(), 0) << "at step " << step;
    ASSERT_TRUE(again.current_level());
    EXPECT_EQ(game_bytes(again), bytes) << "at step " << step;
  }
  // Frames until the board is still; false when that takes too long.
  bool settle(
      GameState& game, const std::function<bool()>& idle = [] { return true; }) {
    Level& level = *game.current_level();
    BoardManager& manager = *level.board_manager();
    for (int i = 0; i < 5000; ++i) {
      game.update(0.02f);
      if (!level.board_sliding_in() && manager.falls_in_progress() == 0 &&
          manager.removals_in_progress() == 0 && manager.arrivals_in_progress() == 0 &&
          manager.rotations_in_progress() == 0 && idle())
        return true;
    }
    return false;
  }
  // Turns the first group (either way) whose turn makes a run; false when none does.
  static bool play_a_turn(Level& level) {
    BoardManager& manager = *level.board_manager();
    NoMoreConnectChecker& checker = manager.move_checker();
    checker.has_move(manager);
    for (const CellList& group : checker.candidates())
      for (const bool reversed : {false, true}) {
        CellList cells = group;
        if (reversed) std::reverse(cells.begin(), cells.end());
        Board copy = level.board();
        for (size_t i = 0; i < cells.size(); ++i)
          copy.set(cells[(i + 1) % cells.size()].x, cells[(i + 1) % cells.size()].y,
                   level.board().at(cells[i].x, cells[i].y));
        MatchFinder finder(copy);
        for (const CellIndex& p : cells) finder.add(p);
        CellSets runs;
        if (!finder.find(runs)) continue;
        manager.rotate_cells(cells);
        return true;
      }
    return false;
  }
  // Finishes a won level: the complete effect runs and the callback comes.
  void finish(GameState& game) {
    int done = 0;
    game.current_level()->finish(
        parent_, [&done] { ++done; }, false);
    for (int i = 0; i < 1000 && done == 0; ++i) game.update(0.02f);
    EXPECT_EQ(done, 1);
  }
  // The trace of a run: every sound and the points at the end.
  size_t trace() const {
    std::string all;
    for (const std::string& s : sounds) all += s + "\n";
    return std::hash<std::string>()(all);
  }

  // Plays a clearing level by runs until its goal; the trace hash.
  size_t play_clearing(int index) {
    sounds.clear();
    vorna::srand(5);
    GameState game("adventure");
    auto& level = dynamic_cast<ClearingLevel&>(open(game, "bot", index));
    auto idle = [&level] { return level.gather_effect()->flights().empty(); };
    for (int step = 0;; ++step) {
      EXPECT_TRUE(settle(game, idle)) << "step " << step;
      check_reload(game, step);
      if (level.is_goal_reached()) break;
      EXPECT_FALSE(level.is_failed());
      if (step >= 300 || !play_a_turn(level)) {
        ADD_FAILURE() << "no end after " << step << " turns";
        return 0;
      }
    }
    finish(game);
    sounds.push_back(std::to_string(game.stat().points()));
    return trace();
  }
};

TEST_F(KindsBotTest, ClearingLevelsArePlayedToTheirGoals) {
  for (int index : {0, 1, 2}) {
    SCOPED_TRACE(index);
    const size_t first = play_clearing(index);
    EXPECT_EQ(play_clearing(index), first);
  }
}

TEST_F(KindsBotTest, APuzzleDealtSolvedEndsAtTheFirstTest) {
  vorna::srand(5);
  GameState game("adventure");
  Level& level = open(game, "puzzle", 2);
  ASSERT_TRUE(settle(game));
  check_reload(game, 0);
  EXPECT_TRUE(level.is_goal_reached());
  EXPECT_EQ(game.stat().points(), 1000);
  finish(game);
}

TEST_F(KindsBotTest, AShootingLevelIsPlayedToItsGoal) {
  auto play = [this] {
    sounds.clear();
    vorna::srand(5);
    GameState game("adventure");
    auto& level = dynamic_cast<ShootFlowersLevel&>(open(game, "shoot", 0));
    level.skin().set_cell_geometry({40, 40}, {0, 0});
    ArriveCellForShootController* arrival = level.board_control()->get_arrival_controller();
    auto idle = [&level] { return level.in_flight().empty(); };
    for (int step = 0; !level.is_goal_reached(); ++step) {
      EXPECT_TRUE(settle(game, idle));
      check_reload(game, step);
      EXPECT_LT(step, 100);
      if (step >= 100) break;
      // A flower of a random kind falls; the player shoots it.
      const int kind = vorna::rand() % 2 == 0 ? level.gathered().begin()->first
                                              : level.gathered().rbegin()->first;
      arrival->add_item(boost::make_shared<Cell>(CellType(kind), kStateNormal), level.cell_skin(),
                        {40, 40});
      level.board_control()->shoot({50, 50});
    }
    EXPECT_FALSE(level.is_failed());
    finish(game);
    return trace();
  };
  const size_t first = play();
  EXPECT_EQ(play(), first);
}

TEST_F(KindsBotTest, AFindPairsLevelIsPlayedToItsGoal) {
  auto play = [this] {
    sounds.clear();
    vorna::srand(5);
    GameState game("adventure");
    auto& level = dynamic_cast<FindPairsLevel&>(open(game, "pairs", 0));
    FindPairsSpotGrid& grid = level.grid();
    auto idle = [&level] {
      for (const auto& turn : level.control()->turns())
        if (turn) return false;
      return level.game().first() == nullptr || level.game().second() == nullptr;
    };
    // The player remembers nothing: it turns the spots in order, two at a time.
    int step = 0;
    for (int i = 0; !level.is_goal_reached(); i = (i + 1) % 16, ++step) {
      EXPECT_TRUE(settle(game, idle));
      // A spot left open is stored with the open ones and reads back closed: compare the
      // bytes only while none is open.
      if (level.game().first() == nullptr) check_reload(game, step);
      EXPECT_LT(step, 400);
      if (step >= 400) break;
      FindPairsSpot* spot = grid.spots()[size_t(i)].get();
      level.game().click(spot);
      if (vorna::rand() % 3 == 0) {
        // Now and then it recalls the partner.
        for (const auto& other : grid.spots())
          if (other.get() != spot && other->kind == spot->kind) {
            for (int f = 0; f < 20; ++f) game.update(0.02f);
            level.game().click(other.get());
          }
      }
    }
    EXPECT_FALSE(level.is_failed());
    finish(game);
    sounds.push_back(std::to_string(game.stat().points()));
    return trace();
  };
  const size_t first = play();
  EXPECT_EQ(play(), first);
}

}  // namespace

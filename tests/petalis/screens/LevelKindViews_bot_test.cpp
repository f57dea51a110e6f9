// Each level kind played to its end by a scripted player with a fixed seed: at every settle the
// game is written, read into a fresh game state and written again byte for byte; the same seed
// gives the same trace of sounds and scores.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "level_kinds_fixture.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/LevelData.h"
#include "petalis/effects/ArriveCellForShootController.h"
#include "petalis/session/ClearingLevels.h"
#include "petalis/session/FindPairsLevel.h"
#include "petalis/session/PlayerFile.h"
#include "petalis/session/PuzzleLevel.h"
#include "petalis/session/ShootFlowersLevel.h"
#include "petalis/view/CellSelector.h"
#include "support/petalis/session/PuzzleSearch.h"
#include "support/petalis/session/RunBot.h"
#include "vorna/stream_bytes_fixture.h"

namespace {

using namespace vorna::petalis;

std::string kinds_game_bytes(const GameState& game) {
  return player_file_bytes([&game](vorna::io::OStream& out) { game.write(out); });
}

class KindsBotTest : public session_test::LevelKindsTest {
 protected:
  ~KindsBotTest() override { reset_puzzle_points(); }

  // The level of the location on screen, its board in place; `prepare` sees the level before
  // its controls are made.
  Level& open(GameState& game, const char* location, int index,
              const std::function<void(Level&)>& prepare = {}) {
    EXPECT_TRUE(game.start_level(location, index));
    Level& level = *game.current_level();
    if (prepare) prepare(level);
    level.create_controls(parent_);
    level.create_visualizers(layer_);
    level.board_arrive();
    return level;
  }
  // The game written, read into a fresh state and written again gives the same bytes.
  void check_reload(const GameState& game, int step) {
    const std::string bytes = kinds_game_bytes(game);
    GameState again("adventure");
    stream_test::MemoryIn in(bytes, vorna::io::Stream::kSavedDataMask);
    in.stream.read_header();
    again.read(in.stream);
    EXPECT_EQ(in.stream.remaining(), 0) << "at step " << step;
    ASSERT_TRUE(again.current_level());
    EXPECT_EQ(kinds_game_bytes(again), bytes) << "at step " << step;
  }
  // Frames until the board is still; false when that takes too long. `idle` is asked at every
  // frame, as the game screen asks its questions.
  bool settle(
      GameState& game, const std::function<bool()>& idle = [] { return true; }) {
    Level& level = *game.current_level();
    BoardManager& manager = *level.board_manager();
    for (int i = 0; i < 5000; ++i) {
      game.update(0.02f);
      const bool level_idle = idle();
      if (level_idle && !level.board_sliding_in() && manager.falls_in_progress() == 0 &&
          manager.removals_in_progress() == 0 && manager.arrivals_in_progress() == 0 &&
          manager.rotations_in_progress() == 0)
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
      if (step >= 300 ||
          !(testing_support::play_a_run_turn(level) || testing_support::play_any_turn(level))) {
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

// A puzzle of three kinds on a 4 x 3 board whose last place the picture leaves out.
std::string puzzle_file_text() {
  return R"(<?xml version="1.0" encoding="utf-8"?>
<root>
  <boards>
    <p4 width="4" height="3" cells="1;1;1;1;1;1;1;1;1;1;1;1" position="150,100"
        dimensions="200,150"/>
  </boards>
  <puzzle_maps><m4 width="4" height="3" cells="1;2;3;1;2;3;1;2;3;1;2;0"/></puzzle_maps>
  <puzzle_points>
    <group_1 points="1000" turns="10"/>
    <group_2 points="500" turns="20"/>
  </puzzle_points>
  <adventure board="p4" flowers_count="3" mode="puzzle">
    <puzzle><l puzzle_map="m4"/></puzzle>
  </adventure>
</root>
)";
}

// A group the player turns: where the pointer selects it, and its cells in turning order.
struct TurnableGroup {
  vorna::math::Point2<int> anchor;
  CellList cells;
};

// The groups of the board as the player finds them: the pointer on each triangle, the
// selection read back. Triangles with a hole select nothing (or keep the previous one).
std::vector<TurnableGroup> turnable_groups(LevelBoardControl& control) {
  const CellSelector& selector = *control.get_selector();
  std::vector<TurnableGroup> groups;
  for (size_t i = 0; i < selector.triangles().size(); ++i) {
    const vorna::math::Point2<int> anchor = selector.triangles()[i].anchor;
    control.pointer_moved(anchor, true);
    CellList cells;
    if (selector.current() == int(i) && selector.selected_cells(cells))
      groups.push_back({anchor, cells});
  }
  control.pointer_moved({0, 0}, false);
  return groups;
}

// The kind each place must hold to equal the picture; any kind on a hole.
std::vector<int> wanted_kinds(const Level& level) {
  const std::vector<int>& picture = level.description().puzzle_map.cells;
  std::vector<int> wanted;
  for (int y = 0; y < level.board().height(); ++y)
    for (int x = 0; x < level.board().width(); ++x)
      wanted.push_back(level.board().at(x, y).is_hole()
                           ? -1
                           : picture[size_t(y * level.board().width() + x)] - 1);
  return wanted;
}

TEST_F(KindsBotTest, APuzzleIsSolvedInTheFewestTurns) {
  vorna::petalis::set_levels_xml_path(dir_.write("puzzle.xml", puzzle_file_text()));
  reset_puzzle_points();
  size_t turns_used = 0;
  auto play = [this, &turns_used] {
    sounds.clear();
    vorna::srand(5);
    GameState game("adventure");
    // Cells of 40 x 40 give every triangle its own place under the pointer.
    auto& level = dynamic_cast<PuzzleLevel&>(open(game, "puzzle", 0, [](Level& l) {
      dynamic_cast<PuzzleLevel&>(l).skin().set_cell_geometry({40, 40}, {0, 0});
    }));
    // The game screen asks for the goal at every frame.
    int won_at = -1;
    int step = 0;
    auto idle = [&level, &won_at, &step] {
      if (level.is_goal_reached()) {
        EXPECT_EQ(won_at, -1) << "a second score";
        won_at = step;
      }
      return true;
    };
    EXPECT_TRUE(settle(game, idle));
    EXPECT_EQ(won_at, -1) << "dealt solved";
    check_reload(game, step);

    LevelBoardControl& control = *level.board_control();
    const std::vector<TurnableGroup> groups = turnable_groups(control);
    std::vector<CellList> cells;
    cells.reserve(groups.size());
    for (const TurnableGroup& g : groups) cells.push_back(g.cells);
    const auto plan = testing_support::shortest_turns(level.board(), wanted_kinds(level), cells);
    if (!plan) {
      ADD_FAILURE() << "no turns reach the picture";
      return size_t(0);
    }
    EXPECT_FALSE(plan->empty());
    turns_used = plan->size();

    for (const testing_support::PuzzleTurn& turn : *plan) {
      ++step;
      control.pointer_moved(groups[turn.group].anchor, true);
      if (turn.clockwise)
        control.left_click();
      else
        control.right_click();
      EXPECT_TRUE(settle(game, idle)) << "step " << step;
      check_reload(game, step);
      EXPECT_FALSE(level.is_failed());
    }
    EXPECT_EQ(won_at, step) << "won by the last turn, not before";
    EXPECT_EQ(level.stat().turns(), int(plan->size()));
    EXPECT_EQ(level.stat().points(), puzzle_points(int(plan->size())));
    EXPECT_EQ(game.stat().points(), puzzle_points(int(plan->size())));
    finish(game);
    sounds.push_back(std::to_string(game.stat().points()));
    return trace();
  };
  const size_t first = play();
  EXPECT_EQ(play(), first);
  // More than one turn: the points fall inside the first group, not at its start.
  EXPECT_GT(turns_used, 1u);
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
      arrival->add_flower(boost::make_shared<Cell>(CellType(kind), kStateNormal), {40, 40});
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

// Every level kind played by its rules alone, with no maker of shows installed: the session's
// test program links no screen, control or view, so a level that reached for one would not
// link. Each kind is played from a seed, then its game is saved and read back into a new game,
// which writes the same bytes and plays on.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "petalis/board/BoardManager.h"
#include "petalis/board/LevelData.h"
#include "petalis/session/BasicLevel.h"
#include "petalis/session/ClearingLevels.h"
#include "petalis/session/FindPairsLevel.h"
#include "petalis/session/GamePaths.h"
#include "petalis/session/GameState.h"
#include "petalis/session/GatherFlowersLevel.h"
#include "petalis/session/LevelKinds.h"
#include "petalis/session/LevelShow.h"
#include "petalis/session/PlayerFile.h"
#include "petalis/session/PuzzleLevel.h"
#include "petalis/session/ShootFlowersLevel.h"
#include "petalis/session/SurvivalLevel.h"
#include "support/petalis/session/GameWorld.h"
#include "support/petalis/session/PuzzleSearch.h"
#include "support/petalis/session/RunBot.h"
#include "support/platform/TempDir.h"
#include "vorna/Random.h"
#include "vorna/stream_bytes_fixture.h"

namespace {

using namespace vorna::petalis;

constexpr float kFrame = 0.02f;

// A level file with one level of every kind: small boards, short clocks.
std::string play_test_levels() {
  return R"(<?xml version="1.0" encoding="utf-8"?>
<root>
)" + session_test::small_boards() +
         R"(  <puzzle_maps><m3 width="3" height="2" cells="1;2;3;1;2;0"/></puzzle_maps>
  <puzzle_points><group_1 points="1000" turns="10"/></puzzle_points>
  <adventure board="b6" flowers_count="4" mode="gather_flowers" count="3" turns_to_ill="5"
             dead_limit="3">
    <kinds><l/><l mode="clear_web" percent="0.1"/><l mode="clear_weed" percent="0.1"/>
           <l mode="fairy" board="f6" time="600"/><l mode="puzzle" board="p3" puzzle_map="m3"/>
           <l mode="shoot_flowers" shoot="3" flowers_count="2" count="2" time="2"/>
           <l mode="find_pairs" board_dim="4,3"/></kinds>
  </adventure>
  <survival board="b6" flowers_count="5" mode="survival" dead_limit="3">
    <survival><l/></survival>
  </survival>
</root>
)";
}

std::string play_test_game_bytes(const GameState& game) {
  return player_file_bytes([&game](vorna::io::OStream& out) { game.write(out); });
}

class LevelKindsPlay : public testing::Test {
 protected:
  LevelKindsPlay() { set_levels_xml_path(dir_.write("kinds.xml", play_test_levels())); }
  ~LevelKindsPlay() override { set_levels_xml_path(""); }

  // Updates until the board is still; false when it never is.
  static bool settle(GameState& game) {
    Level& level = *game.current_level();
    for (int i = 0; i < 200; ++i) {
      game.update(kFrame);
      BoardManager& m = *level.board_manager();
      if (level.board_sliding_in() || !m.is_settled() || m.falls_in_progress() != 0 ||
          m.removals_in_progress() != 0 || m.arrivals_in_progress() != 0 ||
          m.rotations_in_progress() != 0 || !m.finder().empty())
        continue;
      auto* gather = dynamic_cast<GatherFlowersLevel*>(&level);
      if (!gather || gather->gathering().empty()) return true;
    }
    return false;
  }

  // Turns that make runs through the cells the goal wants, until the goal is reached, the
  // level fails or `moves` turns are made. The number of turns made.
  static int play_runs(GameState& game, const std::function<bool(const Cell&)>& wanted, int moves) {
    Level& level = *game.current_level();
    int made = 0;
    while (made < moves && !level.is_goal_reached() && !level.is_failed()) {
      EXPECT_TRUE(settle(game)) << "the board never settles";
      if (level.is_goal_reached()) break;
      if (!testing_support::play_a_run_turn(level, wanted) &&
          !testing_support::play_any_turn(level))
        break;
      ++made;
      game.update(kFrame);
    }
    settle(game);
    return made;
  }

  // Saves the game, reads it into a new game and checks that the new one writes the same bytes
  // (unless `same` is false: what was under way when saved comes back settled); the new game,
  // holding the level read.
  static std::unique_ptr<GameState> save_and_load(const GameState& game, bool same = true) {
    const std::string bytes = play_test_game_bytes(game);
    auto loaded = std::make_unique<GameState>("adventure");
    stream_test::MemoryIn in(bytes, vorna::io::Stream::kSavedDataMask);
    in.stream.read_header();
    loaded->read(in.stream);
    EXPECT_TRUE(in.stream.ok());
    EXPECT_NE(loaded->current_level(), nullptr);
    if (same) {
      EXPECT_EQ(play_test_game_bytes(*loaded), bytes) << "the game read writes the same";
    }
    return loaded;
  }

  testing_support::TempDir dir_;
};

TEST_F(LevelKindsPlay, NoMakerOfShowsIsInstalled) {
  EXPECT_EQ(LevelShows::installed(), nullptr);
  GameState game("adventure");
  ASSERT_TRUE(game.start_level("kinds", 0));
  EXPECT_EQ(game.current_level()->show(), nullptr);
}

TEST_F(LevelKindsPlay, RunKindsAreWonUnseenAndPlayOnAfterLoading) {
  struct Case {
    int index;
    const char* kind;
    std::function<bool(const Cell&)> wanted;
  };
  const auto web = [](const Cell& cell) { return cell.cover() == kCoverWeb; };
  const auto weed = [](const Cell& cell) { return cell.cover() == kCoverWeed; };
  const auto fairy = [](const Cell& cell) {
    return (cell.flags() & kShapeBewitched) != 0 || cell.cover() == kCoverWeed;
  };
  const Case cases[] = {{0, "gather", {}}, {1, "web", web}, {2, "weed", weed}, {3, "fairy", fairy}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    vorna::srand(11);
    GameState game("adventure");
    ASSERT_TRUE(game.start_level("kinds", c.index));
    Level& level = *game.current_level();
    level.start_board();
    level.board_arrive();
    // A few turns, then the game is saved and read back, and the game read is played to its end.
    EXPECT_GT(play_runs(game, c.wanted, 3), 0);
    std::unique_ptr<GameState> loaded = save_and_load(game);
    Level& again = *loaded->current_level();
    EXPECT_EQ(again.stat().turns(), level.stat().turns());
    again.start_board();
    again.board_arrive();
    play_runs(*loaded, c.wanted, 400);
    EXPECT_TRUE(again.is_goal_reached());
    EXPECT_FALSE(again.is_failed());
    EXPECT_FALSE(again.controls_created());
    EXPECT_EQ(again.board_manager()->animator(), nullptr);
    const auto* basic = dynamic_cast<const BasicLevel*>(&again);
    EXPECT_TRUE(basic && !basic->skin_made()) << "no cell picture was read";
  }
}

TEST_F(LevelKindsPlay, APuzzleIsSolvedUnseenAfterLoading) {
  vorna::srand(5);
  GameState game("adventure");
  ASSERT_TRUE(game.start_level("kinds", 4));
  std::unique_ptr<GameState> loaded = save_and_load(game);
  auto& puzzle = dynamic_cast<PuzzleLevel&>(*loaded->current_level());
  puzzle.start_board();
  puzzle.board_arrive();
  ASSERT_TRUE(settle(*loaded));
  const std::vector<CellList> groups = testing_support::turnable_groups(puzzle);
  std::vector<int> wanted;
  const std::vector<int>& picture = puzzle.description().puzzle_map.cells;
  const Board& board = puzzle.board();
  for (int y = 0; y < board.height(); ++y)
    for (int x = 0; x < board.width(); ++x) {
      const size_t i = size_t(y * board.width() + x);
      wanted.push_back(board.at(x, y).is_hole() || i >= picture.size() ? -1 : picture[i] - 1);
    }
  const auto plan = testing_support::placing_turns(board, wanted, groups);
  ASSERT_TRUE(plan.has_value());
  for (const testing_support::PuzzleTurn& turn : *plan) {
    CellList cells = groups[turn.group];
    if (!turn.clockwise) std::reverse(cells.begin(), cells.end());
    puzzle.board_manager()->rotate_cells(cells);
    ASSERT_TRUE(settle(*loaded));
  }
  EXPECT_TRUE(puzzle.is_goal_reached());
  EXPECT_GT(puzzle.stat().points(), 0) << "a solved puzzle scores";
}

// The memory game's rules play without the control that shows the spots: the test opens and
// closes the spots where the control's animations would end.
TEST_F(LevelKindsPlay, TheMemoryGameIsWonUnseenAfterLoading) {
  vorna::srand(9);
  GameState game("adventure");
  ASSERT_TRUE(game.start_level("kinds", 6));
  auto& first = dynamic_cast<FindPairsLevel&>(*game.current_level());
  FindPairsSpot* opened = first.grid().spots().front().get();
  FindPairsGame& before = first.game();
  before.set_open_callback([&before](FindPairsSpot* spot) { before.open_done(spot); });
  before.set_close_callback([&before](FindPairsSpot* spot) { before.close_done(spot); });
  before.set_submit_callback([](FindPairsSpot*) {});
  before.click(opened);
  ASSERT_EQ(opened->state, FindPairsSpot::kOpen) << "an open spot is saved";
  std::unique_ptr<GameState> loaded = save_and_load(game, false);
  auto& pairs = dynamic_cast<FindPairsLevel&>(*loaded->current_level());
  for (const FindPairsSpotPtr& spot : pairs.grid().spots())
    EXPECT_EQ(spot->state, FindPairsSpot::kClosed) << "an open spot comes back closed";
  FindPairsGame& rules = pairs.game();
  rules.set_open_callback([&rules](FindPairsSpot* spot) { rules.open_done(spot); });
  rules.set_close_callback([&rules](FindPairsSpot* spot) { rules.close_done(spot); });
  rules.set_submit_callback([](FindPairsSpot*) {});
  pairs.start_board();
  pairs.board_arrive();
  int clicks = 0;
  while (!pairs.is_goal_reached() && clicks < 100) {
    FindPairsSpot* a = nullptr;
    FindPairsSpot* b = nullptr;
    for (const FindPairsSpotPtr& spot : pairs.grid().spots()) {
      if (spot->state != FindPairsSpot::kClosed) continue;
      if (!a)
        a = spot.get();
      else if (spot->kind == a->kind && !b)
        b = spot.get();
    }
    ASSERT_NE(b, nullptr) << "a closed spot without its partner";
    rules.click(a);
    rules.click(b);
    clicks += 2;
    loaded->update(kFrame);
  }
  EXPECT_TRUE(pairs.is_goal_reached());
  EXPECT_FALSE(pairs.is_failed());
}

TEST_F(LevelKindsPlay, ClockKindsRunOutUnseenAcrossASave) {
  struct Case {
    const char* game;
    const char* location;
    int index;
  };
  const Case cases[] = {{"adventure", "kinds", 5}, {"survival", "survival", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    vorna::srand(3);
    GameState game(c.game);
    ASSERT_TRUE(game.start_level(c.location, c.index));
    Level& level = *game.current_level();
    ASSERT_TRUE(level.has_time_limit());
    level.start_board();
    level.board_arrive();
    for (int i = 0; i < 10; ++i) game.update(kFrame);
    const std::string bytes = play_test_game_bytes(game);
    auto loaded = std::make_unique<GameState>(c.game);
    stream_test::MemoryIn in(bytes, vorna::io::Stream::kSavedDataMask);
    in.stream.read_header();
    loaded->read(in.stream);
    ASSERT_NE(loaded->current_level(), nullptr);
    EXPECT_EQ(play_test_game_bytes(*loaded), bytes);
    Level& again = *loaded->current_level();
    again.start_board();
    again.board_arrive();
    int frames = 0;
    while (!again.is_failed() && frames < 20000) {
      loaded->update(1.0f);
      ++frames;
    }
    EXPECT_TRUE(again.is_failed()) << "the clock runs out";
    EXPECT_FALSE(again.is_goal_reached());
  }
}

}  // namespace

// The puzzle: the points table, the goal test against the sample, the controls it leaves out,
// the completion, the refusal of a map that does not fit the board, and the record.
#include "petalis/screens/LevelKindViews.h"
#include "petalis/session/PuzzleLevel.h"

#include <gtest/gtest.h>

#include "level_kinds_fixture.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/LevelData.h"
#include "petalis/session/PlayerFile.h"
#include "vorna/stream_bytes_fixture.h"

namespace {

using namespace vorna::petalis;

class PuzzleTest : public session_test::LevelKindsTest {
 protected:
  PuzzleTest() { reset_puzzle_points(); }
  ~PuzzleTest() override { reset_puzzle_points(); }
  // Lays the sample's flowers on the board (its holes keep whatever they hold).
  static void solve(PuzzleLevel& level) {
    const std::vector<int>& sample = level.description().puzzle_map.cells;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        Cell& cell = level.board().at(x, y);
        if (cell.flags() != kShapeHole) cell.set_kind(CellType(sample[size_t(y * 3 + x)] - 1));
      }
  }
};

TEST(PuzzlePoints, FallLinearlyThroughTheGroups) {
  const std::vector<PuzzlePointsGroup> groups{{1000, 500, 10}, {500, 0, 20}};
  struct Case {
    int turns;
    int points;
  };
  for (const Case& c : {Case{0, 1000}, Case{5, 750}, Case{10, 500}, Case{20, 250}, Case{29, 25},
                        Case{30, 0}, Case{100, 0}}) {
    SCOPED_TRACE(c.turns);
    EXPECT_EQ(puzzle_points(groups, c.turns), c.points);
  }
  EXPECT_EQ(puzzle_points({}, 0), 0);
}

TEST_F(PuzzleTest, TheTableIsReadFromTheLevelFile) {
  EXPECT_EQ(puzzle_points(5), 750);
  EXPECT_EQ(puzzle_points(20), 250);
}

TEST_F(PuzzleTest, ASolvedBoardScoresOnceAtTheTestAfterAMove) {
  auto& level = start<PuzzleLevel>("puzzle");
  // The hole of the sample is a hole on the board, and runs are never submitted.
  EXPECT_EQ(level.board().at(2, 1).flags(), kShapeHole);
  solve(level);
  level.board().at(2, 1).set_kind(CellType(5));  // holes are ignored whatever they hold
  for (int i = 0; i < 5; ++i) level.stat().inc_turns();
  EXPECT_TRUE(level.is_goal_reached());
  EXPECT_EQ(level.stat().points(), 750);
  EXPECT_EQ(game_.stat().points(), 750);
  // No move since: no second test, no second score.
  EXPECT_FALSE(level.is_goal_reached());
  EXPECT_EQ(level.stat().points(), 750);
  EXPECT_FALSE(level.is_failed());
}

TEST_F(PuzzleTest, AMismatchWaitsForTheNextMove) {
  auto& level = start<PuzzleLevel>("puzzle");
  solve(level);
  level.board().at(0, 0).set_kind(CellType(7));
  EXPECT_FALSE(level.is_goal_reached());
  level.board().at(0, 0).set_kind(CellType(0));
  EXPECT_FALSE(level.is_goal_reached());  // nothing moved
  // A move marks the board; cells never fall ill here.
  level.board().at(0, 0).set_counter(100);
  game_.listeners().cell_moved(manager(), {0, 0});
  EXPECT_EQ(level.board().at(0, 0).state(), kStateNormal);
  EXPECT_TRUE(level.is_goal_reached());
  EXPECT_EQ(level.stat().points(), 1000);
}

TEST_F(PuzzleTest, ControlsSampleAndCompletion) {
  auto& level = start<PuzzleLevel>("puzzle");
  EXPECT_FALSE(level.dead_limit_control());
  EXPECT_FALSE(level.select_bonus_control());
  EXPECT_TRUE(level.has_no_bouquets());
  ASSERT_TRUE(level.sample());
  ASSERT_TRUE(level.progress());
  EXPECT_EQ(level.sample()->parent(), &parent_);
  EXPECT_EQ(&level.sample()->map(), &level.description().puzzle_map);
  int done = 0;
  level.finish(
      parent_, [&done] { ++done; }, false);
  EXPECT_FALSE(level.progress());
  ASSERT_TRUE(level.sample());
  for (int i = 0; i < 9; ++i) level.update(0.1f);
  EXPECT_EQ(done, 0);
  EXPECT_LT(level.sample()->progress(), 1.0f);
  level.update(0.1f);
  level.update(0.1f);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(level.sample());
}

TEST_F(PuzzleTest, DeadCellsPastTheLimitNeverFailAPuzzle) {
  auto& level = start<PuzzleLevel>("puzzle");  // the adventure's dead limit 3
  // No puzzle cell falls ill; the common rule is called to count dead cells all the same.
  for (int x = 0; x < 3; ++x) {
    Cell& cell = level.board().at(x, 0);
    cell.set_state(kStateIll);
    cell.set_counter(100);
    level.Level::on_cell_moved(manager(), {x, 0});
  }
  EXPECT_EQ(level.dead_count(), 3);
  EXPECT_FALSE(level.is_failed());
}

TEST_F(PuzzleTest, AMapThatDoesNotFitTheBoardIsRefused) {
  EXPECT_FALSE(game_.start_level("puzzle", 1));
  EXPECT_EQ(game_.current_level(), nullptr);
}

TEST_F(PuzzleTest, AShortSampleNeverMatches) {
  // A description changed after the level was made: the missing values are mismatches.
  auto& level = start<PuzzleLevel>("puzzle");
  solve(level);
  auto& description = const_cast<LevelDescription&>(level.description());
  const std::vector<int> kept = description.puzzle_map.cells;
  description.puzzle_map.cells.resize(2);
  EXPECT_FALSE(level.is_goal_reached());
  description.puzzle_map.cells = kept;
}

TEST_F(PuzzleTest, TheRecordIsTheGeneratorsAndAReadLevelIsTestedAgain) {
  auto& level = start<PuzzleLevel>("puzzle");
  solve(level);
  const std::string bytes = player_file_bytes([&](vorna::io::OStream& out) { level.write(out); });
  stream_test::MemoryOut generator;
  level.generator().write(generator.stream);
  EXPECT_EQ(bytes.substr(bytes.size() - generator.bytes().size()), generator.bytes());
  GameState other("adventure");
  auto read = Level::create(other, "puzzle", 0);
  stream_test::MemoryIn in(bytes, vorna::io::Stream::kSavedDataMask);
  in.stream.read_header();
  read->read(in.stream);
  EXPECT_EQ(in.stream.remaining(), 0);
  EXPECT_TRUE(read->is_goal_reached());
}

}  // namespace

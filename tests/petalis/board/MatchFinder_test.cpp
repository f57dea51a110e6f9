// Runs through changed places and their merging into combinations.
#include "petalis/board/MatchFinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "petalis/board/CellLocks.h"
#include "support/petalis/board/BoardText.h"
#include "vorna/Random.h"

namespace {

using namespace vorna::petalis;
using testing_support::apply_busy_marks;
using testing_support::BoardText;
using testing_support::parse_board_text;

CellSet set_of(std::vector<CellIndex> cells) { return CellSet(cells.begin(), cells.end()); }

// The runs found from the pending places, with the views of the text when `with_view`.
CellSets runs_from(const std::string& text, std::vector<CellIndex> pending, bool with_view) {
  BoardText parsed = parse_board_text(text);
  CellLocks places(parsed.board);
  apply_busy_marks(parsed, places);
  MatchFinder finder(parsed.board);
  for (const CellIndex& p : pending) finder.add(p);
  CellSets out;
  finder.find(out, with_view ? &places : nullptr);
  EXPECT_TRUE(finder.empty());
  return out;
}

TEST(MatchFinder, RunsThroughOnePlace) {
  const struct {
    const char* why;
    const char* board;
    CellIndex pending;
    bool with_view;
    CellSets expected;
  } cases[] = {
      {"a row of three", "1 1 1 2\n 3 4 5 6", {1, 0}, false, {set_of({{0, 0}, {1, 0}, {2, 0}})}},
      {"a row of two is no run", "1 1 2 2\n 3 4 5 6", {0, 0}, false, {}},
      // Down-right from an even row keeps the column, from an odd row moves one right.
      {"down-right diagonal by row parity",
       "1 2 3\n 1 4 5\n6 1 7\n 0 1 2",
       {0, 0},
       false,
       {set_of({{0, 0}, {0, 1}, {1, 2}, {1, 3}})}},
      // Down-left from an even row moves one left, from an odd row keeps the column.
      {"down-left diagonal by row parity",
       "3 4 1\n 5 1 6\n0 1 7\n 1 2 3",
       {2, 0},
       false,
       {set_of({{2, 0}, {1, 1}, {1, 2}, {0, 3}})}},
      {"the centre's kind is not tested: busy",
       "1 1* 1",
       {1, 0},
       true,
       {set_of({{0, 0}, {1, 0}, {2, 0}})}},
      {"a busy neighbour ends the run with a view",
       "1* 1 1 1",
       {2, 0},
       true,
       {set_of({{1, 0}, {2, 0}, {3, 0}})}},
      {"a busy neighbour counts without a view",
       "1* 1 1 2",
       {2, 0},
       false,
       {set_of({{0, 0}, {1, 0}, {2, 0}})}},
      {"a dead centre starts nothing", "1 1d 1", {1, 0}, false, {}},
      {"a dead neighbour ends the run",
       "1 1d 1 1 1",
       {3, 0},
       false,
       {set_of({{2, 0}, {3, 0}, {4, 0}})}},
      {"grass ends every run", "1 G 1 1 2", {2, 0}, false, {}},
      {"a grass centre gives runs of one", "G G G", {1, 0}, false, {}},
      {"empty places make a run through an empty centre",
       ". . . 1",
       {0, 0},
       false,
       {set_of({{0, 0}, {1, 0}, {2, 0}})}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(runs_from(c.board, {c.pending}, c.with_view), c.expected) << c.why;
  }
}

TEST(MatchFinder, TheSameRunFromThreePlacesIsHeldOnce) {
  const CellSets runs = runs_from("2 2 2 3", {{0, 0}, {1, 0}, {2, 0}}, false);
  EXPECT_EQ(runs, CellSets{set_of({{0, 0}, {1, 0}, {2, 0}})});
}

TEST(MatchFinder, NothingPendingLeavesTheOutputAlone) {
  Board board = testing_support::board_from_text("1 1 1");
  MatchFinder finder(board);
  CellSets out{set_of({{5, 5}})};
  EXPECT_FALSE(finder.find(out));
  EXPECT_EQ(out, CellSets{set_of({{5, 5}})});
  // A search that finds nothing empties both the output and the pending places.
  finder.add({0, 0});
  board.at(1, 0).set_kind(2);
  EXPECT_FALSE(finder.find(out));
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(finder.empty());
}

TEST(MatchFinder, RunsAreOrderedByTheirFirstCells) {
  // Row 2's run and row 0's run, found from places given bottom first.
  const CellSets runs = runs_from("4 4 4\n 1 2 3\n5 5 5", {{0, 2}, {0, 0}}, false);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs.begin()->begin()->y, 0);
}

TEST(MergeRuns, JoinsRunsConnectedThroughSharedCells) {
  const CellSet row = set_of({{0, 0}, {1, 0}, {2, 0}});
  const CellSet diagonal = set_of({{2, 0}, {2, 1}, {3, 2}});   // an L with the row
  const CellSet crossing = set_of({{1, -1}, {1, 0}, {1, 1}});  // a cross with the row
  const CellSet chained = set_of({{3, 2}, {4, 2}, {5, 2}});    // joins the diagonal only
  const CellSet apart = set_of({{7, 7}, {8, 7}, {9, 7}});
  auto join = [](std::vector<CellSet> sets) {
    CellSet all;
    for (const CellSet& s : sets) all.insert(s.begin(), s.end());
    return all;
  };
  const struct {
    const char* why;
    CellSets runs;
    CellSets expected;
  } cases[] = {
      {"an L", {row, diagonal}, {join({row, diagonal})}},
      {"a cross", {row, crossing}, {join({row, crossing})}},
      {"a T from three runs", {row, crossing, diagonal}, {join({row, crossing, diagonal})}},
      {"a chain joined through its middle run",
       {row, chained, diagonal},
       {join({row, chained, diagonal})}},
      {"disjoint runs stay apart", {row, apart}, {row, apart}},
  };
  for (const auto& c : cases) {
    CellSets runs = c.runs;
    merge_runs(runs);
    EXPECT_EQ(runs, c.expected) << c.why;
  }
}

// The merge as it was first written: join set i with the first other set sharing a position,
// then start again from the first set, until no two sets share. Slow, but plainly right.
CellSets merged_by_restarting(const CellSets& runs) {
  std::vector<CellSet> sets(runs.begin(), runs.end());
  size_t i = 0;
  while (i < sets.size()) {
    size_t j = 0;
    for (; j < sets.size(); ++j) {
      if (j == i) continue;
      const bool shares = std::any_of(sets[j].begin(), sets[j].end(),
                                      [&](const CellIndex& p) { return sets[i].count(p) > 0; });
      if (shares) break;
    }
    if (j == sets.size()) {
      ++i;
      continue;
    }
    sets[i].insert(sets[j].begin(), sets[j].end());
    sets.erase(sets.begin() + std::ptrdiff_t(j));
    i = 0;
  }
  return CellSets(sets.begin(), sets.end());
}

TEST(MergeRuns, GivesTheCombinationsOfTheRestartingMergeOnRandomBoards) {
  // Boards of a few kinds at random, every place pending: from a handful of runs to long
  // chains and meshes of hundreds.
  const struct {
    int width, height, kinds;
  } boards[] = {{5, 4, 2}, {12, 10, 3}, {12, 10, 5}, {20, 7, 2}, {30, 30, 3}, {9, 25, 4}};
  vorna::srand(11);
  bool joined = false;  // the boards hold runs that share cells
  for (const auto& b : boards) {
    for (int round = 0; round < 4; ++round) {
      Board board;
      board.resize(b.width, b.height);
      for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x)
          board.at(x, y).set_kind(CellType(vorna::rand() % b.kinds));
      }
      MatchFinder finder(board);
      for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) finder.add({x, y});
      }
      CellSets runs;
      finder.find(runs);
      const CellSets expected = merged_by_restarting(runs);
      joined = joined || expected.size() < runs.size();
      merge_runs(runs);
      EXPECT_EQ(runs, expected) << b.width << "x" << b.height << ", " << b.kinds << " kinds, round "
                                << round;
    }
  }
}

TEST(MatchFinder, ARowAndADiagonalCrossingInOneCellMergeIntoFive) {
  // Row 1 holds 3 3 3; the diagonal through (1, 1) runs (1, 0), (1, 1), (2, 2).
  CellSets runs = runs_from("0 3 1 2\n 3 3 3 0\n1 2 3 4", {{1, 1}}, false);
  ASSERT_EQ(runs.size(), 2u);
  merge_runs(runs);
  EXPECT_EQ(runs, CellSets{set_of({{1, 0}, {0, 1}, {1, 1}, {2, 1}, {2, 2}})});
}

}  // namespace

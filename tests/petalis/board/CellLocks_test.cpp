// The busy places of a board: counted holds, the holes held from the start, the falling mark,
// and what the rules and the run finder make of them.
#include "petalis/board/CellLocks.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "petalis/board/CellRules.h"
#include "petalis/board/MatchFinder.h"
#include "support/petalis/board/BoardText.h"

namespace {

using namespace vorna::petalis;

TEST(CellLocks, HoldsAreCountedAndTheHolesHeldOnceFromTheStart) {
  const Board board = testing_support::board_from_text("0 # 1\n 2 3 #");
  CellLocks places(board);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(places.hold_count({x, y}), board.at(x, y).is_hole() ? 1 : 0) << x << "," << y;

  // Two holders of one place: the place stays busy until both have let go.
  places.lock(CellList{{0, 0}, {2, 0}, {0, 0}});
  EXPECT_EQ(places.hold_count({0, 0}), 2);
  places.unlock({0, 0});
  EXPECT_TRUE(places.is_busy({0, 0}));
  places.unlock({0, 0});
  EXPECT_FALSE(places.is_busy({0, 0}));
  // A hole let go by a move it never belonged to would open: its own hold stays counted.
  places.unlock({1, 0});
  EXPECT_FALSE(places.is_busy({1, 0}));
  places.lock({1, 0});
  EXPECT_TRUE(places.is_busy({1, 0}));
}

TEST(CellLocks, FallingIsAMarkApartFromTheHolds) {
  const Board board = testing_support::board_from_text("0 1\n 2 .");
  CellLocks places(board);
  places.lock({0, 0});
  places.set_falling({0, 0}, true);
  EXPECT_TRUE(places.is_falling({0, 0}));
  EXPECT_FALSE(places.is_falling({1, 0}));
  places.unlock({0, 0});
  EXPECT_TRUE(places.is_falling({0, 0})) << "the mark is cleared by the fall, not by a release";
  places.set_falling({0, 0}, false);
  EXPECT_FALSE(places.is_falling({0, 0}));
}

TEST(CellLocks, APlaceOutsideTheBoardIsRefused) {
  const Board board = testing_support::board_from_text("0 1\n 2 3");
  CellLocks places(board);
  for (const CellIndex& p : {CellIndex(2, 0), CellIndex(0, 2), CellIndex(-1, 1)}) {
    EXPECT_THROW(places.lock(p), std::out_of_range);
    EXPECT_THROW(places.is_busy(p), std::out_of_range);
    EXPECT_THROW(places.set_falling(p, true), std::out_of_range);
  }
}

// The rules and the run finder read the same locks: a hold taken by one move stops a run, a
// turn and a removal through that place, and its release lets them through again.
TEST(CellLocks, TheRulesAndTheRunFinderSeeTheHolds) {
  const Board board = testing_support::board_from_text("1 1 1 2");
  CellLocks places(board);
  SimpleCellOperationRules rules;
  const auto runs_through_0 = [&] {
    MatchFinder finder(board);
    finder.add({0, 0});
    CellSets runs;
    return finder.find(runs, &places);
  };
  EXPECT_TRUE(runs_through_0());
  EXPECT_TRUE(all_can_rotate(rules, places, {{1, 0}, {3, 0}}));

  places.lock({1, 0});
  EXPECT_FALSE(runs_through_0());
  EXPECT_FALSE(all_can_rotate(rules, places, {{3, 0}, {1, 0}}));
  EXPECT_FALSE(rules.can_remove(places, {1, 0}));
  EXPECT_TRUE(rules.can_remove(places, {0, 0}));
  EXPECT_TRUE(all_can_rotate(rules, places, {})) << "no cells: nothing refuses";

  places.unlock({1, 0});
  EXPECT_TRUE(runs_through_0());
  EXPECT_TRUE(rules.can_remove(places, {1, 0}));
}

}  // namespace

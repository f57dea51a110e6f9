// The triangles a turn moves: three mutual neighbours on the offset rows, each once, in the
// selection's order, holes left out.
#include "petalis/board/TurnTriangles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/petalis/board/BoardText.h"

namespace {

using namespace vorna::petalis;
using testing_support::board_from_text;

// Whether two places touch: beside each other in a row, or in the next row above or below,
// where even rows reach half a place to the left and odd rows half a place to the right.
bool touch(const CellIndex& p, const CellIndex& q) {
  if (p.y == q.y) return std::abs(p.x - q.x) == 1;
  if (std::abs(p.y - q.y) != 1) return false;
  const int left = p.y % 2 == 0 ? p.x - 1 : p.x;
  return q.x == left || q.x == left + 1;
}

TEST(TurnTriangles, EveryTriangleIsThreeNeighboursOnTheBoardAndNoneRepeats) {
  for (const auto& [width, height] :
       std::vector<std::pair<int, int>>{{2, 2}, {3, 2}, {6, 5}, {7, 4}, {2, 7}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const std::vector<TurnTriangle> triangles = turn_triangles(width, height);
    // Each pair of rows holds width - 1 of each kind.
    EXPECT_EQ(triangles.size(), size_t(2 * (width - 1) * (height - 1)));
    std::set<std::set<CellIndex>> seen;
    for (const TurnTriangle& t : triangles) {
      for (const CellIndex& p : {t.a, t.b, t.c}) {
        EXPECT_TRUE(p.x >= 0 && p.x < width && p.y >= 0 && p.y < height);
      }
      EXPECT_TRUE(touch(t.a, t.b) && touch(t.b, t.c) && touch(t.a, t.c));
      // Down: two on top; up: one on top.
      EXPECT_EQ(t.down ? t.b.y : t.c.y, t.a.y + (t.down ? 0 : 1));
      EXPECT_TRUE(seen.insert({t.a, t.b, t.c}).second) << "a triangle repeats";
    }
  }
}

TEST(TurnTriangles, NoneOnABoardNarrowerOrLowerThanTwo) {
  EXPECT_TRUE(turn_triangles(1, 5).empty());
  EXPECT_TRUE(turn_triangles(5, 1).empty());
  EXPECT_TRUE(turn_triangles(0, 0).empty());
}

TEST(TurnTriangles, TheGroupsGoInTheSelectionsOrderAndTurningOrderWithoutHoles) {
  // Row 0 even, row 1 odd (half a place to the right).
  const Board board = board_from_text(
      "0 1 #\n"
      " 2 3 4\n");
  const std::vector<CellList> expected = {
      {{0, 0}, {1, 0}, {0, 1}},  // down, two on top
      // down {1,0} {2,0} {1,1}: holds the hole
      {{1, 0}, {1, 1}, {0, 1}},  // up, its lower places right to left
                                 // up {2,0} {1,1} {2,1}: holds the hole
  };
  EXPECT_EQ(turn_groups(board), expected);
}

}  // namespace

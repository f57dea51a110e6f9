/*
 * Enumerates the three-place triangles of a grid whose rows are offset by half a place, and keeps
 * those without holes as turnable groups, each listed in the order a turn moves its flowers.
 */
#include "petalis/board/TurnTriangles.h"

#include <utility>

namespace vorna::petalis {

CellList TurnTriangle::cells() const {
  // Both orders run clockwise on screen (down: top-left, top-right, below; up: top, lower-right,
  // lower-left), so every group turns the same way.
  if (down) return {a, b, c};
  return {a, c, b};
}

std::vector<TurnTriangle> turn_triangles(int width, int height) {
  std::vector<TurnTriangle> out;
  if (width < 2 || height < 2) return out;
  // Each pair of rows holds width-1 down and width-1 up triangles, so the reserve is exact: a 3 x
  // 2 board gives 4.
  out.reserve(size_t(2 * (width - 1) * (height - 1)));
  for (int y = 0; y <= height - 2; ++y) {
    const bool odd = y % 2 != 0;
    for (int x = 0; x <= width - 2; ++x)
      out.push_back(
          {true, {x, y}, {x + 1, y}, odd ? CellIndex(x + 1, y + 1) : CellIndex(x, y + 1)});
    for (int x = 0; x <= width - 1; ++x) {
      // The skipped edge places would need a lower neighbour outside the board: x-1 on even rows,
      // x+1 on odd rows.
      if ((!odd && x == 0) || (odd && x == width - 1)) continue;
      out.push_back({false,
                     {x, y},
                     odd ? CellIndex(x, y + 1) : CellIndex(x - 1, y + 1),
                     odd ? CellIndex(x + 1, y + 1) : CellIndex(x, y + 1)});
    }
  }
  return out;
}

std::vector<CellList> turn_groups(const Board& board) {
  std::vector<CellList> out;
  for (const TurnTriangle& t : turn_triangles(board.width(), board.height())) {
    CellList cells = t.cells();
    bool hole = false;
    for (const CellIndex& p : cells) hole = hole || board.at(p).is_hole();
    if (!hole) out.push_back(std::move(cells));
  }
  return out;
}

}  // namespace vorna::petalis

#pragma once
// The groups of three neighbouring places that a turn moves, as the player's selection offers
// them. The board's rows are offset by half a place (odd rows to the right), so every place
// meets its neighbours in triangles of two kinds: two places on top and one below ("down"), or
// one place on top and two below ("up").
#include <vector>

#include "petalis/board/Cell.h"

namespace vorna::petalis {

struct TurnTriangle {
  // Down: a top-left, b top-right, c below. Up: a on top, b lower-left, c lower-right.
  bool down = true;
  CellIndex a;
  CellIndex b;
  CellIndex c;

  // The places in turning order (each flower moves to the next place): down a, b, c; up a, c, b.
  CellList cells() const;
};

// Every triangle of a board of the size, for each pair of rows from the top: the down triangles
// from left to right, then the up ones. None on a board narrower or lower than 2.
std::vector<TurnTriangle> turn_triangles(int width, int height);

// The cells of every triangle of the board that holds no hole, in the order above, each in
// turning order: the groups a player can turn.
std::vector<CellList> turn_groups(const Board& board);

}  // namespace vorna::petalis

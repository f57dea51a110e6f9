/*
 * Keeps a hold count and a falling flag for every place, in flat arrays laid out like the board's
 * cells, and holds each hole once at construction.
 */
#include "petalis/board/CellLocks.h"

#include <stdexcept>

namespace vorna::petalis {

CellLocks::CellLocks(const Board& board)
    : board_(&board),
      holds_(size_t(board.width()) * size_t(board.height()), 0),
      falling_(holds_.size(), 0) {
  for (int y = 0; y < board.height(); ++y)
    for (int x = 0; x < board.width(); ++x)
      if (board.at(x, y).is_hole()) lock({x, y});
}

size_t CellLocks::index_of(const CellIndex& p) const {
  // Every accessor goes through here, so each one checks bounds.
  if (!board_->contains(p)) throw std::out_of_range("CellLocks: a place outside the board");
  return size_t(p.x) + size_t(p.y) * size_t(board_->width());
}

void CellLocks::lock(const CellList& cells) {
  for (const CellIndex& p : cells) lock(p);
}

void CellLocks::unlock(const CellList& cells) {
  for (const CellIndex& p : cells) unlock(p);
}

}  // namespace vorna::petalis

#pragma once
// Told about each cell of a board-wide shake when its shake ends (the heal bonuses).
#include "petalis/board/Cell.h"

namespace vorna::petalis {

class BoardManager;

class BuzzCompleteHandler {
 public:
  virtual ~BuzzCompleteHandler() = default;
  virtual void on_buzz_complete(BoardManager& board, const CellIndex& position) = 0;
};

}  // namespace vorna::petalis

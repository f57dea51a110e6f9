#pragma once
// The busy places of a board. A place is busy while something holds it (an animation of a
// move, a bonus taking effect): the rules leave its cell alone, runs do not pass through it and
// no cell falls into it. Holds are counted, so that two holders of one place each release their
// own. A hole is held once when the locks are made and stays busy for the whole level.
//
// A place whose cell is falling out of it is marked falling for the fall's time: it is busy,
// but the cell above may already follow it in.
#include <vector>

#include "petalis/board/Cell.h"

namespace vorna::petalis {

class CellLocks {
 public:
  // Every place of the board (not owned; it keeps its size while the locks live) idle, the
  // holes held once.
  explicit CellLocks(const Board& board);

  const Board& board() const { return *board_; }

  // A place outside the board raises std::out_of_range.
  void lock(const CellIndex& position) { ++holds_[index_of(position)]; }
  void unlock(const CellIndex& position) { --holds_[index_of(position)]; }
  void lock(const CellList& cells);
  void unlock(const CellList& cells);
  bool is_busy(const CellIndex& position) const { return holds_[index_of(position)] > 0; }
  int hold_count(const CellIndex& position) const { return holds_[index_of(position)]; }

  void set_falling(const CellIndex& position, bool on) {
    falling_[index_of(position)] = on ? 1 : 0;
  }
  bool is_falling(const CellIndex& position) const { return falling_[index_of(position)] != 0; }

  // Whether the place is idle and its cell is not empty.
  bool is_idle_and_filled(const CellIndex& position) const {
    return !is_busy(position) && !board_->at(position).is_empty();
  }

 private:
  size_t index_of(const CellIndex& position) const;

  const Board* board_;
  std::vector<int> holds_;
  std::vector<char> falling_;
};

}  // namespace vorna::petalis

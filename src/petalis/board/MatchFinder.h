#pragma once
// Runs: straight lines of three or more cells of one flower kind along one of the grid's three
// axes (the row and the two diagonals). The finder does not search the whole board: it keeps
// the places that changed since its last search and scans only the lines through them. Runs
// that share cells are merged into combinations afterwards (merge_runs).
#include <set>

#include "petalis/board/Cell.h"

namespace vorna::petalis {

class CellLocks;

// Runs or combinations, ordered by their first positions (then by the following ones), so
// that they are visited in reading order; a run found from several places is held once.
using CellSets = std::set<CellSet>;

// The cell continues a run of the kind: same kind, not dead, not grass.
bool cell_matches(const Cell& cell, CellType kind);
// The place is idle and its cell continues a run of the kind.
bool place_matches(const CellLocks& places, const CellIndex& position, CellType kind);

class MatchFinder {
 public:
  // A finder over the board (not owned) with nothing pending.
  explicit MatchFinder(const Board& board) : board_(&board) {}

  // Marks a place as changed.
  void add(const CellIndex& position) { pending_.insert(position); }
  bool empty() const { return pending_.empty(); }
  const CellSet& pending() const { return pending_; }

  // Scans the row and both diagonals through every pending place and puts the runs of three or
  // more into `out`, then forgets the pending places. The kind of a pending place is taken as
  // it is (it may be busy, empty or grass), except that a dead cell starts no run; the places
  // around it must pass place_matches when the board's locks are given, else cell_matches.
  // True when a run was found. With nothing pending it answers false at once and leaves `out`
  // as it was.
  bool find(CellSets& out, const CellLocks* places = nullptr);

 private:
  void scan(const CellIndex& p, int axis, const CellLocks* places, CellSet& run) const;

  const Board* board_;
  CellSet pending_;
};

// Merges the runs that share cells, so that every set left is a combination: the union of
// runs connected through shared cells (an L, a T, a cross or a longer chain is one).
void merge_runs(CellSets& runs);

}  // namespace vorna::petalis

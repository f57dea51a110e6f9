#include "petalis/board/MatchFinder.h"

#include <vector>

#include "petalis/board/CellLocks.h"

namespace vorna::petalis {

namespace {

// One step along an axis from (x, y); false once the step leaves the board. The diagonals
// shift the column by the parity of the row being left, as odd rows sit half a cell right.
bool step(const Board& board, int axis, bool forward, int& x, int& y) {
  switch (axis) {
    case 0:  // the row
      x += forward ? 1 : -1;
      break;
    case 1:  // up-left (back) and down-right (forward)
      if (forward) {
        if (y % 2 == 1) ++x;
        ++y;
      } else {
        if (y % 2 == 0) --x;
        --y;
      }
      break;
    default:  // up-right (back) and down-left (forward)
      if (forward) {
        if (y % 2 == 0) --x;
        ++y;
      } else {
        if (y % 2 == 1) ++x;
        --y;
      }
      break;
  }
  return board.contains(x, y);
}

}  // namespace

bool cell_matches(const Cell& cell, CellType kind) {
  return cell.kind() == kind && cell.state() != kStateDead && cell.kind() != kGrassCell;
}

bool place_matches(const CellLocks& places, const CellIndex& position, CellType kind) {
  return !places.is_busy(position) && cell_matches(places.board().at(position), kind);
}

void MatchFinder::scan(const CellIndex& p, int axis, const CellLocks* places, CellSet& run) const {
  run.clear();
  const Cell& centre = board_->at(p);
  if (centre.state() == kStateDead) return;
  const CellType kind = centre.kind();
  for (bool forward : {false, true}) {
    int x = p.x;
    int y = p.y;
    while (step(*board_, axis, forward, x, y)) {
      const bool passes =
          places ? place_matches(*places, {x, y}, kind) : cell_matches(board_->at(x, y), kind);
      if (!passes) break;
      run.insert(CellIndex(x, y));
    }
  }
  run.insert(p);
}

bool MatchFinder::find(CellSets& out, const CellLocks* places) {
  if (pending_.empty()) return false;
  out.clear();
  CellSet run;
  for (const CellIndex& p : pending_) {
    for (int axis = 0; axis < 3; ++axis) {
      scan(p, axis, places, run);
      if (run.size() >= 3) out.insert(run);
    }
  }
  pending_.clear();
  return !out.empty();
}

void merge_runs(CellSets& runs) {
  std::vector<CellSet> sets(runs.begin(), runs.end());
  bool merged = false;
  size_t i = 0;
  while (i < sets.size()) {
    size_t j = 0;
    for (; j < sets.size(); ++j) {
      if (j == i) continue;
      bool shares = false;
      for (const CellIndex& p : sets[j]) {
        if (sets[i].count(p)) {
          shares = true;
          break;
        }
      }
      if (shares) break;
    }
    if (j < sets.size()) {
      sets[i].insert(sets[j].begin(), sets[j].end());
      sets.erase(sets.begin() + std::ptrdiff_t(j));
      merged = true;
      i = 0;
    } else {
      ++i;
    }
  }
  if (merged) runs = CellSets(sets.begin(), sets.end());
}

}  // namespace vorna::petalis

#include "petalis/board/MatchFinder.h"

#include <algorithm>
#include <map>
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
  // The runs are the nodes of a union-find; two runs holding the same position join. Every
  // combination is then the union of one class, whatever order the runs were joined in.
  const std::vector<const CellSet*> sets = [&] {
    std::vector<const CellSet*> all;
    all.reserve(runs.size());
    for (const CellSet& run : runs) all.push_back(&run);
    return all;
  }();
  std::vector<size_t> parent(sets.size());
  for (size_t i = 0; i < parent.size(); ++i) parent[i] = i;
  auto root = [&](size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  std::map<CellIndex, size_t> owner;  // the first run holding each position
  bool merged = false;
  for (size_t i = 0; i < sets.size(); ++i) {
    for (const CellIndex& p : *sets[i]) {
      const auto [it, first] = owner.emplace(p, i);
      if (first) continue;
      const size_t a = root(it->second), b = root(i);
      if (a != b) parent[std::max(a, b)] = std::min(a, b);
      merged = true;
    }
  }
  if (!merged) return;
  std::vector<CellSet> unions(sets.size());
  for (size_t i = 0; i < sets.size(); ++i) unions[root(i)].insert(sets[i]->begin(), sets[i]->end());
  CellSets combinations;
  for (CellSet& u : unions) {
    if (!u.empty()) combinations.insert(std::move(u));
  }
  runs = std::move(combinations);
}

}  // namespace vorna::petalis

#include "petalis/board/CellRules.h"

#include "petalis/view/CellView.h"

namespace vorna::petalis {
namespace {

// Flags of cells that stay where they are.
constexpr int kFixedFlags = kShapeBewitched | kShapeSnowflake | kShapeIce;

// The view of the place when it is idle, else null.
const CellView* idle(const BoardView& view, const CellIndex& p) {
  const CellView& v = view.at(p);
  return v.is_busy() ? nullptr : &v;
}

bool idle_and_filled(const BoardView& view, const CellIndex& p) {
  const CellView* v = idle(view, p);
  return v && !v->get_cell()->is_empty();
}

}  // namespace

bool SimpleCellOperationRules::can_fall(const BoardView& view, const CellIndex& from,
                                        const CellIndex& to) const {
  if (!idle_and_filled(view, from)) return false;
  const CellView& target = view.at(to);
  if (!target.is_falling() && (target.is_busy() || !target.get_cell()->is_empty())) return false;
  return (view.at(from).get_cell()->flags() & kFixedFlags) == 0;
}

bool SimpleCellOperationRules::can_arrive(const BoardView& view, const CellIndex& p) const {
  const CellView* v = idle(view, p);
  return v && v->get_cell()->is_empty();
}

bool SimpleCellOperationRules::can_rotate(const BoardView& view, const CellIndex& p) const {
  if (!idle_and_filled(view, p)) return false;
  const int cover = view.at(p).get_cell()->cover();
  return cover != kCoverWeed && cover != kCoverSnowflake && cover != kCoverIce;
}

bool SimpleCellOperationRules::can_submit(const BoardView& view, const CellIndex& p) const {
  return idle_and_filled(view, p) && view.at(p).get_cell()->state() != kStateDead;
}

bool SimpleCellOperationRules::can_remove(const BoardView& view, const CellIndex& p) const {
  return idle_and_filled(view, p);
}

bool PuzzleCellOperationRules::can_submit(const BoardView& /*view*/,
                                          const CellIndex& /*position*/) const {
  return false;
}

}  // namespace vorna::petalis

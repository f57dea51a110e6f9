/*
 * Decides the standard and puzzle rules from a place's hold and falling state in CellLocks and
 * from the cell's kind, state, cover and shape flags; all_can_rotate applies the rotation rule to
 * a whole selection.
 */
#include "petalis/board/CellRules.h"

#include "petalis/board/CellLocks.h"

namespace vorna::petalis {
namespace {

// Flags of cells that stay where they are.
constexpr int kFixedFlags = kShapeBewitched | kShapeSnowflake | kShapeIce;

}  // namespace

bool SimpleCellOperationRules::can_fall(const CellLocks& places, const CellIndex& from,
                                        const CellIndex& to) const {
  if (!places.is_idle_and_filled(from)) return false;
  // A target marked falling is accepted even while busy or still filled, so a cell can follow one
  // that is leaving; any other target must be idle and empty.
  if (!places.is_falling(to) && (places.is_busy(to) || !places.board().at(to).is_empty()))
    return false;
  // Shape flags are tested here, not the cell's cover.
  return (places.board().at(from).flags() & kFixedFlags) == 0;
}

bool SimpleCellOperationRules::can_arrive(const CellLocks& places, const CellIndex& p) const {
  return !places.is_busy(p) && places.board().at(p).is_empty();
}

bool SimpleCellOperationRules::can_rotate(const CellLocks& places, const CellIndex& p) const {
  if (!places.is_idle_and_filled(p)) return false;
  const int cover = places.board().at(p).cover();
  // Web and butterfly covers do not stop rotation.
  return cover != kCoverWeed && cover != kCoverSnowflake && cover != kCoverIce;
}

bool SimpleCellOperationRules::can_submit(const CellLocks& places, const CellIndex& p) const {
  // Ill cells may still be submitted.
  return places.is_idle_and_filled(p) && places.board().at(p).state() != kStateDead;
}

bool SimpleCellOperationRules::can_remove(const CellLocks& places, const CellIndex& p) const {
  return places.is_idle_and_filled(p);
}

bool PuzzleCellOperationRules::can_submit(const CellLocks& /*places*/,
                                          const CellIndex& /*position*/) const {
  return false;
}

bool all_can_rotate(const CellOperationRules& rules, const CellLocks& places,
                    const CellList& cells) {
  for (const CellIndex& p : cells) {
    if (!rules.can_rotate(places, p)) return false;
  }
  return true;
}

}  // namespace vorna::petalis

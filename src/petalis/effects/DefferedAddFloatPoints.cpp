/*
 * Collects points per cell during one board update, turns them into floating images on its first
 * update, then finishes. Later updates do nothing.
 */
#include "petalis/effects/DefferedAddFloatPoints.h"

#include "petalis/effects/FloatStringForSubmitController.h"

namespace vorna::petalis {

DefferedAddFloatPoints::DefferedAddFloatPoints(FloatStringForSubmitController* effects,
                                               const FloatPointsRenderer* renderer)
    : effects_(effects), renderer_(renderer) {}

void DefferedAddFloatPoints::add(int points, const math::Point2<int>& position,
                                 const CellIndex& cell) {
  // try_emplace leaves an existing entry untouched, so only the first position sticks and later
  // points add to its sum.
  auto entry = entries_.try_emplace(cell, Entry{0, position}).first;
  entry->second.points += points;
}

void DefferedAddFloatPoints::update(float /*dt*/) {
  if (is_done()) return;
  for (const auto& [cell, entry] : entries_) {
    const math::Point2<int> target(entry.position.x, entry.position.y - 50);
    effects_->float_image(renderer_->render(entry.points), entry.position, &target,
                          float_points_text(entry.points));
  }
  entries_.clear();
  finish();
}

}  // namespace vorna::petalis

#include "petalis/view/SubmitEffects.h"

namespace vorna::petalis {

void DefferedAddFloatPoints::add(int points, const math::Point2<int>& point,
                                 const CellIndex& position) {
  auto [entry, added] = pending_.try_emplace(position, FloatPoints{0, point});
  entry->second.points += points;
  (void)added;
}

void DefferedAddFloatPoints::update(float /*dt*/) {
  if (is_done()) return;
  for (const auto& [position, float_points] : pending_) shown_->push_back(float_points);
  pending_.clear();
  finish();
}

}  // namespace vorna::petalis

/*
 * Turns board events into view effects: point awards are summed per cell and released as floats in
 * one update, and a bonus icon moves in a straight line between two points until it arrives.
 */
#include "petalis/view/SubmitEffects.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vorna::petalis {

void DefferedAddFloatPoints::add(int points, const math::Point2<int>& point,
                                 const CellIndex& position) {
  // An existing entry is left as it is, so repeated awards keep the first start point and only add
  // to the sum.
  auto [entry, added] = pending_.try_emplace(position, FloatPoints{0, point});
  entry->second.points += points;
  (void)added;
}

void DefferedAddFloatPoints::update(float /*dt*/) {
  if (is_done()) return;
  // Floats come out in the map's CellIndex order.
  for (const auto& [position, float_points] : pending_) shown_->push_back(float_points);
  pending_.clear();
  finish();
}

namespace {
constexpr float kFlightSpeed = 800;  // pixels per second
}  // namespace

FlyGatherBonusController2::FlyGatherBonusController2(std::string bonus,
                                                     const math::Point2<int>& from,
                                                     const math::Point2<int>& to, Done done)
    : bonus_(std::move(bonus)),
      from_(float(from.x), float(from.y)),
      to_(float(to.x), float(to.y)),
      done_(std::move(done)) {
  const float dx = to_.x - from_.x;
  const float dy = to_.y - from_.y;
  const float distance = std::sqrt(dx * dx + dy * dy);
  // Progress per second: a 400-pixel flight gives 2, so it arrives after 0.5 s, and a zero
  // distance finishes on the first update.
  speed_ = distance > 0 ? kFlightSpeed / distance : 1e6f;
}

void FlyGatherBonusController2::update(float dt) {
  if (is_done()) return;
  progress_ = std::min(progress_ + speed_ * dt, 1.0f);
  if (progress_ < 1) return;
  finish();
  if (done_) done_();
}

math::Point2<float> FlyGatherBonusController2::position() const {
  return {from_.x + (to_.x - from_.x) * progress_, from_.y + (to_.y - from_.y) * progress_};
}

}  // namespace vorna::petalis

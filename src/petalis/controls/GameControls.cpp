#include "petalis/controls/GameControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "petalis/board/CellGenerator.h"
#include "vorna/Random.h"

namespace vorna::petalis {

// ---------------------------------------------------------------------------------------------
// GameControl

GameControl::~GameControl() {
  detach();
  for (GameControl* child : children_) child->parent_ = nullptr;
}

void GameControl::add_child(GameControl* child) {
  child->detach();
  child->parent_ = this;
  children_.push_back(child);
  tindra::Control::add_child(child);
}

void GameControl::detach() {
  if (!parent_) return;
  std::erase(parent_->children_, this);
  parent_ = nullptr;
  tindra::Control::detach();
}

// ---------------------------------------------------------------------------------------------
// GatherEffectController

void GatherEffectController::fly(Lark::Image* image, const math::Point2<int>& from,
                                 const math::Point2<int>& to, const math::Dimensions2<int>& size,
                                 Done done) {
  flights_.push_back({image, from, to, size, std::move(done)});
}

void GatherEffectController::update(float dt) {
  // A done callback may start or clear flights: the arrivals are taken out first.
  std::vector<Done> arrived;
  for (auto it = flights_.begin(); it != flights_.end();) {
    const float dx = float(it->to.x - it->from.x), dy = float(it->to.y - it->from.y);
    const float distance = std::sqrt(dx * dx + dy * dy);
    it->progress = distance > 0 ? it->progress + 800.0f / distance * dt : 1.0f;
    if (it->progress >= 1) {
      arrived.push_back(std::move(it->done));
      it = flights_.erase(it);
    } else {
      ++it;
    }
  }
  for (Done& done : arrived)
    if (done) done();
}

}  // namespace vorna::petalis

namespace vorna::petalis {

void FlyCombController::fly(const math::Dimensions2<int>& image_size,
                            const math::Point2<int>& start, const math::Point2<int>& target,
                            const math::Dimensions2<int>& end_size, Done done) {
  flights_.push_back({start, target, image_size, end_size, std::move(done)});
}

void FlyCombController::deliver_all() {
  std::vector<Flight> flights;
  flights.swap(flights_);
  for (Flight& f : flights)
    if (f.done) f.done();
}

void FlyCombController::update(float dt) {
  std::vector<Done> arrived;
  for (auto it = flights_.begin(); it != flights_.end();) {
    it->elapsed += dt;
    if (it->elapsed >= kFlightTime) {
      arrived.push_back(std::move(it->done));
      it = flights_.erase(it);
    } else {
      ++it;
    }
  }
  for (Done& done : arrived)
    if (done) done();
}

}  // namespace vorna::petalis

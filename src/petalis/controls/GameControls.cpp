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

math::Point2<int> GameControl::absolute_position() const {
  math::Point2<int> p = position_;
  for (const GameControl* up = parent_; up; up = up->parent_) {
    p.x += up->position_.x;
    p.y += up->position_.y;
  }
  return p;
}

void GameControl::add_child(GameControl* child) {
  child->detach();
  child->parent_ = this;
  children_.push_back(child);
}

void GameControl::detach() {
  if (!parent_) return;
  std::erase(parent_->children_, this);
  parent_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// SelectBonusControl

SelectBonusControl::SelectBonusControl(GameControl* parent, const std::string& path,
                                       BoardControl* board)
    : GameControl(path), board_(board) {
  if (parent) parent->add_child(this);
}

math::Point2<int> SelectBonusControl::button_point(const std::string& name) {
  auto it = std::find(buttons_.begin(), buttons_.end(), name);
  if (it == buttons_.end()) it = buttons_.insert(buttons_.end(), name);
  const math::Point2<int> base = absolute_position();
  return {base.x + int(it - buttons_.begin()) * kButtonStep, base.y};
}

// ---------------------------------------------------------------------------------------------
// TimeControl

void TimeControl::update(float dt) {
  if (stopped_) return;
  time_ = std::max(0.0f, time_ - dt);
}

std::string TimeControl::text() const {
  const int seconds = int(std::ceil(std::max(0.0f, time_)));
  char out[32];
  std::snprintf(out, sizeof out, "%d:%02d", seconds / 60, seconds % 60);
  return out;
}

// ---------------------------------------------------------------------------------------------
// GatheredFlowersControl

const GatheredFlowersControl::Marker* GatheredFlowersControl::find(int kind) const {
  for (const Marker& m : markers_)
    if (m.kind == kind) return &m;
  return nullptr;
}

GatheredFlowersControl::Marker* GatheredFlowersControl::find(int kind) {
  for (Marker& m : markers_)
    if (m.kind == kind) return &m;
  return nullptr;
}

void GatheredFlowersControl::add_kind(int kind) {
  if (!find(kind)) markers_.push_back({kind});
}

void GatheredFlowersControl::add_gathered(int kind, int n) {
  Marker* m = find(kind);
  if (!m) return;
  m->count += n;
  if (m->count >= needed_) m->complete = true;
}

void GatheredFlowersControl::show_counts(const std::map<int, int>& gathered) {
  for (const auto& [kind, n] : gathered) {
    add_kind(kind);
    if (n < needed_)
      add_gathered(kind, n);
    else
      complete_kind(kind);
  }
  for (int kind = 0; kind < 8; ++kind)
    if (gathered.count(kind) == 0) {
      add_kind(kind);
      complete_kind(kind);
    }
}

void GatheredFlowersControl::complete_kind(int kind) {
  if (Marker* m = find(kind)) m->complete = true;
}

bool GatheredFlowersControl::is_complete() const {
  return std::all_of(markers_.begin(), markers_.end(), [](const Marker& m) { return m.complete; });
}

bool GatheredFlowersControl::is_kind_complete(int kind) const {
  const Marker* m = find(kind);
  return !m || m->complete;
}

int GatheredFlowersControl::gathered_count(int kind) const {
  const Marker* m = find(kind);
  return !m || m->complete ? needed_ : m->count;
}

bool GatheredFlowersControl::get_kind_target(int kind, math::Point2<int>& point) const {
  for (size_t i = 0; i < markers_.size(); ++i)
    if (markers_[i].kind == kind) {
      point = {int(i) * kMarkerStep, 0};
      return true;
    }
  return false;
}

// ---------------------------------------------------------------------------------------------
// RemoveSpecCellsProgressControl

math::Point2<int> RemoveSpecCellsProgressControl::get_icon_center() const {
  const math::Point2<int> p = absolute_position();
  return {p.x + kIconSize / 2, p.y + kIconSize / 2};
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

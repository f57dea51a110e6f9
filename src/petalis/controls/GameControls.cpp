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
// StarExplosionControl

StarExplosionControl::StarExplosionControl(GameControl* parent, const std::string& prefix,
                                           int variants)
    : GameControl(prefix), prefix_(prefix), variants_(variants) {
  if (parent) parent->add_child(this);
}

void StarExplosionControl::explode(const math::Point2<int>& point, int count, float distance,
                                   float spread, float speed) {
  for (int i = 0; i < count; ++i) {
    Star star;
    const float angle = rand_float() * 2 * std::numbers::pi_v<float>;
    star.remaining = distance / speed * (1 - spread / 2 + spread * rand_float());
    star.variant = variants_ > 0 ? vorna::rand() % variants_ : 0;
    star.position = {float(point.x), float(point.y)};
    star.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
    stars_.push_back(star);
  }
}

bool StarExplosionControl::update(float dt) {
  for (Star& s : stars_) {
    s.position.x += s.velocity.x * dt;
    s.position.y += s.velocity.y * dt;
    s.remaining -= dt;
  }
  std::erase_if(stars_, [](const Star& s) { return s.remaining <= 0; });
  return !stars_.empty();
}

}  // namespace vorna::petalis

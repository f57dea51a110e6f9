/*
 * Drives the map's moving parts declared in the header. MapScroller eases the map position toward
 * a clamped target through its Map interface. LocationHighlights keeps a list of star animations
 * for each location and refills, moves and prunes those lists on every update. DelayedBalloon
 * counts idle seconds and then adds one tooltip, made by its builder, as a top-level widget. All
 * three advance only when their owner calls update with the step in seconds, and they keep raw
 * pointers (location controls, the App) that must stay valid while in use.
 */
#include "petalis/map/MapAnimations.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "lark/widgets/WidgetManager.h"
#include "petalis/App.h"
#include "petalis/board/CellGenerator.h"
#include "petalis/session/GameConstants.h"
#include "vorna/Random.h"
#include "vorna/tindra/gui/AnimationSpot.h"
#include "vorna/tindra/gui/Control.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace vorna::petalis {
namespace {

// The progress rate of a jump grows by this over the whole distance, per update.
constexpr double kJumpAcceleration = 25.0;
// Straight up at 100 pixels per second; make_star turns it by up to 45 degrees either way.
constexpr math::Vector2<float> kStarStartVelocity{0.0f, -100.0f};
constexpr int kStarKinds = 4;

// For a 40 by 30 control at (100, 50) this gives (120, 65).
math::Point2<int> map_animations_centre_of(const tindra::Control& control) {
  const math::Point2<int> p = control.position();
  const math::Dimensions2<int> d = control.dimensions();
  return {p.x + d.width / 2, p.y + d.height / 2};
}

}  // namespace

void MapScroller::jump_to(const math::Point2<int>& target) {
  Jump jump;
  jump.from = map_->get_map_position();
  jump.to = map_->clamp_map_position(target);
  const math::Vector2<float> way(static_cast<float>(jump.to.x - jump.from.x),
                                 static_cast<float>(jump.to.y - jump.from.y));
  // A jump of no distance gets an infinite acceleration and ends at its first update.
  jump.acceleration = static_cast<float>(kJumpAcceleration / static_cast<double>(way.length()));
  jump_ = jump;
}

void MapScroller::update(float dt) {
  if (!jump_) return;
  Jump& jump = *jump_;
  // Clamped at zero so that the slowing half never drives the progress backwards.
  jump.speed = std::max(jump.speed + jump.acceleration, 0.0f);
  jump.progress += jump.speed * dt;
  // The speed can fall to nothing just short of the target; the jump then ends there too.
  const bool stalled = jump.acceleration < 0.0f && jump.speed == 0.0f;
  // As a negated test, a NaN progress (an infinite speed times a zero step) also ends the jump,
  // and the map lands exactly on the target rather than on an interpolated point.
  if (!(jump.progress < 1.0f) || stalled) {
    const math::Point2<int> to = jump.to;
    // Cleared before the map moves, so is_jumping is already false while the map handles this last
    // position.
    jump_.reset();
    map_->set_map_position(to);
    return;
  }
  // Flips only once, because after the flip the acceleration test fails; the second half then
  // loses speed by the same step per update.
  if (jump.progress > 0.5f && jump.acceleration > 0.0f) jump.acceleration = -jump.acceleration;
  const float x =
      static_cast<float>(jump.from.x) + static_cast<float>(jump.to.x - jump.from.x) * jump.progress;
  const float y =
      static_cast<float>(jump.from.y) + static_cast<float>(jump.to.y - jump.from.y) * jump.progress;
  map_->set_map_position({static_cast<int>(x + 0.5f), static_cast<int>(y + 0.5f)});
}

LocationHighlights::LocationHighlights() = default;
LocationHighlights::~LocationHighlights() = default;

void LocationHighlights::add(tindra::Control* location) { stars_[location]; }

void LocationHighlights::clear() { stars_.clear(); }

LocationHighlights::Star LocationHighlights::make_star(tindra::Control* location) const {
  Star star;
  star.location = location;
  // The random value is scaled by pi/2 and shifted by pi/4, so a value from 0 to 1 spans -45 to
  // +45 degrees.
  const float angle =
      rand_float() * std::numbers::pi_v<float> / 2.0f - std::numbers::pi_v<float> / 4.0f;
  star.velocity = kStarStartVelocity;
  star.velocity.rotate(angle);
  star.progress = 0;
  star.animation = boost::shared_ptr<tindra::AnimationSpot>(new tindra::AnimationSpot());
  tindra::load_animation_spot(*star.animation,
                              kStarKey + std::to_string(vorna::rand() % kStarKinds));
  star.animation->set_time(0);
  star.animation->play();
  return star;
}

bool LocationHighlights::step_star(Star& star, float dt) {
  star.animation->update(dt);
  // Progress counts seconds up to 1, and the drift acts only during that second, so afterwards the
  // star keeps a fixed offset from its location's centre.
  if (star.progress < 1.0f) {
    star.progress = std::min(star.progress + dt, 1.0f);
    star.velocity += kHighlightDrift.scaled(dt, dt);
  }
  // At rest once the progress is 1; the location still carries it when the map moves.
  const math::Vector2<float> offset = star.velocity.scaled(star.progress, star.progress);
  const math::Point2<int> centre = map_animations_centre_of(*star.location);
  const math::Dimensions2<int> frame = star.animation->frame_size();
  star.animation->set_position_f(
      static_cast<float>(centre.x) + offset.x - static_cast<float>(frame.width) / 2.0f,
      static_cast<float>(centre.y) + offset.y - static_cast<float>(frame.height) / 2.0f);
  return star.animation->is_playing();
}

void LocationHighlights::update(float dt) {
  for (auto& [location, stars] : stars_) {
    while (static_cast<int>(stars.size()) < kStarsPerLocation) stars.push_back(make_star(location));
  }
  for (auto& [location, stars] : stars_) {
    location->mark_dirty();
    for (auto it = stars.begin(); it != stars.end();) {
      if (step_star(*it, dt))
        ++it;
      else
        it = stars.erase(it);
    }
  }
}

void LocationHighlights::draw(Lark::Graphics* g) {
  for (auto& [location, stars] : stars_) {
    for (Star& star : stars) star.animation->draw(g);
  }
}

DelayedBalloon::DelayedBalloon(App& app, float delay, Builder builder)
    : app_(&app), delay_(delay), builder_(std::move(builder)) {}

DelayedBalloon::~DelayedBalloon() { reset(); }

void DelayedBalloon::update(float dt) {
  // Counting stops once a balloon is up or the delay is reached. After a show, or a builder that
  // gave nothing, elapsed stays past the delay, so nothing more appears until reset.
  if (!(elapsed_ < delay_) || balloon_) return;
  elapsed_ += dt;
  if (elapsed_ >= delay_) show();
}

void DelayedBalloon::reset() {
  elapsed_ = 0;
  take_down();
}

void DelayedBalloon::show() {
  // Removing the earlier balloon first keeps at most one added at a time.
  take_down();
  if (!builder_) return;
  boost::shared_ptr<tindra::Tooltip> balloon = builder_();
  if (!balloon) return;
  balloon_ = balloon;
  if (app_->mWidgetManager != nullptr) app_->mWidgetManager->AddWidget(balloon_->widget());
}

void DelayedBalloon::take_down() {
  if (!balloon_) return;
  if (app_->mWidgetManager != nullptr && app_->mWidgetManager->HasWidget(balloon_->widget()))
    app_->mWidgetManager->RemoveWidget(balloon_->widget());
  balloon_.reset();
}

}  // namespace vorna::petalis

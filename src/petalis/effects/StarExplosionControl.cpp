/*
 * Spawns and runs bursts of stars. explode adds stars, each with its own animation spot, start
 * point, direction vector and rate. update advances every star's animation and progress and drops
 * the stars whose animation has stopped, and on_draw draws the stars that are left. A star stands
 * at start + direction * progress, centred on its frame. Its progress runs from 0 to 1 and then
 * holds, while its animation may keep playing at the end point.
 */
#include "petalis/effects/StarExplosionControl.h"

#include <algorithm>
#include <numbers>

#include <boost/make_shared.hpp>

#include "petalis/board/CellGenerator.h"
#include "vorna/Random.h"
#include "vorna/tindra/gui/AnimationSpot.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::petalis {

StarExplosionControl::StarExplosionControl(tindra::Control* parent, const std::string& prefix,
                                           int variants)
    : prefix_(prefix), variants_(variants) {
  if (parent) parent->add_child(this);
  set_position({0, 0});
  set_dimensions({800, 600});
}

StarExplosionControl::~StarExplosionControl() = default;

void StarExplosionControl::explode(const math::Point2<int>& centre, int count, int speed,
                                   float spread, int distance) {
  for (int i = 0; i < count; ++i) {
    Star star;
    const float r1 = rand_float();
    const float r2 = rand_float();
    // The rate is the speed-to-distance ratio scaled by a factor between 1 - spread / 2 and 1 +
    // spread / 2. For example, with spread 0.5, speed 200 and distance 100, r1 = 0 gives 0.75 * 2
    // = 1.5 per second and r1 = 1 gives 2.5. A distance of zero or less gives a huge rate, so
    // progress reaches 1 at the first step.
    star.rate =
        distance > 0 ? (spread * r1 + 1 - spread / 2) * float(speed) / float(distance) : 1e6f;
    // The offset starts straight up, with a length equal to the distance, and is turned by a
    // random fraction of a full circle.
    star.direction = {0, -float(distance)};
    star.direction.rotate(r2 * 2 * std::numbers::pi_v<float>);
    star.spot = boost::make_shared<tindra::AnimationSpot>();
    // With no variants, every star uses the key prefix + "0".
    const int variant = variants_ > 0 ? vorna::rand() % variants_ : 0;
    // Without a skin (a run without a screen) the star has no animation and ends at its first
    // step.
    if (tindra::skin()) tindra::load_animation_spot(*star.spot, prefix_ + std::to_string(variant));
    star.spot->play();
    star.start = centre;
    stars_.push_back(star);
  }
}

bool StarExplosionControl::step_star(Star& star, float dt) {
  star.spot->update(dt);
  if (!star.spot->is_playing()) return false;
  if (star.progress < 1) {
    // Progress is clamped at 1, so the star never overshoots its end point and then stops moving.
    star.progress = std::min(1.0f, star.progress + dt * star.rate);
    const math::Dimensions2<int> frame = star.spot->frame_size();
    star.spot->set_position_f(
        float(star.start.x) + star.direction.x * star.progress - float(frame.width) / 2,
        float(star.start.y) + star.direction.y * star.progress - float(frame.height) / 2);
  }
  return true;
}

bool StarExplosionControl::update(float dt) {
  // An empty layer does not mark itself dirty, so an idle layer costs no redraw.
  if (stars_.empty()) return false;
  mark_dirty();
  // step_star both advances a star and decides whether it stays.
  std::erase_if(stars_, [this, dt](Star& star) { return !step_star(star, dt); });
  return true;
}

void StarExplosionControl::on_draw(Lark::Graphics* g) {
  for (const Star& star : stars_) star.spot->draw(g);
}

}  // namespace vorna::petalis

/*
 * Three Controller2 stages, each driven by update and draw and ended by calling finish. One runs a
 * shared animation spot until it stops playing. One runs a particle manager until it is no longer
 * active. One moves a spot along a two-point path at a rising speed and then runs its callback
 * once.
 */
#include "petalis/effects/SubmitEffectControllers.h"

#include <utility>

#include "vorna/tindra/gui/AnimationSpot.h"
#include "vorna/tindra/gui/ParticleSystem.h"

namespace vorna::petalis {

DrawAnimationController2::DrawAnimationController2(
    const boost::shared_ptr<tindra::AnimationSpot>& spot)
    : spot_(spot) {}

void DrawAnimationController2::update(float dt) {
  spot_->update(dt);
  if (!spot_->is_playing()) finish();
}

void DrawAnimationController2::draw(Lark::Graphics* g) { spot_->draw(g); }

DrawParticlesController2::DrawParticlesController2(Lark::Image* sprite, const std::string& emitter,
                                                   const math::Point2<int>& position)
    : emitter_(emitter),
      position_(position),
      particles_(std::make_unique<tindra::ParticleManager>(0.0f)) {
  tindra::ParticleSystemInfo info;
  // When the info cannot be loaded nothing is spawned, the manager is never active, and the first
  // update finishes the stage.
  if (tindra::load_particle_info_with_sprite(info, emitter, sprite))
    particles_->spawn(sprite, info, float(position.x), float(position.y));
}

DrawParticlesController2::~DrawParticlesController2() = default;

void DrawParticlesController2::update(float dt) {
  particles_->update(dt);
  if (!particles_->is_active()) finish();
}

void DrawParticlesController2::draw(Lark::Graphics* g) { particles_->render(g); }

FlyGatherBonusController2::FlyGatherBonusController2(
    const boost::shared_ptr<tindra::AnimationSpot>& spot, const math::Point2<int>& target,
    Done done)
    : spot_(spot), done_(std::move(done)), controller_(&path_) {
  const math::Dimensions2<int> frame = spot_->frame_size();
  // The path runs from the spot's current top-left to the target minus half the frame, so the
  // frame's centre ends on the target.
  path_.add(spot_->position());
  path_.add({target.x - frame.width / 2, target.y - frame.height / 2});
  controller_.set_speed(500);
  controller_.start(false);
}

void FlyGatherBonusController2::update(float dt) {
  // Once the stage is done, update does nothing, so arrival cannot run the callback a second time.
  if (is_done()) return;
  controller_.update(dt);
  // Speed grows by 500 per second: about 1000 after one second and 1500 after two.
  controller_.set_speed(controller_.speed() + 500 * dt);
  spot_->update(dt);
  spot_->set_position_f(controller_.position().x, controller_.position().y);
  if (controller_.is_finished()) complete();
}

void FlyGatherBonusController2::draw(Lark::Graphics* g) { spot_->draw(g); }

void FlyGatherBonusController2::complete() {
  if (is_done()) return;
  finish();
  // The callback is moved out and cleared before it is called. A nested complete() then sees the
  // stage done and finds no callback to run again.
  const Done done = std::move(done_);
  done_.clear();
  if (done) done();
}

}  // namespace vorna::petalis

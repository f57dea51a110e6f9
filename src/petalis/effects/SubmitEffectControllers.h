#pragma once
// The stages of the board's scoring effects besides the floating images: a frame animation
// played once (the lightning bolt), a particle explosion (the bomb and the sota), and a carried
// bonus's icon flying to its button.
#include <memory>
#include <string>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "petalis/effects/Controller2.h"
#include "vorna/math/Vector2.h"
#include "vorna/tindra/gui/PositionsPath.h"

namespace Lark {
class Image;
}

namespace vorna::tindra {
class AnimationSpot;
class ParticleManager;
}  // namespace vorna::tindra

namespace vorna::petalis {

// Plays the spot until it stops.
class DrawAnimationController2 : public Controller2 {
 public:
  explicit DrawAnimationController2(const boost::shared_ptr<tindra::AnimationSpot>& spot);
  void update(float dt) override;
  void draw(Lark::Graphics* g) override;
  const boost::shared_ptr<tindra::AnimationSpot>& spot() const { return spot_; }

 private:
  boost::shared_ptr<tindra::AnimationSpot> spot_;
};

// One particle system from a ".psi" file with the sprite at a point, run until nothing is left
// of it. A file that cannot be read spawns nothing: the effect ends at its first update.
class DrawParticlesController2 : public Controller2 {
 public:
  DrawParticlesController2(Lark::Image* sprite, const std::string& emitter,
                           const math::Point2<int>& position);
  ~DrawParticlesController2() override;
  void update(float dt) override;
  void draw(Lark::Graphics* g) override;

  const std::string& emitter() const { return emitter_; }
  const math::Point2<int>& position() const { return position_; }
  const tindra::ParticleManager& particles() const { return *particles_; }

 private:
  std::string emitter_;
  math::Point2<int> position_;
  std::unique_ptr<tindra::ParticleManager> particles_;
};

// Flies the spot in a straight line so that its frame's centre lands on the target, starting at
// 500 pixels per second and gaining 500 each second; on arrival it finishes and calls done.
// complete() lands it at once (the level ends or is saved while it flies). The callback runs
// exactly once either way.
class FlyGatherBonusController2 : public Controller2 {
 public:
  using Done = boost::function<void()>;
  FlyGatherBonusController2(const boost::shared_ptr<tindra::AnimationSpot>& spot,
                            const math::Point2<int>& target, Done done);
  void update(float dt) override;
  void draw(Lark::Graphics* g) override;
  // Ends the flight now and runs the callback, unless it ran already.
  void complete();

  const boost::shared_ptr<tindra::AnimationSpot>& spot() const { return spot_; }
  const tindra::PositionsPathController& path() const { return controller_; }

 private:
  boost::shared_ptr<tindra::AnimationSpot> spot_;
  Done done_;
  tindra::PositionsPath path_;
  tindra::PositionsPathController controller_;
};

}  // namespace vorna::petalis

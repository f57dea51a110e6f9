#pragma once
// A layer of star bursts: small animated stars fly apart from a centre and vanish when their
// animation ends. The level kinds use it for a gathered flower's sparkle and the level-complete
// burst.
#include <list>
#include <string>

#include <boost/shared_ptr.hpp>

#include "vorna/math/Vector2.h"
#include "vorna/tindra/gui/Control.h"

namespace vorna::tindra {
class AnimationSpot;
}

namespace vorna::petalis {

class StarExplosionControl : public tindra::Control {
 public:
  struct Star {
    boost::shared_ptr<tindra::AnimationSpot> spot;
    math::Point2<int> start;
    math::Vector2<float> direction;
    float progress = 0;
    float rate = 0;  // progress per second
  };

  // Placed at (0, 0) over the 800 by 600 window, as an unnamed child of the parent (may be
  // null). The stars' animations are the skin keys prefix + 0 .. variants - 1.
  StarExplosionControl(tindra::Control* parent, const std::string& prefix, int variants);
  ~StarExplosionControl() override;

  // Starts count stars at the centre, each flying the distance in distance / speed seconds,
  // varied by up to +- spread / 2 of its rate, in a random direction (two random draws, then a
  // third for the variant).
  void explode(const math::Point2<int>& centre, int count, int speed, float spread, int distance);
  // False when no star is left; otherwise marks the control dirty, steps every star and drops
  // those whose animation has stopped.
  bool update(float dt);
  void on_draw(Lark::Graphics* g) override;

  const std::list<Star>& stars() const { return stars_; }
  const std::string& prefix() const { return prefix_; }

 private:
  // False once the star's animation has stopped.
  bool step_star(Star& star, float dt);

  std::string prefix_;
  int variants_;
  std::list<Star> stars_;
};

}  // namespace vorna::petalis

#pragma once
// A control that shows one animation spot at its corner and redraws while the spot's frame
// changes. The owner configures the spot (image, play time, play) through spot().
#include <string>

#include <boost/shared_ptr.hpp>

#include "vorna/tindra/gui/Control.h"

namespace vorna::tindra {

class AnimationSpot;

class StaticAnimation : public Control {
 public:
  // Without a name, with a fresh spot.
  StaticAnimation();
  // Named, under a parent: the spot is read from the skin at the name like load_animation_spot
  // but without the position; a skin error leaves the spot as far as it got.
  StaticAnimation(Control* parent, const std::string& name, const std::string& manager_id);
  ~StaticAnimation() override;

  // Advances the spot; a changed frame marks the control for redrawing.
  void on_update(float dt) override;
  void on_draw(Lark::Graphics* g) override;

  boost::shared_ptr<AnimationSpot> spot() const { return spot_; }

  void play();
  void stop();
  bool is_playing() const;
  // Scales the spot about the frame's centre, moving it so that the scaled frame starts at the
  // control's corner.
  void set_scale(float scale);
  // Image, loop, play time and additive drawing onto another spot.
  void copy_settings_to(AnimationSpot& other) const;

 private:
  boost::shared_ptr<AnimationSpot> spot_;
};

}  // namespace vorna::tindra

/*
 * Wraps a shared animation spot in a control. Updates advance the spot and ask for a redraw only
 * when its frame changes, and drawing hands the graphics to the spot. A named control reads image,
 * play time, loop and additive flag from the skin. Play, stop and scaling go to the spot, and play
 * and stop mark the control dirty.
 */
#include "vorna/tindra/gui/StaticAnimation.h"

#include <stdexcept>

#include <boost/make_shared.hpp>

#include "vorna/tindra/gui/AnimationSpot.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::tindra {

StaticAnimation::StaticAnimation() : spot_(boost::make_shared<AnimationSpot>()) {}

StaticAnimation::StaticAnimation(Control* parent, const std::string& name,
                                 const std::string& manager_id)
    : Control(parent, name, manager_id), spot_(boost::make_shared<AnimationSpot>()) {
  try {
    Skin* s = skin();
    // Without a skin the spot keeps its defaults.
    if (s == nullptr) return;
    spot_->set_image(s->image(name));
    spot_->set_play_time(s->get_float(name, "play_time"));
    spot_->set_loop(s->get_bool(name, "loop", false));
    // Only a true value is passed on; false leaves the spot's own setting.
    if (s->get_bool(name, "additive", false)) spot_->set_additive(true);
  } catch (const std::runtime_error&) {
    // The spot stays as far as the skin went.
  }
}

StaticAnimation::~StaticAnimation() = default;

void StaticAnimation::on_update(float dt) {
  if (spot_->update(dt)) mark_dirty();
}

void StaticAnimation::on_draw(Lark::Graphics* g) { spot_->draw(g); }

void StaticAnimation::play() {
  spot_->play();
  mark_dirty();
}

void StaticAnimation::stop() {
  spot_->stop();
  mark_dirty();
}

bool StaticAnimation::is_playing() const { return spot_->is_playing(); }

void StaticAnimation::set_scale(float scale) {
  spot_->set_scale(scale);
  const math::Dimensions2<int> frame = spot_->frame_size();
  // For scale 0.5 and a 100×60 frame the offset is (-25, -15); for scale 1 it is (0, 0).
  spot_->set_position({int(-(1 - scale) * float(frame.width) * 0.5f),
                       int(-(1 - scale) * float(frame.height) * 0.5f)});
}

void StaticAnimation::copy_settings_to(AnimationSpot& other) const {
  other.set_image(spot_->image(), spot_->animation_data());
  other.set_loop(spot_->is_looping());
  other.set_play_time(spot_->play_time());
  // As in the constructor, additive is only ever switched on here, never off.
  if (spot_->is_additive()) other.set_additive(true);
}

}  // namespace vorna::tindra

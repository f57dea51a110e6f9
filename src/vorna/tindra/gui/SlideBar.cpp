/*
 * Sends every slide bar's value changes through one shared listener, which finds the bar by the id
 * it registered under and turns the 0..1 value into a whole percentage for the bar's callback.
 * Each bar registers when made, takes its skin position and size when built from a skin path, and
 * joins its parent; destruction undoes both.
 */
#include "vorna/tindra/gui/SlideBar.h"

#include <cmath>

#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/WidgetRouter.h"

namespace vorna::tindra {

namespace impl {

// The one listener of every slide bar.
class Listener : public Lark::SliderListener {
 public:
  void OnSliderValue(int id, double value) override {
    // A null result from find drops the value.
    if (Slidebar* bar = bars.find(id)) bar->on_value(value);
  }

  WidgetRouter<Slidebar> bars;
};

Listener& slider_router() { return lasting_listener<Listener>(); }

}  // namespace impl

// The images are looked up before the slider registers, so a missing thumb leaves no stale id.
Slidebar::Slidebar(Lark::WidgetContainer* parent, const std::string& skin_path)
    : Lark::Slider(skin()->find_image(skin_path + "/track"), skin()->image(skin_path + "/thumb"), 0,
                   &impl::slider_router()),
      skin_path_(skin_path),
      parent_(parent) {
  // The router id is kept in mId, so the id the listener receives maps back to this bar.
  mId = impl::slider_router().bars.add(this);
  const math::Point2<int> at = skin()->get_position(skin_path);
  const math::Dimensions2<int> size = skin()->get_dimensions(skin_path);
  Resize(at.x, at.y, size.width, size.height);
  if (parent_ != nullptr) parent_->AddWidget(this);
}

Slidebar::Slidebar(Lark::WidgetContainer* parent, Lark::Image* track, Lark::Image* thumb)
    : Lark::Slider(track, thumb, 0, &impl::slider_router()), parent_(parent) {
  mId = impl::slider_router().bars.add(this);
  if (parent_ != nullptr) parent_->AddWidget(this);
}

Slidebar::~Slidebar() {
  // Unregistering first means the shared listener can no longer reach this bar while it is torn
  // down.
  impl::slider_router().bars.remove(mId);
  if (parent_ != nullptr) parent_->RemoveWidget(this);
}

// Rounds to the nearest whole number: 0.287 gives 28.7, which becomes 29.
int Slidebar::to_percent(double value) { return int(std::lround(value * 100.0)); }

void Slidebar::on_value(double value) const {
  // With no callback set, the move goes unreported.
  if (on_value_) on_value_(to_percent(value));
}

}  // namespace vorna::tindra

/*
 * Gives the game screen two full-size transparent layers that both place themselves with
 * cover_parent. FloatStringsControl ties itself to the floating-strings controller both ways: it
 * registers as the controller's parent for redraw requests, holds the controller only weakly for
 * drawing, and on destruction unregisters only if it is still the registered parent.
 */
#include "petalis/effects/FlyFlowersEffectLayer.h"

#include "petalis/effects/FloatStringForSubmitController.h"

namespace vorna::petalis {

// Joins the parent first, then takes its size; with no parent the layer is sized 800 by 600.
void cover_parent(tindra::Control& control, tindra::Control* parent) {
  if (parent) parent->add_child(&control);
  control.set_position({0, 0});
  control.set_dimensions(parent ? parent->dimensions() : math::Dimensions2<int>{800, 600});
}

FlyFlowersEffectLayer::FlyFlowersEffectLayer(tindra::Control* parent) {
  cover_parent(*this, parent);
}

FlyFlowersEffectLayer::~FlyFlowersEffectLayer() = default;

void FlyFlowersEffectLayer::on_draw(Lark::Graphics* g) {
  // Drawn in registration order; effects kept through the shared-pointer overload are drawn only
  // when they are visualizers.
  for (FlyFlowersVisualizer* visualizer : visualizers_) visualizer->draw(*g);
}

FloatStringsControl::FloatStringsControl(
    tindra::Control* parent, const boost::shared_ptr<FloatStringForSubmitController>& effects)
    : effects_(effects) {
  cover_parent(*this, parent);
  if (effects) effects->set_parent(this);
}

FloatStringsControl::~FloatStringsControl() {
  const boost::shared_ptr<FloatStringForSubmitController> effects = effects_.lock();
  // Another layer may have taken over the controller since, and that layer is left attached.
  if (effects && effects->parent() == this) effects->set_parent(nullptr);
}

void FloatStringsControl::on_draw(Lark::Graphics* g) {
  // Locked on each draw, so once the controller is gone the layer paints nothing.
  if (const boost::shared_ptr<FloatStringForSubmitController> effects = effects_.lock())
    effects->draw(g);
}

}  // namespace vorna::petalis

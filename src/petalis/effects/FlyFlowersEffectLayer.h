#pragma once
// The game screen's transparent effect layers: FlyFlowersEffectLayer draws the flying-flower
// effects the level kinds register (comb flights, gold, whirls, gathered flowers), and
// FloatStringsControl draws the board's floating texts and images.
#include <type_traits>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "petalis/board/Whirl.h"
#include "vorna/tindra/gui/Control.h"

namespace vorna::petalis {

class FloatStringForSubmitController;

class FlyFlowersEffectLayer : public tindra::Control {
 public:
  // Placed at (0, 0) and sized to the parent (may be null: 800 by 600), as its unnamed child.
  explicit FlyFlowersEffectLayer(tindra::Control* parent = nullptr);
  ~FlyFlowersEffectLayer() override;

  // Draws the visualizer (not owned) after those registered before it.
  void add_visualizer(FlyFlowersVisualizer* visualizer) { visualizers_.push_back(visualizer); }
  // Keeps the effect for the layer's life; an effect that is a visualizer is also drawn.
  template <class T>
  void add_visualizer(const boost::shared_ptr<T>& effect) {
    kept_.push_back(effect);
    if constexpr (std::is_base_of_v<FlyFlowersVisualizer, T>) add_visualizer(effect.get());
  }
  bool is_empty() const { return visualizers_.empty() && kept_.empty(); }
  const std::vector<FlyFlowersVisualizer*>& drawn() const { return visualizers_; }
  const std::vector<boost::shared_ptr<void>>& visualizers() const { return kept_; }
  void on_draw(Lark::Graphics* g) override;

 private:
  std::vector<FlyFlowersVisualizer*> visualizers_;
  std::vector<boost::shared_ptr<void>> kept_;
};

class FloatStringsControl : public tindra::Control {
 public:
  // Placed at (0, 0) and sized to the parent (may be null: 800 by 600); draws the controller
  // (may be empty), which it also tells to redraw this layer. The layer does not keep the
  // controller alive: once its board has gone it draws nothing.
  FloatStringsControl(tindra::Control* parent,
                      const boost::shared_ptr<FloatStringForSubmitController>& effects);
  ~FloatStringsControl() override;
  void on_draw(Lark::Graphics* g) override;

 private:
  boost::weak_ptr<FloatStringForSubmitController> effects_;
};

// Places the control at (0, 0) with the parent's size (800 by 600 without a parent) as the
// parent's unnamed child.
void cover_parent(tindra::Control& control, tindra::Control* parent);

}  // namespace vorna::petalis

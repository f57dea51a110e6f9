#pragma once
// What the board's submit effects float right now: each floating image's label ("+25") and the
// point its present stage started from, in the order the images were floated.
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "petalis/effects/FloatStringForSubmitController.h"
#include "vorna/math/Vector2.h"

namespace effects_test {

struct Floating {
  std::wstring label;
  vorna::math::Point2<float> from;
  bool operator==(const Floating&) const = default;
};

inline std::vector<Floating> floating_images(
    const vorna::petalis::FloatStringForSubmitController& effects) {
  std::vector<Floating> out;
  for (const boost::shared_ptr<vorna::petalis::Controller2>& stage : effects.sequences().stages()) {
    if (const auto* mover = dynamic_cast<const vorna::petalis::MoveImageController2*>(stage.get()))
      out.push_back({mover->label(), mover->start()});
  }
  return out;
}

inline std::vector<std::wstring> floating_labels(
    const vorna::petalis::FloatStringForSubmitController& effects) {
  std::vector<std::wstring> out;
  for (const Floating& f : floating_images(effects)) out.push_back(f.label);
  return out;
}

}  // namespace effects_test

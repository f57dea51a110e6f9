#pragma once
// A tooltip: a control that frames a content control. A control hands its tooltip out through
// Control::tooltip(); the screen system shows it as the widget manager's popup when the cursor
// rests on the control and places it above the cursor (ScreenSystem::place_tooltip).
#include "vorna/math/Vector2.h"
#include "vorna/tindra/gui/Control.h"

namespace vorna::tindra {

class Tooltip : public Control {
 public:
  Tooltip() = default;
  ~Tooltip() override;

  // Called when the screen system takes the tooltip down; nothing in the base.
  virtual void on_hidden() {}

  // What the screen system subtracts when it places the tooltip; (0, 0) unless set.
  const math::Point2<int>& offset() const { return offset_; }
  void set_offset(const math::Point2<int>& offset) { offset_ = offset; }

 private:
  math::Point2<int> offset_;
};

}  // namespace vorna::tindra

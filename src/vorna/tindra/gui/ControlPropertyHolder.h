#pragma once
// Property holders that expose a control's position and size as the properties "position" and
// "dimensions" of a property node: the values come from the property files when the holder is
// made, and every later change of a property (the property window, the layout editor) moves or
// resizes the control. The control must outlive its holder.
//
// ControlPropertyHolder is the one a named single-instance control makes for itself;
// PropertyControlHolder is made explicitly by a control that wants its current place and size
// as the defaults.
#include <string>

#include "vorna/tindra/gui/RectanglePropertyHolder.h"

namespace vorna::tindra {

class Control;

class ControlPropertyHolder : public RectanglePropertyHolder {
 public:
  // At the path in the manager with the id; missing properties are created as (0, 0) and
  // 50 by 50, then both are bound to the control's setters.
  ControlPropertyHolder(Control* control, const std::string& path, const std::string& manager_id);

  // The control's current size.
  math::Dimensions2<int> get_dimensions() override;
  math::Point2<int> get_screen_position() override;
  // The control says it may be edited, is visible and is on the top screen.
  bool is_editable() override;

  using RectanglePropertyHolder::get_dimensions;

 private:
  Control* control_;
};

class PropertyControlHolder : public RectanglePropertyHolder {
 public:
  // At the path in the common (true) or language (false) manager, with the control's current
  // position and size as the defaults (a width or height below 1 becomes 50), bound to the
  // control's setters.
  PropertyControlHolder(Control* control, const std::string& path, bool common);

  math::Point2<int> get_screen_position() override;
  // Visible and on the top screen.
  bool is_editable() override;

 private:
  Control* control_;
};

// Binds "position" and "dimensions" of the holder to the control's setters, the control's
// current values being the defaults of missing properties.
void bind_control_rectangle(RectanglePropertyHolder& holder, Control* control);

}  // namespace vorna::tindra

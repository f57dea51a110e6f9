/*
 * Ties a control's position and size to property nodes. Each constructor lets the rectangle base
 * class set up the node. bind_control_rectangle then reads or creates the "position" and
 * "dimensions" values and attaches updaters that call the control's setters. The holders answer
 * the base class's questions (screen position, editability, and in one holder the size) straight
 * from the control, so the control must stay alive as long as its holder.
 */
#include "vorna/tindra/gui/ControlPropertyHolder.h"

#include <boost/make_shared.hpp>

#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/ValueUpdater.h"
#include "vorna/tindra/gui/Control.h"

namespace vorna::tindra {

void bind_control_rectangle(RectanglePropertyHolder& holder, Control* control) {
  using PositionUpdater = properties::PropertyValueUpdater<const math::Point2<int>&>;
  using DimensionsUpdater = properties::PropertyValueUpdater<const math::Dimensions2<int>&>;
  // The control's current values serve only as defaults for a missing property. Each lambda keeps
  // the raw control pointer and calls its setter whenever the property changes.
  holder.get_position(kPositionProperty, control->position(),
                      boost::make_shared<PositionUpdater>(
                          [control](const math::Point2<int>& p) { control->set_position(p); }));
  holder.get_dimensions(
      kDimensionsProperty, control->dimensions(),
      boost::make_shared<DimensionsUpdater>(
          [control](const math::Dimensions2<int>& d) { control->set_dimensions(d); }));
}

ControlPropertyHolder::ControlPropertyHolder(Control* control, const std::string& path,
                                             const std::string& manager_id)
    : RectanglePropertyHolder(path, manager_id), control_(control) {
  bind_control_rectangle(*this, control);
}

// The size is read live from the control, not from the stored property value.
math::Dimensions2<int> ControlPropertyHolder::get_dimensions() { return control_->dimensions(); }

math::Point2<int> ControlPropertyHolder::get_screen_position() {
  return control_->absolute_position();
}

bool ControlPropertyHolder::is_editable() {
  // Unlike PropertyControlHolder, this holder also needs the control's own layout-editable flag.
  return control_->is_layout_editable() && control_->is_visible() && control_->is_on_top_screen();
}

PropertyControlHolder::PropertyControlHolder(Control* control, const std::string& path, bool common)
    : RectanglePropertyHolder(path, control->position(), control->dimensions(), common),
      control_(control) {
  bind_control_rectangle(*this, control);
}

math::Point2<int> PropertyControlHolder::get_screen_position() {
  return control_->absolute_position();
}

bool PropertyControlHolder::is_editable() {
  return control_->is_visible() && control_->is_on_top_screen();
}

}  // namespace vorna::tindra

#pragma once
// Exposes a spot's position (and, unless told otherwise, its size) inside a control as the
// properties "position" and "dimensions" of a property node, bound to the spot's setters with
// the spot's current values as defaults. The spot and its control must outlive the holder.
#include <string>

#include "vorna/tindra/gui/RectanglePropertyHolder.h"

namespace vorna::tindra {

class BasicSpot;
class Control;

class PropertySpotHolder : public RectanglePropertyHolder {
 public:
  // In the common (true) or language (false) manager. With position_only, "dimensions" is
  // neither bound nor created.
  PropertySpotHolder(BasicSpot* spot, Control* owner, const std::string& path, bool position_only,
                     bool common);
  // The same in the manager with the id.
  PropertySpotHolder(BasicSpot* spot, Control* owner, std::string path, bool position_only,
                     const std::string& manager_id);

  // The owner's screen position plus the spot's position.
  math::Point2<int> get_screen_position() override;
  // The owner is on the top screen.
  bool is_editable() override;

 private:
  void bind(bool position_only);

  BasicSpot* spot_;
  Control* owner_;
};

}  // namespace vorna::tindra

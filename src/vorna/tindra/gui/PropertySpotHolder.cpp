/*
 * Connects a spot's position, and unless position_only is set also its dimensions, to properties
 * kept by either the common or the language property manager. Each property starts from the spot's
 * current value, and an updater writes later changes back into the spot. The screen position is
 * the owner's absolute position plus the spot's own position. Editing is allowed only while the
 * owner is on the top screen.
 */
#include "vorna/tindra/gui/PropertySpotHolder.h"

#include <boost/make_shared.hpp>

#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/ValueUpdater.h"
#include "vorna/tindra/gui/BasicSpot.h"
#include "vorna/tindra/gui/Control.h"

namespace vorna::tindra {

// common selects the common manager id, otherwise the language manager id; both constructors end
// in bind.
PropertySpotHolder::PropertySpotHolder(BasicSpot* spot, Control* owner, const std::string& path,
                                       bool position_only, bool common)
    : PropertySpotHolder(spot, owner, path, position_only,
                         std::string(common ? kCommonPropertyManagerId : kLangPropertyManagerId)) {}

// The layout editor's form takes the path by value.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
PropertySpotHolder::PropertySpotHolder(BasicSpot* spot, Control* owner, std::string path,
                                       bool position_only, const std::string& manager_id)
    : RectanglePropertyHolder(Unfilled{}, path, manager_id), spot_(spot), owner_(owner) {
  bind(position_only);
}

void PropertySpotHolder::bind(bool position_only) {
  using PositionUpdater = properties::PropertyValueUpdater<const math::Point2<int>&>;
  using DimensionsUpdater = properties::PropertyValueUpdater<const math::Dimensions2<int>&>;
  // The updaters capture the spot pointer itself, so the spot must stay alive as long as the
  // properties may call them.
  BasicSpot* spot = spot_;
  get_position(kPositionProperty, spot->position(),
               boost::make_shared<PositionUpdater>(
                   [spot](const math::Point2<int>& p) { spot->set_position(p); }));
  if (position_only) return;
  get_dimensions(kDimensionsProperty, spot->dimensions(),
                 boost::make_shared<DimensionsUpdater>(
                     [spot](const math::Dimensions2<int>& d) { spot->set_dimensions(d); }));
}

math::Point2<int> PropertySpotHolder::get_screen_position() {
  const math::Point2<int> base = owner_->absolute_position();
  const math::Point2<int>& own = spot_->position();
  // Example: owner at (100,50) and spot at (10,5) give (110,55).
  return {base.x + own.x, base.y + own.y};
}

bool PropertySpotHolder::is_editable() { return owner_->is_on_top_screen(); }

}  // namespace vorna::tindra

/*
 * Keeps a holder's rectangle as two text properties of its node, "position" and "dimensions", and
 * keeps the holder registered with the layout editor for its whole life. Every public constructor
 * leads to the one that takes a manager id: it registers the holder, then creates both properties
 * from the given or default values. The Unfilled constructor only registers. Reads parse the
 * node's current text back into numbers and give zeros when the node or property is missing.
 * Writes overwrite the text, or create the property through get_value when it is not there yet.
 */
#include "vorna/tindra/gui/RectanglePropertyHolder.h"

#include "vorna/properties/Properties.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/tindra/tools/TindraVisualHoldersManager.h"

namespace vorna::tindra {

namespace {

// Chooses between the common and the language manager ids, matching the bool constructors.
const char* standard_id(bool common) {
  return common ? kCommonPropertyManagerId : kLangPropertyManagerId;
}

// Each side is replaced on its own and only when it is below 1: (0, 30) becomes (50, 30), and (-5,
// -5) becomes (50, 50).
math::Dimensions2<int> sized(math::Dimensions2<int> d) {
  if (d.width < 1) d.width = 50;
  if (d.height < 1) d.height = 50;
  return d;
}

}  // namespace

RectanglePropertyHolder::RectanglePropertyHolder(const std::string& path, bool common)
    : RectanglePropertyHolder(path, {0, 0}, {50, 50}, std::string(standard_id(common))) {}

RectanglePropertyHolder::RectanglePropertyHolder(const std::string& path,
                                                 const math::Point2<int>& position,
                                                 const math::Dimensions2<int>& dimensions,
                                                 bool common)
    : RectanglePropertyHolder(path, position, dimensions, std::string(standard_id(common))) {}

RectanglePropertyHolder::RectanglePropertyHolder(const std::string& path,
                                                 const std::string& manager_id)
    : RectanglePropertyHolder(path, {0, 0}, {50, 50}, manager_id) {}

RectanglePropertyHolder::RectanglePropertyHolder(const std::string& path,
                                                 const math::Point2<int>& position,
                                                 const math::Dimensions2<int>& dimensions,
                                                 const std::string& manager_id)
    : RectanglePropertyHolderBase(manager_id, path) {
  // The layout editor knows the holder from now on (registering again moves it to the top).
  if (TindraVisualHoldersManager* editor = get_visual_holders_manager()) editor->add_holder(this);
  // Creates both properties with the given values as defaults. The dimensions pass through sized
  // first, so the starting box has both sides at least 1.
  get_position("position", position);
  get_dimensions("dimensions", sized(dimensions));
}

RectanglePropertyHolder::RectanglePropertyHolder(Unfilled, const std::string& path,
                                                 const std::string& manager_id)
    : RectanglePropertyHolderBase(manager_id, path) {
  // The layout editor knows the holder from now on (registering again moves it to the top).
  if (TindraVisualHoldersManager* editor = get_visual_holders_manager()) editor->add_holder(this);
}

// Unregisters from the editor, so the editor keeps no pointer to a holder that is gone.
RectanglePropertyHolder::~RectanglePropertyHolder() {
  if (TindraVisualHoldersManager* editor = get_visual_holders_manager())
    editor->remove_holder(this);
}

// Parses the property's current text on each call. A missing node or property gives a
// default-constructed point rather than an error.
math::Point2<int> RectanglePropertyHolder::get_position() {
  properties::Properties* node = properties();
  const properties::Property* p = node ? node->find_property("position") : nullptr;
  return p ? text_to_point(p->value()) : math::Point2<int>{};
}

math::Dimensions2<int> RectanglePropertyHolder::get_dimensions() {
  properties::Properties* node = properties();
  const properties::Property* p = node ? node->find_property("dimensions") : nullptr;
  return p ? text_to_dimensions(p->value()) : math::Dimensions2<int>{};
}

// Does nothing without a node. With a node, an existing property gets the new pair text, and a
// missing one is created by get_value with that text as its value.
void RectanglePropertyHolder::set_pair(const char* name, int first, int second) {
  properties::Properties* node = properties();
  if (!node) return;
  properties::Property* p = node->find_property(name);
  if (p)
    p->set_value(int_pair_to_text(first, second));
  else
    get_value(name, int_pair_to_text(first, second));
}

void RectanglePropertyHolder::set_position(const math::Point2<int>& position) {
  set_pair("position", position.x, position.y);
}

void RectanglePropertyHolder::set_dimensions(const math::Dimensions2<int>& dimensions) {
  set_pair("dimensions", dimensions.width, dimensions.height);
}

}  // namespace vorna::tindra

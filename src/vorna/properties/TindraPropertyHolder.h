#pragma once
// The toolkit's property holder: bound by path to the common or the language property manager,
// found by id in the registry (TindraPropertyManager.h). A property that a read asks for and
// that sits in the other standard manager at the same path is moved into this holder's manager
// first (move_property), so each setting ends up in the file the holder belongs to.
#include <string>

#include <boost/shared_ptr.hpp>

#include "vorna/math/Vector2.h"
#include "vorna/properties/PropertyHolder.h"
// Lark::Color, through the updaters' conversions.
#include "vorna/properties/ValueUpdater.h"

namespace vorna::tindra {

class TindraPropertyHolder : public properties::PropertyHolder {
 public:
  // The common manager when `common`, else the language manager.
  TindraPropertyHolder(const std::string& path, bool common);
  // The manager held under the id; a holder whose id names no manager is unbound.
  TindraPropertyHolder(const std::string& manager_id, const std::string& path);
  // The same for a literal path, which would otherwise convert to the bool of the first form.
  TindraPropertyHolder(const std::string& manager_id, const char* path)
      : TindraPropertyHolder(manager_id, std::string(path)) {}
  // Bound to a node of the manager held under the id, on behalf of the holder `derived`.
  TindraPropertyHolder(properties::PropertyHolder* derived, properties::Properties* node,
                       const std::string& manager_id);

  const std::string& manager_id() const { return manager_id_; }

  // Moves the property into this holder's manager when it is one of the two standard ones,
  // then reads it.
  std::string get_value(const std::string& name, const std::string& default_value,
                        const properties::UpdaterPtr& updater = properties::UpdaterPtr()) override;

  // Typed reads of the pair and colour text forms (below): the default is written in its text
  // form, then read through get_value. A pair text with fewer than two numbers reads (0, 0), a
  // colour text with fewer than three opaque black; further numbers are ignored and colour
  // components are taken whole. An unbound holder answers the default. The property-access
  // observer hears of position and colour reads; size and offset reads are not told.
  math::Point2<int> get_position(const std::string& name, const math::Point2<int>& default_value,
                                 const properties::UpdaterPtr& updater = properties::UpdaterPtr());
  math::Dimensions2<int> get_dimensions(
      const std::string& name, const math::Dimensions2<int>& default_value,
      const properties::UpdaterPtr& updater = properties::UpdaterPtr());
  math::Vector2<int> get_offset(const std::string& name, const math::Vector2<int>& default_value,
                                const properties::UpdaterPtr& updater = properties::UpdaterPtr());
  Lark::Color get_color(const std::string& name, const Lark::Color& default_value,
                        const properties::UpdaterPtr& updater = properties::UpdaterPtr());

  // Gives this holder a parent: a new holder at the key path in the manager held under the id,
  // whose properties supply linked values for the properties missing here.
  void make_property_holder(const std::string& key_path, const std::string& manager_id);

 private:
  std::string manager_id_;
};

// A holder for the base node named by the parent's property `name` (created with the default
// path when missing; an empty node is created at that path when the manager has none), bound
// on behalf of the parent, in the parent's manager. Empty when no node results (an unbound
// parent).
boost::shared_ptr<TindraPropertyHolder> make_property_holder(TindraPropertyHolder& parent,
                                                             const std::string& name,
                                                             const std::string& default_path);

// The text forms of pairs and colours in the property tree: the numbers joined by "; " (x
// first; red, green, blue, alpha). Reading takes a list of integers, each followed by one
// separator character (vorna::split_ints: "3; 4", "3,4" and "3 ;4" are (3, 4); "10 20" is
// (10, 0)). text_to_int_pair needs two numbers and text_to_color three (alpha 255 without a
// fourth); with fewer they answer false and leave the output alone.
std::string int_pair_to_text(int first, int second);
std::string color_to_text(const Lark::Color& color);
bool text_to_int_pair(const std::string& text, std::pair<int, int>& out);
bool text_to_color(const std::string& text, Lark::Color& out);
// The converting forms: (0, 0) or opaque black when the text holds too few numbers.
math::Point2<int> text_to_point(const std::string& text);
math::Dimensions2<int> text_to_dimensions(const std::string& text);
math::Vector2<int> text_to_vector(const std::string& text);
Lark::Color text_to_color(const std::string& text);

}  // namespace vorna::tindra

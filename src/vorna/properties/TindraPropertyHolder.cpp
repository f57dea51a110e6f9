/*
 * Provides a holder bound to a manager looked up by id, with typed reads of positions, dimensions,
 * offsets and colours stored as numbers separated by "; ". The text converters parse with
 * split_ints and fall back to zeros, or to an alpha of 255, when too few numbers are present. On a
 * bound holder of either standard manager id, get_value first calls move_property for the property
 * and then defers to the base read. The free make_property_holder makes a child holder for the
 * base node named by one of the parent's properties.
 */
#include "vorna/properties/TindraPropertyHolder.h"

#include <vector>

#include <boost/make_shared.hpp>

#include "vorna/Path.h"

#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/TindraPropertyManager.h"

namespace vorna::tindra {
namespace {

const char* standard_id(bool common) {
  return common ? kCommonPropertyManagerId : kLangPropertyManagerId;
}

std::vector<int> numbers(const std::string& text) {
  std::vector<int> out;
  split_ints(out, text.c_str());
  return out;
}

}  // namespace

std::string int_pair_to_text(int first, int second) {
  // For example (3, -4) becomes "3; -4", which the parsers below read back as the same pair.
  return std::to_string(first) + "; " + std::to_string(second);
}

std::string color_to_text(const Lark::Color& color) {
  return std::to_string(color.mRed) + "; " + std::to_string(color.mGreen) + "; " +
         std::to_string(color.mBlue) + "; " + std::to_string(color.mAlpha);
}

bool text_to_int_pair(const std::string& text, std::pair<int, int>& out) {
  const std::vector<int> n = numbers(text);
  // With fewer than two numbers, out is left unchanged and false is returned; numbers past the
  // second are ignored, so "10; 20; 30" gives (10, 20).
  if (n.size() < 2) return false;
  out = {n[0], n[1]};
  return true;
}

bool text_to_color(const std::string& text, Lark::Color& out) {
  const std::vector<int> n = numbers(text);
  if (n.size() < 3) return false;
  // Three numbers are enough: the fourth defaults to 255, so "255; 0; 0" gives (255, 0, 0, 255).
  out = Lark::Color(n[0], n[1], n[2], n.size() > 3 ? n[3] : 255);
  return true;
}

math::Point2<int> text_to_point(const std::string& text) {
  // The pair starts at (0, 0) and a failed parse leaves it there, so an empty text gives the point
  // (0, 0).
  std::pair<int, int> pair{0, 0};
  text_to_int_pair(text, pair);
  return {pair.first, pair.second};
}

math::Dimensions2<int> text_to_dimensions(const std::string& text) {
  const math::Point2<int> p = text_to_point(text);
  return {p.x, p.y};
}

math::Vector2<int> text_to_vector(const std::string& text) {
  const math::Point2<int> p = text_to_point(text);
  return {p.x, p.y};
}

Lark::Color text_to_color(const std::string& text) {
  // A text with fewer than three numbers answers this starting value, (0, 0, 0, 255).
  Lark::Color color(0, 0, 0, 255);
  text_to_color(text, color);
  return color;
}

TindraPropertyHolder::TindraPropertyHolder(const std::string& path, bool common)
    : TindraPropertyHolder(standard_id(common), path) {}

TindraPropertyHolder::TindraPropertyHolder(const std::string& manager_id, const std::string& path)
    : PropertyHolder(property_manager(manager_id), path), manager_id_(manager_id) {}

TindraPropertyHolder::TindraPropertyHolder(properties::PropertyHolder* derived,
                                           properties::Properties* node,
                                           const std::string& manager_id)
    : PropertyHolder(property_manager(manager_id), derived, node), manager_id_(manager_id) {}

std::string TindraPropertyHolder::get_value(const std::string& name,
                                            const std::string& default_value,
                                            const properties::UpdaterPtr& updater) {
  // Only holders whose id is one of the two standard ids move the property; any other id goes
  // straight to the base read.
  if (properties()) {
    // The move never removes this holder's node: that node is in the target manager.
    if (manager_id_ == kCommonPropertyManagerId)
      move_property(path(), name, true);
    else if (manager_id_ == kLangPropertyManagerId)
      move_property(path(), name, false);
  }
  return PropertyHolder::get_value(name, default_value, updater);
}

math::Point2<int> TindraPropertyHolder::get_position(const std::string& name,
                                                     const math::Point2<int>& default_value,
                                                     const properties::UpdaterPtr& updater) {
  // An unbound holder answers the default as given, without formatting and parsing it.
  if (!properties()) return default_value;
  // For this read the access observer is told "position"; the guard restores the earlier kind when
  // the function returns.
  const ReadKind kind(*this, "position");
  return text_to_point(
      get_value(name, int_pair_to_text(default_value.x, default_value.y), updater));
}

math::Dimensions2<int> TindraPropertyHolder::get_dimensions(
    const std::string& name, const math::Dimensions2<int>& default_value,
    const properties::UpdaterPtr& updater) {
  if (!properties()) return default_value;
  // A null kind means this read reports nothing to the access observer; get_offset does the same.
  const ReadKind kind(*this, nullptr);
  return text_to_dimensions(
      get_value(name, int_pair_to_text(default_value.width, default_value.height), updater));
}

math::Vector2<int> TindraPropertyHolder::get_offset(const std::string& name,
                                                    const math::Vector2<int>& default_value,
                                                    const properties::UpdaterPtr& updater) {
  if (!properties()) return default_value;
  const ReadKind kind(*this, nullptr);
  return text_to_vector(
      get_value(name, int_pair_to_text(default_value.x, default_value.y), updater));
}

Lark::Color TindraPropertyHolder::get_color(const std::string& name,
                                            const Lark::Color& default_value,
                                            const properties::UpdaterPtr& updater) {
  if (!properties()) return default_value;
  const ReadKind kind(*this, "color");
  return text_to_color(get_value(name, color_to_text(default_value), updater));
}

void TindraPropertyHolder::make_property_holder(const std::string& key_path,
                                                const std::string& manager_id) {
  // The new parent holder is bound to the manager with the given id at key_path, with its node
  // created there when missing, and it replaces any earlier parent.
  set_parent(boost::make_shared<TindraPropertyHolder>(manager_id, key_path));
}

boost::shared_ptr<TindraPropertyHolder> make_property_holder(TindraPropertyHolder& parent,
                                                             const std::string& name,
                                                             const std::string& default_path) {
  // inherit_or_create creates a missing node, so null here means the parent holder is unbound; the
  // child uses the parent as its derived holder and shares its manager id.
  properties::Properties* node = parent.inherit_or_create(name, default_path);
  if (!node) return nullptr;
  return boost::make_shared<TindraPropertyHolder>(&parent, node, parent.manager_id());
}

}  // namespace vorna::tindra

/*
 * Keeps the editor's property descriptions in two maps, one keyed by name and one by the (path,
 * name) pair, inside a registry owned by a function-local static, so installing, replacing and
 * looking up all go through one owner.
 */
#include "vorna/properties/PropertyInfo.h"

namespace vorna::properties {

namespace {
// The pointer starts empty, so property_info_registry answers null until
// set_property_info_registry installs one.
std::unique_ptr<PropertyInfoRegistry>& property_info_installed() {
  static std::unique_ptr<PropertyInfoRegistry> registry;
  return registry;
}
}  // namespace

void PropertyInfoRegistry::add(const std::string& name, const PropertyInfo& info) {
  // insert_or_assign lets a later add replace the earlier description under the same name.
  by_name_.insert_or_assign(name, info);
}

void PropertyInfoRegistry::add(const std::string& path, const std::string& name,
                               const PropertyInfo& info) {
  by_path_.insert_or_assign(std::make_pair(path, name), info);
}

const PropertyInfo* PropertyInfoRegistry::find(const std::string& name) const {
  const auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : &it->second;
}

const PropertyInfo* PropertyInfoRegistry::find(const std::string& path,
                                               const std::string& name) const {
  const auto it = by_path_.find(std::make_pair(path, name));
  return it == by_path_.end() ? nullptr : &it->second;
}

PropertyInfoRegistry* property_info_registry() { return property_info_installed().get(); }

void set_property_info_registry(std::unique_ptr<PropertyInfoRegistry> registry) {
  property_info_installed() = std::move(registry);
}

}  // namespace vorna::properties

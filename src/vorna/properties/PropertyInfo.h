#pragma once
// Descriptions that a property editor shows beside a property, kept by property name and by
// (holder path, property name). The registry exists only when something installs it; nothing
// does by default, and every lookup then answers none. Main thread only.
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace vorna::properties {

class PropertyInfo {
 public:
  explicit PropertyInfo(std::string description) : description(std::move(description)) {}
  std::string description;
};

class PropertyInfoRegistry {
 public:
  void add(const std::string& name, const PropertyInfo& info);
  void add(const std::string& path, const std::string& name, const PropertyInfo& info);
  // The entry stored under the name (or the pair), or null.
  const PropertyInfo* find(const std::string& name) const;
  const PropertyInfo* find(const std::string& path, const std::string& name) const;

 private:
  std::map<std::string, PropertyInfo> by_name_;
  std::map<std::pair<std::string, std::string>, PropertyInfo> by_path_;
};

// The installed registry, or null.
PropertyInfoRegistry* property_info_registry();
// Installs the process's registry (owned from now on); null drops it.
void set_property_info_registry(std::unique_ptr<PropertyInfoRegistry> registry);

}  // namespace vorna::properties

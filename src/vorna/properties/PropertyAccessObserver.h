#pragma once
// The process-wide watch on typed property reads. When an observer is installed, every typed
// read of a property holder tells it the holder's path, the property's name and a view of the
// read: its kind ("string" for a plain read, "bool", "integer", "float", and the toolkit's
// "position" and "color") with an empty value text. The property window asks the observer
// what kind of value each property holds. Nothing is installed by default, and the reads then
// report nothing. Main thread only.
#include <map>
#include <string>
#include <utility>

#include <boost/shared_ptr.hpp>

namespace vorna::properties {

class PropertyView {
 public:
  PropertyView(std::string type, std::string value)
      : type(std::move(type)), value(std::move(value)) {}
  virtual ~PropertyView() = default;

  std::string type;
  std::string value;
};

using PropertyViewPtr = boost::shared_ptr<PropertyView>;

PropertyViewPtr make_property_view(const std::string& type, const std::string& value);

// Keeps the view of the last read of each (holder path, property name).
class PropertyAccessObserver {
 public:
  virtual ~PropertyAccessObserver() = default;
  virtual void on_access(const std::string& path, const std::string& name,
                         const PropertyViewPtr& view);
  // The view of the last read of the property at the path; null when none was seen.
  PropertyViewPtr lookup(const std::string& path, const std::string& name) const;

 private:
  std::map<std::pair<std::string, std::string>, PropertyViewPtr> views_;
};

// The installed observer, or null. The caller keeps it alive while it is installed.
PropertyAccessObserver* property_access_observer();
void set_property_access_observer(PropertyAccessObserver* observer);
// Tells the installed observer, if any, of a read of that kind.
void report_property_access(const std::string& path, const std::string& name,
                            const std::string& kind);

}  // namespace vorna::properties

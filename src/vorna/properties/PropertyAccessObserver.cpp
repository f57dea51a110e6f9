/*
 * Keeps one process-wide observer pointer and sends each reported read to it. The default observer
 * stores the latest view for each (path, name) pair, so a later read of the same property replaces
 * the earlier view.
 */
#include "vorna/properties/PropertyAccessObserver.h"

#include <boost/make_shared.hpp>

namespace vorna::properties {

namespace {
// A function-local static is set up on first use, so the pointer is null until something is
// installed, whatever the order of static initialisation.
PropertyAccessObserver*& installed() {
  static PropertyAccessObserver* observer = nullptr;
  return observer;
}
}  // namespace

PropertyViewPtr make_property_view(const std::string& type, const std::string& value) {
  return boost::make_shared<PropertyView>(type, value);
}

void PropertyAccessObserver::on_access(const std::string& path, const std::string& name,
                                       const PropertyViewPtr& view) {
  views_[{path, name}] = view;
}

PropertyViewPtr PropertyAccessObserver::lookup(const std::string& path,
                                               const std::string& name) const {
  const auto it = views_.find({path, name});
  return it == views_.end() ? nullptr : it->second;
}

PropertyAccessObserver* property_access_observer() { return installed(); }

void set_property_access_observer(PropertyAccessObserver* observer) { installed() = observer; }

void report_property_access(const std::string& path, const std::string& name,
                            const std::string& kind) {
  // Nothing happens when no observer is installed; the view's value text is always empty.
  if (PropertyAccessObserver* observer = installed())
    observer->on_access(path, name, make_property_view(kind, std::string()));
}

}  // namespace vorna::properties

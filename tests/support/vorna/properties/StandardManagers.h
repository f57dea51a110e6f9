#pragma once
// The two standard property managers (common and language) over files in a temporary folder,
// installed as the process's registry for the object's lifetime, with helpers to put
// properties in and read them back.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>

#include "support/platform/TempDir.h"
#include "vorna/properties/Properties.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/TindraPropertyManager.h"

namespace testing_support {

class StandardManagers {
 public:
  StandardManagers() {
    vorna::tindra::set_property_manager_registry(registry.get());
    registry->add(vorna::tindra::kCommonPropertyManagerId, dir.file("xml/properties.xml"));
    registry->add(vorna::tindra::kLangPropertyManagerId, dir.file("xml/xx/properties_xx.xml"));
  }
  ~StandardManagers() {
    registry.reset();
    vorna::tindra::set_property_manager_registry(nullptr);
  }
  StandardManagers(const StandardManagers&) = delete;
  StandardManagers& operator=(const StandardManagers&) = delete;

  static vorna::tindra::TindraPropertyManager* manager(bool common) {
    return vorna::tindra::standard_property_manager(common);
  }
  // Adds properties to the node at the path (created when missing).
  static vorna::properties::Properties* put(
      bool common, const std::string& path,
      const std::vector<std::pair<std::string, std::string>>& props) {
    vorna::properties::Properties* n = manager(common)->find_properties(path);
    if (!n) n = manager(common)->create_properties(path);
    for (const auto& [name, value] : props)
      n->add_property(boost::make_shared<vorna::properties::Property>(name, value));
    return n;
  }
  // The node's own property text, or "(none)".
  static std::string value(bool common, const std::string& path, const std::string& name) {
    const vorna::properties::Properties* n = manager(common)->find_properties(path);
    const vorna::properties::Property* p = n ? n->own_property(name) : nullptr;
    return p ? p->value() : "(none)";
  }

  TempDir dir;
  std::unique_ptr<vorna::tindra::PropertyManagerRegistry> registry =
      std::make_unique<vorna::tindra::PropertyManagerRegistry>();
};

}  // namespace testing_support

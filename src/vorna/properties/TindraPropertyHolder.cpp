#include "vorna/properties/TindraPropertyHolder.h"

#include <boost/make_shared.hpp>

#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/TindraPropertyManager.h"

namespace vorna::tindra {
namespace {

const char* standard_id(bool common) {
  return common ? kCommonPropertyManagerId : kLangPropertyManagerId;
}

}  // namespace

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
  if (properties()) {
    // The move never removes this holder's node: that node is in the target manager.
    if (manager_id_ == kCommonPropertyManagerId)
      move_property(path(), name, true);
    else if (manager_id_ == kLangPropertyManagerId)
      move_property(path(), name, false);
  }
  return PropertyHolder::get_value(name, default_value, updater);
}

void TindraPropertyHolder::make_property_holder(const std::string& key_path,
                                                const std::string& manager_id) {
  set_parent(boost::make_shared<TindraPropertyHolder>(manager_id, key_path));
}

boost::shared_ptr<TindraPropertyHolder> make_property_holder(TindraPropertyHolder& parent,
                                                             const std::string& name,
                                                             const std::string& default_path) {
  properties::Properties* node = parent.inherit_or_create(name, default_path);
  if (!node) return nullptr;
  return boost::make_shared<TindraPropertyHolder>(&parent, node, parent.manager_id());
}

}  // namespace vorna::tindra

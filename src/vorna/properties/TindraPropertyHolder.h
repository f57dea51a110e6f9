#pragma once
// The toolkit's property holder: bound by path to the common or the language property manager,
// found by id in the registry (TindraPropertyManager.h). A property that a read asks for and
// that sits in the other standard manager at the same path is moved into this holder's manager
// first (move_property), so each setting ends up in the file the holder belongs to.
#include <string>

#include <boost/shared_ptr.hpp>

#include "vorna/properties/PropertyHolder.h"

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

}  // namespace vorna::tindra

/*
 * Binds a holder to a node of the manager and reads typed values through it. Each read finds the
 * property in the node or its bases, or creates it with the default, and links a new property to
 * the parent holder's node when that node holds the name. The read registers the caller's updater
 * and calls it once with the current value. A holder made for a derived holder registers updaters
 * on the derived node instead. The destructor undoes what the reads set up.
 */
#include "vorna/properties/PropertyHolder.h"

#include <algorithm>

#include <boost/make_shared.hpp>

#include "vorna/properties/PropertyAccessObserver.h"
#include "vorna/properties/PropertyText.h"

namespace vorna::properties {

PropertyHolder::PropertyHolder(PropertyManager* manager, const std::string& path)
    : manager_(manager), creation_(detail::next_creation_number()) {
  if (!manager_) return;
  node_ = manager_->find_properties(path);
  // A new path gets a node, so a holder with a manager always has a node.
  if (!node_) node_ = manager_->create_properties(path);
  manager_->register_holder(this);
}

PropertyHolder::PropertyHolder(PropertyManager* manager, PropertyHolder* derived, Properties* node)
    : manager_(manager), node_(node), derived_(derived), creation_(detail::next_creation_number()) {
  if (derived_) derived_->made_for_.push_back(this);
  if (manager_) manager_->register_holder(this);
}

PropertyHolder::~PropertyHolder() {
  // A holder with derived_ registered its updaters under the derived holder's number, so nothing
  // under its own number is dropped.
  if (node_ && !derived_) node_->drop_holder_updaters(this);
  if (node_) node_->end_links_through(this);
  // The weak pointers skip linked properties that have already been destroyed.
  for (const boost::weak_ptr<Property>& weak : linked_)
    if (const PropertyPtr linked = weak.lock(); linked && linked->link_node_)
      linked->link_node_->remove_link_updaters(linked.get(), creation_);
  for (PropertyHolder* holder : made_for_) holder->derived_ = nullptr;
  if (derived_) std::erase(derived_->made_for_, this);
  parent_.reset();
  if (manager_) manager_->unregister_holder(this);
}

const std::string& PropertyHolder::path() const {
  static const std::string empty;
  return node_ ? node_->name() : empty;
}

std::string PropertyHolder::get_value(const std::string& name, const std::string& default_value,
                                      const UpdaterPtr& updater) {
  // Without a node the default comes back, and the updater is neither called nor registered.
  if (!node_) return default_value;
  UpdaterList updaters;
  if (updater) updaters.push_back(updater);
  const Property* p = resolve(name, default_value, updaters);
  std::string value = p->value();
  // The updater runs at once, so the caller gets the value even if it never changes.
  if (updater) updater->update(value);
  // The kind comes from the ReadKind a typed getter sets; when no kind is set, nothing is
  // reported.
  if (read_kind_ && node_) report_property_access(node_->name(), name, read_kind_);
  return value;
}

int PropertyHolder::get_int(const std::string& name, int default_value, const UpdaterPtr& updater) {
  if (!node_) return default_value;
  const ReadKind kind(*this, "integer");
  // The default goes in as text, so a stored value and the default are parsed the same way.
  return leading_int(get_value(name, int_text(default_value), updater));
}

float PropertyHolder::get_float(const std::string& name, float default_value,
                                const UpdaterPtr& updater) {
  if (!node_) return default_value;
  const ReadKind kind(*this, "float");
  return leading_float(get_value(name, float_text(default_value), updater));
}

bool PropertyHolder::get_bool(const std::string& name, bool default_value,
                              const UpdaterPtr& updater) {
  if (!node_) return default_value;
  const ReadKind kind(*this, "bool");
  return text_is_true(get_value(name, bool_text(default_value), updater));
}

Properties* PropertyHolder::inherit(const std::string& name, const std::string& default_path) {
  if (!node_) return nullptr;
  const std::string path = get_value(name, default_path);
  if (!node_) return nullptr;
  // Only the node's own property is marked; a value found only in a base stays unmarked.
  if (Property* own = node_->own_property(name)) own->names_base_ = true;
  return node_->link_base(path);
}

Properties* PropertyHolder::inherit_or_create(const std::string& name,
                                              const std::string& default_path) {
  if (Properties* base = inherit(name, default_path)) return base;
  if (!node_ || !manager_) return nullptr;
  const Property* p = node_->find_property(name);
  const std::string path = p ? p->value() : default_path;
  // A missing node is created, and then the inherit is tried again.
  if (!manager_->find_properties(path)) manager_->create_properties(path);
  return inherit(name, default_path);
}

Property* PropertyHolder::resolve(const std::string& name, const std::string& default_value,
                                  const UpdaterList& updaters) {
  Property* p = node_->find_property(name);
  if (!p) {
    auto created = boost::make_shared<Property>(name, default_value);
    // The new property is linked only when the parent holder's node, or one of its bases, holds
    // the name.
    if (parent_ && parent_->node_) {
      if (Property* source = parent_->node_->find_property(name)) {
        created->source_ = source;
        created->source_holder_ = parent_.get();
        source->followers_.push_back(created.get());
        parent_->node_->add_link(created.get(), parent_.get(), creation_, updaters);
        // The property is kept as a weak pointer only when updaters were tagged, so the destructor
        // can remove them.
        if (!updaters.empty()) linked_.push_back(created);
      }
    }
    p = created.get();
    node_->add_property(std::move(created));
  }
  // For a derived holder, the default and the updaters go to the derived holder's node, under the
  // derived holder's number.
  if (derived_) {
    if (Properties* derived_node = derived_->node_) {
      if (!derived_node->find_property(name))
        derived_node->add_property(boost::make_shared<Property>(name, default_value));
      for (const UpdaterPtr& updater : updaters)
        derived_node->register_updater(name, derived_, updater);
    }
  } else {
    for (const UpdaterPtr& updater : updaters) node_->register_updater(name, this, updater);
  }
  return p;
}

}  // namespace vorna::properties

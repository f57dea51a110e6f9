#pragma once
// A property holder is what the rest of the program uses to read its settings: an object bound
// to one node of one manager, through which screens, skins, controls and game objects read
// values by property name with a default, and optionally attach an updater
// (vorna/properties/ValueUpdater.h) that keeps a variable or a setter in step with later
// changes of the value.
//
// Reads create what is missing: a path without a node gets an empty node, a missing property
// is created with the caller's default. So after a run the tree holds every setting the
// program asked for, and the next save writes them all.
//
// A holder may have a parent holder: a property missing here that the parent's node has is
// created linked to the parent's, and shows its value until it is given one of its own. A
// holder made for a base node on behalf of the holder of a derived node (its `derived`
// holder) registers its updaters and missing properties at the derived node.
//
// The destructor removes everything the holder registered: its updaters, the updaters it
// added to links, and the properties linked through it as a parent (they are erased from their
// nodes). Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "vorna/properties/PropertyManager.h"

namespace vorna::properties {

class PropertyHolder {
 public:
  // Binds to the manager's node at the path, creating an empty one when it has none, and
  // registers with the manager. A null manager gives an unbound holder.
  PropertyHolder(PropertyManager* manager, const std::string& path);
  // Binds to the given node without a lookup, on behalf of `derived` (may be null).
  PropertyHolder(PropertyManager* manager, PropertyHolder* derived, Properties* node);
  virtual ~PropertyHolder();
  PropertyHolder(const PropertyHolder&) = delete;
  PropertyHolder& operator=(const PropertyHolder&) = delete;

  // The bound node, or null when unbound (its node left the manager).
  Properties* properties() const { return node_; }
  // The bound node's path, or an empty text when unbound.
  const std::string& path() const;
  PropertyManager* manager() const { return manager_; }
  PropertyHolder* derived() const { return derived_; }
  const boost::shared_ptr<PropertyHolder>& parent() const { return parent_; }
  void set_parent(boost::shared_ptr<PropertyHolder> parent) { parent_ = std::move(parent); }

  // The value of the named property, found in the node or its bases, or created with the
  // default (linked to the parent's property when the parent's node has one). A given updater
  // is registered and called at once with the value; each read registers it anew. An unbound
  // holder answers the default and registers nothing. Every read of a bound holder is told to
  // the property-access observer (kind "string", or the typed read's own kind).
  virtual std::string get_value(const std::string& name, const std::string& default_value,
                                const UpdaterPtr& updater = UpdaterPtr());
  // Typed reads through get_value: the default is written as text (int decimal, float with six
  // significant digits, bool "true"/"false"); the text is read as atoi / atof read it, a bool
  // as true only for "true". An unbound holder answers the default.
  int get_int(const std::string& name, int default_value, const UpdaterPtr& updater = UpdaterPtr());
  float get_float(const std::string& name, float default_value,
                  const UpdaterPtr& updater = UpdaterPtr());
  bool get_bool(const std::string& name, bool default_value,
                const UpdaterPtr& updater = UpdaterPtr());

  // Declares that the property `name` holds the path of a base of the node: reads it (created
  // with the default path when missing), marks it, and links that base. Answers the base, or
  // null when the manager has no node at the path (or the holder is unbound). Later changes of
  // the value switch the base.
  Properties* inherit(const std::string& name, const std::string& default_path);
  // As inherit, but an empty node is created at the named path when the manager has none.
  Properties* inherit_or_create(const std::string& name, const std::string& default_path);

  uint64_t creation_number() const { return creation_; }

 protected:
  // For the length of a typed read, the kind that get_value reports to the property-access
  // observer (vorna/properties/PropertyAccessObserver.h); null reports nothing.
  class ReadKind {
   public:
    ReadKind(PropertyHolder& holder, const char* kind)
        : holder_(holder), previous_(holder.read_kind_) {
      holder.read_kind_ = kind;
    }
    ~ReadKind() { holder_.read_kind_ = previous_; }
    ReadKind(const ReadKind&) = delete;
    ReadKind& operator=(const ReadKind&) = delete;

   private:
    PropertyHolder& holder_;
    const char* previous_;
  };

 private:
  friend class PropertyManager;

  // Finds or creates the property and registers the updaters (see get_value).
  Property* resolve(const std::string& name, const std::string& default_value,
                    const UpdaterList& updaters);
  // The holder's node left its manager or the manager is going.
  void unbind() { node_ = nullptr; }

  PropertyManager* manager_;
  boost::shared_ptr<PropertyHolder> parent_;
  Properties* node_ = nullptr;
  PropertyHolder* derived_ = nullptr;
  // Holders made on behalf of this one (their `derived` is this).
  std::vector<PropertyHolder*> made_for_;
  // Linked properties to whose link entries this holder added updaters.
  std::vector<boost::weak_ptr<Property>> linked_;
  uint64_t creation_;
  const char* read_kind_ = "string";
};

}  // namespace vorna::properties

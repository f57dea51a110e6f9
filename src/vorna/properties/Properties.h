#pragma once
// The property store: a tree of named text values behind every screen's layout, texts, fonts,
// colours and tuning numbers.
//
// A node (Properties) is identified by a slash-separated path ("root/options") and holds named
// properties (Property), each a text value. A node can take other nodes as its bases: a
// property the node lacks is looked up in its bases, depth first. A property can be linked to
// a property of another node (through a parent holder, PropertyHolder.h): it then shows that
// property's value until it is given one of its own. When a value changes, the change reaches
// the updaters registered for that name, the updaters of the properties linked to it, the nodes
// that take the changed node as a base, and the listeners of the owning manager.
//
// Orders: bases, dependents, holders and linked properties are visited in the order in which
// they were created (every node, property and holder takes a creation number), so a run
// behaves the same every time.
//
// Lifetimes: nodes and properties are held by shared pointers. A link always has its entry in
// the node of the parent holder through which it was made; the link ends (and its entry goes)
// when the property is given its own value, is erased or is destroyed. When the other end of a
// link goes away (the parent holder, the node holding the link entry, or the source property),
// the linked property is erased from its node. A node that leaves its manager or is destroyed
// is first taken out of the base graph. Main thread only; nothing is locked.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "vorna/properties/ValueUpdater.h"

namespace vorna::properties {

class PropertyHolder;
class PropertyManager;
class Properties;

namespace detail {
// The next creation number (1, 2, ...).
uint64_t next_creation_number();
}  // namespace detail

class Property {
 public:
  Property(std::string name, std::string value);
  ~Property();
  Property(const Property&) = delete;
  Property& operator=(const Property&) = delete;

  const std::string& name() const { return name_; }
  // The effective value: the source's (followed to the end of the chain) while linked, else
  // the property's own.
  const std::string& value() const;
  const std::string& own_value() const { return own_value_; }
  // Changes the value. A text equal to the effective value changes nothing; otherwise a link
  // ends for good, the text becomes the own value and the change spreads from the node
  // (Properties::property_changed).
  void set_value(const std::string& text);

  // The node that holds the property; null once it has been erased.
  Properties* node() const { return node_; }
  Property* source() const { return source_; }
  PropertyHolder* source_holder() const { return source_holder_; }
  bool is_linked() const { return source_ != nullptr; }

  bool is_transient() const { return transient_; }
  void set_transient(bool transient) { transient_ = transient; }
  // The value is the path of a base of the node (PropertyHolder::inherit).
  bool names_base() const { return names_base_; }

  // Not written to the property file: the node or the property is transient.
  bool is_suppressed() const;
  // Linked to a source that is not transient, in a node that is not transient: the file gets
  // the source, not this copy.
  bool follows_live_source() const;

  uint64_t creation_number() const { return creation_; }

 private:
  friend class Properties;
  friend class PropertyHolder;

  // Ends the link: its entry goes from the link node and the source forgets this property.
  void end_link();
  // Erases every property linked to this one from its node (this property is going).
  void drop_followers();

  std::string name_;
  std::string own_value_;
  Properties* node_ = nullptr;
  Property* source_ = nullptr;
  PropertyHolder* source_holder_ = nullptr;
  // The node whose link table holds this property's link entry (the parent holder's node).
  Properties* link_node_ = nullptr;
  // The creation number of the parent holder under which that entry is kept.
  uint64_t link_parent_ = 0;
  // The properties linked to this one.
  std::vector<Property*> followers_;
  bool transient_ = false;
  bool names_base_ = false;
  uint64_t creation_;
};

using PropertyPtr = boost::shared_ptr<Property>;

class Properties {
 public:
  explicit Properties(std::string path);
  ~Properties();
  Properties(const Properties&) = delete;
  Properties& operator=(const Properties&) = delete;

  // The node's path.
  const std::string& name() const { return name_; }
  PropertyManager* manager() const { return manager_; }
  bool is_transient() const { return transient_; }
  void set_transient(bool transient) { transient_ = transient; }
  // The node's own properties in the order in which they were added.
  const std::vector<Property*>& property_list() const { return order_; }

  // The node's own property of that name, else the first found in its bases (in creation
  // order, depth first); null when none holds it.
  Property* find_property(std::string_view name) const;
  // The node's own property of that name, or null.
  Property* own_property(std::string_view name) const;
  // Adds a property whose name the node does not hold yet and marks the manager modified.
  // Nobody is told. Callers check with find_property first.
  void add_property(PropertyPtr property);
  // Removes the node's own property of that name (a property only in a base is not touched):
  // its node becomes null, its link ends, the properties linked to it are erased, every updater
  // registered under the name goes and the manager is marked modified. Nobody is told.
  void erase_property(std::string_view name);

  // Makes the manager's node at the path a base and answers it; null (nothing changed) when
  // the manager has no node there or the node would become its own base.
  Properties* link_base(const std::string& path);
  // Removes the base of that path and answers it, or null.
  Properties* unlink_base(const std::string& path);
  std::vector<Properties*> bases() const;
  std::vector<Properties*> dependents() const;

  // Spreads a change of p's value (old_value is the value before it):
  //  1. the updaters registered here for p's name, holders in creation order;
  //  2. the updaters of the properties linked through this node's holders to p's name;
  //  3. when p belongs to this node and names a base: the old base goes, the new one is linked
  //     and every property of the new base is replayed through it;
  //  4. every dependent node, in creation order;
  //  5. the manager's listeners, and the manager becomes modified.
  void property_changed(Property* p, const std::string& old_value);

  uint64_t creation_number() const { return creation_; }

 private:
  friend class Property;
  friend class PropertyHolder;
  friend class PropertyManager;

  struct HolderUpdaters {
    PropertyHolder* holder;
    UpdaterList updaters;
  };
  struct LinkedProperty {
    Property* property;
    // The updaters that follow it, each with the creation number of the holder that gave it.
    std::vector<std::pair<uint64_t, UpdaterPtr>> updaters;
  };
  struct ParentLinks {
    PropertyHolder* parent;
    std::map<uint64_t, LinkedProperty> links;  // by the linked property's creation number
  };
  using UpdaterTable = std::map<std::string, std::map<uint64_t, HolderUpdaters>, std::less<>>;
  using LinkTable = std::map<std::string, std::map<uint64_t, ParentLinks>, std::less<>>;

  // Holders' updaters.
  void register_updater(std::string_view name, PropertyHolder* holder, UpdaterPtr updater);
  void drop_holder_updaters(const PropertyHolder* holder);
  // Removes and answers the holder's updaters, by property name.
  std::vector<std::pair<std::string, UpdaterList>> take_holder_updaters(
      const PropertyHolder* holder);

  // Links: the entry of `linked` (a property of another node) made through `parent`, a holder
  // bound to this node. The updaters are tagged with the creation number of `registrar`.
  void add_link(Property* linked, PropertyHolder* parent, uint64_t registrar,
                const UpdaterList& updaters);
  void remove_link(const Property* linked);
  void remove_link_updaters(const Property* linked, uint64_t registrar);
  // Erases every property linked through `parent` (or through every holder when null) from its
  // node.
  void end_links_through(const PropertyHolder* parent);

  // Takes the node out of its manager's graph: bases and dependents forget it, the links made
  // through it end, the updaters registered here go, and its manager becomes null.
  void detach();
  // True when `node` is this node or one of its bases, at any depth.
  bool reaches(const Properties* node) const;
  void mark_modified() const;

  PropertyManager* manager_ = nullptr;
  std::string name_;
  bool transient_ = false;
  std::map<std::string, PropertyPtr, std::less<>> properties_;
  std::vector<Property*> order_;
  std::map<uint64_t, Properties*> bases_;
  std::map<std::string, Properties*, std::less<>> bases_by_name_;
  std::map<uint64_t, Properties*> dependents_;
  UpdaterTable updaters_;
  LinkTable link_updaters_;
  uint64_t creation_;
};

using PropertiesPtr = boost::shared_ptr<Properties>;

}  // namespace vorna::properties

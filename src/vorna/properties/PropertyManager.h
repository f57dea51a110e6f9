#pragma once
// A property manager is the root of one property tree: it keeps the nodes by path, knows the
// file the tree was read from, tracks whether anything changed since, and tells its listeners
// about added nodes, changed values and holders that come and go.
//
// The base manager reads and writes its tree as a binary object stream (vorna/stream.h): after
// the stream's header, an int32 version (0), an int32 node count, and per node in path order its
// path, an int32 property count and per property its name and effective value (strings as the
// stream writes them). The XML property file is vorna::tindra::TindraPropertyManager, which
// overrides both.
//
// Holders stay valid across the tree's changes: a node that leaves the tree unbinds its
// holders, a reload (load) binds every holder that was bound again to the node at its path in
// the new tree (creating it when missing) and carries its updaters over, calling each with the
// new value; a manager that is destroyed unbinds every holder. Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "vorna/properties/Properties.h"

namespace vorna::properties {

class PropertyManagerEvents {
 public:
  virtual ~PropertyManagerEvents() = default;
  // A node was added to the manager.
  virtual void on_properties_added(Properties* node) { (void)node; }
  // A property's value changed.
  virtual void on_property_changed(Property* property) { (void)property; }
  // A holder was bound to the manager.
  virtual void on_holder_added(PropertyHolder* holder) { (void)holder; }
  // A holder is being destroyed.
  virtual void on_holder_removed(PropertyHolder* holder) { (void)holder; }
};

class PropertyManager {
 public:
  PropertyManager() = default;
  // Writes the binary form when the tree is modified and has a file name (a derived manager
  // that saves differently saves in its own destructor and leaves the tree unmodified), then
  // unbinds every holder and releases the tree.
  virtual ~PropertyManager();
  PropertyManager(const PropertyManager&) = delete;
  PropertyManager& operator=(const PropertyManager&) = delete;

  // Sets the file name, replaces the tree by the file's contents (read_file) and clears the
  // modified flag, unless the file was damaged: then what could be read counts as modified, so
  // that it is written back. Holders are bound again (see above).
  void load(const std::string& file_name);
  // Writes the tree to the file when it was modified and has a file name. On success the tree
  // counts as unmodified; a failed write leaves it modified and answers false.
  bool save_if_modified();

  // Fills the tree from a file. False when the file was damaged and what could be read of it is
  // in the tree, to be written back; true otherwise, also for a missing file (empty tree). The
  // binary form keeps nothing of a damaged file: the tree stays empty and the file is renamed
  // aside (".bad").
  virtual bool read_file(const char* file_name);
  // Writes the tree to a file; false when the file could not be written (the old file stays).
  // The binary form is written beside the file and renamed over it.
  virtual bool write_file(const char* file_name);

  // The node at exactly that path, or null.
  Properties* find_properties(std::string_view path) const;
  // Makes an empty node at the path and adds it (add_properties).
  Properties* create_properties(const std::string& path);
  // Adds a node: a node that still belongs to a manager leaves it first, a node held before
  // under the same path leaves this one; the node then belongs to this manager, which becomes
  // modified, and every listener hears on_properties_added.
  void add_properties(PropertiesPtr node);
  // Removes the node at the path: its holders become unbound, it leaves the base graph, the
  // links made through it end, and the manager becomes modified.
  void remove_properties(std::string_view path);
  // Drops every node; bound holders become unbound. Nobody is told.
  void clear();

  // Every listener hears on_property_changed; then the manager becomes modified.
  void notify_property_changed(Property* property);

  // Listeners are told in the order in which they were added; not owned.
  void add_listener(PropertyManagerEvents* listener);
  void remove_listener(PropertyManagerEvents* listener);

  // Holders register themselves (listeners hear on_holder_added / on_holder_removed).
  void register_holder(PropertyHolder* holder);
  void unregister_holder(PropertyHolder* holder);
  // Every registered holder, in creation order.
  std::vector<PropertyHolder*> holders() const;

  const std::map<std::string, PropertiesPtr, std::less<>>& nodes() const { return nodes_; }
  bool is_modified() const { return modified_; }
  void set_modified(bool modified) { modified_ = modified; }
  const std::string& file_name() const { return file_name_; }

 private:
  // Unbinds the holders bound to the node.
  void unbind_holders(const Properties* node);

  std::map<std::string, PropertiesPtr, std::less<>> nodes_;
  bool modified_ = false;
  std::string file_name_;
  std::vector<PropertyManagerEvents*> listeners_;
  std::map<uint64_t, PropertyHolder*> holders_;
};

}  // namespace vorna::properties

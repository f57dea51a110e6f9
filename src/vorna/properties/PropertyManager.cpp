/*
 * Implements the manager with three collections: the nodes by path, the registered holders by
 * creation number, and the listeners. load takes each bound holder's updaters off its old node,
 * replaces the tree through read_file, then rebinds the holders in two passes. write_file builds
 * the whole binary stream in memory before handing it to a replacing write. Adding or removing a
 * node and a changed value set the modified flag that save_if_modified and the destructor check.
 * Listener loops run over a copy of the list, so a listener may add or remove listeners while it
 * is being told.
 */
#include "vorna/properties/PropertyManager.h"

#include <algorithm>
#include <exception>
#include <sstream>

#include <boost/make_shared.hpp>

#include "lark/data/PakFormat.h"
#include "platform/File.h"
#include "platform/SystemError.h"
#include "vorna/Log.h"
#include "vorna/Path.h"
#include "vorna/properties/PropertyHolder.h"
#include "vorna/stream.h"
#include "vorna/xml/FileSafety.h"

namespace vorna::properties {

PropertyManager::~PropertyManager() {
  // Inside a destructor this call always runs the base write_file, never a derived override, so
  // only the binary form is written here.
  if (modified_ && !file_name_.empty()) PropertyManager::write_file(file_name_.c_str());
  for (const auto& [number, holder] : holders_) {
    holder->unbind();
    // Each holder loses both its node and its manager pointer, so after this it is unbound and
    // refers to no manager.
    holder->manager_ = nullptr;
  }
  holders_.clear();
  // nodes_ is already empty before any node is detached, so the loop runs over a local map rather
  // than the member.
  auto nodes = std::move(nodes_);
  nodes_.clear();
  for (const auto& [path, node] : nodes) node->detach();
}

void PropertyManager::load(const std::string& file_name) {
  file_name_ = file_name;

  // What every bound holder had, so it can be bound again in the new tree.
  struct Carried {
    std::string name;
    std::string value;  // the value it had, the default when the new tree lacks it
    UpdaterList updaters;
  };
  struct Binding {
    PropertyHolder* holder;
    std::string path;
    std::vector<Carried> carried;
  };
  std::vector<Binding> bindings;
  // Unbound holders are skipped; for each bound one the old node gives up its updaters per
  // property name, and the current value is recorded, or an empty text when the node lacks the
  // property.
  for (const auto& [number, holder] : holders_) {
    Properties* node = holder->node_;
    if (!node) continue;
    Binding binding{holder, node->name(), {}};
    for (auto& [name, updaters] : node->take_holder_updaters(holder)) {
      const Property* p = node->find_property(name);
      binding.carried.push_back({name, p ? p->value() : std::string(), std::move(updaters)});
    }
    bindings.push_back(std::move(binding));
  }

  clear();
  // read_file answers false only for a damaged file whose partly read contents stay in the tree,
  // so modified_ becomes true and the next save writes them back; a missing file answers true and
  // leaves modified_ false.
  modified_ = !read_file(file_name.c_str());

  // Nodes first, so that parents are bound before their children create linked properties.
  for (Binding& binding : bindings) {
    Properties* node = find_properties(binding.path);
    // create_properties goes through add_properties, so a holder whose node is missing from the
    // new file makes the tree modified again.
    binding.holder->node_ = node ? node : create_properties(binding.path);
  }
  for (const Binding& binding : bindings) {
    for (const Carried& carried : binding.carried) {
      if (!binding.holder->node_) break;
      // The carried value is the default, so a property the new tree lacks is recreated with the
      // value it had before; each updater is then called with whatever value the property now
      // shows.
      const Property* p = binding.holder->resolve(carried.name, carried.value, carried.updaters);
      const std::string value = p->value();
      for (const UpdaterPtr& updater : carried.updaters) updater->update(value);
    }
  }
}

bool PropertyManager::read_file(const char* file_name) {
  io::IFStream in;
  // A missing file returns before anything is opened, leaving the tree that load has just cleared
  // empty.
  if (!platform::path_exists(pak::DiskPath(file_name))) return true;  // no file: an empty tree
  try {
    in.open(file_name, open_mode::in, io::Stream::kSavedDataMask);
    int version = 0;
    int node_count = 0;
    in.read_int(version);
    in.read_int(node_count);
    // A negative count is flagged as a stream failure rather than being read as zero.
    if (node_count < 0) in.add_state(io::Stream::fail);
    for (int n = 0; n < node_count; ++n) {
      std::string path;
      int property_count = 0;
      in.read_string(path);
      in.read_int(property_count);
      if (property_count < 0) in.add_state(io::Stream::fail);
      auto node = boost::make_shared<Properties>(path);
      for (int i = 0; i < property_count; ++i) {
        std::string name;
        std::string value;
        in.read_string(name);
        in.read_string(value);
        node->add_property(boost::make_shared<Property>(std::move(name), std::move(value)));
      }
      // manager_ is set directly instead of through add_properties, so reading tells no listener
      // and does not set modified_.
      node->manager_ = this;
      // emplace keeps the first node when the file repeats a path.
      nodes_.emplace(node->name(), std::move(node));
    }
    return true;
  } catch (const std::exception& error) {
    // Any read error drops everything read so far and sets the file aside, then answers true, so
    // load sees an empty, unmodified tree.
    in.close();
    clear();
    set_aside_damaged_file(file_name, error.what());
    return true;
  }
}

bool PropertyManager::write_file(const char* file_name) {
  const std::string path = pak::DiskPath(file_name);
  create_directories(path.c_str());
  // The stream is built in memory first, so a failure partway through leaves the file on disk
  // untouched.
  std::stringbuf bytes(std::ios::out | std::ios::binary);
  try {
    io::OStream out(&bytes);
    out.set_exceptions(io::Stream::kSavedDataMask);
    out.write_header();
    // Version 0 and then the node count, in the order read_file reads them.
    out.write_int(0);
    out.write_int(int(nodes_.size()));
    for (const auto& [node_path, node] : nodes_) {
      out.write_string(node_path);
      out.write_int(int(node->property_list().size()));
      for (const Property* p : node->property_list()) {
        out.write_string(p->name());
        out.write_string(p->value());
      }
    }
    out.close();
  } catch (const std::exception& error) {
    channel::io_error().line() << "'" << file_name << "' was not saved: " << error.what()
                               << std::endl;
    return false;
  }
  // Beside the old file, renamed over it once whole.
  return write_file_replacing(path, bytes.str());
}

bool PropertyManager::save_if_modified() {
  // Nothing to write counts as success and keeps the flag as it is.
  if (!modified_ || file_name_.empty()) return true;
  if (!write_file(file_name_.c_str())) return false;
  modified_ = false;
  return true;
}

Properties* PropertyManager::find_properties(std::string_view path) const {
  const auto it = nodes_.find(path);
  return it == nodes_.end() ? nullptr : it->second.get();
}

Properties* PropertyManager::create_properties(const std::string& path) {
  auto node = boost::make_shared<Properties>(path);
  Properties* raw = node.get();
  add_properties(std::move(node));
  return raw;
}

void PropertyManager::add_properties(PropertiesPtr node) {
  if (!node) return;
  // The node first leaves its previous manager; if that manager is this one, the second remove
  // then finds nothing at the path.
  if (node->manager_) node->manager_->remove_properties(node->name());
  remove_properties(node->name());
  node->manager_ = this;
  Properties* raw = node.get();
  nodes_.emplace(raw->name(), std::move(node));
  modified_ = true;
  for (PropertyManagerEvents* listener : std::vector(listeners_))
    listener->on_properties_added(raw);
}

void PropertyManager::remove_properties(std::string_view path) {
  const auto it = nodes_.find(path);
  if (it == nodes_.end()) return;
  // The local shared_ptr keeps the node alive after it is erased, while its holders are unbound
  // and it is detached.
  const PropertiesPtr node = it->second;
  nodes_.erase(it);
  unbind_holders(node.get());
  node->detach();
  modified_ = true;
}

void PropertyManager::clear() {
  // Unlike remove_properties, this neither sets modified_ nor notifies anyone.
  for (const auto& [number, holder] : holders_) holder->unbind();
  auto nodes = std::move(nodes_);
  nodes_.clear();
  for (const auto& [path, node] : nodes) node->detach();
}

void PropertyManager::notify_property_changed(Property* property) {
  for (PropertyManagerEvents* listener : std::vector(listeners_))
    listener->on_property_changed(property);
  modified_ = true;
}

void PropertyManager::add_listener(PropertyManagerEvents* listener) {
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}

void PropertyManager::remove_listener(PropertyManagerEvents* listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void PropertyManager::register_holder(PropertyHolder* holder) {
  // Keyed by creation number, so holders() lists holders in creation order; emplace ignores a
  // second holder with a number already present.
  holders_.emplace(holder->creation_number(), holder);
  for (PropertyManagerEvents* listener : std::vector(listeners_)) listener->on_holder_added(holder);
}

void PropertyManager::unregister_holder(PropertyHolder* holder) {
  holders_.erase(holder->creation_number());
  for (PropertyManagerEvents* listener : std::vector(listeners_))
    listener->on_holder_removed(holder);
}

std::vector<PropertyHolder*> PropertyManager::holders() const {
  std::vector<PropertyHolder*> out;
  for (const auto& [number, holder] : holders_) out.push_back(holder);
  return out;
}

void PropertyManager::unbind_holders(const Properties* node) {
  // Matching is by node pointer, so only holders bound to that exact node are unbound.
  for (const auto& [number, holder] : holders_)
    if (holder->node_ == node) holder->unbind();
}

}  // namespace vorna::properties

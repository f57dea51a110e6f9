/*
 * Connects the program to the optional property-window library. The callback keeps weak references
 * to the nodes of every registered manager and a count of holders per node, and listens to those
 * managers, passing their changes on to the window. The host is a lazily made single instance. It
 * loads the library at most once, from the path given to set_library_path, fetches the window
 * through the export function and hands it the callback. It then forwards show, hide and selection
 * calls, and relays the window's query and notify calls to every listener added through
 * add_listener. show() calls attach(), which rebuilds the node and holder snapshot before the
 * window shows.
 */
#include "vorna/tindra/tools/PropertyWndHost.h"

#include <algorithm>

#include "platform/Folders.h"
#include "platform/Library.h"
#include "vorna/properties/Properties.h"
#include "vorna/properties/PropertyAccessObserver.h"
#include "vorna/properties/PropertyHolder.h"
#include "vorna/properties/PropertyInfo.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/PropertyValueSelecter.h"
#include "vorna/properties/TindraPropertyManager.h"
#include "vorna/xml/ToolkitConfig.h"

namespace vorna::tindra {

namespace {

// Empty when no registry exists, so every loop over managers then does nothing.
std::vector<properties::PropertyManager*> registered_managers() {
  std::vector<properties::PropertyManager*> managers;
  if (PropertyManagerRegistry* registry = property_manager_registry()) registry->managers(managers);
  return managers;
}

// Returns the manager's own shared pointer only while the manager still maps the node's name to
// this very object; a node that was replaced under the same name, or whose manager is gone, yields
// an empty pointer.
boost::shared_ptr<properties::Properties> shared_node(properties::Properties* node) {
  if (node == nullptr || node->manager() == nullptr) return {};
  const auto& nodes = node->manager()->nodes();
  const auto it = nodes.find(node->name());
  if (it == nodes.end() || it->second.get() != node) return {};
  return it->second;
}

// Path equals root or lies below it at a '/' boundary: with root "a/b", "a/b" and "a/b/c" match
// but "a/bc" does not.
bool under(const std::string& path, const std::string& root) {
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The callback.

PropertyWndCallback::~PropertyWndCallback() {
  // Only managers that still exist are left; a manager that was destroyed holds no listener.
  for (properties::PropertyManager* manager : registered_managers()) {
    // Only managers that attach() subscribed to are told to drop this listener.
    if (std::find(subscribed_.begin(), subscribed_.end(), manager) != subscribed_.end())
      manager->remove_listener(this);
  }
}

// A node counts as live only if its weak pointer still locks and its manager still holds that same
// object; a node removed from its manager but kept alive elsewhere gives null.
properties::Properties* PropertyWndCallback::live(
    const boost::weak_ptr<properties::Properties>& node) {
  const boost::shared_ptr<properties::Properties> held = node.lock();
  if (!held) return nullptr;
  return shared_node(held.get()) == held ? held.get() : nullptr;
}

void PropertyWndCallback::drop_gone_nodes() {
  std::erase_if(nodes_, [](const auto& node) { return live(node) == nullptr; });
}

// Pruning here makes the count, and the indices the window then passes to properties_at, refer to
// nodes still alive.
int PropertyWndCallback::properties_count() {
  drop_gone_nodes();
  return static_cast<int>(nodes_.size());
}

// Nothing is pruned here, so indices stay as properties_count left them; a node that died in
// between gives null instead of shifting the others.
properties::Properties* PropertyWndCallback::properties_at(int index) {
  if (index < 0 || static_cast<size_t>(index) >= nodes_.size()) return nullptr;
  return live(nodes_[static_cast<size_t>(index)]);
}

// True while at least one holder of the node counted by attach or on_holder_added has not been
// removed.
bool PropertyWndCallback::has_holders(properties::Properties* node) {
  return holder_counts_.count(node) != 0;
}

bool PropertyWndCallback::save_window_pos() { return save_window_pos_enabled(); }

properties::PropertyValueSelecter* PropertyWndCallback::value_selecter(const std::string& path,
                                                                       const std::string& name) {
  ValueSelecterRegistry* registry = value_selecter_registry();
  return registry != nullptr ? registry->find(path, name) : nullptr;
}

properties::PropertyView* PropertyWndCallback::property_view(const std::string& path,
                                                             const std::string& name) {
  properties::PropertyAccessObserver* observer = properties::property_access_observer();
  return observer != nullptr ? observer->lookup(path, name).get() : nullptr;
}

const properties::PropertyInfo* PropertyWndCallback::find_info(const std::string& name) {
  properties::PropertyInfoRegistry* registry = properties::property_info_registry();
  return registry != nullptr ? registry->find(name) : nullptr;
}

const properties::PropertyInfo* PropertyWndCallback::find_info(const std::string& path,
                                                               const std::string& name) {
  properties::PropertyInfoRegistry* registry = properties::property_info_registry();
  return registry != nullptr ? registry->find(path, name) : nullptr;
}

void PropertyWndCallback::set_value(properties::Property* property, const std::string& value) {
  if (property != nullptr) property->set_value(value);
}

// Each source property either overwrites the value of the same-named property in the holder's node
// or is requested through get_value with the source's value. The node is fetched again for each
// property, and copying stops when the holder has none.
void PropertyWndCallback::copy_properties_into(properties::PropertyHolder& holder,
                                               const properties::Properties& source) {
  for (const properties::Property* from : source.property_list()) {
    properties::Properties* node = holder.properties();
    if (node == nullptr) return;
    if (properties::Property* existing = node->find_property(from->name()))
      existing->set_value(from->value());
    else
      holder.get_value(from->name(), from->value());
  }
}

// Collects the nodes at or below source. The target manager is the first node's manager, not the
// language one, whose name starts with target; without one nothing is copied. Language nodes are
// copied into the language manager, all others into the target manager.
void PropertyWndCallback::copy_properties(const std::string& source, const std::string& target) {
  properties::PropertyManager* language = lang_property_manager();
  drop_gone_nodes();
  std::vector<boost::shared_ptr<properties::Properties>> matches;
  properties::PropertyManager* target_manager = nullptr;
  for (const auto& weak : nodes_) {
    const boost::shared_ptr<properties::Properties> node = weak.lock();
    if (!node) continue;
    if (under(node->name(), source)) matches.push_back(node);
    if (target_manager == nullptr && node->name().compare(0, target.size(), target) == 0 &&
        node->manager() != language) {
      target_manager = node->manager();
    }
  }
  if (target_manager == nullptr) return;
  for (const auto& match : matches) {
    properties::PropertyManager* manager = match->manager();
    if (manager == nullptr) continue;  // removed by an earlier copy's listeners
    // The part of the name after source is appended to target: source "a/b", target "c", node
    // "a/b/x" gives "c/x".
    const std::string path = target + match->name().substr(source.size());
    properties::PropertyHolder holder(manager == language ? language : target_manager, path);
    copy_properties_into(holder, *match);
  }
}

// Drops list entries named exactly path, along with expired ones, and then asks every registered
// manager to remove the path.
void PropertyWndCallback::remove_properties(const std::string& path) {
  std::erase_if(nodes_, [&](const auto& weak) {
    const boost::shared_ptr<properties::Properties> node = weak.lock();
    return !node || node->name() == path;
  });
  for (properties::PropertyManager* manager : registered_managers())
    manager->remove_properties(path);
}

// Cleared on each call; the returned pointer refers to a member, so its contents change on the
// next query.
prop_wnd::ResultVector* PropertyWndCallback::query_listeners(int what) {
  result_.clear();
  if (query_) query_(what, &result_);
  return &result_;
}

void PropertyWndCallback::notify_listeners(int what, void* data) {
  if (notify_) notify_(what, data);
}

void PropertyWndCallback::save_all() {
  for (properties::PropertyManager* manager : registered_managers()) manager->save_if_modified();
}

// Rebuilds the node list and holder counts from scratch, so calling it on each show does not
// duplicate entries; each manager is recorded in subscribed_ only once.
void PropertyWndCallback::attach() {
  nodes_.clear();
  holder_counts_.clear();
  for (properties::PropertyManager* manager : registered_managers()) {
    for (const auto& [path, node] : manager->nodes()) nodes_.emplace_back(node);
    for (const properties::PropertyHolder* holder : manager->holders()) {
      if (holder->properties() != nullptr) ++holder_counts_[holder->properties()];
    }
    manager->add_listener(this);
    if (std::find(subscribed_.begin(), subscribed_.end(), manager) == subscribed_.end())
      subscribed_.push_back(manager);
  }
}

// Only nodes that their manager holds under their own name are recorded, but the window is told
// about every added node.
void PropertyWndCallback::on_properties_added(properties::Properties* node) {
  if (const auto shared = shared_node(node)) nodes_.emplace_back(shared);
  if (plugin_ != nullptr) plugin_->on_properties_added(node);
}

void PropertyWndCallback::on_property_changed(properties::Property* property) {
  if (plugin_ != nullptr) plugin_->on_property_changed(property);
}

void PropertyWndCallback::on_holder_added(properties::PropertyHolder* holder) {
  if (holder->properties() != nullptr) ++holder_counts_[holder->properties()];
  if (plugin_ != nullptr) plugin_->on_holder_added(holder);
}

// A holder whose node was never counted is ignored, and the window is not told about it either.
void PropertyWndCallback::on_holder_removed(properties::PropertyHolder* holder) {
  const auto it = holder_counts_.find(holder->properties());
  if (it == holder_counts_.end()) return;
  if (--it->second == 0) holder_counts_.erase(it);
  if (plugin_ != nullptr) plugin_->on_holder_removed(holder);
}

// The functions run on every query_listeners and notify_listeners call from the window; before
// they are set, those calls do nothing.
void PropertyWndCallback::set_functions(QueryFunction query, NotifyFunction notify) {
  query_ = std::move(query);
  notify_ = std::move(notify);
}

// ---------------------------------------------------------------------------------------------
// The host.

class PropertyWndHost::Impl : public PropertyWndCallback {
 public:
  platform::Library library;
  prop_wnd::InterfaceFunction export_function = nullptr;
  // Set by show and cleared by hide, only when a window exists.
  bool shown = false;
  // Set on the first load attempt, so later calls to window() never try to load again.
  bool load_attempted = false;
  // Relay targets keyed by the ids that add_listener hands out; a std::map, so they are called in
  // id order.
  std::map<int, std::pair<QueryCallback, NotifyCallback>> listeners;
  int next_id = 0;
};

namespace {

// Empty until set_library_path is called, and with an empty path load_plugin loads nothing.
std::string& library_path() {
  static std::string path;
  return path;
}

std::unique_ptr<PropertyWndHost>& the_host() {
  // Destroyed at exit when the application did not destroy it first.
  static std::unique_ptr<PropertyWndHost> host;
  return host;
}

}  // namespace

PropertyWndHost* PropertyWndHost::instance() {
  // The host is created on first use; after destroy_instance, the next call creates a new one.
  if (!the_host()) the_host() = std::make_unique<PropertyWndHost>();
  return the_host().get();
}

void PropertyWndHost::destroy_instance() {
  // The host is moved out so that the static is empty before unloading; the host is then destroyed
  // when this scope ends.
  const std::unique_ptr<PropertyWndHost> host = std::move(the_host());
  if (host) host->unload();
}

void PropertyWndHost::set_library_path(const std::string& path) { library_path() = path; }

std::string PropertyWndHost::default_library_path() {
  return platform::program_folder() + "/libproperty_wnd.so";
}

PropertyWndHost::PropertyWndHost() : impl_(std::make_unique<Impl>()) {}

PropertyWndHost::~PropertyWndHost() { unload(); }

void PropertyWndHost::load_plugin() {
  Impl& impl = *impl_;
  // A failed load is not retried, even if the library path changes later.
  if (impl.load_attempted) return;
  impl.load_attempted = true;
  // Only an absolute path is loaded (the loader refuses others): the search path never decides.
  if (library_path().empty() || !impl.library.load(library_path())) return;
  // A missing export leaves export_function null, so window() returns null from then on.
  impl.export_function = reinterpret_cast<prop_wnd::InterfaceFunction>(
      impl.library.symbol(prop_wnd::kInterfaceExport));
  if (impl.export_function == nullptr) return;
  prop_wnd::PropertyWnd* window = impl.export_function();
  if (window != nullptr) window->set_callback(&impl);
  // The plugin is set even when the export returned null, which leaves the callback with no window
  // to forward to.
  impl.set_plugin(window);
  Impl* owner = &impl;
  // The window's query and notify calls go to every listener whose matching function is set,
  // through the Impl captured here, which the host owns.
  impl.set_functions(
      [owner](int what, prop_wnd::ResultVector* result) {
        for (auto& [id, pair] : owner->listeners) {
          if (pair.first) pair.first(what, result);
        }
      },
      [owner](int what, void* data) {
        for (auto& [id, pair] : owner->listeners) {
          if (pair.second) pair.second(what, data);
        }
      });
}

// Clears the window's callback before the library goes away, then destroys the Impl. Calling it
// again, for example from the destructor after destroy_instance, returns at once.
void PropertyWndHost::unload() {
  if (!impl_) return;
  if (impl_->library.is_loaded()) {
    impl_->set_plugin(nullptr);
    if (impl_->export_function != nullptr) {
      // The export is called again to reach the window, so that the window no longer calls into
      // the Impl about to be destroyed.
      if (prop_wnd::PropertyWnd* window = impl_->export_function()) window->set_callback(nullptr);
    }
    impl_->export_function = nullptr;
    impl_->library.unload();
  }
  impl_.reset();
}

// Loads the library on the first call, then calls the export on every call; null once unloaded or
// when loading failed.
prop_wnd::PropertyWnd* PropertyWndHost::window() {
  if (!impl_) return nullptr;
  load_plugin();
  return impl_->export_function != nullptr ? impl_->export_function() : nullptr;
}

bool PropertyWndHost::is_shown() const { return impl_ && impl_->shown; }

void PropertyWndHost::show() {
  prop_wnd::PropertyWnd* wnd = window();
  if (wnd == nullptr) return;
  impl_->shown = true;
  // Taking the snapshot again on each show catches nodes and holders created while the window was
  // hidden.
  impl_->attach();
  wnd->show();
}

void PropertyWndHost::hide() {
  prop_wnd::PropertyWnd* wnd = window();
  if (wnd == nullptr) return;
  impl_->shown = false;
  wnd->hide();
}

bool PropertyWndHost::is_available() { return window() != nullptr; }

// Appends to out without clearing it; returns false, leaving out untouched, when there is no
// window or no selection.
bool PropertyWndHost::selection(std::vector<properties::Properties*>& out) {
  prop_wnd::PropertyWnd* wnd = window();
  if (wnd == nullptr) return false;
  const prop_wnd::NodeVector* selected = wnd->selection();
  if (selected == nullptr || selected->empty()) return false;
  out.insert(out.end(), selected->begin(), selected->end());
  return true;
}

namespace {

// The node and its namesake in the other standard manager.
prop_wnd::NodeList node_list(properties::Properties* node) {
  prop_wnd::NodeList nodes{node};
  if (node == nullptr) return nodes;
  properties::PropertyManager* common = common_property_manager();
  // A node of the common manager is paired with the language manager, and any other node with the
  // common manager; a namesake is added only if the other manager has one.
  properties::PropertyManager* other = node->manager() == common ? lang_property_manager() : common;
  if (other != nullptr) {
    if (properties::Properties* namesake = other->find_properties(node->name()))
      nodes.push_back(namesake);
  }
  return nodes;
}

}  // namespace

void PropertyWndHost::select(properties::Properties* node) {
  if (prop_wnd::PropertyWnd* wnd = window()) wnd->select(node_list(node));
}

void PropertyWndHost::add_to_selection(properties::Properties* node) {
  if (prop_wnd::PropertyWnd* wnd = window()) wnd->add_to_selection(node_list(node));
}

void PropertyWndHost::select_and_show(properties::Properties* node, int screen_x, int screen_y) {
  if (prop_wnd::PropertyWnd* wnd = window())
    wnd->select_and_show(node_list(node), screen_x, screen_y);
}

void PropertyWndHost::clear_selection() {
  if (prop_wnd::PropertyWnd* wnd = window()) wnd->clear_selection();
}

void PropertyWndHost::pass_through() {
  if (prop_wnd::PropertyWnd* wnd = window()) wnd->pass_through();
}

void PropertyWndHost::pass_through(int value) {
  if (prop_wnd::PropertyWnd* wnd = window()) wnd->pass_through(value);
}

int PropertyWndHost::add_listener(QueryCallback query, NotifyCallback notify) {
  // Ids start at 0 and only increase, so an id is never reused while the host lives.
  const int id = impl_->next_id++;
  impl_->listeners[id] = {std::move(query), std::move(notify)};
  return id;
}

void PropertyWndHost::remove_listener(int id) { impl_->listeners.erase(id); }

}  // namespace vorna::tindra

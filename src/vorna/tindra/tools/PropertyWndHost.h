#pragma once
// The program's side of the property window: PropertyWndHost loads the optional library
// "property_wnd" once, hands it a PropertyWndCallback through which the window reads and
// changes the property trees, forwards the property managers' events to it and passes the
// program's requests (show, hide, select, the selection) on. The library is looked for only at
// the absolute path set with set_library_path, which the application sets (to the program's
// own folder) only while the developer setting that enables the tools is on; with no path,
// no library, no export or no window object every request does nothing. Main thread only.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "vorna/properties/PropertyManager.h"
#include "vorna/tindra/tools/PropertyWnd.h"

namespace vorna::tindra {

// The callback object handed to the library.
class PropertyWndCallback : public prop_wnd::PropertyWndCallback,
                            public properties::PropertyManagerEvents {
 public:
  using QueryFunction = boost::function<void(int, prop_wnd::ResultVector*)>;
  using NotifyFunction = boost::function<void(int, void*)>;

  PropertyWndCallback() = default;
  // Leaves every manager it listens to.
  ~PropertyWndCallback() override;
  PropertyWndCallback(const PropertyWndCallback&) = delete;
  PropertyWndCallback& operator=(const PropertyWndCallback&) = delete;

  // The window's requests. The node list drops nodes that have left their manager by any way,
  // so an index below properties_count() never gives a node that is gone; an index outside the
  // list gives null.
  int properties_count() override;
  properties::Properties* properties_at(int index) override;
  bool has_holders(properties::Properties* node) override;
  bool save_window_pos() override;
  properties::PropertyValueSelecter* value_selecter(const std::string& path,
                                                    const std::string& name) override;
  properties::PropertyView* property_view(const std::string& path,
                                          const std::string& name) override;
  const properties::PropertyInfo* find_info(const std::string& name) override;
  const properties::PropertyInfo* find_info(const std::string& path,
                                            const std::string& name) override;
  void set_value(properties::Property* property, const std::string& value) override;
  // Copies the node at the source path and the nodes below it ("a" and "a/c", never "ab") to
  // the target path: language nodes stay in the language manager, the others go to the manager
  // of the first non-language node whose path starts with the target; without one nothing is
  // copied.
  void copy_properties(const std::string& source, const std::string& target) override;
  void remove_properties(const std::string& path) override;
  prop_wnd::ResultVector* query_listeners(int what) override;
  void notify_listeners(int what, void* data) override;
  void save_all() override;
  // Rebuilds the node list and the holder counts from every registered manager and listens to
  // each of them.
  void attach() override;

  // The managers' events.
  void on_properties_added(properties::Properties* node) override;
  void on_property_changed(properties::Property* property) override;
  void on_holder_added(properties::PropertyHolder* holder) override;
  void on_holder_removed(properties::PropertyHolder* holder) override;

  // Sets the property's value from the source's where the node (or one of its children) has a
  // property of that name, else creates it through the holder; for every property of source.
  static void copy_properties_into(properties::PropertyHolder& holder,
                                   const properties::Properties& source);

  prop_wnd::PropertyWnd* plugin() const { return plugin_; }
  void set_plugin(prop_wnd::PropertyWnd* plugin) { plugin_ = plugin; }
  void set_functions(QueryFunction query, NotifyFunction notify);

 private:
  // The node when it still belongs to the manager it names, else null.
  static properties::Properties* live(const boost::weak_ptr<properties::Properties>& node);
  void drop_gone_nodes();

  prop_wnd::PropertyWnd* plugin_ = nullptr;
  std::vector<boost::weak_ptr<properties::Properties>> nodes_;
  std::map<const properties::Properties*, int> holder_counts_;
  QueryFunction query_;
  NotifyFunction notify_;
  prop_wnd::ResultVector result_;
  std::vector<properties::PropertyManager*> subscribed_;
};

class PropertyWndHost {
 public:
  using QueryCallback = PropertyWndCallback::QueryFunction;
  using NotifyCallback = PropertyWndCallback::NotifyFunction;

  // The process-wide host, made on first use (the library is loaded by the first request).
  static PropertyWndHost* instance();
  // Unloads and deletes the host; the next instance() makes a new one.
  static void destroy_instance();
  // Where the library is looked for: an absolute path, or empty for none (the default).
  static void set_library_path(const std::string& path);
  // "libproperty_wnd.so" in the program's own folder.
  static std::string default_library_path();

  PropertyWndHost();
  ~PropertyWndHost();
  PropertyWndHost(const PropertyWndHost&) = delete;
  PropertyWndHost& operator=(const PropertyWndHost&) = delete;

  // Loads the library, at most once for the life of the host.
  void load_plugin();
  void unload();
  bool is_shown() const;
  void show();
  void hide();
  bool is_available();
  // Appends the window's selection; true when anything was appended.
  bool selection(std::vector<properties::Properties*>& out);
  // Each passes the node and the node at the same path in the other standard manager.
  void select(properties::Properties* node);
  void add_to_selection(properties::Properties* node);
  void select_and_show(properties::Properties* node, int screen_x, int screen_y);
  void clear_selection();
  void pass_through();
  void pass_through(int value);
  int add_listener(QueryCallback query, NotifyCallback notify);
  void remove_listener(int id);

 private:
  class Impl;
  // The window object when the library gives one (loading first).
  prop_wnd::PropertyWnd* window();

  std::unique_ptr<Impl> impl_;
};

}  // namespace vorna::tindra

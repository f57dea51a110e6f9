#pragma once
// The boundary between the program and the optional property-window library ("property_wnd"):
// the library's window object, the callback through which the window reads and changes the
// property trees, and the export that gives the window object. Both sides are built from this
// header; the order of the virtual operations is the contract and must not change.
#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace vorna::properties {
class Properties;
class Property;
class PropertyHolder;
class PropertyValueSelecter;
class PropertyView;
class PropertyInfo;
}  // namespace vorna::properties

namespace vorna::prop_wnd {

using NodeList = std::list<properties::Properties*>;
using NodeVector = std::vector<properties::Properties*>;
using ResultVector = std::vector<int32_t>;

// What the program answers to the window.
class PropertyWndCallback {
 public:
  virtual ~PropertyWndCallback() = default;
  virtual int properties_count() = 0;
  // The node at the index; null for an index outside the list.
  virtual properties::Properties* properties_at(int index) = 0;
  virtual bool has_holders(properties::Properties* node) = 0;
  virtual bool save_window_pos() = 0;
  virtual properties::PropertyValueSelecter* value_selecter(const std::string& path,
                                                            const std::string& name) = 0;
  virtual properties::PropertyView* property_view(const std::string& path,
                                                  const std::string& name) = 0;
  virtual const properties::PropertyInfo* find_info(const std::string& name) = 0;
  virtual const properties::PropertyInfo* find_info(const std::string& path,
                                                    const std::string& name) = 0;
  virtual void set_value(properties::Property* property, const std::string& value) = 0;
  virtual void copy_properties(const std::string& source, const std::string& target) = 0;
  virtual void remove_properties(const std::string& path) = 0;
  virtual ResultVector* query_listeners(int what) = 0;
  virtual void notify_listeners(int what, void* data) = 0;
  virtual void save_all() = 0;
  virtual void attach() = 0;
};

// The library's window.
class PropertyWnd {
 public:
  virtual ~PropertyWnd() = default;
  virtual void set_callback(PropertyWndCallback* callback) = 0;
  virtual void select_and_show(const NodeList& nodes, int screen_x, int screen_y) = 0;
  // The selected nodes, or null; read at once by the caller.
  virtual const NodeVector* selection() = 0;
  virtual void select(const NodeList& nodes) = 0;
  virtual void add_to_selection(const NodeList& nodes) = 0;
  virtual void clear_selection() = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void pass_through() = 0;
  virtual void pass_through(int value) = 0;
  virtual void on_property_changed(properties::Property* property) = 0;
  virtual void on_properties_added(properties::Properties* node) = 0;
  virtual void on_holder_added(properties::PropertyHolder* holder) = 0;
  virtual void on_holder_removed(properties::PropertyHolder* holder) = 0;
};

// The library's one export, looked up by this name: no arguments, the window object or null.
inline constexpr const char* kInterfaceExport = "property_wnd_interface";
using InterfaceFunction = PropertyWnd* (*)();

}  // namespace vorna::prop_wnd

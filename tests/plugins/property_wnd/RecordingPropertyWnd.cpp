// The tests' property window (see RecordingPropertyWnd.h).
#include "plugins/property_wnd/RecordingPropertyWnd.h"

#include "vorna/properties/Properties.h"
#include "vorna/properties/PropertyHolder.h"

namespace property_wnd_test {
namespace {

using vorna::prop_wnd::NodeList;

// One Record for the whole library, made on first use. Every window method and both exports work
// on it, so the test sees all calls in one list.
Record& record() {
  static Record the_record;
  return the_record;
}

// Appends each node's name after the call name, space separated, giving "select a b" for nodes a
// and b.
std::string with_paths(std::string call, const NodeList& nodes) {
  for (const vorna::properties::Properties* node : nodes) call += " " + node->name();
  return call;
}

// Inline accessors only: the library links nothing of the program.
std::string path_of(const vorna::properties::PropertyHolder* holder) {
  // Gives "?" for a holder with no properties node.
  return holder->properties() != nullptr ? holder->properties()->name() : std::string("?");
}

// Each override appends one line to record().calls and keeps any argument the test reads back.
// set_callback stores the callback and select_and_show stores the screen position. selection()
// returns record().selected, or null when answers_selection is false.
class RecordingWindow : public vorna::prop_wnd::PropertyWnd {
 public:
  void set_callback(vorna::prop_wnd::PropertyWndCallback* callback) override {
    record().callback = callback;
    record().calls.push_back(callback != nullptr ? "set_callback" : "set_callback null");
  }
  void select_and_show(const NodeList& nodes, int screen_x, int screen_y) override {
    record().calls.push_back(with_paths("select_and_show", nodes));
    record().screen_x = screen_x;
    record().screen_y = screen_y;
  }
  const vorna::prop_wnd::NodeVector* selection() override {
    record().calls.emplace_back("selection");
    return record().answers_selection ? &record().selected : nullptr;
  }
  void select(const NodeList& nodes) override {
    record().calls.push_back(with_paths("select", nodes));
  }
  void add_to_selection(const NodeList& nodes) override {
    record().calls.push_back(with_paths("add_to_selection", nodes));
  }
  void clear_selection() override { record().calls.emplace_back("clear_selection"); }
  void show() override { record().calls.emplace_back("show"); }
  void hide() override { record().calls.emplace_back("hide"); }
  void pass_through() override { record().calls.emplace_back("pass_through"); }
  void pass_through(int value) override {
    record().calls.push_back("pass_through " + std::to_string(value));
  }
  void on_property_changed(vorna::properties::Property* property) override {
    record().calls.push_back("on_property_changed " + property->name() + "=" +
                             property->own_value());
  }
  void on_properties_added(vorna::properties::Properties* node) override {
    record().calls.push_back("on_properties_added " + node->name());
  }
  void on_holder_added(vorna::properties::PropertyHolder* holder) override {
    record().calls.push_back("on_holder_added " + path_of(holder));
  }
  void on_holder_removed(vorna::properties::PropertyHolder* holder) override {
    record().calls.push_back("on_holder_removed " + path_of(holder));
  }
};

}  // namespace
}  // namespace property_wnd_test

// The window is one static object, so every call returns the same one. The call count rises even
// when gives_window is false and null is returned, so a test can see that the export was used.
extern "C" __attribute__((visibility("default"))) vorna::prop_wnd::PropertyWnd*
property_wnd_interface() {
  static property_wnd_test::RecordingWindow window;
  ++property_wnd_test::record().export_calls;
  return property_wnd_test::record().gives_window ? &window : nullptr;
}

// The test finds this export by the name in kRecordExport. It hands over the shared Record so the
// test can set answers and read the calls.
extern "C" __attribute__((visibility("default"))) property_wnd_test::Record*
property_wnd_test_record() {
  return &property_wnd_test::record();
}

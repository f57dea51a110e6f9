#pragma once
// The property window of the tests: a shared library ("libproperty_wnd.so", built by the tests'
// CMake) whose window object records every call it gets and answers the selection the test
// sets. The test reaches the record through the library's second export.
#include <string>
#include <vector>

#include "vorna/tindra/tools/PropertyWnd.h"

namespace property_wnd_test {

struct Record {
  // One line per call: its name and, for the lists, the nodes' paths ("select a b").
  std::vector<std::string> calls;
  // What selection() answers; null when answers_selection is false.
  vorna::prop_wnd::NodeVector selected;
  bool answers_selection = true;
  // Whether the export gives the window object.
  bool gives_window = true;
  int export_calls = 0;
  vorna::prop_wnd::PropertyWndCallback* callback = nullptr;
  int screen_x = 0;
  int screen_y = 0;

  void reset() { *this = Record(); }
};

inline constexpr const char* kRecordExport = "property_wnd_test_record";
using RecordFunction = Record* (*)();

}  // namespace property_wnd_test

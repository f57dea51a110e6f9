#pragma once
// The clipboard: UTF-8 text. Under a window system it is the system's clipboard; without one
// (the dummy video driver, tests) it is a text kept in the process.
#include <string>

namespace platform {

void set_clipboard_text(const std::string& utf8);
// The clipboard's text; empty when it holds none.
std::string clipboard_text();

}  // namespace platform

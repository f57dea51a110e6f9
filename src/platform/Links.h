#pragma once
// Opening web links with the desktop's browser.
//
// Only http:// and https:// addresses are opened, and only ones without spaces or control
// characters; the address goes to xdg-open as its one argument, without a shell. Nothing else
// is ever started.
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Whether a text is an address that open_web_link accepts.
bool is_web_link(std::string_view url);
// Starts the browser on the address; false for a refused address or when the browser
// cannot be started. The child process is reaped when it ends.
bool open_web_link(const std::string& url);

// Replaces the program started for an accepted address (tests); empty restores xdg-open.
using LinkLauncher = std::function<bool(const std::string& url)>;
void set_link_launcher(LinkLauncher launcher);

}  // namespace platform

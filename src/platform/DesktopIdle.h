#pragma once
// What the desktop tells about an idle user: how long since the last key or pointer input, and
// the state of its screen saver (its timeout, whether it is on at all and whether it shows now).
// On X11 the screen-saver extension of the X server answers; elsewhere (no window system, another
// one, a server without the extension) nothing does. Tests put a source of their own in place.
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

struct DesktopIdle {
  // Seconds without input after which the screen saver starts; 0: never.
  int saver_timeout_s = 0;
  // The screen saver is on (it starts after its timeout).
  bool saver_enabled = false;
  // The screen saver shows now.
  bool saver_running = false;
  // Milliseconds since the user's last input anywhere on the desktop.
  uint32_t idle_ms = 0;
};

// The desktop's answer; false, with the reason, where it cannot tell.
bool query_desktop_idle(DesktopIdle* out, std::string* why = nullptr);

// Where the pointer is on the desktop, in screen coordinates (0, 0 without a window system).
void desktop_pointer_position(int* x, int* y);

// Replaces the desktop's answers (tests); empty restores the desktop's own.
using DesktopIdleSource = std::function<bool(DesktopIdle* out, std::string* why)>;
void set_desktop_idle_source(DesktopIdleSource source);

}  // namespace platform

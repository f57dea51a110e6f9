#include "platform/DesktopIdle.h"

#include <SDL.h>

#include <cstring>
#include <mutex>

// Last: Xlib's macros (Bool, Status, None, ...) must not reach other headers.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace platform {
namespace {

std::mutex& desktop_idle_mutex() {
  static std::mutex mutex;
  return mutex;
}

DesktopIdleSource& desktop_idle_source() {
  static auto* source = new DesktopIdleSource;
  return *source;
}

// The process's own connection to the X server the windows show on, opened at the first
// question and kept; null when there is none or the server lacks the extension.
struct XIdleConnection {
  Display* display = nullptr;
  std::string failure;
  bool tried = false;
};

XIdleConnection& x_idle_connection() {
  static auto* connection = new XIdleConnection;  // kept to the end of the process
  return *connection;
}

bool ask_x_server(DesktopIdle* out, std::string* why) {
  // Only while the windows show through X11: under the dummy driver, or on another window
  // system, the X server (if any) is not the one the user works on.
  const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) {
    if (why != nullptr)
      *why = driver == nullptr ? "no window system"
                               : std::string("no X11 window system (") + driver + ")";
    return false;
  }
  XIdleConnection& x = x_idle_connection();
  if (!x.tried) {
    x.tried = true;
    x.display = XOpenDisplay(nullptr);
    int event_base = 0;
    int error_base = 0;
    if (x.display == nullptr) {
      x.failure = "the X display cannot be opened";
    } else if (!XScreenSaverQueryExtension(x.display, &event_base, &error_base)) {
      x.failure = "the X server has no screen-saver extension";
      XCloseDisplay(x.display);
      x.display = nullptr;
    }
  }
  if (x.display == nullptr) {
    if (why != nullptr) *why = x.failure;
    return false;
  }
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  if (info == nullptr ||
      XScreenSaverQueryInfo(x.display, DefaultRootWindow(x.display), info) == 0) {
    if (info != nullptr) XFree(info);
    if (why != nullptr) *why = "the X server did not answer the screen-saver question";
    return false;
  }
  int timeout = 0;
  int interval = 0;
  int prefer_blanking = 0;
  int allow_exposures = 0;
  XGetScreenSaver(x.display, &timeout, &interval, &prefer_blanking, &allow_exposures);
  out->saver_timeout_s = timeout;
  out->saver_enabled = timeout > 0 && info->state != ScreenSaverDisabled;
  out->saver_running = info->state == ScreenSaverOn;
  out->idle_ms = uint32_t(info->idle);
  XFree(info);
  return true;
}

}  // namespace

bool query_desktop_idle(DesktopIdle* out, std::string* why) {
  std::lock_guard<std::mutex> lock(desktop_idle_mutex());
  *out = DesktopIdle();
  if (desktop_idle_source()) return desktop_idle_source()(out, why);
  return ask_x_server(out, why);
}

void desktop_pointer_position(int* x, int* y) {
  *x = 0;
  *y = 0;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_GetGlobalMouseState(x, y);
}

void set_desktop_idle_source(DesktopIdleSource source) {
  std::lock_guard<std::mutex> lock(desktop_idle_mutex());
  desktop_idle_source() = std::move(source);
}

}  // namespace platform

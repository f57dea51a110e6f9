#pragma once
// Windows and their message queue, on SDL2 video.
//
// A window carries a procedure and user data, both replaceable (a layer above may put its own
// procedure in front and call the one it replaced). SDL events are translated into message
// records (platform/WindowMessages.h) and queued; peek_message takes them off the queue one at a
// time and dispatch_message hands a record to its window's procedure. Timers, mouse hover and
// leave, and the screen-saver question come from the same pump.
//
// An invisible window has no SDL window: it only receives posted and sent messages.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/WindowMessages.h"

struct SDL_Window;

namespace platform {

using WindowProcedure = std::function<intptr_t(Window*, uint32_t, uintptr_t, intptr_t)>;

struct WindowRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// Where a picture of width x height shows in an output of out_width x out_height: scaled to
// the largest size that keeps its shape, centred (black bars fill the rest). A picture of the
// output's size fills it; an empty picture or output gives an empty rectangle.
WindowRect fit_keeping_shape(int width, int height, int out_width, int out_height);

struct WindowOptions {
  std::string title;  // UTF-8
  // The outer frame's position on the screen and the client area's size.
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool invisible = false;   // no SDL window
  bool fullscreen = false;  // covers the screen holding (x, y), shown at once
  bool opengl = false;      // OpenGL can draw into it (where a window system shows it)
};

// Starts SDL's video and events once per process (a later call answers the first result). SDL
// installs no signal handlers: the termination signals are the program's own
// (platform/Termination.h); closing the last window does not end the session by itself. Without a
// window system (SDL would fall back to a driver that shows nothing) it fails, unless
// SDL_VIDEODRIVER chose such a driver on purpose, as the tests do; the error then names the missing
// display. Unless WAYLAND_DISPLAY names a display, SDL's Wayland driver is not tried (it would
// only look for a display that is not there, and the Wayland library says so on the terminal).
bool init_video(std::string* error = nullptr);
// True when a window system shows what is drawn (not the dummy or offscreen driver).
bool has_real_video();

class Window {
 public:
  // A new window, or null when SDL cannot make it (last_window_error() says why).
  static std::unique_ptr<Window> create(const WindowOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The procedure; without one, messages get default_window_procedure.
  WindowProcedure set_procedure(WindowProcedure procedure);
  const WindowProcedure& procedure() const { return procedure_; }
  void set_user_data(void* data) { user_data_ = data; }
  void* user_data() const { return user_data_; }
  // Calls the procedure now.
  intptr_t send(uint32_t message, uintptr_t wparam = 0, intptr_t lparam = 0);

  bool has_surface() const { return sdl_ != nullptr; }
  // The SDL window the displays present into; null for an invisible window.
  SDL_Window* sdl_window() const { return static_cast<SDL_Window*>(sdl_); }
  bool fullscreen() const { return fullscreen_; }
  // Whether OpenGL can draw into it (it was made for OpenGL in a window system).
  bool takes_opengl() const { return opengl_; }
  // SW_HIDE, SW_SHOW, SW_SHOWNORMAL, SW_SHOWNOACTIVATE, SW_MINIMIZE, SW_RESTORE.
  void show(int command);
  bool visible() const;
  bool minimized() const;
  // Brings the window to the front and gives it the keyboard.
  void raise();
  void set_title(const std::string& title);
  // Shows the window class's icon (set_window_class_icon) in this window now; true when the
  // window shows one afterwards.
  bool apply_class_icon();
  bool has_icon() const { return has_icon_; }
  // Moves the outer frame's top left corner.
  void move(int x, int y);
  // The outer frame on the screen and the client area on the screen.
  WindowRect frame_rect() const;
  WindowRect client_rect() const;
  // The frame's widths around the client area (0 without decorations).
  WindowRect borders() const;

  // A WM_TIMER with the id every period, from the pump; setting an id again restarts it.
  void set_timer(uint32_t id, uint32_t period_ms);
  void kill_timer(uint32_t id);
  // Arms one WM_MOUSEHOVER after the pointer rests for hover_ms (0: none) and one WM_MOUSELEAVE
  // when it leaves the window.
  void track_mouse(uint32_t hover_ms, bool leave);
  // Keeps the pointer's messages coming to this window while a button is held outside it.
  void set_capture(bool capture);
  bool has_capture() const { return capture_; }

  // The pointer's last position in client coordinates, and whether it is over the window.
  int pointer_x() const { return pointer_x_; }
  int pointer_y() const { return pointer_y_; }
  bool pointer_inside() const { return pointer_inside_; }
  // Records the pointer's place; the pump does it from SDL's events, tests place it directly.
  void note_pointer(int x, int y, bool inside);
  // Records where the pointer is now, asked of the window system (a window made or shown under
  // a pointer that does not move hears of it from no event); nothing without a window system.
  void take_system_pointer();

  uint32_t sdl_id() const { return sdl_id_; }

 private:
  Window() = default;
  friend struct WindowSystem;

  void* sdl_ = nullptr;
  uint32_t sdl_id_ = 0;
  bool fullscreen_ = false;
  bool opengl_ = false;
  bool shown_ = false;
  WindowProcedure procedure_;
  void* user_data_ = nullptr;
  bool capture_ = false;
  // The cursor thread reads these.
  std::atomic<int> pointer_x_{0};
  std::atomic<int> pointer_y_{0};
  std::atomic<bool> pointer_inside_{false};
  uint32_t hover_ms_ = 0;
  bool track_leave_ = false;
  uint32_t last_motion_ms_ = 0;
  bool has_icon_ = false;
};

// The icon of every window made from now on (the window class's icon): 32-bit ARGB pixels,
// width per row, top to bottom. An empty picture removes it. Windows made before keep theirs
// until apply_class_icon.
void set_window_class_icon(const uint32_t* argb, int width, int height);

// The default handling: Alt+F4 asks the window to close (WM_CLOSE), SC_SCREENSAVE lets the
// system's screen saver start; everything else answers 0.
intptr_t default_window_procedure(Window* window, uint32_t message, uintptr_t wparam,
                                  intptr_t lparam);

// Takes the next message off the queue, translating pending SDL events first; false when none.
bool peek_message(Message* message);
// Hands a message to its window's procedure.
intptr_t dispatch_message(const Message& message);
// Queues a message for a window; safe from any thread.
void post_message(Window* window, uint32_t message, uintptr_t wparam = 0, intptr_t lparam = 0);
// A message code for a name, the same for the same name during the run.
uint32_t register_window_message(const std::string& name);
// The screen area that windows may use (the desktop less its panels).
WindowRect work_area();
// The usable area of the screen that holds the point; the main screen's (work_area) when no
// screen does.
WindowRect work_area_at(int x, int y);
// Makes work_area and work_area_at answer a fixed rectangle (tests); nothing restores the real
// one.
void set_work_area_override(std::optional<WindowRect> area);
// The desktop from its origin to the right and bottom edges of the farthest screen (and of the
// work area, so that an overridden one lies inside too): a window placed on any screen lies
// within it. 1024 x 768 without a window system.
WindowRect desktop_extent();
// Why the last Create failed.
std::string last_window_error();
// Tests: full-screen windows cannot be made from now on, as where the window system gives none
// (false: they can again).
void refuse_full_screen_windows(bool refuse);
// Whether the system's screen saver may start now (the last SC_SCREENSAVE question's answer).
bool screen_saver_allowed();

// The pointer's recorded changes (a move, a press's place, entering or leaving a window), counted
// over every window. A thread that follows the pointer waits for the count to pass what it last
// saw (or for `limit_ms`, or for wake_pointer_waiters) instead of polling; answers the count.
uint64_t pointer_changes();
uint64_t wait_for_pointer_change(uint64_t seen, uint32_t limit_ms);
void wake_pointer_waiters();

// The pointer shapes of the system.
enum class SystemCursor {
  none,
  arrow,
  ibeam,
  no,
  size_all,
  size_nesw,
  size_ns,
  size_nwse,
  size_we,
  wait,
  custom
};

// A cursor made from 1-bit masks (rows of width / 8 bytes, top to bottom): a pixel is black
// when its and-bit is 0 and its xor-bit 0, white for 0 and 1, transparent for 1 and 0.
class MaskCursor {
 public:
  static std::unique_ptr<MaskCursor> create(const uint8_t* and_mask, const uint8_t* xor_mask,
                                            int width, int height, int hot_x, int hot_y);
  ~MaskCursor();
  MaskCursor(const MaskCursor&) = delete;
  MaskCursor& operator=(const MaskCursor&) = delete;
  int hot_x() const { return hot_x_; }
  int hot_y() const { return hot_y_; }

 private:
  MaskCursor() = default;
  friend void set_cursor(const MaskCursor* cursor);
  void* sdl_ = nullptr;
  int hot_x_ = 0;
  int hot_y_ = 0;
};

// Shows a system shape (none hides the pointer) or a mask cursor.
void set_system_cursor(SystemCursor cursor);
void set_cursor(const MaskCursor* cursor);
// What was last shown: a system shape, or custom for a mask cursor.
SystemCursor current_cursor();

}  // namespace platform

namespace platform {
// Shows message boxes through SDL from now on, when a window system shows them; under the
// dummy driver the headless sink stays.
void use_window_message_boxes();
}  // namespace platform

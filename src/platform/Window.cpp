/*
 * Turns SDL's events into queued window messages and keeps the process-wide window state that lets
 * the program run on a message loop. WindowSystem is a leaked singleton holding the window list, a
 * mutex-guarded message queue, timers keyed by window and id, the last modifiers and buttons,
 * cursors and a pointer-change counter that other threads wait on. peek_message drains SDL's
 * events through translate, then fires timers, hover and the screen-saver question, then hands out
 * one queued message. dispatch_message and Window::send call the window's procedure or
 * default_window_procedure synchronously. Video starts once in init_video, and Window::create
 * calls it unless the window is invisible.
 */
#include "platform/Window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/Clock.h"
#include "platform/Text.h"

namespace platform {

namespace {

// The virtual key of an SDL key; 0 for keys without one.
int virtual_key(SDL_Keycode key) {
  // SDL's letter and digit keycodes are their lowercase ASCII characters, so SDLK_c becomes 'A' +
  // 2 = 'C' and SDLK_7 becomes '7'.
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
  // SDL numbers F13..F24 apart from F1..F12, so they continue from VK_F1 + 12: SDLK_F13 gives
  // VK_F1 + 12.
  if (key >= SDLK_F13 && key <= SDLK_F24) return VK_F1 + 12 + (key - SDLK_F13);
  // SDL places KP_0 after KP_9, so only 1..9 form a run from VK_NUMPAD0 + 1 and KP_0 is its own
  // case below.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return VK_NUMPAD0 + 1 + (key - SDLK_KP_1);
  switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_CLEAR: return VK_CLEAR;
    // Keypad Enter shares VK_RETURN; only the extended bit from is_extended tells it from the main
    // Enter.
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    // Left and right Shift, Ctrl and Alt collapse into one code each; only the GUI keys keep their
    // side.
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_SELECT: return VK_SELECT;
    case SDLK_PRINTSCREEN: return VK_SNAPSHOT;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_HELP: return VK_HELP;
    case SDLK_LGUI: return VK_LWIN;
    case SDLK_RGUI: return VK_RWIN;
    case SDLK_APPLICATION: return VK_APPS;
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    default: return 0;
  }
}

// The keys whose key messages carry KEY_EXTENDED: right Ctrl and Alt, the navigation block, the
// arrows, keypad Enter and keypad divide, which are told this way from their main-block or keypad
// twins.
bool is_extended(SDL_Keycode key) {
  switch (key) {
    case SDLK_RCTRL:
    case SDLK_RALT:
    case SDLK_INSERT:
    case SDLK_DELETE:
    case SDLK_HOME:
    case SDLK_END:
    case SDLK_PAGEUP:
    case SDLK_PAGEDOWN:
    case SDLK_LEFT:
    case SDLK_RIGHT:
    case SDLK_UP:
    case SDLK_DOWN:
    case SDLK_KP_ENTER:
    case SDLK_KP_DIVIDE: return true;
    default: return false;
  }
}

// The wparam bits of the buttons and modifiers held.
uintptr_t mouse_key_state(uint32_t buttons, uint16_t mod) {
  // Example: left button down with Shift held gives MK_LBUTTON | MK_SHIFT; Alt has no bit here.
  uintptr_t bits = 0;
  if (buttons & SDL_BUTTON_LMASK) bits |= MK_LBUTTON;
  if (buttons & SDL_BUTTON_RMASK) bits |= MK_RBUTTON;
  if (buttons & SDL_BUTTON_MMASK) bits |= MK_MBUTTON;
  if (mod & KMOD_SHIFT) bits |= MK_SHIFT;
  if (mod & KMOD_CTRL) bits |= MK_CONTROL;
  return bits;
}

// period is in milliseconds (at least 1, from set_timer) and last is the tick of the last firing;
// both are compared by unsigned subtraction, so a wrapping tick count still times correctly.
struct Timer {
  uint32_t period = 0;
  uint32_t last = 0;
};

}  // namespace

// The process's window list, message queue and input state.
struct WindowSystem {
  // Only the queue is taken under this mutex; post, peek_message and the destructor's purge lock
  // it.
  std::mutex queue_mutex;
  std::deque<Message> queue;
  std::vector<Window*> windows;
  // One entry per window and id: set_timer with an id already in use replaces its period and
  // restarts it.
  std::map<std::pair<Window*, uint32_t>, Timer> timers;
  // Names in order of first registration; the value is the message number handed out.
  std::map<std::string, uint32_t> registered;
  std::optional<WindowRect> work_area_override;
  std::string last_error;
  bool full_screen_refused = false;
  uint16_t mod = 0;      // modifiers of the last key event
  uint32_t buttons = 0;  // buttons held, from the button events
  // screen_saver_ok collects the windows' answers during one check; screen_saver_applied is what
  // was last given to SDL.
  bool screen_saver_ok = false;
  bool screen_saver_applied = false;
  uint32_t last_screen_saver_check = 0;
  SystemCursor cursor = SystemCursor::arrow;
  std::map<SystemCursor, SDL_Cursor*> system_cursors;
  // The pointer's changes, for the threads that follow it.
  std::mutex pointer_mutex;
  std::condition_variable pointer_changed;
  // Bumped by every note_pointer_change; waiters compare it with the value they last saw instead
  // of watching the pointer itself.
  uint64_t pointer_changes = 0;

  // The count rises under the lock so a waiter's predicate cannot miss it, and the notification
  // follows after the lock is released.
  void note_pointer_change() {
    {
      std::lock_guard<std::mutex> lock(pointer_mutex);
      ++pointer_changes;
    }
    pointer_changed.notify_all();
  }

  static WindowSystem& get() {
    // Never destroyed, so windows and cursors destroyed during exit still find their lists.
    static auto* system = new WindowSystem;  // outlives every window, also at exit
    return *system;
  }

  // Windows made invisible have no SDL window and are never matched, so they get no input or
  // window events.
  Window* find(uint32_t sdl_id) {
    for (Window* w : windows)
      if (w->sdl_ != nullptr && w->sdl_id_ == sdl_id) return w;
    return nullptr;
  }
  // The window that gets keyboard input: the one SDL names, else the first visible one.
  Window* keyboard_window(uint32_t sdl_id) {
    // Events with no known window (id 0, or a window of another library) fall back to the first
    // window that has an SDL window.
    if (Window* w = find(sdl_id)) return w;
    for (Window* w : windows)
      if (w->sdl_ != nullptr) return w;
    return nullptr;
  }

  void post(Window* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    std::lock_guard<std::mutex> lock(queue_mutex);
    queue.push_back(Message{window, message, wparam, lparam});
  }

  void translate_key(const SDL_KeyboardEvent& key) {
    Window* window = keyboard_window(key.windowID);
    const bool down = key.type == SDL_KEYDOWN;
    // The modifiers are kept before the window check, so text input and the mouse's wparam see the
    // newest state even when no window takes this key.
    mod = key.keysym.mod;
    if (window == nullptr) return;
    const int vk = virtual_key(key.keysym.sym);
    if (vk == 0) return;
    const bool alt = (mod & KMOD_ALT) != 0;
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    // Alt without Ctrl (Ctrl+Alt is how AltGr types), Alt itself and F10 are system keys.
    const bool system = (alt && !ctrl) || vk == VK_MENU || vk == VK_F10;
    // A repeat count of 1 in the low bits and the scancode's low byte in bits 16..23: scancode
    // 0x1E gives 0x001E0001 before the flags.
    intptr_t lparam = 1 | (intptr_t(key.keysym.scancode & 0xFF) << 16);
    if (is_extended(key.keysym.sym)) lparam |= KEY_EXTENDED;
    if (alt) lparam |= KEY_ALT_DOWN;
    // A release carries both was-down and released; an auto-repeated press carries only was-down.
    if (!down) lparam |= KEY_WAS_DOWN | KEY_RELEASED;
    if (down && key.repeat) lparam |= KEY_WAS_DOWN;
    const uint32_t message =
        down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    post(window, message, uintptr_t(vk), lparam);
    if (!down) return;
    // Characters that text input never delivers.
    int character = 0;
    // These four keys deliver no text event, so their character is their virtual key; Ctrl+letter
    // becomes its control code, Ctrl+C giving 3.
    if (vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE) {
      character = vk;
    } else if (ctrl && !alt && vk >= 'A' && vk <= 'Z') {
      character = vk - 'A' + 1;
    }
    // With Ctrl and Alt both held (AltGr) nothing is synthesised here: the text event carries the
    // character typed.
    if (character != 0 && !(ctrl && alt))
      post(window, system ? WM_SYSCHAR : WM_CHAR, uintptr_t(character), lparam);
  }

  void translate_text(const SDL_TextInputEvent& text) {
    Window* window = keyboard_window(text.windowID);
    if (window == nullptr) return;
    const bool alt = (mod & KMOD_ALT) != 0;
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    // Ctrl+letter is synthesised from the key; with Ctrl and Alt (AltGr) the text is the
    // character typed.
    if (ctrl && !alt) return;
    // Ctrl without Alt has already returned, so only Alt without Ctrl gives WM_SYSCHAR.
    const uint32_t message = alt && !ctrl ? WM_SYSCHAR : WM_CHAR;
    // One message per UTF-16 unit: a character outside the Basic Multilingual Plane arrives as two
    // WM_CHARs, high surrogate first.
    for (char16_t unit : utf8_to_utf16(text.text)) post(window, message, uintptr_t(unit), 1);
  }

  void pointer_at(Window* window, int x, int y, bool inside) {
    window->note_pointer(x, y, inside);
    // The time of the last motion starts the hover wait that run_timers_and_hover measures.
    window->last_motion_ms_ = tick_count();
  }

  void translate_motion(const SDL_MouseMotionEvent& motion) {
    Window* window = find(motion.windowID);
    if (window == nullptr) return;
    const WindowRect client = window->client_rect();
    // With a client width of 0 every non-negative point counts as inside.
    const bool inside =
        motion.x >= 0 && motion.y >= 0 &&
        (client.width == 0 || (motion.x < client.width && motion.y < client.height));
    pointer_at(window, motion.x, motion.y, inside);
    post(window, WM_MOUSEMOVE, mouse_key_state(buttons, mod), make_lparam(motion.x, motion.y));
  }

  void translate_button(const SDL_MouseButtonEvent& button) {
    Window* window = find(button.windowID);
    if (window == nullptr) return;
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    uint32_t message = 0;
    uint32_t mask = 0;
    switch (button.button) {
      case SDL_BUTTON_LEFT:
        mask = SDL_BUTTON_LMASK;
        // clicks of exactly 2 make a double click; a third click in a row comes as a plain
        // button-down.
        message = down ? (button.clicks == 2 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
        break;
      case SDL_BUTTON_RIGHT:
        mask = SDL_BUTTON_RMASK;
        message = down ? (button.clicks == 2 ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP;
        break;
      case SDL_BUTTON_MIDDLE:
        mask = SDL_BUTTON_MMASK;
        message = down ? (button.clicks == 2 ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN) : WM_MBUTTONUP;
        break;
      default: return;
    }
    // The mask changes before the wparam is built, so a press lists its own button and a release
    // no longer does.
    buttons = down ? (buttons | mask) : (buttons & ~mask);
    // A button event moves the stored pointer but keeps its inside flag, which only motion and
    // enter or leave decide.
    window->note_pointer(button.x, button.y, window->pointer_inside_);
    post(window, message, mouse_key_state(buttons, mod), make_lparam(button.x, button.y));
  }

  void translate_wheel(const SDL_MouseWheelEvent& wheel) {
    Window* window = find(wheel.windowID);
    if (window == nullptr || wheel.y == 0) return;
    int notches = wheel.y;
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
    // Each notch is one WHEEL_DELTA, negated when the wheel's direction is flipped, and clamped to
    // a signed 16-bit value.
    const int delta = std::clamp(notches * WHEEL_DELTA, -32768, 32767);
    // The delta goes into the high 16 bits as two's complement, so one notch down is 0x10000 -
    // WHEEL_DELTA there, with the buttons and modifiers below it.
    const uintptr_t wparam =
        (uintptr_t(uint16_t(int16_t(delta))) << 16) | mouse_key_state(buttons, mod);
    // The wheel's position is in screen coordinates.
    const WindowRect client = window->client_rect();
    // The screen position is the client's origin plus the last pointer position, since the wheel
    // event is read without coordinates of its own.
    post(window, WM_MOUSEWHEEL, wparam,
         make_lparam(client.x + window->pointer_x_, client.y + window->pointer_y_));
  }

  void translate_window(const SDL_WindowEvent& event) {
    Window* window = find(event.windowID);
    if (window == nullptr) return;
    switch (event.event) {
      case SDL_WINDOWEVENT_CLOSE: post(window, WM_CLOSE, 0, 0); break;
      case SDL_WINDOWEVENT_FOCUS_GAINED: post(window, WM_ACTIVATEAPP, 1, 0); break;
      case SDL_WINDOWEVENT_FOCUS_LOST: post(window, WM_ACTIVATEAPP, 0, 0); break;
      case SDL_WINDOWEVENT_MINIMIZED: post(window, WM_SIZE, SIZE_MINIMIZED, 0); break;
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED: {
        // Restored and maximized sizes are read from the window itself, because these SDL events
        // carry no size.
        const WindowRect client = window->client_rect();
        post(window, WM_SIZE,
             event.event == SDL_WINDOWEVENT_MAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED,
             make_lparam(client.width, client.height));
        break;
      }
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        // Whatever size the window system gave (a window manager's full screen, a resize): the
        // picture and the pointer follow the window's real size.
        post(window, WM_SIZE, SIZE_RESTORED, make_lparam(event.data1, event.data2));
        break;
      case SDL_WINDOWEVENT_MOVED:
        post(window, WM_MOVE, 0, make_lparam(event.data1, event.data2));
        break;
      case SDL_WINDOWEVENT_EXPOSED: post(window, WM_PAINT, 0, 0); break;
      // Entering and leaving change only the inside flag; the coordinates stay those of the last
      // motion.
      case SDL_WINDOWEVENT_ENTER:
        window->note_pointer(window->pointer_x_, window->pointer_y_, true);
        break;
      case SDL_WINDOWEVENT_LEAVE:
        window->note_pointer(window->pointer_x_, window->pointer_y_, false);
        // Leave tracking is one-shot: after one WM_MOUSELEAVE both it and the hover wait are
        // cleared until track_mouse is called again.
        if (window->track_leave_) {
          window->track_leave_ = false;
          window->hover_ms_ = 0;
          post(window, WM_MOUSELEAVE, 0, 0);
        }
        break;
      default: break;
    }
  }

  // Event types not listed here are dropped.
  void translate(const SDL_Event& event) {
    switch (event.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP: translate_key(event.key); break;
      case SDL_TEXTINPUT: translate_text(event.text); break;
      case SDL_MOUSEMOTION: translate_motion(event.motion); break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: translate_button(event.button); break;
      case SDL_MOUSEWHEEL: translate_wheel(event.wheel); break;
      case SDL_WINDOWEVENT: translate_window(event.window); break;
      case SDL_QUIT:
        // Closing windows posts WM_CLOSE; a quit comes from outside: the session ends.
        for (Window* w : windows) post(w, WM_ENDSESSION, 1, 0);
        break;
      default: break;
    }
  }

  // Runs on each peek_message. A late timer fires once, not once per missed period, and its next
  // period counts from now: period 100, last 1000, now 1250 fires once and sets last to 1250.
  void run_timers_and_hover() {
    const uint32_t now = tick_count();
    for (auto& [key, timer] : timers) {
      if (now - timer.last < timer.period) continue;
      timer.last = now;
      // One pending WM_TIMER per timer is enough.
      bool pending = false;
      {
        std::lock_guard<std::mutex> lock(queue_mutex);
        // A WM_TIMER for the same window and id still waiting in the queue holds back a new one,
        // so a slow loop never piles them up.
        for (const Message& m : queue)
          pending |= m.window == key.first && m.message == WM_TIMER && m.wparam == key.second;
      }
      if (!pending) post(key.first, WM_TIMER, key.second, 0);
    }
    for (Window* w : windows) {
      // Hover fires once the pointer has stayed inside for hover_ms_ since the last motion or
      // track_mouse call; clearing hover_ms_ makes it one-shot.
      if (w->hover_ms_ != 0 && w->pointer_inside_ && now - w->last_motion_ms_ >= w->hover_ms_) {
        w->hover_ms_ = 0;
        post(w, WM_MOUSEHOVER, 0, make_lparam(w->pointer_x_, w->pointer_y_));
      }
    }
    // Asks the visible windows whether the system's screen saver may start.
    if (now - last_screen_saver_check >= 1000) {
      last_screen_saver_check = now;
      // The answer is cleared first; only default_window_procedure sets it, so a procedure that
      // handles SC_SCREENSAVE itself, or having no visible window, keeps the saver off.
      screen_saver_ok = false;
      for (Window* w : windows)
        if (w->sdl_ != nullptr && w->visible()) w->send(WM_SYSCOMMAND, SC_SCREENSAVE, 0);
      // SDL is called only when the answer differs from the one last applied.
      if (SDL_WasInit(SDL_INIT_VIDEO) && screen_saver_ok != screen_saver_applied) {
        if (screen_saver_ok)
          SDL_EnableScreenSaver();
        else
          SDL_DisableScreenSaver();
      }
      screen_saver_applied = screen_saver_ok;
    }
  }
};

namespace {

// True only when the variable is set and not empty.
bool named_in_environment(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != '\0';
}

// The video drivers SDL may try, in its own order, when none was chosen: all of them, but
// Wayland's unless WAYLAND_DISPLAY names a display. Without it there is no Wayland display to
// look for, yet SDL's Wayland driver looks (where X11 cannot be opened) and the Wayland library
// then writes its own complaint about the runtime folder to the standard error stream. Empty:
// SDL's default.
std::string video_drivers_to_try() {
  if (named_in_environment("WAYLAND_DISPLAY")) return {};
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* name = SDL_GetVideoDriver(i);
    // Every other driver, comma-separated in SDL's order, for example "x11,offscreen,dummy".
    if (name == nullptr || std::string(name) == "wayland") continue;
    if (!drivers.empty()) drivers += ',';
    drivers += name;
  }
  return drivers;
}

}  // namespace

bool init_video(std::string* error) {
  // Later calls return the first call's result and error text without trying again.
  static std::once_flag once;
  static bool ok = false;
  static std::string failure;
  std::call_once(once, [] {
    // Hints are set before SDL_InitSubSystem, which reads them. SDL sends no quit when the last
    // window closes (closing posts WM_CLOSE), installs no signal handlers of its own, starts with
    // the screen saver off until run_timers_and_hover allows it, and passes on the click that
    // focuses a window.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The software path shows its frames through the window's own surface: SDL must not put a
    // GL texture behind it (that would load the GL libraries the software path never needs).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // OpenGL through EGL on X11 too: a missing or broken driver then fails with an error code
    // (and the game draws in software) instead of an X protocol error that ends the process.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    // The driver loader's own warnings stay off the terminal unless the user asks for them;
    // the failure reaches the game's log.
    setenv("EGL_LOG_LEVEL", "fatal", 0);
    const char* chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const bool on_purpose = chosen != nullptr && chosen[0] != '\0';
    // The drivers to try are given for this start only: SDL_VIDEODRIVER stays the user's.
    const std::string drivers = on_purpose ? std::string() : video_drivers_to_try();
    if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    ok = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    // The hint is reset right after start so the driver list never outlives this call.
    if (!drivers.empty()) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (!ok) {
      failure = SDL_GetError();
      return;
    }
    // Without a window system SDL falls back to a driver that shows nothing, and the program
    // would run unseen: only a driver chosen on purpose (SDL_VIDEODRIVER) may show nothing.
    if (!has_real_video() && !on_purpose) {
      const bool x11 = named_in_environment("DISPLAY");
      // The message names the display variable that failed, X11's first, or says that neither is
      // set.
      failure = x11 || named_in_environment("WAYLAND_DISPLAY")
                    ? std::string("no window system: the display named by ") +
                          (x11 ? "DISPLAY=" + std::string(std::getenv("DISPLAY"))
                               : "WAYLAND_DISPLAY=" + std::string(std::getenv("WAYLAND_DISPLAY"))) +
                          " cannot be opened"
                    : std::string("no window system: neither DISPLAY nor WAYLAND_DISPLAY is set");
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
      ok = false;
      return;
    }
    // Text input must be on for SDL to send the SDL_TEXTINPUT events that translate_text turns
    // into characters.
    SDL_StartTextInput();
  });
  if (error != nullptr) *error = failure;
  return ok;
}

bool has_real_video() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  const std::string name(driver);
  // "dummy" and "offscreen" are the drivers that show nothing on any screen.
  return name != "dummy" && name != "offscreen";
}

namespace {

// One icon for all windows, copied in by set_window_class_icon and put on each window by
// apply_class_icon, both under the mutex.
struct ClassIcon {
  std::mutex mutex;
  std::vector<uint32_t> pixels;
  int width = 0;
  int height = 0;
};

ClassIcon& class_icon() {
  static ClassIcon icon;
  return icon;
}

}  // namespace

void set_window_class_icon(const uint32_t* argb, int width, int height) {
  ClassIcon& icon = class_icon();
  std::lock_guard<std::mutex> lock(icon.mutex);
  // A null or empty picture clears the icon: later windows get none, windows that already have one
  // keep it.
  if (argb == nullptr || width <= 0 || height <= 0) {
    icon.pixels.clear();
    icon.width = icon.height = 0;
    return;
  }
  // width * height pixels are copied, multiplied in size_t so large sizes do not overflow int.
  icon.pixels.assign(argb, argb + static_cast<size_t>(width) * static_cast<size_t>(height));
  icon.width = width;
  icon.height = height;
}

bool Window::apply_class_icon() {
  if (sdl_ == nullptr) return false;
  ClassIcon& icon = class_icon();
  std::lock_guard<std::mutex> lock(icon.mutex);
  // With no icon stored, the answer is whether the window already has one.
  if (icon.pixels.empty()) return has_icon_;
  // The surface wraps the vector's pixels and is freed before the lock is released, so the pixels
  // cannot be replaced while SDL reads them.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      icon.pixels.data(), icon.width, icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return has_icon_;
  SDL_SetWindowIcon(static_cast<SDL_Window*>(sdl_), surface);
  SDL_FreeSurface(surface);
  has_icon_ = true;
  return true;
}

WindowRect fit_keeping_shape(int width, int height, int out_width, int out_height) {
  if (width <= 0 || height <= 0 || out_width <= 0 || out_height <= 0) return {};
  // The larger scale that fits, in integers: out_width / width against out_height / height.
  WindowRect fit;
  // The scales are compared by cross-multiplying in 64 bits, so no division rounds them: 640x480
  // into 1920x1080 compares 921600 with 691200, takes the height 1080 and width 640*1080/480 =
  // 1440, centred at x 240, y 0.
  if (int64_t(out_width) * height <= int64_t(out_height) * width) {
    fit.width = out_width;
    fit.height = int(int64_t(height) * out_width / width);
  } else {
    fit.height = out_height;
    fit.width = int(int64_t(width) * out_height / height);
  }
  fit.x = (out_width - fit.width) / 2;
  fit.y = (out_height - fit.height) / 2;
  return fit;
}

namespace {

// The bounds of the screen that holds the point; the main screen's when none does.
WindowRect screen_at(int x, int y) {
  SDL_Rect bounds{0, 0, 0, 0};
  const int screens = SDL_GetNumVideoDisplays();
  for (int i = 0; i < screens; ++i) {
    if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
    if (x >= bounds.x && y >= bounds.y && x < bounds.x + bounds.w && y < bounds.y + bounds.h)
      return WindowRect{bounds.x, bounds.y, bounds.w, bounds.h};
  }
  if (SDL_GetDisplayBounds(0, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0)
    return WindowRect{0, 0, 1024, 768};
  return WindowRect{bounds.x, bounds.y, bounds.w, bounds.h};
}

}  // namespace

std::unique_ptr<Window> Window::create(const WindowOptions& options) {
  WindowSystem& system = WindowSystem::get();
  std::unique_ptr<Window> window(new Window);
  window->fullscreen_ = options.fullscreen;
  // An invisible window gets no SDL window and needs no video; it is still listed, so it receives
  // posted messages and timers.
  if (!options.invisible) {
    std::string error;
    if (!init_video(&error)) {
      system.last_error = error;
      return nullptr;
    }
    // refuse_full_screen_windows makes every full-screen request fail here, before a window is
    // made.
    if (options.fullscreen && system.full_screen_refused) {
      system.last_error = "the window system gives no full-screen window";
      return nullptr;
    }
    uint32_t flags = SDL_WINDOW_HIDDEN;
    // Width and height are at least 1, which SDL_CreateWindow needs.
    WindowRect place{options.x, options.y, std::max(1, options.width), std::max(1, options.height)};
    if (options.fullscreen) {
      // A full-screen window is made at the size and place of its screen, without a frame: a
      // window manager makes it full screen, and without one (a bare X server, which never
      // resizes a window) it covers the screen all the same, at the size SDL reports.
      flags = SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
      place = screen_at(options.x, options.y);
    }
    // OpenGL is asked for only with a driver that shows something.
    if (options.opengl && has_real_video()) flags |= SDL_WINDOW_OPENGL;
    SDL_Window* sdl =
        SDL_CreateWindow(options.title.c_str(), place.x, place.y, place.width, place.height, flags);
    if (sdl == nullptr && (flags & SDL_WINDOW_OPENGL) != 0) {
      // Without a working OpenGL the window is made all the same; the 3-D device then fails
      // to start on it and the game draws in software.
      flags &= ~uint32_t(SDL_WINDOW_OPENGL);
      sdl = SDL_CreateWindow(options.title.c_str(), place.x, place.y, place.width, place.height,
                             flags);
    }
    if (sdl == nullptr) {
      system.last_error = SDL_GetError();
      return nullptr;
    }
    window->opengl_ = (flags & SDL_WINDOW_OPENGL) != 0;
    window->sdl_ = sdl;
    window->sdl_id_ = SDL_GetWindowID(sdl);
    window->shown_ = options.fullscreen;
    window->apply_class_icon();
    // options.x and options.y are the frame's corner; move shifts the client inside the borders.
    if (!options.fullscreen) window->move(options.x, options.y);
    // Until the pointer moves the window hears nothing of it: a window made under a resting
    // pointer (a display mode change) starts from where the pointer really is.
    window->take_system_pointer();
  }
  // The window is listed only after every failure path, so a failed create leaves nothing behind.
  system.windows.push_back(window.get());
  return window;
}

Window::~Window() {
  WindowSystem& system = WindowSystem::get();
  // WM_DESTROY is sent while the window is still listed and its SDL window exists; afterwards its
  // timers and queued messages are removed, so no later peek_message returns a message for it.
  send(WM_DESTROY);
  system.windows.erase(std::remove(system.windows.begin(), system.windows.end(), this),
                       system.windows.end());
  for (auto it = system.timers.begin(); it != system.timers.end();)
    it = it->first.first == this ? system.timers.erase(it) : std::next(it);
  {
    std::lock_guard<std::mutex> lock(system.queue_mutex);
    std::erase_if(system.queue, [this](const Message& m) { return m.window == this; });
  }
  // Capture is released before the SDL window goes.
  if (capture_) SDL_CaptureMouse(SDL_FALSE);
  if (sdl_ != nullptr) SDL_DestroyWindow(static_cast<SDL_Window*>(sdl_));
}

void Window::take_system_pointer() {
  if (sdl_ == nullptr || !has_real_video()) return;
  auto* sdl = static_cast<SDL_Window*>(sdl_);
  int screen_x = 0, screen_y = 0, left = 0, top = 0, width = 0, height = 0;
  SDL_GetGlobalMouseState(&screen_x, &screen_y);
  SDL_GetWindowPosition(sdl, &left, &top);
  SDL_GetWindowSize(sdl, &width, &height);
  // The pointer's screen position minus the window's: pointer at (500, 300) with the window at
  // (400, 200) gives (100, 100), inside when within the window's size.
  const int x = screen_x - left;
  const int y = screen_y - top;
  note_pointer(x, y, x >= 0 && y >= 0 && x < width && y < height);
}

void Window::note_pointer(int x, int y, bool inside) {
  pointer_x_ = x;
  pointer_y_ = y;
  pointer_inside_ = inside;
  WindowSystem::get().note_pointer_change();
}

// The previous procedure is returned so a caller can forward to it or put it back.
WindowProcedure Window::set_procedure(WindowProcedure procedure) {
  WindowProcedure previous = std::move(procedure_);
  procedure_ = std::move(procedure);
  return previous;
}

// Runs the procedure at once on the calling thread; the queue is not involved.
intptr_t Window::send(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (procedure_) return procedure_(this, message, wparam, lparam);
  return default_window_procedure(this, message, wparam, lparam);
}

// shown_ records what was asked even without an SDL window; minimizing counts as shown, and
// visible() reports shown_, not SDL's flags.
void Window::show(int command) {
  auto* sdl = static_cast<SDL_Window*>(sdl_);
  switch (command) {
    case SW_HIDE:
      shown_ = false;
      if (sdl) SDL_HideWindow(sdl);
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      shown_ = true;
      if (sdl) SDL_MinimizeWindow(sdl);
      break;
    case SW_RESTORE:
      shown_ = true;
      if (sdl) {
        SDL_ShowWindow(sdl);
        SDL_RestoreWindow(sdl);
      }
      break;
    default:
      shown_ = true;
      if (sdl) SDL_ShowWindow(sdl);
      break;
  }
  // Shown, the window may stand elsewhere than where it was made (a window manager placed it).
  if (command != SW_HIDE && command != SW_MINIMIZE && command != SW_SHOWMINIMIZED)
    take_system_pointer();
}

bool Window::visible() const {
  if (sdl_ == nullptr) return false;
  return shown_;
}

bool Window::minimized() const {
  if (sdl_ == nullptr) return false;
  // Unlike visible, this asks SDL, so a minimize done by the window manager is seen.
  return (SDL_GetWindowFlags(static_cast<SDL_Window*>(sdl_)) & SDL_WINDOW_MINIMIZED) != 0;
}

void Window::raise() {
  if (sdl_ == nullptr) return;
  SDL_RaiseWindow(static_cast<SDL_Window*>(sdl_));
}

void Window::set_title(const std::string& title) {
  if (sdl_ != nullptr) SDL_SetWindowTitle(static_cast<SDL_Window*>(sdl_), title.c_str());
}

// The four border widths reuse WindowRect's fields: x left, y top, width right, height bottom; all
// zero when SDL cannot tell.
WindowRect Window::borders() const {
  WindowRect b;
  if (sdl_ == nullptr) return b;
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(static_cast<SDL_Window*>(sdl_), &top, &left, &bottom, &right) != 0)
    return b;
  return WindowRect{left, top, right, bottom};
}

void Window::move(int x, int y) {
  if (sdl_ == nullptr) return;
  const WindowRect b = borders();
  // With a left border of 4 and a title bar of 24, move(100, 100) places the client at (104, 124).
  SDL_SetWindowPosition(static_cast<SDL_Window*>(sdl_), x + b.x, y + b.y);
}

WindowRect Window::client_rect() const {
  WindowRect r;
  if (sdl_ == nullptr) return r;
  auto* sdl = static_cast<SDL_Window*>(sdl_);
  SDL_GetWindowPosition(sdl, &r.x, &r.y);
  SDL_GetWindowSize(sdl, &r.width, &r.height);
  return r;
}

WindowRect Window::frame_rect() const {
  const WindowRect client = client_rect();
  const WindowRect b = borders();
  // The inverse of move: the client's rectangle grown by the border widths on each side.
  return WindowRect{client.x - b.x, client.y - b.y, client.width + b.x + b.width,
                    client.height + b.y + b.height};
}

void Window::set_timer(uint32_t id, uint32_t period_ms) {
  // The first firing comes one period after this call; setting the same id again restarts the
  // count.
  WindowSystem::get().timers[{this, id}] = Timer{std::max<uint32_t>(period_ms, 1), tick_count()};
}

void Window::kill_timer(uint32_t id) { WindowSystem::get().timers.erase({this, id}); }

void Window::track_mouse(uint32_t hover_ms, bool leave) {
  hover_ms_ = hover_ms;
  track_leave_ = leave;
  // The hover wait counts from this call, not from the last real motion.
  last_motion_ms_ = tick_count();
}

void Window::set_capture(bool capture) {
  // The state is kept even without an SDL window; SDL is told only when there is a window and a
  // driver that shows it.
  if (capture == capture_) return;
  capture_ = capture;
  if (sdl_ != nullptr && has_real_video()) SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

intptr_t default_window_procedure(Window* window, uint32_t message, uintptr_t wparam,
                                  intptr_t lparam) {
  switch (message) {
    case WM_SYSKEYDOWN:
      // Alt+F4 turns into SC_CLOSE and then WM_CLOSE, each through send, so the window's own
      // procedure sees every step and may stop it.
      if (wparam == uintptr_t(VK_F4) && (lparam & KEY_ALT_DOWN) != 0 && window != nullptr)
        return window->send(WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are masked off before it is compared.
      if ((wparam & 0xFFF0) == SC_CLOSE && window != nullptr) return window->send(WM_CLOSE);
      if ((wparam & 0xFFF0) == SC_SCREENSAVE) WindowSystem::get().screen_saver_ok = true;
      return 0;
    // Answering 1 to WM_QUERYOPEN lets a minimized window be restored.
    case WM_QUERYOPEN: return 1;
    default: return 0;
  }
}

bool peek_message(Message* message) {
  WindowSystem& system = WindowSystem::get();
  // All pending SDL events are translated before one queued message is handed out; without the
  // events subsystem only posted messages and timers come through.
  if (SDL_WasInit(SDL_INIT_EVENTS)) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) system.translate(event);
  }
  system.run_timers_and_hover();
  std::lock_guard<std::mutex> lock(system.queue_mutex);
  if (system.queue.empty()) return false;
  *message = system.queue.front();
  system.queue.pop_front();
  return true;
}

intptr_t dispatch_message(const Message& message) {
  // A message posted with no window is still returned by peek_message but goes to no procedure.
  if (message.window == nullptr) return 0;
  return message.window->send(message.message, message.wparam, message.lparam);
}

void post_message(Window* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  WindowSystem::get().post(window, message, wparam, lparam);
}

uint32_t register_window_message(const std::string& name) {
  WindowSystem& system = WindowSystem::get();
  // The same name always gets the same number; new names get consecutive numbers from
  // WM_REGISTERED_FIRST. "a", then "b", then "a" again give FIRST, FIRST+1, FIRST.
  auto [it, added] =
      system.registered.try_emplace(name, WM_REGISTERED_FIRST + uint32_t(system.registered.size()));
  return it->second;
}

WindowRect work_area() {
  WindowSystem& system = WindowSystem::get();
  // An override replaces the system's answer here and in work_area_at.
  if (system.work_area_override) return *system.work_area_override;
  SDL_Rect bounds{0, 0, 0, 0};
  // The main screen's usable area, without panels; 1024x768 at the origin when video is not
  // running or SDL cannot tell.
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDisplayUsableBounds(0, &bounds) == 0)
    return WindowRect{bounds.x, bounds.y, bounds.w, bounds.h};
  return WindowRect{0, 0, 1024, 768};
}

WindowRect work_area_at(int x, int y) {
  WindowSystem& system = WindowSystem::get();
  if (system.work_area_override) return *system.work_area_override;
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    const int screens = SDL_GetNumVideoDisplays();
    for (int i = 0; i < screens; ++i) {
      SDL_Rect bounds{0, 0, 0, 0};
      if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
      // A point on no screen, or a screen without usable bounds, falls back to the main screen's
      // work area.
      if (x < bounds.x || y < bounds.y || x >= bounds.x + bounds.w || y >= bounds.y + bounds.h)
        continue;
      if (SDL_GetDisplayUsableBounds(i, &bounds) == 0)
        return WindowRect{bounds.x, bounds.y, bounds.w, bounds.h};
    }
  }
  return work_area();
}

WindowRect desktop_extent() {
  WindowRect extent{0, 0, 0, 0};
  // Only the right and bottom edges are gathered and x and y stay 0: two 1920x1080 screens side by
  // side give 3840x1080, and a screen left of or above the origin adds nothing.
  const auto include = [&extent](const WindowRect& r) {
    extent.width = std::max(extent.width, r.x + r.width);
    extent.height = std::max(extent.height, r.y + r.height);
  };
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    const int screens = SDL_GetNumVideoDisplays();
    for (int i = 0; i < screens; ++i) {
      SDL_Rect bounds{0, 0, 0, 0};
      if (SDL_GetDisplayBounds(i, &bounds) == 0)
        include(WindowRect{bounds.x, bounds.y, bounds.w, bounds.h});
    }
  }
  include(work_area());
  return extent;
}

void set_work_area_override(std::optional<WindowRect> area) {
  WindowSystem::get().work_area_override = area;
}

std::string last_window_error() { return WindowSystem::get().last_error; }

void refuse_full_screen_windows(bool refuse) { WindowSystem::get().full_screen_refused = refuse; }

// The screen saver state last applied by the once-a-second check in run_timers_and_hover.
bool screen_saver_allowed() { return WindowSystem::get().screen_saver_applied; }

uint64_t pointer_changes() {
  WindowSystem& system = WindowSystem::get();
  std::lock_guard<std::mutex> lock(system.pointer_mutex);
  return system.pointer_changes;
}

// Returns the counter once it differs from seen, or its unchanged value when limit_ms passes
// first; callers pass the value they last got.
uint64_t wait_for_pointer_change(uint64_t seen, uint32_t limit_ms) {
  WindowSystem& system = WindowSystem::get();
  std::unique_lock<std::mutex> lock(system.pointer_mutex);
  system.pointer_changed.wait_for(lock, std::chrono::milliseconds(limit_ms),
                                  [&system, seen] { return system.pointer_changes != seen; });
  return system.pointer_changes;
}

// Bumps the counter without a pointer change, which releases every waiter.
void wake_pointer_waiters() { WindowSystem::get().note_pointer_change(); }

std::unique_ptr<MaskCursor> MaskCursor::create(const uint8_t* and_mask, const uint8_t* xor_mask,
                                               int width, int height, int hot_x, int hot_y) {
  std::unique_ptr<MaskCursor> cursor(new MaskCursor);
  cursor->hot_x_ = hot_x;
  cursor->hot_y_ = hot_y;
  // Without video the cursor keeps only its hot spot and shows nothing.
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    // SDL's data bit is "black" and its mask bit "opaque".
    const size_t bytes = size_t(width / 8) * size_t(height);
    std::vector<uint8_t> data(bytes), mask(bytes);
    for (size_t i = 0; i < bytes; ++i) {
      // Per pixel: AND 0 with XOR 0 becomes opaque black, AND 0 with XOR 1 opaque white, and an
      // AND of 1 gives a transparent pixel.
      mask[i] = uint8_t(~and_mask[i]);
      data[i] = uint8_t(~and_mask[i] & ~xor_mask[i]);
    }
    cursor->sdl_ = SDL_CreateCursor(data.data(), mask.data(), width, height, hot_x, hot_y);
  }
  return cursor;
}

MaskCursor::~MaskCursor() {
  if (sdl_ != nullptr) {
    // An active cursor is swapped for SDL's default first, so SDL never holds a freed cursor.
    if (SDL_GetCursor() == sdl_) SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_FreeCursor(static_cast<SDL_Cursor*>(sdl_));
  }
}

void set_system_cursor(SystemCursor cursor) {
  WindowSystem& system = WindowSystem::get();
  // The choice is recorded even before video starts, so current_cursor reports it.
  system.cursor = cursor;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  // none only hides the pointer; the cursor shown before stays set for when it is shown again.
  if (cursor == SystemCursor::none) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
  switch (cursor) {
    case SystemCursor::ibeam: id = SDL_SYSTEM_CURSOR_IBEAM; break;
    case SystemCursor::no: id = SDL_SYSTEM_CURSOR_NO; break;
    case SystemCursor::size_all: id = SDL_SYSTEM_CURSOR_SIZEALL; break;
    case SystemCursor::size_nesw: id = SDL_SYSTEM_CURSOR_SIZENESW; break;
    case SystemCursor::size_ns: id = SDL_SYSTEM_CURSOR_SIZENS; break;
    case SystemCursor::size_nwse: id = SDL_SYSTEM_CURSOR_SIZENWSE; break;
    case SystemCursor::size_we: id = SDL_SYSTEM_CURSOR_SIZEWE; break;
    case SystemCursor::wait: id = SDL_SYSTEM_CURSOR_WAIT; break;
    default: break;
  }
  // Each kind of system cursor is made once and kept for the process; a kind SDL cannot make
  // leaves the current cursor in place. Unlisted kinds use the arrow.
  SDL_Cursor*& made = system.system_cursors[cursor];
  if (made == nullptr) made = SDL_CreateSystemCursor(id);
  if (made != nullptr) SDL_SetCursor(made);
  SDL_ShowCursor(SDL_ENABLE);
}

void set_cursor(const MaskCursor* cursor) {
  WindowSystem& system = WindowSystem::get();
  // A null cursor means the system arrow.
  if (cursor == nullptr) {
    set_system_cursor(SystemCursor::arrow);
    return;
  }
  // custom is recorded even when the cursor has no SDL cursor, which leaves the pointer's look
  // unchanged.
  system.cursor = SystemCursor::custom;
  if (cursor->sdl_ != nullptr) {
    SDL_SetCursor(static_cast<SDL_Cursor*>(cursor->sdl_));
    SDL_ShowCursor(SDL_ENABLE);
  }
}

SystemCursor current_cursor() { return WindowSystem::get().cursor; }

}  // namespace platform

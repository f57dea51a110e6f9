// Screen-saver mode ("-screensaver"): the program runs as the desktop's screen saver and ends
// at the user's first sign of life. Every window message passes the filter here before the
// window procedure sees it.
//
// Two steps of the classic screen-saver protocol have nothing to stand for on this system: the
// password check of the old Windows family (its control-panel library asked for the password
// before the saver could close, and the system was told that a saver runs), and with it the
// hand-over of the screen to that dialog. The desktop's own locker asks for passwords here, so
// the filter simply closes.
#include "lark/LarkAppBase.h"
#include "platform/Clock.h"
#include "platform/DesktopIdle.h"
#include "platform/Window.h"

namespace Lark {

using namespace platform;

namespace {
// Pointer moves that still count as jitter; the next one ends the screen saver.
constexpr int kSaverMovesAllowed = 3;
// A monitor-power command wakes the screen with messages of its own for this long.
constexpr uint32_t kMonitorPowerGraceMs = 1000;
}  // namespace

bool LarkAppBase::ScreenSaverFilter(platform::Window* window, uint32_t message, uintptr_t wparam,
                                    intptr_t lparam, intptr_t* result) {
  // Once closing has begun, everything passes (the posted WM_CLOSE among them).
  if (mSaverClosing) return false;
  bool close = false;
  bool exemptAfterMonitorPower = false;
  switch (message) {
    case WM_CREATE:
      // The pointer's place when the window appears, in its client coordinates.
      if (!mSaverPointerKnown && window != nullptr && window == mMainWindow.get()) {
        mSaverPointerKnown = true;
        int x = 0;
        int y = 0;
        desktop_pointer_position(&x, &y);
        const WindowRect client = window->client_rect();
        mSaverPointerX = x - client.x;
        mSaverPointerY = y - client.y;
      }
      return false;
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
      if (wparam != 0) return false;
      close = true;
      exemptAfterMonitorPower = true;
      break;
    case WM_SYSCOMMAND:
      switch (wparam & 0xFFF0) {
        case SC_SCREENSAVE:
        case SC_CLOSE:
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW: *result = 0; return true;
        default: return false;
      }
    case WM_MOUSEMOVE: {
      const int x = lparam_x(lparam);
      const int y = lparam_y(lparam);
      if (!mSaverPointerKnown || x != mSaverPointerX || y != mSaverPointerY) {
        mSaverPointerKnown = true;
        mSaverPointerX = x;
        mSaverPointerY = y;
        ++mSaverMoves;
      }
      if (mSaverMoves <= kSaverMovesAllowed) {
        *result = 0;
        return true;
      }
      close = true;
      exemptAfterMonitorPower = true;
      break;
    }
    case WM_CLOSE:
      close = true;
      exemptAfterMonitorPower = true;
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: close = true; break;
    default: return false;
  }
  if (!close || window == nullptr || window != mMainWindow.get()) return false;
  if (exemptAfterMonitorPower && mLastMonitorPowerTick != 0 &&
      tick_count() - mLastMonitorPowerTick < kMonitorPowerGraceMs)
    return false;
  mSaverClosing = true;
  post_message(window, WM_CLOSE);
  return false;
}

}  // namespace Lark

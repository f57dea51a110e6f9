// Idle blanking: a windowed game left alone stops updating, drawing and presenting shortly
// before the desktop's screen saver is due, so that the screen saver starts over a still
// window; input brings the game back. The desktop's answers come through the platform layer.
#include <algorithm>

#include "lark/LarkAppBase.h"
#include "lark/widgets/WidgetManager.h"
#include "platform/Clock.h"
#include "platform/DesktopIdle.h"
#include "vorna/Log.h"

namespace Lark {

namespace {
// The desktop's screen-saver settings are read again this often.
constexpr uint32_t kSaverSettingsMs = 10000;
// The game blanks this long before the screen saver is due.
constexpr int kBlankAheadSeconds = 2;
// While blanked the loop wakes this often: to pump the window's messages and, once a second,
// to look for input.
constexpr uint32_t kBlankedSleepMs = 100;
}  // namespace

void LarkAppBase::SetIdleBlanked(bool blanked) {
  if (blanked == mIdleBlanked) return;
  mIdleBlanked = blanked;
  if (blanked) return;
  // Back from blanking: everything is drawn again, and the time spent blanked is not caught up.
  if (mWidgetManager != nullptr) mWidgetManager->InvalidateAll();
  mUpdateFTimeAcc = 0;
  mLastTime = platform::millisecond_time();
}

void LarkAppBase::CheckIdleBlanking(uint32_t now) {
  if (mScreenSaverMode || !mIsPhysWindowed) {
    SetIdleBlanked(false);
    return;
  }
  platform::DesktopIdle desktop;
  std::string why;
  if (!platform::query_desktop_idle(&desktop, &why)) {
    if (!mIdleUnknownLogged) {
      mIdleUnknownLogged = true;
      vorna::channel::info().line()
          << "Idle blanking off: the desktop's idle time is unknown (" << why << ")" << std::endl;
    }
    SetIdleBlanked(false);
    return;
  }
  if (!mSaverSettingsRead || now - mLastSaverSettingsRead > kSaverSettingsMs) {
    mSaverSettingsRead = true;
    mLastSaverSettingsRead = now;
    mIdleLimitMs = uint32_t(std::max(desktop.saver_timeout_s - kBlankAheadSeconds, 1)) * 1000;
    mDesktopSaverEnabled = desktop.saver_enabled;
    if (!mDesktopSaverEnabled) SetIdleBlanked(false);
  }
  // The desktop's last input, wherever it went; never later than now.
  mLastInputTick = now - desktop.idle_ms;
  if (!mDesktopSaverEnabled) return;
  const uint32_t idle = now - mLastInputTick;
  if (mIdleBlanked) {
    // The screen saver shows: the game stays blanked under it.
    if (!desktop.saver_running && idle < mIdleLimitMs) SetIdleBlanked(false);
  } else if (idle > mIdleLimitMs) {
    SetIdleBlanked(true);
  }
}

bool LarkAppBase::IdleBlankedStep(bool allowSleep) {
  // No update and no picture: DrawDirtyStuff only runs the idle check while blanked. The next
  // step pumps the window's messages.
  mUpdateState = UPDATESTATE_PROCESS_DONE;
  mStepsSinceDraw = 0;
  DrawDirtyStuff();
  if (mIdleBlanked) {
    if (!allowSleep) return false;
    ++mSleepCount;
    platform::clock_sleep_ms(kBlankedSleepMs);
  }
  ProcessSafeDeleteList();
  return true;
}

}  // namespace Lark

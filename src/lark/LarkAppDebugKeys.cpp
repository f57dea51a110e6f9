// The developer keys: profiler, statistics overlay, wireframe view, slow motion and stepping.
#include "lark/LarkAppBase.h"
#include "lark/PerformanceTimer.h"
#include "lark/widgets/WidgetManager.h"
#include "platform/Clock.h"
#include "platform/WindowMessages.h"

namespace Lark {

namespace {
constexpr int kKeyF2 = 0x71;
constexpr int kKeyF3 = 0x72;
constexpr int kKeyF10 = 0x79;

// Live tuning of constants does not exist in this program yet: there is nothing to re-read.
bool RereadTunables() { return false; }
}  // namespace

bool LarkAppBase::OnDebugKey(int key) {
  const bool shift = mWidgetManager->IsKeyDown(platform::VK_SHIFT);
  const bool ctrl = mWidgetManager->IsKeyDown(platform::VK_CONTROL);
  const bool alt = mWidgetManager->IsKeyDown(platform::VK_MENU);
  const auto restartTiming = [this] {
    mUpdateFTimeAcc = 0.0;
    mLastTime = platform::millisecond_time();
  };
  if (key == 'R' && alt) {
    // No sound: the system's sound file has no stand-in.
    if (!RereadTunables()) ClearKeyStates();
    return false;
  }
  switch (key) {
    case kKeyF2:
      if (Profiler::IsActive()) {
        Profiler::Stop();
        MessageBoxNarrow(Profiler::GetReport(), "Perf Results", 0);
      } else {
        Profiler::Start(false);
      }
      restartTiming();
      return false;
    case kKeyF3:
      if (shift) {
        mInfoMode = (mInfoMode + 1) % 2;
        mShowInfoOverlay = true;
      } else {
        mShowInfoOverlay = !mShowInfoOverlay;
      }
      mWidgetManager->InvalidateAll();
      return false;
    case platform::VK_F5: mWireframe = !mWireframe; return false;
    case kKeyF10:
      if (ctrl) {
        mUpdateMultiplier = mUpdateMultiplier == 0.25 ? 1.0 : 0.25;
      } else if (shift) {
        mStepMode = 0;
        restartTiming();
      } else {
        mStepMode = 1;
      }
      return true;
    default: return false;
  }
}

}  // namespace Lark

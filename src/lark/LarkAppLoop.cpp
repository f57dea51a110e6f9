// The main loop: message pumping, the fixed-rate and refresh-paced timing of logical updates,
// drawing and presenting, and the deferred deletion of widgets.
#include <algorithm>
#include <cmath>

#include "lark/LarkAppBase.h"
#include "lark/graphics/D3DInterface.h"
#include "lark/graphics/DDInterface.h"
#include "lark/sound/MusicInterface.h"
#include "lark/sound/SoundManager.h"
#include "lark/widgets/WidgetManager.h"
#include "platform/Clock.h"
#include "platform/SingleInstance.h"
#include "platform/Termination.h"
#include "platform/Threads.h"
#include "platform/Window.h"
#include "vorna/Profiler.h"

namespace Lark {

namespace {

// A still screen's frame lasts about this long (two refreshes at 60 Hz, three at 100 Hz): short
// enough that the toolkit's clock, which catches up at most three 10 ms steps at once, never
// drops one.
constexpr double kStillFrameMs = 34.0;
// Frames in a row without anything drawn before the screen counts as still.
constexpr int kFramesBeforeStill = 6;

// The 3-D path's back buffer keeps what is drawn from one frame to the next, the cursor too:
// once the cursor has moved, changed or gone since it was last presented, the place it was
// presented at is drawn again (showing what lies under it), and the frame is then presented with
// the cursor where it is now, if it shows.
void EraseLeftCursor(LarkAppBase& app) {
  DDInterface* display = app.mDDInterface;
  if (display == nullptr || !display->mIs3D) return;
  std::lock_guard<std::recursive_mutex> lock(app.GetDisplayLock());
  const Rect left = display->mCursorLeftRect;
  if (left.mWidth <= 0 || left.mHeight <= 0) return;
  const bool moved = display->mWantedCursorX != display->mDrawnCursorX ||
                     display->mWantedCursorY != display->mDrawnCursorY;
  if (!moved && !app.mCursorChanged && display->mCursorDrawer != nullptr) return;
  app.mWidgetManager->InvalidateArea(left);
  display->mCursorLeftRect = Rect();
}

// A later copy's wake-up is looked for this often.
constexpr uint32_t kInstanceCheckMs = 100;

}  // namespace

void LarkAppBase::RunLoop() {
  while (!mShutdown) {
    mAbortUpdateStep = false;
    UpdateApp();
  }
}

bool LarkAppBase::UpdateApp() {
  bool updated = false;
  for (;;) {
    if (!UpdateAppStep(&updated)) return false;
    if (updated) return true;
  }
}

bool LarkAppBase::UpdateAppStep(bool* updated) {
  vorna::ProfileScope scope("LarkAppBase::UpdateAppStep");
  bool dummy = false;
  if (updated == nullptr) updated = &dummy;
  *updated = false;
  if (mAbortUpdateStep) return false;
  if (mUpdateState == UPDATESTATE_PROCESS_DONE) mUpdateState = UPDATESTATE_MESSAGES;
  ++mUpdateAppDepth;
  if (mUpdateState == UPDATESTATE_MESSAGES) {
    vorna::ProfileScope messages("LarkAppBase::UpdateAppStep.UPDATESTATE_MESSAGES");
    platform::Message message;
    while (!mShutdown && platform::peek_message(&message)) platform::dispatch_message(message);
    // A later copy of the program asked this one to come to the front.
    if (mInstanceLock != nullptr) {
      const uint32_t now = platform::millisecond_time();
      if (!mInstanceChecked || now - mLastInstanceCheck >= kInstanceCheckMs) {
        mInstanceChecked = true;
        mLastInstanceCheck = now;
        if (mInstanceLock->take_notification() && mMainWindow)
          WindowProc(mMainWindow.get(), mNotifyMessage, 0, 0);
      }
    }
    if (!ReplayDeferredMessages(false)) mUpdateState = UPDATESTATE_PROCESS_1;
  } else {
    switch (mStepMode) {
      case 0: {
        vorna::ProfileScope process("LarkAppBase::UpdateAppStep.Process");
        const int before = mUpdateCount;
        Process(mAllowSleep);
        *updated = mUpdateCount != before;
        break;
      }
      case 2: {
        vorna::ProfileScope sleep("LarkAppBase::UpdateAppStep.Sleep");
        platform::clock_sleep_ms(uint32_t(mFrameTime));
        mUpdateState = UPDATESTATE_PROCESS_DONE;
        break;
      }
      case 1: {
        vorna::ProfileScope frames("LarkAppBase::UpdateAppStep.DoUpdateFrames");
        mStepMode = 2;
        DoUpdateFrames();
        RunFractionalUpdate(1.0f);
        DrawDirtyStuff();
        break;
      }
      default: break;
    }
  }
  --mUpdateAppDepth;
  return true;
}

void LarkAppBase::AccumulateFrameTime() {
  const uint32_t now = platform::millisecond_time();
  if (mLastTime != 0) {
    const int elapsed = int(now - mLastTime);
    mUpdateFTimeAcc = std::min(mUpdateFTimeAcc + elapsed, 200.0);
  }
  mLastTime = now;
}

bool LarkAppBase::Process(bool allowSleep) {
  vorna::ProfileScope scope("LarkAppBase::Process");
  if (mVariableRate) return ProcessUnfixed();
  if (mShutdownRequested || platform::termination_requested()) Shutdown();

  const bool paced = !mPlayingBack && mVSyncUpdates && !mLastDrawWasEmpty && !mVSyncBroken &&
                     (!mIsPhysWindowed || mWaitForVSync);
  double step = 0.0;
  float fraction = 1.0f;
  if (mVSyncUpdates) {
    step = 1000.0 / mRefreshRate / mUpdateMultiplier;
    fraction = float(1000.0 / (double(mFrameTime) * mRefreshRate));
  } else {
    step = mFrameTime / mUpdateMultiplier;
  }
  if (!paced) {
    const int span = StillFrameSpan(step);
    step *= span;
    fraction *= float(span);
  }
  mCurrentFrameTime = mFrameTime;
  if (FastForwardDemo(fraction, allowSleep)) return true;
  if (mIdleBlanked) return IdleBlankedStep(allowSleep);

  if (!mPaused && mUpdateMultiplier > 0) {
    const uint32_t now = platform::millisecond_time();
    int slept = 0;
    if (!paced) AccumulateFrameTime();
    bool drawOrSleep = true;
    bool forceDraw = false;
    if (mUpdateState == UPDATESTATE_PROCESS_1) {
      vorna::ProfileScope decide("LarkAppBase::Process.UPDATESTATE_PROCESS_1");
      ++mStepsSinceDraw;
      forceDraw = mStepsSinceDraw >= int(std::ceil(mUpdateMultiplier * 10)) && mLoadingAcknowledged;
      if (!forceDraw) {
        double threshold = step;
        if (paced) threshold = mHasPendingDraw ? double(int(0.75 * step)) : 0.0;
        if (mUpdateFTimeAcc >= threshold) {
          if (!mPlayingBack && mUpdateMultiplier == 1.0) {
            ++mRateCheckCount;
            if (mRateCheckCount >= (mFrameTime + 999) / mFrameTime) {
              if (int(now - mRateCheckTime) > 800) {
                mRateCheckFast = 0;
              } else if (++mRateCheckFast >= 3) {
                mVSyncBroken = true;
              }
              mRateCheckTime = now;
              mRateCheckCount = 0;
            }
          }
          if (DoUpdateFrames()) mUpdateState = UPDATESTATE_PROCESS_2;
          mHasPendingDraw = true;
          drawOrSleep = false;
        }
      }
    } else if (mUpdateState == UPDATESTATE_PROCESS_2) {
      vorna::ProfileScope catchUp("LarkAppBase::Process.UPDATESTATE_PROCESS_2");
      mUpdateState = UPDATESTATE_PROCESS_DONE;
      mUpdateFractionAcc += fraction - 1.0;
      ProcessSafeDeleteList();
      while (mUpdateFractionAcc >= 1.0) {
        ++mStepsSinceDraw;
        if (!DoUpdateFrames()) break;
        ProcessSafeDeleteList();
        mUpdateFractionAcc -= 1.0;
      }
      RunFractionalUpdate(fraction);
      ProcessSafeDeleteList();
      if (paced)
        mUpdateFTimeAcc = std::max(mUpdateFTimeAcc - step - double(0.2f), 0.0);
      else
        mUpdateFTimeAcc -= step;
      drawOrSleep = false;
    }
    if (drawOrSleep) {
      mUpdateState = UPDATESTATE_PROCESS_DONE;
      mStepsSinceDraw = 0;
      // A pending draw waits for its frame (frames come at most at the display's refresh); the
      // loop sleeps until that frame or the next update, whichever comes first.
      const int drawWait = mHasPendingDraw && !forceDraw ? DrawWaitMs(now) : 0;
      bool drew = false;
      if (mHasPendingDraw && drawWait <= 0) {
        DrawDirtyStuff();
        drew = true;
        // Unpaced, the rest of the step is slept right after the frame, not after another
        // round of messages: a still screen costs one wake-up a step, not two.
        if (!paced && allowSleep) AccumulateFrameTime();
      }
      if (!drew || (!paced && allowSleep)) {
        // Rounded up: a step of a fractional length (16.7 ms at 60 Hz) would otherwise leave the
        // loop spinning through the last part of a millisecond.
        int ms = int(std::ceil(step - mUpdateFTimeAcc));
        // Paced updates wait for the frame: their time is counted when it is shown.
        if (mHasPendingDraw) ms = paced ? drawWait : std::min(ms, drawWait);
        if (ms >= 1) {
          if (!allowSleep) return false;
          vorna::ProfileScope sleep("LarkAppBase::Process.Sleep");
          ++mSleepCount;
          platform::clock_sleep_ms(uint32_t(ms));
          slept = ms;
        }
      }
    }
    // While a loading thread runs, leave it about two thirds of the processor.
    if (mLoaderPriority && !mLoaderDone) {
      const int busy = int(platform::millisecond_time() - uint32_t(slept) - now);
      const int wait = std::min(2 * busy - slept, 250);
      if (wait >= 0) {
        if (!allowSleep) return false;
        platform::clock_sleep_ms(uint32_t(wait));
      }
    }
  }
  ProcessSafeDeleteList();
  return true;
}

int LarkAppBase::DrawWaitMs(uint32_t now) const {
  if (mRefreshRate <= 0) return 0;
  const uint32_t frame = uint32_t(1000 / mRefreshRate);
  const uint32_t since = now - mLastPresent;
  return since >= frame ? 0 : int(frame - since);
}

int LarkAppBase::StillFrameSpan(double refreshStep) const {
  if (mStillFrames < kFramesBeforeStill || mPlayingBack || !mLoadingAcknowledged ||
      refreshStep <= 0.0)
    return 1;
  return std::max(1, int(kStillFrameMs / refreshStep));
}

bool LarkAppBase::ProcessUnfixed() {
  vorna::ProfileScope scope("LarkAppBase::ProcessUnfixed");
  if (mShutdownRequested || platform::termination_requested()) Shutdown();
  AccumulateFrameTime();
  const int whole = int(mUpdateFTimeAcc);
  mCurrentFrameTime = whole;
  mUpdateFTimeAcc -= whole;
  if (!mPaused && whole > 0 && DoUpdateFrames()) DrawDirtyStuff();
  ProcessSafeDeleteList();
  mUpdateState = UPDATESTATE_PROCESS_DONE;
  return true;
}

bool LarkAppBase::DoUpdateFrames() {
  if (mIdleBlanked) return false;
  if (!DemoAllowsUpdate()) return false;
  if (mLoaderDone && !mLoadingAcknowledged && DemoAllowsLoadingDone()) {
    mLoadingAcknowledged = true;
    RaiseMainThreadPriority(false);
    mLoaderPriority = false;
    if (mRecording) RecordDemoHeader(false, 9);
    OnLoadingDone();
  }
  UpdateFrames();
  return true;
}

void LarkAppBase::UpdateFrames() {
  vorna::ProfileScope scope("UpdateFrames()");
  ++mUpdateCount;
  OnUpdateCounted();
  if (!mMinimized) mWidgetManager->UpdateOnce();
  if (mMusicInterface != nullptr) mMusicInterface->Update();
  if (mSoundManager != nullptr) mSoundManager->Update();
  PurgeUnusedSharedImages();
}

void LarkAppBase::RunFractionalUpdate(float fraction) {
  vorna::ScopedRandomSequence frame(mFrameRandom);
  if (mVSyncUpdates && !mMinimized) mWidgetManager->UpdateOnceFraction(fraction);
}

bool LarkAppBase::DrawDirtyStuff() {
  vorna::ProfileScope scope("LarkAppBase::DrawDirtyStuff");
  vorna::ScopedRandomSequence frame(mFrameRandom);
  UpdateOverlays();
  const uint32_t now = platform::millisecond_time();
  if (now - mLastIdleCheck > 1000) {
    mLastIdleCheck = now;
    CheckIdleBlanking(now);
  }
  if (!mIdleBlanked) {
    EraseLeftCursor(*this);
    mDrawing = true;
    ResetDrawStats();
    const bool drew = mWidgetManager->DrawScreen();
    mDrawing = false;
    mStillFrames = drew ? 0 : std::min(mStillFrames + 1, kFramesBeforeStill);
    // An unchanged screen is presented again once a second; the first frame is presented at
    // once, so the window shows the game as soon as there is a loop.
    const bool due = drew || mPresentCount == 0 || now - mLastPresent > 1000 || mCursorChanged;
    if (due && int32_t(now - mNextPresent) >= 0) {
      ++mPresentCount;
      mLastDrawWasEmpty = false;
      mDrawTime += int(platform::millisecond_time() - now);
      PlaceOverlays();
      mLastPresent = platform::millisecond_time();
      Redraw(0);
      AccumulateFrameTime();
      const uint32_t end = platform::millisecond_time();
      mScreenBltTime += int(end - mLastPresent);
      mPresentEnd = end;
      if (mLoaderStarted && !mLoaderDone) {
        uint32_t next = mNextPresent + uint32_t(std::max(int(end - now), 15) + 35);
        if (int32_t(end - next) >= 0) next = end;
        mNextPresent = next;
      } else {
        mNextPresent = end;
      }
      mHasPendingDraw = false;
      mCursorChanged = false;
      return true;
    }
  }
  mHasPendingDraw = false;
  mLastDrawWasEmpty = true;
  return false;
}

void LarkAppBase::Redraw(int) {
  vorna::ProfileScope scope("LarkAppBase::Redraw");
  if (mDrawing || mShutdown || mIdleBlanked || mDDInterface == nullptr) return;
  const bool was3D = mDDInterface->mIs3D;
  if (mDDInterface->Redraw()) {
    ++mScreenUpdates;
    return;
  }
  // A failure on the 3-D path made the display leave 3-D mode, and it has no 2-D surfaces: set
  // it up again in 2-D, as when 3-D cannot start, instead of showing a frozen screen.
  if (was3D && !mDDInterface->mIs3D) {
    LogSoftwareFallback(gD3DLastError);
    mDDInterface->mIs3D = true;  // the mode change below switches from 3-D
    ChangeDisplayMode(mIsWindowed, false, false);
  }
}

void LarkAppBase::DeferWidgetDeletion(Widget* widget) {
  mSafeDeleteList.emplace_back(mUpdateAppDepth, widget);
}

void LarkAppBase::ProcessSafeDeleteList() {
  vorna::ProfileScope scope("LarkAppBase::ProcessSafeDeleteList");
  for (auto it = mSafeDeleteList.begin(); it != mSafeDeleteList.end();) {
    if (it->first < mUpdateAppDepth) {
      ++it;
      continue;
    }
    Widget* widget = it->second;
    it = mSafeDeleteList.erase(it);
    delete widget;
  }
}

}  // namespace Lark

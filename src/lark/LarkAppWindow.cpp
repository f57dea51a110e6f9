// The main window and the display, the window procedure and the replay of queued input at the
// main loop's safe point.
#include <algorithm>
#include <cstdio>
#include <mutex>

#include "lark/LarkAppBase.h"
#include "lark/graphics/D3DDisplay.h"
#include "lark/graphics/DDImage.h"
#include "lark/graphics/DDInterface.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/sound/SoundManager.h"
#include "lark/widgets/WidgetManager.h"
#include "platform/Clock.h"
#include "platform/Debugger.h"
#include "platform/MemoryDisplay.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "platform/WindowPresenter.h"
#include "vorna/Log.h"

namespace Lark {

using namespace platform;

namespace {
// Creates and recreates the main window and its display, choosing between full screen and a window
// and between the 3-D and software paths, and falls back from one to another when the display
// fails. CreateMainWindow, InitDisplay, ChangeDisplayMode and SwitchHardwareAcceleration call one
// another, so a failed mode ends in a nested call with changed flags. WindowProc answers a few
// messages at once and queues the rest in mDeferredMessages. ReplayDeferredMessages later drains
// that queue at the main loop, recording each message into a demo or dropping live input during
// playback. kLoopTimerId names the window timer set at mFrameTime, whose WM_TIMER messages the
// queue collapses.
constexpr uint32_t kLoopTimerId = 100;
}  // namespace

// Returns an owning raw pointer; CreateMainWindow stores it in mDDInterface and calls this only
// while that is null.
DDInterface* LarkAppBase::NewDisplay() { return new DDInterface(this); }

bool LarkAppBase::IsAppWindow(const platform::Window* window) const {
  return window != nullptr && (window == mMainWindow.get() || window == mInvisWindow.get());
}

// The procedure is a captureless lambda that finds the app through the window's user data. Once
// user data is cleared, as CreateMainWindow does before dropping a window, later messages go to
// the default procedure.
void LarkAppBase::AttachWindow(platform::Window* window) {
  if (window == nullptr) return;
  window->set_user_data(this);
  window->set_procedure(
      [](platform::Window* w, uint32_t message, uintptr_t wparam, intptr_t lparam) -> intptr_t {
        auto* app = static_cast<LarkAppBase*>(w->user_data());
        if (app == nullptr) return default_window_procedure(w, message, wparam, lparam);
        return app->WindowProc(w, message, wparam, lparam);
      });
  // As a window made by the system is told at its making.
  window->send(WM_CREATE);
}

// Copies the client rectangle into the frame handed to the display's Init. The frame is made on
// first use, and it is left as it was while there is no main window.
void LarkAppBase::UpdateWindowFrame() {
  if (!mWindowFrame) mWindowFrame = std::make_unique<platform::dd::WindowFrame>();
  if (!mMainWindow) return;
  const WindowRect client = mMainWindow->client_rect();
  mWindowFrame->x = client.x;
  mWindowFrame->y = client.y;
  mWindowFrame->width = client.width;
  mWindowFrame->height = client.height;
}

// Clears the presenter on both display devices, skipping null ones.
void LarkAppBase::DetachDisplayPresenter() {
  if (mDDInterface == nullptr) return;
  // The presenter's texture belongs to the window's renderer: it goes before the window does.
  for (const auto& device : {mDDInterface->mDirectDraw, mDDInterface->mDirectDraw7})
    if (device) device->set_presenter(nullptr);
}

void LarkAppBase::CreateMainWindow() {
  std::unique_lock<std::recursive_mutex> lock(mDisplayLock);
  // Teardown order: the presenter goes first, user data is cleared so late messages no longer
  // reach this app, and the widget manager drops the screen image of the old display.
  if (mMainWindow) {
    DetachDisplayPresenter();
    mMainWindow->set_user_data(nullptr);
    mMainWindow.reset();
    mWidgetManager->mScreenImage = nullptr;
  }
  // The stored choice of the 3-D path, read when the display is first made; the window is made
  // for OpenGL only when it is wanted.
  if (mDDInterface == nullptr) {
    // A missing or non-number Is3D keeps the current mIs3D.
    int stored = 0;
    if (ReadRegistryInt("Is3D", &stored)) mIs3D = stored != 0;
  }
  const std::string title = wide_to_utf8(mTitle);
  WindowOptions options;
  options.title = title;
  options.width = mWidth;
  options.height = mHeight;
  options.opengl = mIs3D;
  // Playback always uses a window, whatever the stored mode.
  if (mPlayingBack || mIsWindowed) {
    // The screen the window was on, or the main one when that screen is gone.
    const WindowRect area = work_area_at(mPreferredX, mPreferredY);
    // The window is made at 64,64 and moved afterwards, because its outer size, frame included, is
    // known only once it exists.
    options.x = 64;
    options.y = 64;
    mMainWindow = platform::Window::create(options);
    if (mMainWindow) {
      const WindowRect frame = mMainWindow->frame_rect();
      const int outerWidth = frame.width > 0 ? frame.width : mWidth;
      const int outerHeight = frame.height > 0 ? frame.height : mHeight;
      int x = 64;
      int y = 64;
      // -1,-1 means no stored spot. Example: work area 0,0,1920x1040, outer size 800x600 and
      // preferred -20,1500 ... x is clamped to 4, while a preferred x of 1500 gives 1500+800 >=
      // 1916, so x becomes 1920-800-4 = 1116.
      if (mPreferredX != -1 || mPreferredY != -1) {
        x = mPreferredX;
        y = mPreferredY;
        x = std::max(x, area.x + 4);
        y = std::max(y, area.y + 4);
        if (x + outerWidth >= area.x + area.width - 4) x = area.x + area.width - outerWidth - 4;
        if (y + outerHeight >= area.y + area.height - 4) y = area.y + area.height - outerHeight - 4;
      } else {
        // Example: a 1920x1080 area and an 800x600 window give x 560 and y int(0.382*480) = 183,
        // above the centre.
        x = area.x + (area.width - outerWidth) / 2;
        y = area.y + int(0.382 * (area.height - outerHeight));
      }
      mMainWindow->move(x, y);
    }
    mIsPhysWindowed = true;
  } else {
    options.fullscreen = true;
    // The screen the window was on, or the main one.
    options.x = mPreferredX;
    options.y = mPreferredY;
    mMainWindow = platform::Window::create(options);
    mIsPhysWindowed = false;
    // With mForceFullscreen set there is no fallback: the failure is logged below and the display
    // set-up fails. The nested call rebuilds the window and the display with the windowed flags
    // set.
    if (!mMainWindow && !mForceFullscreen) {
      // The window system gives no full-screen window: the game plays in a window.
      vorna::channel::warning().line()
          << "Full screen: no full-screen window can be made (" << last_window_error()
          << "); playing in a window" << std::endl;
      mForceWindowed = true;
      mIsWindowed = true;
      lock.unlock();
      CreateMainWindow();
      return;
    }
  }
  if (!mMainWindow) {
    // Without a window there is nothing to show: the display's set-up fails below.
    vorna::channel::error().line() << "Main window: " << last_window_error() << std::endl;
  }
  AttachWindow(mMainWindow.get());
  lock.unlock();
  // The display objects are made only once; later calls reuse them with the new window.
  if (mDDInterface == nullptr) {
    // The 3-D path draws through a display of its own, made once for the whole run.
    if (mD3DInterface == nullptr) {
      mOwnedDisplay3D = std::make_unique<D3DDisplay>();
      mD3DInterface = mOwnedDisplay3D.get();
    }
    mDDInterface = NewDisplay();
    mDDInterface->mCursorWidth = mCursorAreaWidth;
    mDDInterface->mCursorHeight = mCursorAreaHeight;
  }

  const int result = InitDisplay();
  // A windowed colour-depth failure switches to full screen for the rest of the run. If windowed
  // play was already forced there is no mode left, and the program exits.
  if (mIsWindowed && result == DDInterface::RESULT_INVALID_COLORDEPTH) {
    if (mForceWindowed) {
      ErrorBoxWide(
          GetString("PLEASE_SET_COLOR_DEPTH", L"Please set your desktop color depth to 16 bit."));
      DoExit(1);
    }
    mForceFullscreen = true;
    ChangeDisplayModeWindowed(false);
    return;
  }
  // SwitchHardwareAcceleration reinitialises the display in software itself, so this call ends
  // here.
  if (mIsWindowed && result == DDInterface::RESULT_3D_FAIL) {
    LogSoftwareFallback(mDDInterface->mErrorText);
    SwitchHardwareAcceleration(false, true);
    return;
  }
  // A full screen that cannot take the display falls back to a window, and the code below still
  // runs after the nested call returns.
  if (!mIsWindowed &&
      (result == DDInterface::RESULT_EXCLUSIVE_FAIL ||
       result == DDInterface::RESULT_DISPCHANGE_FAIL || result == DDInterface::RESULT_3D_FAIL)) {
    mForceWindowed = true;
    ChangeDisplayModeWindowed(true);
  } else if (result != 0) {
    if (mDDInterface->mIs3D) {
      LogSoftwareFallback(mDDInterface->mErrorText);
      SwitchHardwareAcceleration(false, true);
      return;
    }
    ShowFatalDisplayError(result);
  }
  // Success, or a window that replaced a failed full screen.
  mActive = true;
  // Coming back from a minimised state undoes the focus mute when mMuteOnLostFocus is set.
  if (mMinimized) {
    mMinimized = false;
    if (mMuteOnLostFocus) Unmute(true);
    UpdateFocusState();
  }
  RefreshImagePalettes();
  mWidgetManager->mScreenImage = mDDInterface->GetScreenImage();
  mWidgetManager->InvalidateAll();
  // Each new window gets the loop timer afresh, at mFrameTime.
  if (mMainWindow) mMainWindow->set_timer(kLoopTimerId, uint32_t(mFrameTime));
}

// Only a visible, unminimised real window in windowed play is remembered; playback never changes
// the stored spot.
void LarkAppBase::RememberWindowPosition() {
  if (mPlayingBack || !mIsWindowed || !mIsPhysWindowed || mMainWindow == nullptr ||
      !mMainWindow->visible() || mMainWindow->minimized())
    return;
  const WindowRect frame = mMainWindow->frame_rect();
  mPreferredX = frame.x;
  mPreferredY = frame.y;
}

void LarkAppBase::LogSoftwareFallback(const std::string& reason) {
  vorna::channel::warning().line() << "Display: the 3-D device failed ("
                                   << (reason.empty() ? std::string("no reason given") : reason)
                                   << "); drawing in software" << std::endl;
}

// Shows the result's text followed by the display's own error text, then exits with 1.
void LarkAppBase::ShowFatalDisplayError(int result) {
  ErrorBoxWide(GetString("FAILED_INIT_DIRECTDRAW", L"Failed to initialize DirectDraw: ") +
               utf8_to_wide(DDInterface::GetResultText(result)) + L" " +
               utf8_to_wide(mDDInterface->mErrorText));
  DoExit(1);
}

// Returns 0 on success or the display's result code. On success it hooks the presenters to the
// window, records the display settings and recomputes the game area and the pointer mapping.
int LarkAppBase::InitDisplay() {
  OnBeforeDisplayInit();
  FreeImageCaches();
  // A missing window, or one without a surface, fails before the display is touched.
  if (mMainWindow == nullptr || !mMainWindow->has_surface()) {
    mDDInterface->mErrorText = "no window to show the display in";
    return DDInterface::RESULT_FAIL;
  }
  UpdateWindowFrame();
  // In a window system the 3-D display presents into the main window; without one (the dummy
  // driver) it draws headless.
  if (auto* d3d = dynamic_cast<D3DDisplay*>(mD3DInterface)) {
    d3d->SetWindow(platform::has_real_video() ? mMainWindow->sdl_window() : nullptr);
  }
  const int result = mDDInterface->Init(mWindowFrame.get(), mIsPhysWindowed);
  // The refresh rate is taken even when Init fails.
  mRefreshRate = mDDInterface->mRefreshRate;
  if (result != 0) return result;
  // The 2-D display's frames go into the main window.
  for (const auto& device : {mDDInterface->mDirectDraw, mDDInterface->mDirectDraw7})
    if (device)
      device->set_presenter(std::make_shared<dd::WindowPresenter>(mMainWindow->sdl_window()));
  RecordDisplaySettings();
  mDisplayIs3D = mDDInterface->mIs3D;
  // Centres the display in the window: an 800x600 window with a 640x480 display gives the area
  // 80,60,640x480.
  mGameAreaRect = Rect((mWidth - mDDInterface->mWidth) / 2, (mHeight - mDDInterface->mHeight) / 2,
                       mDDInterface->mWidth, mDDInterface->mHeight);
  mWidgetManager->SetMouseMapping(mGameAreaRect, mDDInterface->mPresentationRect);
  const WindowRect client = mMainWindow->client_rect();
  MapPointerToWindow(client.width, client.height);
  OnAfterDisplayInit();
  return 0;
}

// With the window mode unchanged and not forced, only the 3-D choice is applied, and no new window
// is made. Otherwise the 3-D flag is set beforehand, so CreateMainWindow makes an OpenGL window
// when one is needed, and m3DChanged marks the switch.
void LarkAppBase::ChangeDisplayMode(bool windowed, bool is3D, bool force) {
  if (mForceFullscreen) windowed = false;
  if (windowed == mIsWindowed && !force) {
    SwitchHardwareAcceleration(is3D, true);
    return;
  }
  if (mDDInterface != nullptr && is3D != mDDInterface->mIs3D) {
    mDDInterface->mIs3D = is3D;
    m3DChanged = true;
    mIs3D = is3D;
  }
  mIsWindowed = windowed;
  CreateMainWindow();
  if (mMainWindow) {
    // While a link is pending, the new window is shown without being activated or raised.
    if (mLinkPending) {
      mMainWindow->show(SW_SHOWNOACTIVATE);
    } else {
      mMainWindow->show(SW_SHOWNORMAL);
      mMainWindow->raise();
    }
  }
  // The sound manager follows the new window and its windowed state.
  if (mSoundManager != nullptr) mSoundManager->SetOwnerWindow(mMainWindow.get(), mIsPhysWindowed);
}

void LarkAppBase::ChangeDisplayModeWindowed(bool windowed) {
  ChangeDisplayMode(windowed, mDDInterface != nullptr && mDDInterface->mIs3D, false);
}

void LarkAppBase::ReapplyDisplayMode() {
  ChangeDisplayMode(mIsWindowed, mDDInterface != nullptr && mDDInterface->mIs3D, true);
}

void LarkAppBase::MapPointerToWindow(int width, int height) {
  // Applies only to full screen; windowed play keeps the mapping InitDisplay set. A fit with no
  // area falls back to the whole client.
  if (width < 1 || height < 1 || mIsPhysWindowed) return;
  // Full screen shows the frame in the window keeping its shape (black bars round it, whatever
  // size the window system gave), and the pointer maps back through the same place.
  platform::WindowRect shown =
      platform::fit_keeping_shape(mWidgetManager->mWidth, mWidgetManager->mHeight, width, height);
  if (shown.width < 1 || shown.height < 1) shown = platform::WindowRect{0, 0, width, height};
  mWidgetManager->SetMouseMapping(mWidgetManager->mDestRect,
                                  Rect(shown.x, shown.y, shown.width, shown.height));
}

// Does nothing when there is no display or it is already in the requested mode. A failed 3-D
// reinitialisation recurses with 3-D off, and that call proceeds because the mode now differs; a
// failed software set-up is fatal.
void LarkAppBase::SwitchHardwareAcceleration(bool is3D, bool reinitialise) {
  if (mDDInterface == nullptr || mDDInterface->mIs3D == is3D) return;
  if (is3D && reinitialise && mMainWindow && has_real_video() && !mMainWindow->takes_opengl()) {
    // A window made for the software path takes no OpenGL: the 3-D path gets a window of its
    // own, in the same mode.
    ChangeDisplayMode(mIsWindowed, true, true);
    return;
  }
  m3DChanged = true;
  mDDInterface->mIs3D = is3D;
  mIs3D = is3D;
  // Without reinitialise only the flags change; the next InitDisplay applies them.
  if (!reinitialise) return;
  const int result = InitDisplay();
  if (result != 0) {
    if (is3D) {
      LogSoftwareFallback(mDDInterface->mErrorText);
      SwitchHardwareAcceleration(false, reinitialise);
      return;
    }
    ShowFatalDisplayError(result);
  }
  RefreshImagePalettes();
  mWidgetManager->mScreenImage = mDDInterface->GetScreenImage();
  mWidgetManager->InvalidateAll();
}

// Character 13 (carriage return), 'r' and 'R' are taken by the app instead of going to the default
// procedure.
bool LarkAppBase::HandlesSystemChar(int character) {
  return character == 13 || character == 'r' || character == 'R';
}

// Each case in the first switch either answers at once and returns, or breaks out to the queueing
// path below. A message reaches the default procedure unless its case answers it alone.
intptr_t LarkAppBase::WindowProc(platform::Window* window, uint32_t message, uintptr_t wparam,
                                 intptr_t lparam) {
  auto passOn = [&] { return default_window_procedure(window, message, wparam, lparam); };
  if (mScreenSaverMode) {
    intptr_t filtered = 0;
    // In screen-saver mode the filter may answer any message before the normal handling.
    if (ScreenSaverFilter(window, message, wparam, lparam, &filtered)) return filtered;
  }
  const bool isMain = window != nullptr && window == mMainWindow.get();
  switch (message) {
    case WM_DESTROY: {
      char line[64];
      std::snprintf(line, sizeof line, "DESTROYED HWND: %p\r\n", static_cast<void*>(window));
      debug_output(line);
      return passOn();
    }
    case WM_SIZE: {
      if (isMain) {
        UpdateWindowFrame();
        const int width = lparam_x(lparam);
        const int height = lparam_y(lparam);
        // The frame shows in the client keeping its shape (black bars round it when the
        // client is larger, full screen), and the pointer maps back through the same place.
        MapPointerToWindow(width, height);
        // A change of the minimised state reaches the loop like the input does.
        if ((wparam == SIZE_MINIMIZED) != mMinimized)
          mDeferredMessages.push_back(Message{window, message, wparam, lparam});
      }
      return passOn();
    }
    // Tracks whether the window is disabled, for code that checks mDisabled.
    case WM_ENABLE: mDisabled = wparam == 0; return passOn();
    case WM_QUERYOPEN: return MayRestoreWindow() ? passOn() : 0;
    case WM_PAINT:
      // Painting draws only while allowed and not hidden; otherwise the message is passed on.
      if (mPaintAllowed && !mIsHidden) {
        if (mRunning) Redraw(0);
        return 0;
      }
      return passOn();
    // Returning 1 reports the background as erased, so the system clears nothing between frames.
    case WM_ERASEBKGND: return 1;
    case WM_ENDSESSION: Shutdown(); return passOn();
    case WM_SETCURSOR:
      if (!mIsHidden) ApplyCursor();
      return 1;
    // The clock is reset after the default handling returns, so the time spent in it does not
    // count as elapsed game time.
    case WM_NCLBUTTONDOWN: {
      const intptr_t result = passOn();
      mLastTime = millisecond_time();
      mUpdateFTimeAcc = 0;
      return result;
    }
    case WM_SYSCHAR: return HandlesSystemChar(int(wparam)) ? 0 : passOn();
    case WM_SYSCOMMAND:
      // Monitor power-off is refused (0) until loading is acknowledged, and its time is noted
      // either way. The screen saver also needs a real window.
      if ((wparam & 0xFFF0) == SC_MONITORPOWER) {
        mLastMonitorPowerTick = tick_count();
        return mLoadingAcknowledged ? passOn() : 0;
      }
      if ((wparam & 0xFFF0) == SC_SCREENSAVE)
        return mLoadingAcknowledged && mIsPhysWindowed ? passOn() : 0;
      return passOn();
    case WM_ACTIVATEAPP:
      // Playback leaves mActive alone; the message is still queued below.
      if (!mPlayingBack && isMain) mActive = wparam != 0;
      break;
    case WM_MOVE:
    case WM_CLOSE:
    case WM_SETTINGCHANGE:
    case WM_DISPLAYCHANGE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_TIMER:
    case WM_MOUSEWHEEL: break;
    default:
      if (message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP) break;
      // The registered notify message is answered here and never queued; a zero mNotifyMessage
      // matches nothing.
      if (message == mNotifyMessage && mNotifyMessage != 0) {
        if (isMain) OnNotifyMessage(wparam, lparam);
        return 0;
      }
      return passOn();
  }

  // The queueing path.
  if (mInSystemMessage) return passOn();
  const bool keyDown = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
  const bool keyUp = message == WM_KEYUP || message == WM_SYSKEYUP;
  if (keyDown || keyUp) {
    if (int(wparam) == VK_CONTROL) mCtrlDown = keyDown;
    if (int(wparam) == VK_MENU) mAltDown = keyDown;
    // A key down taken by the hook stops here, before it is queued or recorded, with Ctrl and Alt
    // already tracked.
    if (keyDown && OnKeyDownHook(int(wparam), mCtrlDown, mAltDown)) return 0;
  }
  if (mPlayingBack && message == WM_KEYDOWN) OnDebugKey(int(wparam));
  // A playback key is used up here; the playback ignores live characters anyway.
  if (mPlayingBack && message == WM_CHAR && ProcessDemoKey(int(wparam))) return 0;
  // The queue is thinned: nothing joins after a pending close, a timer straight after a timer is
  // dropped, and at most one settings or display change waits at a time.
  bool queue = true;
  if (!mDeferredMessages.empty()) {
    const Message& last = mDeferredMessages.back();
    if (last.message == WM_CLOSE) queue = false;
    if (message == WM_TIMER && last.message == WM_TIMER) queue = false;
  }
  if (message == WM_SETTINGCHANGE || message == WM_DISPLAYCHANGE) {
    for (const Message& m : mDeferredMessages)
      if (m.message == WM_SETTINGCHANGE || m.message == WM_DISPLAYCHANGE) queue = false;
  }
  if (queue) mDeferredMessages.push_back(Message{window, message, wparam, lparam});
  // System key downs other than F4 are kept from the default procedure; F4 goes on, which can lead
  // to a WM_CLOSE.
  if (message == WM_SYSKEYDOWN) return int(wparam) == VK_F4 ? passOn() : 0;
  // The close is queued and also reported at once; returning 0 keeps the default procedure from
  // destroying the window.
  if (message == WM_CLOSE) {
    OnCloseRequest();
    return 0;
  }
  return passOn();
}

// Returns whether messages remain, so a caller passing oneOnly can loop until false. Each message
// is copied and popped before it is handled, since handling can queue more or recreate the window.
bool LarkAppBase::ReplayDeferredMessages(bool oneOnly) {
  while (!mDeferredMessages.empty()) {
    const Message message = mDeferredMessages.front();
    mDeferredMessages.pop_front();
    // Anything but the loop's own timer may change the screen: it is no longer still.
    if (message.message != WM_TIMER) mStillFrames = 0;
    const bool isMain = message.window != nullptr && message.window == mMainWindow.get();
    // Everything is recorded except closes of foreign windows and activation of any window other
    // than the main one.
    if (mRecording && (message.message != WM_CLOSE || IsAppWindow(message.window)) &&
        (message.message != WM_ACTIVATEAPP || isMain))
      RecordDemoMessage(message);
    if (message.message == WM_CLOSE && IsAppWindow(message.window)) {
      // A window closed during playback: the readers stop answering from the demo.
      if (mPlayingBack) mPlaybackStopped = true;
      Shutdown();
    } else if (!mPlayingBack || IsDemoDialogOpen()) {
      switch (message.message) {
        case WM_MOVE:
          if (isMain) UpdateWindowFrame();
          if (isMain && mIsWindowed && mMainWindow->visible() && !mMainWindow->minimized()) {
            const WindowRect frame = mMainWindow->frame_rect();
            mPreferredX = frame.x;
            mPreferredY = frame.y;
          }
          break;
        case WM_SIZE: {
          const bool minimized = message.wparam == SIZE_MINIMIZED;
          // Only a change of the minimised state acts: minimising mutes, and restoring unmutes and
          // marks the whole screen for redrawing.
          if (isMain && !mShutdown && minimized != mMinimized) {
            mMinimized = minimized;
            if (minimized) {
              Mute(true);
            } else {
              Unmute(true);
              mWidgetManager->InvalidateAll();
            }
            UpdateFocusState();
          }
          break;
        }
        case WM_ACTIVATEAPP:
          if (isMain && !mIsHidden && !mShutdown) {
            UpdateFocusState();
            // A full screen that regains activation is redrawn whole.
            if (mActive && !mIsPhysWindowed) mWidgetManager->InvalidateAll();
            if (mLinkPending && !mActive) OnLinkOpened(mPendingLink);
          }
          break;
        case WM_SETTINGCHANGE:
        case WM_DISPLAYCHANGE:
          mWidgetManager->OnSystemSettingsChangedTree();
          mWidgetManager->InvalidateAll();
          break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
          // Input time is stamped with the last timer tick, not read from the clock.
          mLastInputTick = mLastTimerTick;
          HandleDeferredKeyDown(message);
          break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
          mLastInputTick = mLastTimerTick;
          mWidgetManager->KeyUp(int(message.wparam));
          break;
        case WM_CHAR:
          mLastInputTick = mLastTimerTick;
          mWidgetManager->CharInput(wchar_t(message.wparam));
          break;
        case WM_TIMER: HandleDeferredTimer(message.window); break;
        case WM_MOUSEWHEEL:
          // Integer division: a high word of 2*WHEEL_DELTA gives 2, and a part-notch smaller than
          // WHEEL_DELTA gives 0.
          mWidgetManager->MouseWheel(wparam_high_signed(message.wparam) / WHEEL_DELTA);
          break;
        default:
          if (message.message >= WM_MOUSEMOVE && message.message <= WM_MBUTTONUP && !mIsHidden)
            HandleDeferredMouse(message);
          break;
      }
    }
    if (oneOnly) break;
  }
  return !mDeferredMessages.empty();
}

// Alt+Enter toggles between window and full screen unless either is forced; key states are then
// cleared, and the key goes no further.
void LarkAppBase::HandleDeferredKeyDown(const platform::Message& message) {
  const int key = int(message.wparam);
  if (message.message == WM_SYSKEYDOWN && key == VK_RETURN && !mForceFullscreen &&
      !mForceWindowed) {
    ChangeDisplayModeWindowed(!mIsWindowed);
    ClearKeyStates();
    return;
  }
  // Ctrl+Alt+Enter rebuilds the current mode and Ctrl+Alt+D toggles the debug keys when developer
  // keys are allowed; both still fall through below.
  if (mWidgetManager->IsKeyDown(VK_CONTROL) && mWidgetManager->IsKeyDown(VK_MENU)) {
    if (key == VK_RETURN) {
      ChangeDisplayMode(mIsWindowed, mDDInterface != nullptr && mDDInterface->mIs3D, true);
    } else if (key == 'D' && mDeveloperKeysAllowed) {
      PlayDeveloperKeysSound();
      mDebugKeysEnabled = !mDebugKeysEnabled;
    }
  }
  // A debug key that is taken never reaches the widgets.
  if (mDebugKeysEnabled && OnDebugKey(key)) return;
  mWidgetManager->KeyDown(key);
}

void LarkAppBase::HandleDeferredTimer(platform::Window* window) {
  if (mIsHidden || !mRunning) return;
  const uint32_t now = tick_count();
  // A gap of more than 500 ticks since the last timer restarts the resume clock. Example: timers
  // at 1000 and then 2000 set mResumeTick to 2000, so the link checks wait until after 7000.
  if (now - mLastTimerTick > 500) mResumeTick = now;
  mLastTimerTick = now;
  // After 5000 ticks of steady timers: inactive more than 8000 ticks after the open counts as
  // opened, still active after 12000 as failed.
  if (mLinkPending && now - mResumeTick > 5000) {
    if (now - mLinkOpenTick > 8000 && !mActive)
      OnLinkOpened(mPendingLink);
    else if (now - mLinkOpenTick > 12000 && mActive)
      OnLinkOpenFailed(mPendingLink);
  }
  if (window == nullptr || window != mMainWindow.get()) return;
  // While a demo plays, the pointer enters and leaves the window as it did in the recording.
  if (IsReplaying()) return;
  // The pointer is in the game while it is over the picture (full screen shows the picture
  // scaled, with bars round it): its window position maps into the picture first.
  int x = window->pointer_x();
  int y = window->pointer_y();
  mWidgetManager->MapMousePosition(x, y);
  // Inside means over the window and within 0..mWidth-1 and 0..mHeight-1 after mapping, so the
  // bars round a scaled picture count as outside.
  const bool inside = window->pointer_inside() && x >= 0 && y >= 0 && x < mWidth && y < mHeight;
  if (inside == mMouseIn) return;
  // Only a crossing is recorded, with one header code for entering and another for leaving.
  if (mRecording) RecordDemoHeader(false, inside ? 7 : 8);
  if (!inside) mWidgetManager->MouseLeftWindow(x, y);
  mMouseIn = inside;
  ApplyCursor();
}

// Every mouse message first moves the pointer and marks it inside. A button down captures the
// pointer; a button up releases the capture only when no other held bit remains. Example: left and
// right held gives 3, and releasing left tests 3 & ~1 = 2, so the capture stays.
void LarkAppBase::HandleDeferredMouse(const platform::Message& message) {
  int x = lparam_x(message.lparam);
  int y = lparam_y(message.lparam);
  mWidgetManager->MapMousePosition(x, y);
  mLastInputTick = mLastTimerTick;
  mWidgetManager->MouseMove(x, y);
  if (!mMouseIn) {
    mMouseIn = true;
    ApplyCursor();
  }
  platform::Window* window = message.window;
  const int held = mWidgetManager->mHeldButtons;
  auto capture = [&](bool on) {
    if (window != nullptr) window->set_capture(on);
  };
  switch (message.message) {
    case WM_LBUTTONDOWN:
      capture(true);
      // The button codes are 1 and 2 for a left click and double click, -1 and -2 for the right
      // button, and 3 for the middle one.
      mWidgetManager->MouseDown(x, y, 1);
      break;
    case WM_LBUTTONDBLCLK:
      capture(true);
      mWidgetManager->MouseDown(x, y, 2);
      break;
    case WM_RBUTTONDOWN:
      capture(true);
      mWidgetManager->MouseDown(x, y, -1);
      break;
    case WM_RBUTTONDBLCLK:
      capture(true);
      mWidgetManager->MouseDown(x, y, -2);
      break;
    case WM_MBUTTONDOWN:
      capture(true);
      mWidgetManager->MouseDown(x, y, 3);
      break;
    case WM_LBUTTONUP:
      if ((held & ~1) == 0) capture(false);
      mWidgetManager->MouseUp(x, y, 1);
      break;
    case WM_RBUTTONUP:
      if ((held & ~2) == 0) capture(false);
      mWidgetManager->MouseUp(x, y, -1);
      break;
    case WM_MBUTTONUP:
      if ((held & ~4) == 0) capture(false);
      mWidgetManager->MouseUp(x, y, 3);
      break;
    default: break;
  }
}

}  // namespace Lark

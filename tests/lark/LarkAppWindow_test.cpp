// The main window and the display set-up on a fake display, the window procedure's queueing
// rules and the replay of queued input.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "lark/app_fixture.h"
#include "support/vorna/LogCapture.h"

namespace {

using lark_test::AppFixture;
using lark_test::ExitCalled;
using lark_test::TestApp;
using namespace platform;

class AppWindowTest : public AppFixture {
 protected:
  std::vector<uint32_t> Queued(const TestApp& app) {
    std::vector<uint32_t> codes;
    for (const Message& m : app.mDeferredMessages) codes.push_back(m.message);
    return codes;
  }
  static std::string LastBoxText() {
    const auto requests = headless_message_box().requests();
    return requests.empty() ? std::string() : requests.back().text;
  }
};

TEST_F(AppWindowTest, WindowWithoutPreferredPlaceSitsCentredAndLowInTheWorkArea) {
  struct Case {
    int preferredX, preferredY;
    int x, y;
  };
  // Work area 1600 x 1000 at (0, 0); the window is 800 x 600 without decorations.
  const Case cases[] = {
      {-1, -1, 400, 152},     // centred; 38.2 % of the free 400 pixels above
      {100, 120, 100, 120},   // a preferred place inside the area is kept
      {-50, -70, 4, 4},       // kept 4 pixels inside the top left
      {1500, 900, 796, 396},  // and 4 pixels inside the bottom right
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.preferredX << "," << c.preferredY);
    TestApp app;
    app.mWidth = 800;
    app.mHeight = 600;
    app.mPreferredX = c.preferredX;
    app.mPreferredY = c.preferredY;
    app.Init();
    const WindowRect frame = app.mMainWindow->frame_rect();
    EXPECT_EQ(frame.x, c.x);
    EXPECT_EQ(frame.y, c.y);
  }
}

TEST_F(AppWindowTest, DisplayFailuresSwitchModeOrEndWithAMessage) {
  struct Case {
    const char* name;
    bool windowed;
    bool forcedWindowed;
    bool is3D;
    std::deque<int> results;
    int exitCode;  // -1: no exit
    bool windowedAfter;
    bool forcedFullscreenAfter;
    bool forcedWindowedAfter;
    bool is3DAfter;
    std::string box;
  };
  const std::vector<Case> cases = {
      {"window, colour depth", true, false, false, {6}, -1, false, true, false, false, ""},
      {"window, colour depth after full screen failed",
       true,
       true,
       false,
       {6},
       1,
       true,
       false,
       true,
       false,
       "Please set your desktop color depth to 16 bit."},
      {"window, 3-D failed", true, false, true, {7}, -1, true, false, false, false, ""},
      {"full screen, exclusive mode", false, false, false, {4}, -1, true, false, true, false, ""},
      {"full screen, mode change", false, false, false, {5}, -1, true, false, true, false, ""},
      {"full screen, 3-D failed", false, false, true, {7}, -1, true, false, true, true, ""},
      {"other failure in 3-D", true, false, true, {3}, -1, true, false, false, false, ""},
      {"other failure in 2-D",
       true,
       false,
       false,
       {2},
       1,
       true,
       false,
       false,
       false,
       "Failed to initialize DirectDraw: RESULT_DD_CREATE_FAIL fake failure"},
      {"unknown code in 2-D",
       true,
       false,
       false,
       {9},
       1,
       true,
       false,
       false,
       false,
       "Failed to initialize DirectDraw: RESULT_UNKNOWN fake failure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    headless_message_box().clear();
    TestApp app;
    app.mIsWindowed = c.windowed;
    app.mForceWindowed = c.forcedWindowed;
    app.mDisplay3D = c.is3D;
    app.mDisplayResults = c.results;
    int exitCode = -1;
    try {
      app.Init();
    } catch (const ExitCalled& exit) {
      exitCode = exit.code;
    }
    EXPECT_EQ(exitCode, c.exitCode);
    EXPECT_EQ(LastBoxText(), c.box);
    if (exitCode != -1) continue;
    EXPECT_EQ(app.mIsWindowed, c.windowedAfter);
    EXPECT_EQ(app.mIsPhysWindowed, c.windowedAfter);
    EXPECT_EQ(app.mForceFullscreen, c.forcedFullscreenAfter);
    EXPECT_EQ(app.mForceWindowed, c.forcedWindowedAfter);
    EXPECT_EQ(app.mFake->mIs3D, c.is3DAfter);
    // The widget tree draws into the screen image of the display that finally came up.
    EXPECT_NE(app.mWidgetManager->mScreenImage, nullptr);
  }
}

TEST_F(AppWindowTest, QueueKeepsOneTimerAndNothingAfterAClose) {
  TestApp app;
  app.Init();
  Window* w = app.mMainWindow.get();
  app.WindowProc(w, WM_TIMER, 100, 0);
  app.WindowProc(w, WM_TIMER, 100, 0);
  app.WindowProc(w, WM_KEYDOWN, 'A', 1);
  app.WindowProc(w, WM_TIMER, 100, 0);
  app.WindowProc(w, WM_SETTINGCHANGE, 0, 0);
  app.WindowProc(w, WM_DISPLAYCHANGE, 0, 0);
  app.WindowProc(w, WM_CLOSE, 0, 0);
  app.WindowProc(w, WM_KEYDOWN, 'B', 1);
  app.WindowProc(w, WM_TIMER, 100, 0);
  EXPECT_EQ(Queued(app),
            (std::vector<uint32_t>{WM_TIMER, WM_KEYDOWN, WM_TIMER, WM_SETTINGCHANGE, WM_CLOSE}));
  // The close is handled at the safe point, also during playback.
  app.mPlayingBack = true;
  EXPECT_FALSE(app.ReplayDeferredMessages(false));
  EXPECT_TRUE(app.mShutdown);
  EXPECT_FALSE(app.mWidgetManager->IsKeyDown('A'));
}

TEST_F(AppWindowTest, SystemKeysStayAwayFromTheDefaultHandlingExceptAltF4) {
  TestApp app;
  app.Init();
  Window* w = app.mMainWindow.get();
  // Alt alone, F10 and Alt+letter: handled here, queued, never closing anything.
  app.WindowProc(w, WM_SYSKEYDOWN, VK_MENU, KEY_ALT_DOWN | 1);
  app.WindowProc(w, WM_SYSKEYDOWN, VK_F10, 1);
  app.WindowProc(w, WM_SYSKEYDOWN, 'X', KEY_ALT_DOWN | 1);
  EXPECT_EQ(Queued(app), (std::vector<uint32_t>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSKEYDOWN}));
  EXPECT_TRUE(app.mAltDown);
  // Alt+F4 goes on to the default handling, which asks the window to close.
  app.WindowProc(w, WM_SYSKEYDOWN, VK_F4, KEY_ALT_DOWN | 1);
  EXPECT_EQ(Queued(app).back(), WM_CLOSE);
  // Alt+Enter and Alt+R make no sound of refusal: their characters are taken.
  EXPECT_EQ(app.WindowProc(w, WM_SYSCHAR, 13, 0), 0);
  EXPECT_TRUE(app.HandlesSystemChar('r'));
  EXPECT_FALSE(app.HandlesSystemChar('x'));
}

TEST_F(AppWindowTest, AltEnterTogglesFullScreenUnlessAModeIsForced) {
  struct Case {
    bool forcedWindowed;
    bool forcedFullscreen;
    bool windowedAfter;
    int inits;
  };
  const Case cases[] = {{false, false, false, 2}, {true, false, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "forced windowed " << c.forcedWindowed);
    TestApp app;
    app.Init();
    app.mForceWindowed = c.forcedWindowed;
    app.WindowProc(app.mMainWindow.get(), WM_SYSKEYDOWN, VK_RETURN, KEY_ALT_DOWN | 1);
    app.ReplayDeferredMessages(false);
    EXPECT_EQ(app.mIsWindowed, c.windowedAfter);
    EXPECT_EQ(app.mFake->mInits, c.inits);
    // The toggle takes the key; otherwise it reaches the widgets like any key.
    EXPECT_EQ(app.mWidgetManager->IsKeyDown(VK_RETURN), c.forcedWindowed);
  }
}

TEST_F(AppWindowTest, CaptureStaysUntilTheLastHeldButtonIsReleased) {
  TestApp app;
  app.Init();
  Window* w = app.mMainWindow.get();
  const intptr_t at = make_lparam(10, 20);
  struct Step {
    uint32_t message;
    bool captured;
  };
  const Step steps[] = {{WM_RBUTTONDOWN, true}, {WM_MBUTTONDOWN, true}, {WM_RBUTTONUP, true},
                        {WM_MBUTTONUP, false},  {WM_LBUTTONDOWN, true}, {WM_LBUTTONUP, false}};
  for (const Step& s : steps) {
    app.WindowProc(w, s.message, 0, at);
    app.ReplayDeferredMessages(false);
    EXPECT_EQ(w->has_capture(), s.captured) << std::hex << s.message;
  }
}

TEST_F(AppWindowTest, PlaybackQueuesRealInputWithoutHandlingIt) {
  TestApp app;
  app.Init();
  app.mPlayingBack = true;
  Window* w = app.mMainWindow.get();
  app.WindowProc(w, WM_KEYDOWN, 'K', 1);
  app.WindowProc(w, WM_LBUTTONDOWN, 0, make_lparam(5, 5));
  EXPECT_EQ(Queued(app).size(), 2u);
  app.ReplayDeferredMessages(false);
  EXPECT_FALSE(app.mWidgetManager->IsKeyDown('K'));
  EXPECT_EQ(app.mWidgetManager->mHeldButtons, 0);
  EXPECT_FALSE(w->has_capture());
}

TEST_F(AppWindowTest, WheelNotchesAndNegativePositionsReachTheWidgets) {
  struct Probe : Lark::Widget {
    void MouseWheel(int delta) override { mWheel.push_back(delta); }
    std::vector<int> mWheel;
  };
  TestApp app;
  app.Init();
  Probe probe;
  probe.Resize(0, 0, 640, 480);
  app.mWidgetManager->AddWidget(&probe);
  app.mWidgetManager->SetFocus(&probe);
  Window* w = app.mMainWindow.get();
  app.WindowProc(w, WM_MOUSEMOVE, 0, make_lparam(-5, -7));
  app.WindowProc(w, WM_MOUSEWHEEL, uintptr_t(uint16_t(int16_t(-240))) << 16, 0);
  app.WindowProc(w, WM_MOUSEWHEEL, uintptr_t(uint16_t(int16_t(120))) << 16, 0);
  app.ReplayDeferredMessages(false);
  EXPECT_EQ(app.mWidgetManager->mLastPointerX, -5);
  EXPECT_EQ(app.mWidgetManager->mLastPointerY, -7);
  EXPECT_EQ(probe.mWheel, (std::vector<int>{-2, 1}));
  app.mWidgetManager->RemoveWidget(&probe);
}

TEST_F(AppWindowTest, MinimisingMutesAndLosesFocusThroughTheQueue) {
  TestApp app;
  app.Init();
  Window* w = app.mMainWindow.get();
  app.WindowProc(w, WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_FALSE(app.mMinimized);  // not before the safe point
  app.ReplayDeferredMessages(false);
  EXPECT_TRUE(app.mMinimized);
  EXPECT_FALSE(app.mHasFocus);
  EXPECT_TRUE(app.IsMuted());
  app.WindowProc(w, WM_SIZE, SIZE_RESTORED, make_lparam(640, 480));
  app.ReplayDeferredMessages(false);
  EXPECT_FALSE(app.mMinimized);
  EXPECT_TRUE(app.mHasFocus);
  EXPECT_FALSE(app.IsMuted());
  // A size change that keeps the state is not queued.
  app.WindowProc(w, WM_SIZE, SIZE_RESTORED, make_lparam(640, 480));
  EXPECT_TRUE(app.mDeferredMessages.empty());
}

// A client larger than the frame (full screen) shows the frame keeping its shape between bars;
// the pointer maps back through the same place, so a click lands where the picture shows it.
// Full screen shows the frame in the window keeping its shape, whatever size the window system
// gave, and the pointer maps back through the same rectangle; a window shows it pixel for pixel,
// and the pointer maps one to one.
TEST_F(AppWindowTest, PointerMapsThroughTheFrameShownKeepingItsShape) {
  struct Case {
    const char* name;
    bool windowed;
    int client_width, client_height;  // in frames
    double x, y;                      // in the client, in frames
    double mapped_x, mapped_y;        // in frames
  };
  const Case cases[] = {
      {"full screen, the frame's size", false, 1, 1, 0.5, 1.0 / 3, 0.5, 1.0 / 3},
      // Twice as wide as the frame's shape: the frame shows in the middle half.
      {"full screen, wide", false, 4, 2, 2, 1, 0.5, 0.5},
      {"full screen, wide, the left bar's edge", false, 4, 2, 1, 0, 0, 0},
      {"full screen, tall", false, 1, 2, 0.5, 0.75, 0.5, 0.25},
      {"a window, larger than its frame", true, 2, 2, 0.5, 0.5, 0.5, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp app;
    app.mIsWindowed = c.windowed;
    app.Init();
    ASSERT_EQ(app.mIsPhysWindowed, c.windowed);
    Window* w = app.mMainWindow.get();
    const int width = app.mWidgetManager->mWidth;
    const int height = app.mWidgetManager->mHeight;
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    app.WindowProc(w, WM_SIZE, SIZE_RESTORED,
                   make_lparam(c.client_width * width, c.client_height * height));
    int x = int(c.x * width), y = int(c.y * height);
    app.mWidgetManager->MapMousePosition(x, y);
    EXPECT_EQ(x, int(c.mapped_x * width));
    EXPECT_EQ(y, int(c.mapped_y * height));
  }
}

// The pointer is in the game while it is over the picture: in full screen the window's pointer
// maps into the picture shown between bars before it is looked at, so the lower right part of a
// picture scaled up is inside and a bar is outside. The loop's timer notices the change.
TEST_F(AppWindowTest, ThePointerIsInTheGameWhileItIsOverThePictureShown) {
  struct Case {
    const char* name;
    int client_width, client_height;  // in frames
    double x, y;                      // in the client, in frames
    bool inside;
  };
  const Case cases[] = {
      {"twice the frame's size, its lower right part", 2, 2, 1.75, 1.75, true},
      {"twice the frame's size, its top left corner", 2, 2, 0, 0, true},
      {"wide, the left bar", 4, 2, 0.5, 1, false},
      {"wide, the picture's right edge", 4, 2, 2.99, 1, true},
      {"wide, the right bar", 4, 2, 3.5, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp app;
    app.mIsWindowed = false;
    app.Init();
    app.mRunning = true;
    Window* w = app.mMainWindow.get();
    const int width = app.mWidgetManager->mWidth;
    const int height = app.mWidgetManager->mHeight;
    app.WindowProc(w, WM_SIZE, SIZE_RESTORED,
                   make_lparam(c.client_width * width, c.client_height * height));
    app.mDeferredMessages.clear();
    app.mMouseIn = !c.inside;
    w->note_pointer(int(c.x * width), int(c.y * height), true);
    app.WindowProc(w, WM_TIMER, 1, 0);
    app.ReplayDeferredMessages(false);
    EXPECT_EQ(app.mMouseIn, c.inside);
    app.mRunning = false;
  }
}

// Where the window system gives no full-screen window the game says so on the log and plays in a
// window, for good (Alt+Enter no longer asks for full screen).
TEST_F(AppWindowTest, FullScreenThatCannotBeMadePlaysInAWindow) {
  testing_support::LogCapture log;
  refuse_full_screen_windows(true);
  TestApp app;
  app.mIsWindowed = false;
  EXPECT_NO_THROW(app.Init());
  refuse_full_screen_windows(false);
  ASSERT_NE(app.mMainWindow, nullptr);
  EXPECT_FALSE(app.mMainWindow->fullscreen());
  EXPECT_TRUE(app.mIsWindowed);
  EXPECT_TRUE(app.mIsPhysWindowed);
  EXPECT_TRUE(app.mForceWindowed);
  EXPECT_NE(log.text().find("Full screen: no full-screen window can be made (the window system "
                            "gives no full-screen window); playing in a window"),
            std::string::npos)
      << log.text();
  EXPECT_TRUE(headless_message_box().requests().empty());
}

TEST_F(AppWindowTest, ScreenSaverMayStartOnlyOnceLoadingIsDoneInAWindow) {
  struct Case {
    bool acknowledged;
    bool windowed;
    bool allowed;
  };
  const Case cases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
  for (const Case& c : cases) {
    TestApp app;
    app.Init();
    app.mLoadingAcknowledged = c.acknowledged;
    app.mIsPhysWindowed = c.windowed;
    app.mMainWindow->show(SW_SHOW);
    mClock.advance_ms(1000);
    Drain();
    EXPECT_EQ(screen_saver_allowed(), c.allowed)
        << "acknowledged " << c.acknowledged << " windowed " << c.windowed;
  }
}

// The window opens where it was when the last run ended: the place goes through the stored
// settings, and a place no longer on the screen comes back onto it.
TEST_F(AppWindowTest, TheWindowReopensWhereItWasClosedKeptOnTheScreen) {
  struct Case {
    const char* name;
    int movedX, movedY;  // where the player left the window; -1: never shown
    int storedX, storedY;
    int openedX, openedY;
  };
  // Work area 1600 x 1000 at (0, 0); the window is 800 x 600 without decorations.
  const Case cases[] = {
      {"moved", 300, 200, 300, 200, 300, 200},
      {"partly off the screen", 1500, 900, 1500, 900, 796, 396},
      {"never shown", -1, -1, -1, -1, 400, 152},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string key = std::string("LarkTests\\Place_") + std::to_string(&c - cases);
    {
      TestApp app;
      app.mRegKey = key;
      app.mWidth = 800;
      app.mHeight = 600;
      app.mPreferredX = 120;
      app.mPreferredY = 80;
      app.Init();
      if (c.movedX != -1) {
        app.mMainWindow->show(SW_SHOW);
        app.mMainWindow->move(c.movedX, c.movedY);
      } else {
        app.mPreferredX = -1;
        app.mPreferredY = -1;
      }
      app.Shutdown();
    }
    const std::optional<SettingValue> x = read_setting(key, "", "PreferredX");
    const std::optional<SettingValue> y = read_setting(key, "", "PreferredY");
    ASSERT_TRUE(x && y);
    int32_t storedX = 0, storedY = 0;
    ASSERT_EQ(x->bytes.size(), 4u);
    std::memcpy(&storedX, x->bytes.data(), 4);
    std::memcpy(&storedY, y->bytes.data(), 4);
    EXPECT_EQ(storedX, c.storedX);
    EXPECT_EQ(storedY, c.storedY);

    TestApp next;
    next.mRegKey = key;
    next.mWidth = 800;
    next.mHeight = 600;
    next.Init();
    const WindowRect frame = next.mMainWindow->frame_rect();
    EXPECT_EQ(frame.x, c.openedX);
    EXPECT_EQ(frame.y, c.openedY);
  }
}

TEST_F(AppWindowTest, MachineWithoutSoundStillStarts) {
  platform::ScopedAudioDeviceKind none(platform::AudioDeviceKind::unavailable);
  testing_support::LogCapture log;
  TestApp app;
  EXPECT_NO_THROW(app.Init());
  // One line says why the game is silent.
  const std::string text = log.text();
  const size_t line = text.find("Sound: no audio device (no audio device); the game runs silent");
  EXPECT_NE(line, std::string::npos) << text;
  EXPECT_EQ(text.find("Sound:", line + 1), std::string::npos) << text;
  EXPECT_NE(app.mSoundManager, nullptr);
  EXPECT_NE(app.mMusicInterface, nullptr);
  app.SetSfxVolume(0.5);
  app.PlaySoundId(3);
}

TEST_F(AppWindowTest, SecondCopyEndsWithZeroBeforeAnyWindowAndTheFirstComesBack) {
  struct Notified : TestApp {
    void OnNotifyMessage(uintptr_t wparam, intptr_t lparam) override {
      ++mNotifications;
      TestApp::OnNotifyMessage(wparam, lparam);
    }
    int mNotifications = 0;
  };
  Notified first;
  first.Init();
  first.mMainWindow->show(SW_SHOW);
  first.mMainWindow->show(SW_MINIMIZE);
  TestApp second;
  second.mProdName = first.mProdName;
  int exitCode = -1;
  try {
    second.Init();
  } catch (const ExitCalled& exit) {
    exitCode = exit.code;
  }
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(second.mMainWindow, nullptr);
  for (int i = 0; i < 200 && first.mNotifications == 0; ++i) {
    first.mUpdateState = Lark::LarkAppBase::UPDATESTATE_MESSAGES;
    first.UpdateAppStep(nullptr);
    usleep(1000);
  }
  EXPECT_EQ(first.mNotifications, 1);
  EXPECT_FALSE(first.mMainWindow->minimized());

  // In screen-saver mode a second copy goes on.
  TestApp saver;
  saver.mProdName = first.mProdName;
  saver.mScreenSaverMode = true;
  EXPECT_NO_THROW(saver.Init());
  EXPECT_NE(saver.mMainWindow, nullptr);
}

}  // namespace

// The replay harness: an application runs headless from a script of window messages fed at given
// updates while it records; a second application plays the recording back with no live input.
// Both keep a log of what their scene saw, update by update, with hashes of the frames drawn at
// given updates; a replay must give the same log and frames, and a changed seed or event must not.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "lark/LarkAppBase.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/Widget.h"
#include "lark/widgets/WidgetManager.h"
#include "platform/SettingsStore.h"
#include "platform/WindowMessages.h"
#include "vorna/Random.h"

namespace Lark {
namespace {

using namespace platform;

// A full-screen widget with the focus that logs every input it receives and draws what it saw:
// a background of the last key's colour and a mark where the mouse last was.
class LarkAppDemoReplayLogWidget : public Widget {
 public:
  explicit LarkAppDemoReplayLogWidget(std::ostringstream* log) : mLog(log) { mWantsFocus = true; }
  void CharInput(wchar_t c) override { *mLog << " char " << int(c); }
  void KeyDown(int key) override {
    *mLog << " down " << key;
    mShade = key * 2;
  }
  void KeyUp(int key) override { *mLog << " up " << key; }
  void MouseMove(int x, int y) override {
    *mLog << " move " << x << ',' << y;
    mMouseX = x;
    mMouseY = y;
  }
  void MouseDown(int x, int y, int button, int) override {
    *mLog << " press " << x << ',' << y << ',' << button;
    mPressed = !mPressed;
  }
  void Draw(Graphics* g) override {
    g->SetColor(Color(mShade & 0xFF, 40, 90));
    g->FillRect(0, 0, mWidth, mHeight);
    g->SetColor(mPressed ? Color(255, 255, 0) : Color(0, 255, 255));
    g->FillRect(mMouseX - 3, mMouseY - 3, 7, 7);
  }
  int mShade = 0;
  int mMouseX = 0;
  int mMouseY = 0;
  bool mPressed = false;
  void MouseUp(int x, int y, int button, int) override {
    *mLog << " release " << x << ',' << y << ',' << button;
  }
  void MouseWheel(int delta) override { *mLog << " wheel " << delta; }
  std::ostringstream* mLog;
};

// The scene: each update logs its number and the state the input left; some updates read the
// settings, a file and the clipboard, and draw a random number.
class SceneApp : public lark_test::TestApp {
 public:
  explicit SceneApp(const std::string& dataFile) : mDataFile(dataFile), mWidget(&mLog) {}
  void UpdateFrames() override {
    TestApp::UpdateFrames();
    // The scene's own exit (a menu's button would do this).
    if (mUpdateCount == mExitsAt) Shutdown();
    mLog << "\n"
         << mUpdateCount << ':' << (mActive ? 'A' : 'a') << (mMinimized ? 'M' : 'm')
         << (mMouseIn ? 'I' : 'i');
    if (mUpdateCount == 3) {
      mLog << " rand " << vorna::rand();
      if (mWritesSetting) WriteRegistryString("SceneValue", "written at 3");
    }
    if (mUpdateCount == 5) {
      char text[64] = {};
      int type = 0;
      int size = sizeof(text);
      if (ReadRegistryValue("SceneValue", &type, reinterpret_cast<uint8_t*>(text), &size))
        mLog << " setting " << std::string(text, size);
      Buffer file;
      if (ReadBufferFromFile(mDataFile, file))
        mLog << " file "
             << std::string(reinterpret_cast<const char*>(file.GetDataPtr()), file.GetDataLen());
      std::string clip = mPlayingBack ? "replaced" : "clipboard of " + mProductVersion;
      ReplayString(clip);
      mLog << " paste " << clip;
    }
  }
  std::string mDataFile;
  // Off: the scene no longer writes its setting at update 3 (a program that changed since the
  // recording).
  bool mWritesSetting = true;
  int mExitsAt = -1;
  std::ostringstream mLog;
  LarkAppDemoReplayLogWidget mWidget;
};

// The updates whose frames are compared.
constexpr int kFrameUpdates[] = {1, 2, 3, 5, 12, 21, 23, 29};

struct ScriptEvent {
  int update;
  uint32_t message;
  uintptr_t wparam;
  intptr_t lparam;
};

class ReplayHarness : public lark_test::AppFixture {
 protected:
  ReplayHarness() {
    platform::set_config_folder(mConfig.path().string());
    mDataFile = mData.write("scene.txt", "scene data");
  }
  ~ReplayHarness() override { platform::set_config_folder(""); }

  // A hash of the frame the widgets draw into a memory image (so the cursor cannot change it).
  static uint64_t FrameHash(SceneApp& app) {
    MemoryImage canvas(&app);
    canvas.Create(app.mWidth, app.mHeight);
    canvas.Clear();
    Graphics g(&canvas);
    app.mWidgetManager->DrawInto(&g);
    const uint32_t* bits = canvas.GetBits();
    uint64_t hash = 14695981039346656037ull;
    for (int i = 0; i < app.mWidth * app.mHeight; ++i) hash = (hash ^ bits[i]) * 1099511628211ull;
    return hash;
  }

  // Runs the application for a number of updates, feeding the script's messages before the
  // update after their number; answers the scene's log, with the frame's hash at every update
  // of kFrameUpdates.
  std::string Run(const std::string& commandLine, const std::vector<ScriptEvent>& script,
                  int updates, uint32_t seed = 0) {
    SceneApp app(mDataFile);
    app.mWritesSetting = mSceneWritesSetting;
    app.mExitsAt = mSceneExitsAt;
    app.mRegKey = "Kestrova17\\ReplayScene";
    app.mProductVersion = "9.1";
    app.mCommandLine = "scene -demofile=" + mData.file("scene.dmo") + " " + commandLine;
    app.Init();
    if (!app.mPlayingBack) {
      app.mRandSeed = seed;
      vorna::srand(seed);
    }
    app.mWidget.Resize(0, 0, app.mWidth, app.mHeight);
    app.mWidgetManager->AddWidget(&app.mWidget);
    app.mWidgetManager->SetFocus(&app.mWidget);
    Window* window = app.mMainWindow.get();
    for (int step = 0; step < updates && !app.mShutdown && !app.mShutdownRequested; ++step) {
      for (const ScriptEvent& e : script) {
        if (e.update == app.mUpdateCount) app.WindowProc(window, e.message, e.wparam, e.lparam);
      }
      app.ReplayDeferredMessages(false);
      // The loop's answer to a termination signal.
      if (app.mUpdateCount == mTerminatedAt && !app.mPlayingBack) app.Shutdown();
      if (app.mShutdown) break;
      mClock.advance_ms(mStepMs);
      app.DoUpdateFrames();
      for (int frame : kFrameUpdates)
        if (frame == app.mUpdateCount)
          app.mLog << " frame " << std::hex << FrameHash(app) << std::dec;
    }
    app.mWidgetManager->RemoveWidget(&app.mWidget);
    mEnded = app.mShutdown;
    mExitStatus = app.mExitStatus;
    return app.mLog.str();
  }

  testing_support::TempDir mConfig;
  std::string mDataFile;
  bool mSceneWritesSetting = true;
  // The update at which the scene ends itself, and the one at which the run is ended from
  // outside (the recording only); -1: never.
  int mSceneExitsAt = -1;
  int mTerminatedAt = -1;
  // The fake clock's milliseconds between two loop steps.
  int mStepMs = 10;
  // How the last run ended: shut down, and its exit status.
  bool mEnded = false;
  int mExitStatus = 0;
};

const std::vector<ScriptEvent> kScript = {
    {0, WM_MOUSEMOVE, 0, make_lparam(10, 20)},
    {1, WM_MOUSEMOVE, 0, make_lparam(30, 25)},
    {1, WM_LBUTTONDOWN, 1, make_lparam(30, 25)},
    {2, WM_LBUTTONUP, 0, make_lparam(300, 200)},
    {2, WM_KEYDOWN, 'K', 1},
    {2, WM_CHAR, 'k', 1},
    {2, WM_KEYUP, 'K', 1},
    {4, WM_MOUSEWHEEL, uintptr_t(uint32_t(-240) << 16), make_lparam(300, 200)},
    {4, WM_ACTIVATEAPP, 0, 0},
    {20, WM_ACTIVATEAPP, 1, 0},
    {22, WM_RBUTTONDOWN, 2, make_lparam(301, 199)},
    {22, WM_RBUTTONUP, 0, make_lparam(301, 199)},
    {23, WM_SIZE, SIZE_MINIMIZED, 0},
    {24, WM_SIZE, 0, make_lparam(640, 480)},
};

// The frame hashes of a log alone.
std::string Frames(const std::string& log) {
  std::string frames;
  for (size_t at = log.find(" frame "); at != std::string::npos; at = log.find(" frame ", at + 1))
    frames += log.substr(at, log.find_first_of(" \n", at + 7) - at);
  return frames;
}

TEST_F(ReplayHarness, AReplayReproducesTheRecordedRun) {
  const std::string recorded = Run("-record", kScript, 30, 77);
  // The scene saw its input.
  EXPECT_NE(recorded.find("press"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("char 107"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("setting written at 3"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("file scene data"), std::string::npos) << recorded;
  // The window was minimised at update 23 and restored at 24.
  EXPECT_NE(recorded.find("\n24:AM"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("\n25:Am"), std::string::npos) << recorded;
  // The pointer came into the window with the first move.
  EXPECT_NE(recorded.find("\n1:AmI"), std::string::npos) << recorded;
  // The frames changed with the input.
  EXPECT_NE(recorded.find(" frame "), std::string::npos) << recorded;

  // The world changes before the replay: its reads must come from the recording.
  mData.write("scene.txt", "changed");
  platform::write_setting("Kestrova17\\ReplayScene", "", "SceneValue",
                          platform::SettingValue{1, "changed"});
  std::string replayed;
  try {
    replayed = Run("-play", {}, 30, 5);
  } catch (const lark_test::ExitCalled& exit) {
    FAIL() << "exit " << exit.code << ": "
           << (platform::headless_message_box().requests().empty()
                   ? std::string()
                   : platform::headless_message_box().requests().back().text);
  }
  EXPECT_EQ(replayed, recorded);
  EXPECT_EQ(Frames(replayed), Frames(recorded));
  EXPECT_TRUE(platform::headless_message_box().requests().empty());
}

TEST_F(ReplayHarness, AChangedSeedOrEventGivesAnotherRun) {
  const std::string recorded = Run("-record", kScript, 12, 77);
  EXPECT_NE(Run("", kScript, 12, 78), recorded);
  std::vector<ScriptEvent> changed = kScript;
  changed[2].lparam = make_lparam(31, 25);
  const std::string other = Run("", changed, 12, 77);
  EXPECT_NE(other, recorded);
  // The click one pixel to the right shows in the frames.
  EXPECT_NE(Frames(other), Frames(recorded));
  EXPECT_EQ(Run("", kScript, 12, 77), recorded);
}

// However a recording ends (a termination signal, a closed window, the program's own exit), it
// ends with a record that its playback reads as the end: the playback shuts down at the same
// update, its shutdown's reads find their records, and nothing is refused.
TEST_F(ReplayHarness, ARecordingPlaysToItsEndHoweverItEnded) {
  struct Case {
    const char* name;
    int terminatedAt;
    int exitsAt;
    std::vector<ScriptEvent> script;
  };
  std::vector<ScriptEvent> closed = kScript;
  closed.push_back({26, WM_CLOSE, 0, 0});
  const Case cases[] = {
      {"a termination signal", 26, -1, kScript},
      {"a closed window", -1, -1, closed},
      {"the program's own exit", -1, 26, kScript},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::headless_message_box().clear();
    mTerminatedAt = c.terminatedAt;
    mSceneExitsAt = c.exitsAt;
    const std::string recorded = Run("-record", c.script, 400, 77);
    ASSERT_TRUE(mEnded);
    EXPECT_NE(recorded.find("\n26:"), std::string::npos) << recorded;
    mStepMs = 100;  // a record nothing reads would be refused within the run
    std::string replayed;
    try {
      replayed = Run("-play", {}, 400, 5);
    } catch (const lark_test::ExitCalled& exit) {
      FAIL() << "exit " << exit.code;
    }
    mStepMs = 10;
    EXPECT_TRUE(mEnded);
    EXPECT_EQ(mExitStatus, 0);
    EXPECT_EQ(replayed, recorded);
    EXPECT_TRUE(platform::headless_message_box().requests().empty())
        << platform::headless_message_box().requests().back().text;
  }
}

// A program that no longer does what the recorded one did leaves a record nothing reads: the
// playback holds the updates for it a while, then is refused with the error box and ends,
// instead of waiting for ever.
TEST_F(ReplayHarness, ARecordNothingReadsEndsThePlaybackWithAnError) {
  Run("-record", kScript, 12, 77);
  mSceneWritesSetting = false;
  mStepMs = 100;
  std::string replayed;
  try {
    replayed = Run("-play", {}, 2000, 5);
  } catch (const lark_test::ExitCalled& exit) {
    FAIL() << "exit " << exit.code;
  }
  // The updates stood at the written setting's update...
  EXPECT_NE(replayed.find("\n3:"), std::string::npos) << replayed;
  EXPECT_EQ(replayed.find("\n4:"), std::string::npos) << replayed;
  // ...until the playback gave up on it.
  ASSERT_FALSE(platform::headless_message_box().requests().empty());
  EXPECT_EQ(platform::headless_message_box().requests().back().text, "Invalid demo file.");
  // The run then ends with a failure status.
  EXPECT_EQ(mExitStatus, 1);
}

}  // namespace
}  // namespace Lark

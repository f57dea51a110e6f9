// The playback tools: the jump-to-time and marker dialogs, the playback keys as the window
// receives them, and the fast-forward to a jump target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/LarkAppBase.h"
#include "lark/app_fixture.h"
#include "lark/widgets/Dialog.h"
#include "lark/widgets/EditWidget.h"
#include "lark/widgets/ListWidget.h"
#include "lark/widgets/WidgetManager.h"
#include "platform/SettingsStore.h"
#include "platform/WindowMessages.h"

namespace Lark {
namespace {

using namespace platform;

// Counts the automatic mutes.
class MuteCountingApp : public lark_test::TestApp {
 public:
  void Mute(bool automatic) override {
    if (automatic) ++mAutoMutes;
    TestApp::Mute(automatic);
  }
  int mAutoMutes = 0;
};

class DemoTools : public lark_test::AppFixture {
 protected:
  DemoTools() { set_config_folder(mConfig.path().string()); }
  ~DemoTools() override { set_config_folder(""); }

  // Records a run of the given updates with one key press at update 150.
  void Record(int updates) {
    lark_test::TestApp app;
    app.mRegKey = kKey;
    app.mProductVersion = "2.0";
    app.mCommandLine = "game -record -demofile=" + mData.file("tools.dmo");
    app.Init();
    for (int i = 0; i < updates; ++i) {
      if (app.mUpdateCount == 150) app.WindowProc(app.mMainWindow.get(), WM_KEYDOWN, 'Q', 1);
      app.ReplayDeferredMessages(false);
      app.DoUpdateFrames();
    }
  }
  // An application playing the recording back.
  void Play(lark_test::TestApp& app) {
    app.mRegKey = kKey;
    app.mProductVersion = "2.0";
    app.mCommandLine = "game -play -demofile=" + mData.file("tools.dmo");
    app.Init();
    app.mUpdateState = LarkAppBase::UPDATESTATE_PROCESS_1;
  }
  static void Type(LarkAppBase& app, const std::string& text) {
    for (char c : text) app.WindowProc(app.mMainWindow.get(), WM_CHAR, uintptr_t(c), 1);
    app.ReplayDeferredMessages(false);
  }

  static constexpr const char* kKey = "Kestrova17\\DemoTools";
  testing_support::TempDir mConfig;
};

TEST_F(DemoTools, JumpTimeEntries) {
  lark_test::TestApp app;
  app.mDemoLength = 100000;
  app.mFrameTime = 10;
  struct Case {
    const char* text;
    int target;
  };
  const Case cases[] = {
      {"1:30", 100000 - 9100},     // 91 seconds of updates before the end
      {"90", 100000 - 9100},       // the same in seconds
      {"1:0:0", 100000 - 360100},  // an hour back lies before the start
      {"", 100000 - 100},          // nothing: one second
      {"x:5", 100000 - 600},       // a field that is no number counts 0
      {" 2junk", 100000 - 300},    // atoi stops at the first non-digit
      {"-3", 100000 + 200},
  };
  for (const Case& c : cases) {
    app.JumpToTime(c.text);
    EXPECT_EQ(app.mDemoJumpTarget, c.target) << c.text;
  }
  // Huge fields neither overflow nor wrap: the target stays far before the start.
  app.JumpToTime("99999999999999:99999999999999:9999999999999");
  EXPECT_LT(app.mDemoJumpTarget, 0);
}

TEST_F(DemoTools, TheJumpDialogTakesTheTypedTimeAndLeavesTheDemoAlone) {
  Record(400);
  write_setting(kKey, "", "DemoJumpTime", SettingValue{kSettingText, "0:2"});
  lark_test::TestApp app;
  Play(app);
  ASSERT_TRUE(app.mPlayingBack);
  const int bitsRead = app.mDemoBuffer.mReadBitPos;

  Type(app, "j");
  ASSERT_TRUE(app.IsDemoDialogOpen());
  Dialog* dialog = app.mDialogList.back();
  EXPECT_EQ(dialog->mDialogHeader, L"Jump To Time");
  EXPECT_EQ(dialog->mYesButton->mLabel, L"Ok");
  EXPECT_EQ(dialog->mNoButton->mLabel, L"Cancel");
  auto* field = dynamic_cast<EditWidget*>(app.mWidgetManager->mFocusWidget);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->mText, L"0:2");
  EXPECT_TRUE(field->HasSelection());

  // The typed text replaces the old entry; the playback keys among it do nothing.
  Type(app, "0:1");
  EXPECT_EQ(field->mText, L"0:1");
  EXPECT_EQ(app.mDemoJumpTarget, 0);
  // The playback waits while the dialog is open, even with a jump target ahead; the loop goes on
  // drawing the dialog.
  const int before = app.mUpdateCount;
  EXPECT_FALSE(app.DoUpdateFrames());
  app.mDemoJumpTarget = 300;
  const int draws = app.mDrawCalls;
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(app.Process(false));
    mClock.advance_ms(20);
  }
  EXPECT_EQ(app.mUpdateCount, before);
  EXPECT_EQ(app.mDrawCalls, draws + 3);
  app.mDemoJumpTarget = 0;

  app.WindowProc(app.mMainWindow.get(), WM_KEYDOWN, VK_RETURN, 1);
  app.ReplayDeferredMessages(false);
  EXPECT_FALSE(app.IsDemoDialogOpen());
  EXPECT_EQ(app.mDemoJumpTarget, app.mDemoLength - 2 * 1000 / app.mFrameTime);
  // The entry is kept for the next time, and the demo was not read for it.
  EXPECT_EQ(read_setting(kKey, "", "DemoJumpTime")->bytes, "0:1");
  EXPECT_EQ(app.mDemoBuffer.mReadBitPos, bitsRead);

  // Cancel keeps the target.
  Type(app, "J");
  ASSERT_TRUE(app.IsDemoDialogOpen());
  Type(app, "5");
  app.mDialogList.back()->OnButtonRelease(Dialog::ID_CANCEL);
  EXPECT_FALSE(app.IsDemoDialogOpen());
  EXPECT_EQ(app.mDemoJumpTarget, app.mDemoLength - 200);
}

TEST_F(DemoTools, TheMarkerListOffersTheMarkersAheadAndJumpsOnADoubleClick) {
  lark_test::TestApp app;
  app.Init();
  app.mPlayingBack = true;
  app.mDemoLength = 100000;
  app.mFrameTime = 10;
  app.mUpdateCount = 100;
  app.mDemoMarkerList = {{"start", 50}, {"boss", 40000}, {"end", 99900}};

  Type(app, "l");
  ASSERT_TRUE(app.IsDemoDialogOpen());
  Dialog* dialog = app.mDialogList.back();
  EXPECT_EQ(dialog->mDialogHeader, L"Marker List");
  auto* list = dynamic_cast<ListListener*>(dialog);
  ASSERT_NE(list, nullptr);
  const std::vector<std::pair<std::wstring, int>> expected = {{L"boss (00:10:00)", 40000},
                                                              {L"end (00:00:01)", 99900}};
  EXPECT_EQ(app.MarkerLines(), expected);

  list->OnListClick(100, 0, 1);  // a single click only highlights
  EXPECT_TRUE(app.IsDemoDialogOpen());
  // A marker passed while the dialog stood open is no longer a target.
  app.mUpdateCount = 50000;
  list->OnListClick(100, 0, 2);
  EXPECT_TRUE(app.IsDemoDialogOpen());
  list->OnListClick(100, 1, 2);
  EXPECT_FALSE(app.IsDemoDialogOpen());
  EXPECT_EQ(app.mDemoJumpTarget, 99900);
}

TEST_F(DemoTools, APlaybackFastForwardsMutedToItsTargetAndSingleSteps) {
  Record(400);
  MuteCountingApp app;
  Play(app);
  ASSERT_EQ(app.mDemoLength, 400);
  const int start = app.mUpdateCount;

  // One single step: one update, drawn at once, without muting.
  Type(app, "n");
  const int draws = app.mDrawCalls;
  app.Process(false);
  EXPECT_EQ(app.mUpdateCount, start + 1);
  EXPECT_EQ(app.mDrawCalls, draws + 1);
  EXPECT_EQ(app.mAutoMutes, 0);

  // Two seconds before the end at 10 ms an update: update 200, muted on the way.
  Type(app, "9");
  EXPECT_EQ(app.mDemoJumpTarget, 400 - 500);
  app.mDemoJumpTarget = 200;
  for (int i = 0; i < 1000 && app.mUpdateCount < 200; ++i) {
    app.Process(false);
    mClock.advance_ms(400);
  }
  EXPECT_EQ(app.mUpdateCount, 200);
  EXPECT_EQ(app.mAutoMutes, 1);
  app.Process(false);
  EXPECT_FALSE(app.IsMuted());
  EXPECT_FALSE(app.mDemoMute);

  // To the end: the recording's last records (the settings saved as it ended) wait at update
  // 400 for an operation that comes only at shutdown, so the fast-forward stops there by itself.
  Type(app, "m");
  for (int i = 0; i < 1000 && app.mFastForwardToEnd; ++i) {
    app.Process(false);
    mClock.advance_ms(400);
  }
  EXPECT_FALSE(app.mFastForwardToEnd);
  EXPECT_EQ(app.mUpdateCount, 400);
  EXPECT_FALSE(app.DoUpdateFrames());
}

}  // namespace
}  // namespace Lark

// The main loop's timing on a fake clock: catch-up after a stall, forced draws, slow motion,
// refresh-paced updates, sleeping and the deferred deletion of widgets; the place the 3-D path's
// cursor leaves, drawn again.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lark/CursorDrawer.h"
#include "lark/app_fixture.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/Widget.h"
#include "platform/Debugger.h"
#include "vorna/Random.h"

namespace {

using lark_test::AppFixture;
using lark_test::TestApp;

// Records updates ('U') and draw attempts ('D') in order.
class TraceApp : public TestApp {
 public:
  void UpdateFrames() override {
    mTrace += 'U';
    TestApp::UpdateFrames();
  }
  bool DrawDirtyStuff() override {
    mTrace += 'D';
    return TestApp::DrawDirtyStuff();
  }
  std::string mTrace;
};

class AppLoopTest : public AppFixture {
 protected:
  void SetUp() override { Fresh(); }
  // A new initialised application on a quiet loop: the first step accumulates from now.
  void Fresh() {
    mOwned.reset();
    mOwned = std::make_unique<TraceApp>();
    mOwned->Init();
    mOwned->mUpdateState = Lark::LarkAppBase::UPDATESTATE_MESSAGES;
    mOwned->AccumulateFrameTime();
    mOwned->mUpdateFTimeAcc = 0;
    mOwned->mHasPendingDraw = false;
    mOwned->mTrace.clear();
  }
  // Runs loop steps with the clock standing still.
  void Steps(int count) {
    for (int i = 0; i < count; ++i) app().UpdateAppStep(nullptr);
  }
  static int LongestRun(const std::string& trace, char c) {
    int longest = 0, run = 0;
    for (char t : trace) {
      run = t == c ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    return longest;
  }

  TraceApp& app() { return *mOwned; }
  std::unique_ptr<TraceApp> mOwned;
};

TEST_F(AppLoopTest, StallIsCaughtUpWithinTheCapAndDrawsAreForcedOnceLoadingIsAcknowledged) {
  struct Case {
    bool acknowledged;
    double multiplier;
    int updates;     // the cap (200 ms) over the step
    int longestRun;  // updates in a row before a draw is forced
  };
  // The draw is forced by the ceil(10 x speed)-th decision step in a row, the one after the last
  // update of a run.
  const Case cases[] = {
      {true, 1.0, 20, 9},    // the tenth step draws
      {false, 1.0, 20, 20},  // before loading is acknowledged, all 20 without a draw
      {true, 0.25, 5, 2},    // slow motion: 40 ms steps, the third step, ceil(2.5), draws
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "acknowledged " << c.acknowledged << " multiplier " << c.multiplier);
    Fresh();
    app().mLoadingAcknowledged = c.acknowledged;
    app().mUpdateMultiplier = c.multiplier;
    mClock.advance_ms(500);
    Steps(300);
    EXPECT_EQ(std::count(app().mTrace.begin(), app().mTrace.end(), 'U'), c.updates) << app().mTrace;
    EXPECT_EQ(LongestRun(app().mTrace, 'U'), c.longestRun) << app().mTrace;
    EXPECT_EQ(app().mTrace.find('D') == std::string::npos, false);
    if (!c.acknowledged) {
      EXPECT_GT(app().mTrace.find('D'), app().mTrace.rfind('U'));
    }
  }
}

TEST_F(AppLoopTest, StoppedOrPausedLoopRunsNoUpdatesButPumpsMessagesAndDeletesWidgets) {
  struct Case {
    const char* name;
    double multiplier;
    bool paused;
  };
  const Case cases[] = {
      {"zero speed", 0.0, false}, {"negative speed", -1.0, false}, {"paused", 1.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    app().mUpdateMultiplier = c.multiplier;
    app().mPaused = c.paused;
    bool deleted = false;
    struct Flagged : Lark::Widget {
      explicit Flagged(bool* flag) : mFlag(flag) {}
      ~Flagged() override { *mFlag = true; }
      bool* mFlag;
    };
    // Queued from inside a step, as a widget's handler would.
    app().mUpdateAppDepth = 1;
    app().DeferWidgetDeletion(new Flagged(&deleted));
    app().mUpdateAppDepth = 0;
    platform::post_message(app().mMainWindow.get(), platform::WM_KEYDOWN, 'A', 1);
    mClock.advance_ms(500);
    Steps(50);
    EXPECT_EQ(app().mTrace, "");
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(app().mWidgetManager->IsKeyDown('A'));
  }
}

TEST_F(AppLoopTest, RefreshPacedUpdatesKeepOneHundredUpdatesASecondAtSixtyHertz) {
  app().mVSyncUpdates = true;
  app().mRefreshRate = 60;
  // Each 16.67 ms step carries 1.667 updates: one by the decision, the rest by the catch-up
  // loop as whole updates.
  for (int step = 0; step < 3; ++step) {
    app().mTrace.clear();
    mClock.advance_ms(17);
    Steps(20);
    EXPECT_EQ(app().mTrace.substr(0, 1), "U");
  }
  // The fraction is a float, so the third step's second catch-up waits for the fourth step.
  EXPECT_NEAR(app().mUpdateFractionAcc, 1.0, 1e-6);
  EXPECT_EQ(app().mFrames, 4);
  for (int step = 3; step < 30; ++step) {
    mClock.advance_ms(step % 3 == 2 ? 16 : 17);
    Steps(20);
  }
  // 500 ms of steps: 50 updates, give or take the one the float fraction still owes.
  EXPECT_GE(app().mFrames, 49);
  EXPECT_LE(app().mFrames, 50);
}

TEST_F(AppLoopTest, WithoutSleepingTheStepReturnsFalseInsteadOfSleeping) {
  app().mUpdateState = Lark::LarkAppBase::UPDATESTATE_PROCESS_1;
  const uint32_t before = platform::tick_count();
  EXPECT_FALSE(app().Process(false));
  EXPECT_EQ(platform::tick_count(), before);
  EXPECT_EQ(app().mSleepCount, 0);

  app().mUpdateState = Lark::LarkAppBase::UPDATESTATE_PROCESS_1;
  EXPECT_TRUE(app().Process(true));
  EXPECT_EQ(app().mSleepCount, 1);
  // The fake clock moved by the rest of the step.
  EXPECT_EQ(platform::tick_count() - before, 10u);
}

TEST_F(AppLoopTest, WidgetQueuedDuringAnUpdateOutlivesNestedStepsAndGoesWhenItsStepReturns) {
  bool deleted = false;
  bool aliveInNestedStep = false;
  struct Flagged : Lark::Widget {
    explicit Flagged(bool* flag) : mFlag(flag) {}
    ~Flagged() override { *mFlag = true; }
    bool* mFlag;
  };
  struct Queuer : Lark::Widget {
    void Update() override {
      Widget::Update();
      if (mDone) return;
      mDone = true;
      mApp->DeferWidgetDeletion(new Flagged(mDeleted));
      // A modal wait runs loop steps of its own from inside the update.
      mApp->mUpdateState = Lark::LarkAppBase::UPDATESTATE_MESSAGES;
      mApp->UpdateAppStep(nullptr);
      *mAliveInNested = !*mDeleted;
    }
    Lark::LarkAppBase* mApp = nullptr;
    bool* mDeleted = nullptr;
    bool* mAliveInNested = nullptr;
    bool mDone = false;
  };
  Queuer queuer;
  queuer.mApp = &app();
  queuer.mDeleted = &deleted;
  queuer.mAliveInNested = &aliveInNestedStep;
  queuer.Resize(0, 0, 10, 10);
  app().mWidgetManager->AddWidget(&queuer);
  app().mUpdateState = Lark::LarkAppBase::UPDATESTATE_PROCESS_1;
  app().mUpdateFTimeAcc = 10;
  bool updated = false;
  app().UpdateAppStep(&updated);
  EXPECT_TRUE(updated);
  EXPECT_TRUE(aliveInNestedStep);
  EXPECT_TRUE(deleted);
  app().mWidgetManager->RemoveWidget(&queuer);
}

TEST_F(AppLoopTest, ShutdownFromAnotherThreadIsOnlyARequestThatTheNextStepPerforms) {
  int shutdowns = 0;
  struct CountingApp : TestApp {
    void OnShutdownStart() override { ++*mCount; }
    int* mCount = nullptr;
  };
  CountingApp app;
  app.mCount = &shutdowns;
  app.Init();
  std::thread([&] { app.Shutdown(); }).join();
  EXPECT_FALSE(app.mShutdown);
  EXPECT_TRUE(app.mShutdownRequested);
  app.mUpdateState = Lark::LarkAppBase::UPDATESTATE_PROCESS_1;
  app.Process(false);
  EXPECT_TRUE(app.mShutdown);
  app.Shutdown();
  EXPECT_EQ(shutdowns, 1);
  // Once shut down, a step reports the end of the loop.
  EXPECT_FALSE(app.UpdateAppStep(nullptr));
}

// One second of the running loop, the fake clock moving only by the loop's own sleeps: the
// fixed step keeps its hundred updates a second, a changing screen is shown at most once for each
// refresh of the display (60 Hz here), and an unchanged one is not drawn again: the loop sleeps,
// and wakes about thirty times a second instead of at every refresh.
TEST_F(AppLoopTest, OneSecondOfLoopDrawsAtMostOneFrameARefreshAndSleepsWhenNothingChanges) {
  // A widget that changes in every update, or never.
  struct Changing : Lark::Widget {
    void Update() override {
      Widget::Update();
      if (mChanges) Invalidate();
    }
    bool mChanges = false;
  };
  struct Case {
    const char* name;
    bool changes;
    int leastPresents;
    int mostPresents;  // a frame every 16 ms
    int leastSleeps;
    int mostSleeps;
  };
  const Case cases[] = {
      {"changing screen", true, 55, 63, 50, 200},
      {"unchanged screen", false, 0, 2, 25, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    ASSERT_EQ(app().mRefreshRate, 60);
    app().mLoadingAcknowledged = true;
    app().mAllowSleep = true;
    Changing widget;
    widget.mChanges = c.changes;
    widget.Resize(0, 0, 10, 10);
    app().mWidgetManager->AddWidget(&widget);
    // The widget's first draw is behind us.
    app().DrawDirtyStuff();
    const int framesBefore = app().mFrames;
    const int presentsBefore = app().mPresents;
    const int sleepsBefore = app().mSleepCount;
    const uint32_t start = platform::millisecond_time();
    int steps = 0;
    while (platform::millisecond_time() - start < 1000 && steps < 100000) {
      app().UpdateAppStep(nullptr);
      ++steps;
    }
    EXPECT_LT(steps, 100000) << "the loop never sleeps";
    const int updates = app().mFrames - framesBefore;
    const int presents = app().mPresents - presentsBefore;
    EXPECT_GE(updates, 98);
    EXPECT_LE(updates, 101);
    EXPECT_GE(presents, c.leastPresents);
    EXPECT_LE(presents, c.mostPresents);
    EXPECT_GE(app().mSleepCount - sleepsBefore, c.leastSleeps);
    EXPECT_LE(app().mSleepCount - sleepsBefore, c.mostSleeps);
    app().mWidgetManager->RemoveWidget(&widget);
  }
}

// A still screen's longer frames, on the fake clock: the times of the loop's frames (its draw
// attempts) while the screen is still, after a change of a widget (a caret's blink) and after a
// message (a key). A still screen's frames come every two refreshes (60 Hz here) and carry the
// updates of both; a change is drawn by the next frame, and a change or a message brings back a
// frame at every refresh until the screen has been still again for a few frames.
TEST_F(AppLoopTest, AStillScreenSpansTwoRefreshesAFrameUntilSomethingChanges) {
  struct FrameTimes : TraceApp {
    bool DrawDirtyStuff() override {
      mTimes.push_back(platform::millisecond_time());
      return TraceApp::DrawDirtyStuff();
    }
    std::vector<uint32_t> mTimes;
  };
  auto owned = std::make_unique<FrameTimes>();
  FrameTimes& loop = *owned;
  loop.Init();
  loop.mUpdateState = Lark::LarkAppBase::UPDATESTATE_MESSAGES;
  loop.AccumulateFrameTime();
  loop.mUpdateFTimeAcc = 0;
  loop.mHasPendingDraw = false;
  loop.mLoadingAcknowledged = true;
  loop.mAllowSleep = true;
  // Frames at the display's refresh, as the game's loop runs.
  loop.mVSyncUpdates = true;
  ASSERT_EQ(loop.mRefreshRate, 60);
  Lark::Widget widget;
  widget.Resize(0, 0, 10, 10);
  loop.mWidgetManager->AddWidget(&widget);
  loop.DrawDirtyStuff();
  // Runs the loop for the given time; answers the gaps between its frames and the updates run.
  auto run = [&](uint32_t ms) {
    loop.mTimes.clear();
    const int updates = loop.mFrames;
    const uint32_t start = platform::millisecond_time();
    for (int steps = 0; platform::millisecond_time() - start < ms && steps < 100000; ++steps)
      loop.UpdateAppStep(nullptr);
    std::vector<uint32_t> gaps;
    for (size_t i = 1; i < loop.mTimes.size(); ++i)
      gaps.push_back(loop.mTimes[i] - loop.mTimes[i - 1]);
    return std::make_pair(gaps, loop.mFrames - updates);
  };
  // Still: after a few frames at every refresh, every two refreshes.
  run(200);
  auto [still, stillUpdates] = run(500);
  ASSERT_FALSE(still.empty());
  EXPECT_GE(*std::min_element(still.begin(), still.end()), 32u);
  EXPECT_LE(*std::max_element(still.begin(), still.end()), 34u);
  EXPECT_GE(stillUpdates, 49) << "the updates keep their pace";
  EXPECT_LE(stillUpdates, 51);

  struct Change {
    const char* name;
    std::function<void()> make;
    int presents;  // frames shown for it
  };
  const Change changes[] = {
      {"a widget changes", [&] { widget.Invalidate(); }, 1},
      {"a key comes",
       [&] { platform::post_message(loop.mMainWindow.get(), platform::WM_KEYDOWN, 'A', 1); }, 0},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    change.make();
    const int presents = loop.mPresents;
    auto [lively, updates] = run(150);
    ASSERT_GE(lively.size(), 5u);
    EXPECT_EQ(loop.mPresents, presents + change.presents) << "a change is drawn at once";
    // The frame under way ends as it began; the next ones come at every refresh again.
    for (size_t i = 1; i < 5; ++i) EXPECT_LE(lively[i], 17u) << "frame " << i;
    EXPECT_GE(updates, 14);
    EXPECT_LE(updates, 16);
    // Still again.
    run(200);
  }
  loop.mWidgetManager->RemoveWidget(&widget);
}

// What a widget draws takes its numbers from the frames' own sequence: the game's sequence
// moves on with the updates only, however many frames the machine finds time to draw between
// them (as the board's next flowers must not follow the frame rate).
TEST_F(AppLoopTest, DrawnFramesLeaveTheGameSequenceToTheUpdates) {
  struct Sparkling : Lark::Widget {
    void Update() override {
      Widget::Update();
      vorna::rand();
      Invalidate();
    }
    void UpdateFraction(float fraction) override {
      Widget::UpdateFraction(fraction);
      vorna::rand();
    }
    void Draw(Lark::Graphics*) override {
      vorna::rand();
      ++mDrawn;
    }
    int mDrawn = 0;
  };
  struct Case {
    const char* name;
    int framesPerUpdate;
  };
  const Case cases[] = {{"no frames", 0}, {"a frame an update", 1}, {"three frames", 3}};
  uint32_t first_state = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    app().mLoadingAcknowledged = true;
    app().mVSyncUpdates = true;
    Sparkling widget;
    widget.Resize(0, 0, 10, 10);
    app().mWidgetManager->AddWidget(&widget);
    vorna::srand(99);
    const uint64_t before = vorna::rand_draws();
    for (int update = 0; update < 20; ++update) {
      app().UpdateFrames();
      for (int frame = 0; frame < c.framesPerUpdate; ++frame) {
        app().RunFractionalUpdate(0.5f);
        widget.Invalidate();
        app().DrawDirtyStuff();
      }
    }
    EXPECT_EQ(vorna::rand_draws() - before, 20u);
    EXPECT_GE(widget.mDrawn, 20 * c.framesPerUpdate);
    if (first_state == 0) first_state = vorna::rand_state();
    EXPECT_EQ(vorna::rand_state(), first_state);
    app().mWidgetManager->RemoveWidget(&widget);
  }
}

// The 3-D path's back buffer keeps the cursor where it was presented: once the cursor has moved,
// changed its shape or gone, that place alone is drawn again (and the frame presented, with the
// cursor at its new place); a cursor that stays where it was draws nothing.
TEST_F(AppLoopTest, TheThreeDPathDrawsAgainWhereTheCursorWasOnceItMovesChangesOrGoes) {
  struct Recorder : Lark::Widget {
    void Draw(Lark::Graphics* g) override { mClips.push_back(g->mClipRect); }
    std::vector<Lark::Rect> mClips;
  };
  struct Case {
    const char* name;
    int x, y;
    bool shape_changed;
    bool shown;
    bool drawn;
  };
  const Case cases[] = {
      {"resting", 100, 100, false, true, false},
      {"moved", 130, 90, false, true, true},
      {"another shape", 100, 100, true, true, true},
      {"gone", 100, 100, false, false, true},
  };
  Lark::MemoryImage picture;
  picture.Create(8, 8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Recorder widget;
    widget.Resize(0, 0, app().mWidth, app().mHeight);
    app().mWidgetManager->AddWidget(&widget);
    app().DrawDirtyStuff();
    widget.mClips.clear();
    Lark::DDInterface& display = *app().mDDInterface;
    display.mIs3D = true;
    if (c.shown)
      display.SetCursorDrawer(
          std::shared_ptr<Lark::BaseCursorDrawer>(new Lark::CursorImageDrawer(&picture)));
    display.mDrawnCursorX = 100;
    display.mDrawnCursorY = 100;
    display.mWantedCursorX = c.x;
    display.mWantedCursorY = c.y;
    display.mCursorLeftRect = Lark::Rect(68, 68, 64, 64);
    app().mCursorChanged = c.shape_changed;
    app().DrawDirtyStuff();
    if (c.drawn) {
      ASSERT_EQ(widget.mClips.size(), 1u);
      EXPECT_EQ(widget.mClips[0], Lark::Rect(68, 68, 64, 64));
      EXPECT_TRUE(display.mCursorLeftRect.mWidth == 0 || display.mCursorLeftRect.mX != 68);
    } else {
      EXPECT_TRUE(widget.mClips.empty());
      EXPECT_EQ(display.mCursorLeftRect, Lark::Rect(68, 68, 64, 64));
    }
    display.mIs3D = false;
    app().mWidgetManager->RemoveWidget(&widget);
  }
}

class StatisticsSink : public platform::DebugOutputSink {
 public:
  void write(std::string_view text) override { mText += text; }
  std::string mText;
};

TEST_F(AppLoopTest, LoopStatisticsLeaveOutTheAverageWhenNothingWasDrawn) {
  StatisticsSink sink;
  platform::set_debug_output_sink(&sink);
  // Ends the loop before its first step: nothing is drawn.
  struct QuickApp : TestApp {
    void RunLoop() override {
      Shutdown();
      TestApp::RunLoop();
    }
  };
  QuickApp app;
  app.mStartLoader = false;
  app.Init();
  app.Start();
  platform::set_debug_output_sink(nullptr);
  EXPECT_NE(sink.mText.find("Update Count  = 0\r\n"), std::string::npos) << sink.mText;
  EXPECT_EQ(sink.mText.find("Avg FPS"), std::string::npos) << sink.mText;
}

TEST_F(AppLoopTest, FirstFrameIsPresentedAtOnceThenAnUnchangedScreenOnlyOnceASecond) {
  // Nothing to draw: the first present does not wait for the keep-alive second.
  app().mHasPendingDraw = false;
  app().DrawDirtyStuff();
  EXPECT_EQ(app().mPresents, 1);
  struct Step {
    uint64_t advance_ms;
    int presents;
  };
  const Step steps[] = {{0, 1}, {999, 1}, {2, 2}, {500, 2}, {501, 3}};
  for (const Step& step : steps) {
    mClock.advance_ms(step.advance_ms);
    app().DrawDirtyStuff();
    EXPECT_EQ(app().mPresents, step.presents) << "after " << step.advance_ms << " ms more";
  }
}

}  // namespace

// Idle blanking on the desktop's answers put in place by the test: a windowed game left alone
// past the screen saver's timeout less 2 s stops updating, drawing and presenting, stays so
// while the screen saver shows, and comes back on input with everything drawn again; where the
// desktop cannot tell, in full screen and in screen-saver mode it never blanks.
#include <memory>
#include <string>

#include "lark/app_fixture.h"
#include "lark/widgets/Widget.h"
#include "platform/DesktopIdle.h"
#include "support/vorna/LogCapture.h"

namespace {

using lark_test::AppFixture;
using lark_test::TestApp;

// A widget that counts its draws.
struct CountedWidget : Lark::Widget {
  void Draw(Lark::Graphics*) override { ++mDraws; }
  int mDraws = 0;
};

class IdleBlankingTest : public AppFixture {
 protected:
  IdleBlankingTest() {
    platform::set_desktop_idle_source([this](platform::DesktopIdle* out, std::string* why) {
      if (!mKnown) {
        *why = "no window system";
        return false;
      }
      *out = mDesktop;
      return true;
    });
    mDesktop.saver_timeout_s = 60;
    mDesktop.saver_enabled = true;
    Fresh();
  }
  ~IdleBlankingTest() override {
    Release();
    platform::set_desktop_idle_source(nullptr);
  }
  // A new windowed application past loading, showing the widget.
  void Fresh() {
    Release();
    mOwned = std::make_unique<TestApp>();
    app().Init();
    app().mIsPhysWindowed = true;
    app().mLoadingAcknowledged = true;
    app().mAllowSleep = true;
    mWidget.Resize(0, 0, 10, 10);
    app().mWidgetManager->AddWidget(&mWidget);
    app().DrawDirtyStuff();  // the first picture, and the first check
  }
  void Release() {
    if (mOwned) mOwned->mWidgetManager->RemoveWidget(&mWidget);
    mOwned.reset();
  }
  // A second later, with the user idle for idle_ms: the next draw runs the check.
  void Check(uint32_t idle_ms, bool running = false) {
    mClock.advance_ms(1001);
    mDesktop.idle_ms = idle_ms;
    mDesktop.saver_running = running;
    app().DrawDirtyStuff();
  }
  // Runs the loop for ms on the fake clock, which moves by the loop's sleeps; the steps taken.
  int RunFor(uint32_t ms) {
    const uint32_t start = platform::millisecond_time();
    int steps = 0;
    while (platform::millisecond_time() - start < ms && steps < 100000) {
      app().UpdateAppStep(nullptr);
      ++steps;
    }
    return steps;
  }

  TestApp& app() { return *mOwned; }

  platform::DesktopIdle mDesktop;
  bool mKnown = true;
  CountedWidget mWidget;
  std::unique_ptr<TestApp> mOwned;
};

TEST_F(IdleBlankingTest, BlanksBeforeTheScreenSaverAndComesBackOnInputDrawingEverything) {
  struct Step {
    uint32_t idle_ms;
    bool running;  // the screen saver shows
    bool blanked;
  };
  // The screen saver starts after 60 s: the game blanks past 58 s.
  const Step steps[] = {
      {30000, false, false}, {58000, false, false}, {58001, false, true},
      {60500, true, true},   {200, true, true},     // input under the showing screen saver
      {100, false, false},                          // the screen saver has gone: back
      {58500, false, true},  {1000, false, false},  // input before the screen saver started
  };
  for (const Step& s : steps) {
    SCOPED_TRACE("idle " + std::to_string(s.idle_ms) + " ms, screen saver showing " +
                 std::to_string(s.running));
    const bool was_blanked = app().mIdleBlanked;
    const int draws = mWidget.mDraws;
    const int presents = app().mPresents;
    Check(s.idle_ms, s.running);
    EXPECT_EQ(app().mIdleBlanked, s.blanked);
    if (was_blanked && !s.blanked) {
      EXPECT_EQ(mWidget.mDraws, draws + 1) << "everything is drawn again";
      EXPECT_EQ(app().mPresents, presents + 1) << "and shown at once";
    }
    if (s.blanked) {
      EXPECT_EQ(mWidget.mDraws, draws);
      EXPECT_EQ(app().mPresents, presents) << "nothing is shown while blanked";
    }
  }
}

// The running loop: while blanked it neither updates nor draws and sleeps between its checks;
// the first check after the user's input brings the updates back.
TEST_F(IdleBlankingTest, TheBlankedLoopSleepsWithoutUpdatesUntilInput) {
  Check(59000);
  ASSERT_TRUE(app().mIdleBlanked);
  const int frames = app().mFrames;
  const int presents = app().mPresents;
  const int sleeps = app().mSleepCount;
  mDesktop.idle_ms = 65000;
  EXPECT_LT(RunFor(5000), 300) << "the loop keeps waking up";
  EXPECT_EQ(app().mFrames, frames);
  EXPECT_EQ(app().mPresents, presents);
  EXPECT_GE(app().mSleepCount - sleeps, 40);
  EXPECT_TRUE(app().mIdleBlanked);

  mDesktop.idle_ms = 0;
  RunFor(1200);
  EXPECT_FALSE(app().mIdleBlanked);
  const int after = app().mFrames;
  RunFor(1000);
  EXPECT_GE(app().mFrames - after, 90) << "a hundred updates a second again";
}

TEST_F(IdleBlankingTest, NeverBlanksWhereItMayNot) {
  struct Case {
    const char* name;
    bool windowed;
    bool screen_saver_mode;
    bool saver_enabled;
    bool known;
  };
  const Case cases[] = {
      {"full screen", false, false, true, true},
      {"screen-saver mode", true, true, true, true},
      {"the desktop's screen saver is off", true, false, false, true},
      {"the desktop cannot tell", true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::LogCapture log;
    mDesktop.saver_enabled = c.saver_enabled;
    mKnown = c.known;
    Fresh();
    app().mIsPhysWindowed = c.windowed;
    app().mScreenSaverMode = c.screen_saver_mode;
    for (int i = 0; i < 5; ++i) {
      mClock.advance_ms(11000);
      mDesktop.idle_ms = 3600000;
      app().DrawDirtyStuff();
      EXPECT_FALSE(app().mIdleBlanked);
    }
    const std::string text = log.text();
    size_t lines = 0;
    for (size_t at = text.find("Idle blanking off"); at != std::string::npos;
         at = text.find("Idle blanking off", at + 1))
      ++lines;
    EXPECT_EQ(lines, c.known ? 0u : 1u) << text;
    if (!c.known) {
      EXPECT_NE(text.find("no window system"), std::string::npos) << text;
    }
  }
}

// The screen saver switched off while the game is blanked: the game comes back at the next
// reading of the settings.
TEST_F(IdleBlankingTest, ScreenSaverSwitchedOffUnblanks) {
  Check(59000);
  ASSERT_TRUE(app().mIdleBlanked);
  mDesktop.saver_enabled = false;
  mClock.advance_ms(10000);
  Check(70000);
  EXPECT_FALSE(app().mIdleBlanked);
}

}  // namespace

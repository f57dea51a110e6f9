/*
 * Tests the movie widget against a fake control that the widget gets from its static control
 * factory. The fixture's factory stores each new control in `fake` and sends every call it
 * receives to the `calls` log. Tests then compare that log, the widget's state fields and what the
 * recording listener heard. The manager fixture supplies updates, pointer events and the app's
 * active flag. SetUp clears the log after construction and resizing, so each test sees only its
 * own calls. TearDown detaches the widget before destroying it, then removes the factory.
 */
#include <gtest/gtest.h>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/FlashWidget.h"
#include "support/lark/widgets/WidgetTestSupport.h"

namespace Lark {
namespace {

using testing::ManagerFixture;
using Log = std::vector<std::string>;

// A movie control that logs every call and answers as the test sets it.
class FakeControl : public FlashControl {
 public:
  // The log must outlive the control, because every overridden call appends to it.
  explicit FakeControl(Log* log) : mLog(log) {}
  // The site is kept so that tests can call back into the widget the way a real control would,
  // through InvalidateRect, InvalidateRgn, GetWindowContext and AdjustRect.
  void SetClientSite(ControlSite* site) override {
    mSite = site;
    Add("SetClientSite");
  }
  void SetWindowMode(const std::string& mode) override { Add("WindowMode(" + mode + ")"); }
  void InPlaceActivate() override { Add("InPlaceActivate"); }
  // Hands out cookie 7. On release the log expects Unadvise(7), which shows that the widget passes
  // back the cookie it got from Advise.
  int Advise(FlashSink* sink) override {
    mSink = sink;
    Add("Advise");
    return 7;
  }
  void Unadvise(int cookie) override { Add("Unadvise(" + std::to_string(cookie) + ")"); }
  // Only the position rectangle is logged; the clip rectangle is ignored.
  bool SetObjectRects(const Rect& position, const Rect&) override {
    Add("ObjectRects(" + std::to_string(position.mX) + "," + std::to_string(position.mY) + "," +
        std::to_string(position.mWidth) + "," + std::to_string(position.mHeight) + ")");
    return true;
  }
  // lParam is split into its low and high 16 bits. A packed value of (35 << 16) | 25 therefore
  // logs as "25,35".
  void OnWindowMessage(int message, int wParam, int lParam) override {
    Add("Message(" + std::to_string(message) + "," + std::to_string(wParam) + "," +
        std::to_string(lParam & 0xFFFF) + "," + std::to_string((lParam >> 16) & 0xFFFF) + ")");
  }
  // The clip is recorded so repaint tests can check which area the widget asked for. Returning
  // mDrawWorks lets a test make the paint fail.
  bool Draw(MemoryImage*, const Rect& clip, const Rect&) override {
    mLastClip = clip;
    Add("Draw");
    return mDrawWorks;
  }
  void SetMovie(const std::string& path) override { Add("Movie(" + path + ")"); }
  bool Play() override {
    Add("Play");
    return mPlayWorks;
  }
  void StopPlay() override { Add("StopPlay"); }
  // Not logged, because the widget polls it on each update. Setting mPlaying to false is how tests
  // end a movie.
  bool IsPlaying() override { return mPlaying; }
  int GetCursor() override { return mCursor; }
  void Close() override { Add("Close"); }

  void Add(const std::string& s) { mLog->push_back(s); }

  Log* mLog;
  ControlSite* mSite = nullptr;
  FlashSink* mSink = nullptr;
  // Switches that tests flip to make the control refuse draws or plays, stop playing, or report a
  // cursor.
  bool mDrawWorks = true;
  bool mPlayWorks = true;
  bool mPlaying = true;
  int mCursor = 0;
  Rect mLastClip;
};

// Listener that logs each callback together with the widget id it carries.
struct FlashRecorder : FlashListener {
  void OnFlashEnded(int id) override { log.push_back("Ended(" + std::to_string(id) + ")"); }
  void OnFlashCommand(int id, const std::string& command, const std::string& args) override {
    log.push_back("Command(" + std::to_string(id) + "," + command + "," + args + ")");
  }
  Log log;
};

// A movie widget of 100 by 80 at (20, 30) on a fake control.
class Flash : public ::testing::Test, public ManagerFixture {
 protected:
  void SetUp() override {
    // The lambda runs each time a widget is built, so `fake` always points at the most recently
    // created control.
    FlashWidget::SetControlFactory([this] {
      auto control = std::make_unique<FakeControl>(&calls);
      fake = control.get();
      return std::unique_ptr<FlashControl>(std::move(control));
    });
    // Id 6 is the value that appears in "Ended(6)" and "Command(6,...)".
    flash = std::make_unique<FlashWidget>(6, &recorder);
    flash->Resize(20, 30, 100, 80);
    manager.AddWidget(flash.get());
    // Drops the setup calls, such as construction and the ObjectRects call from Resize.
    calls.clear();
  }
  // The widget is removed from the manager before it is destroyed. Clearing the factory means a
  // widget built later outside this fixture gets no control, as FlashWithoutControl expects.
  void TearDown() override {
    manager.RemoveAllWidgets(false, false);
    flash.reset();
    FlashWidget::SetControlFactory(nullptr);
  }
  Log Take() { return testing::Take(calls); }

  Log calls;
  FakeControl* fake = nullptr;
  FlashRecorder recorder;
  std::unique_ptr<FlashWidget> flash;
};

// Release sends Unadvise before Close, and construction sends site, window mode, activation and
// Advise, in that order.
TEST_F(Flash, ControlIsSetUpAndReleasedInOrder) {
  manager.RemoveWidget(flash.get());
  flash.reset();
  EXPECT_EQ(Take(), (Log{"Unadvise(7)", "Close"}));
  // This factory leaves `fake` untouched; from here on the test only reads the log.
  FlashWidget::SetControlFactory(
      [this] { return std::unique_ptr<FlashControl>(std::make_unique<FakeControl>(&calls)); });
  {
    FlashWidget widget(1, nullptr);
    EXPECT_EQ(Take(),
              (Log{"SetClientSite", "WindowMode(Transparent)", "InPlaceActivate", "Advise"}));
    // Resize passes the position straight through as the object rectangle.
    widget.Resize(1, 2, 3, 4);
    EXPECT_EQ(Take(), (Log{"ObjectRects(1,2,3,4)"}));
  }
  EXPECT_EQ(Take(), (Log{"Unadvise(7)", "Close"}));
}

// Pauses nest. Only the first Pause calls StopPlay and only the matching last Resume calls Play. A
// surplus Resume keeps the count at 0 rather than going negative.
TEST_F(Flash, PlayPauseAndResume) {
  EXPECT_TRUE(flash->PlayMovie("logo.swf"));
  EXPECT_EQ(flash->mState, FlashWidget::STATE_PLAYING);
  flash->Pause();
  flash->Pause();
  EXPECT_EQ(flash->mState, FlashWidget::STATE_IDLE);
  flash->Resume();
  EXPECT_EQ(flash->mState, FlashWidget::STATE_IDLE);
  flash->Resume();
  EXPECT_EQ(flash->mState, FlashWidget::STATE_PLAYING);
  flash->Resume();  // nothing left to undo
  EXPECT_EQ(flash->mPauseCount, 0);
  EXPECT_EQ(Take(), (Log{"Movie(logo.swf)", "Play", "StopPlay", "Play"}));
  // A refused play keeps the state.
  flash->mState = FlashWidget::STATE_IDLE;
  fake->mPlayWorks = false;
  EXPECT_FALSE(flash->PlayMovie("other.swf"));
  EXPECT_EQ(flash->mState, FlashWidget::STATE_IDLE);
}

// Pause on a widget not yet playing still calls StopPlay. PlayMovie while paused loads the movie
// and reports success but sends no Play. An end seen during the pause moves the state to ended
// without calling the listener, and Resume does not leave that state.
TEST_F(Flash, MovieStartedWhilePausedEndsWithoutTellingAndStaysEnded) {
  flash->Pause();
  EXPECT_TRUE(flash->PlayMovie("logo.swf"));
  EXPECT_EQ(flash->mState, FlashWidget::STATE_PLAYING);
  fake->mPlaying = false;
  manager.UpdateOnce();
  EXPECT_EQ(flash->mState, FlashWidget::STATE_ENDED);
  EXPECT_TRUE(recorder.log.empty());
  flash->Resume();
  EXPECT_EQ(flash->mState, FlashWidget::STATE_ENDED);
  EXPECT_EQ(Take(), (Log{"StopPlay", "Movie(logo.swf)"}));
}

// The end is reported on the first update that sees the control stopped; later updates stay
// silent.
TEST_F(Flash, EndTellsTheListenerOnce) {
  flash->PlayMovie("logo.swf");
  fake->mPlaying = false;
  manager.UpdateOnce();
  manager.UpdateOnce();
  EXPECT_EQ(recorder.log, (Log{"Ended(6)"}));
}

// Losing activation pauses once, however many updates pass. Regaining it undoes only that pause,
// so the explicit Pause keeps the count at 1 and the widget idle until its own Resume.
TEST_F(Flash, InactiveWindowPausesOnce) {
  flash->PlayMovie("logo.swf");
  Take();
  app.mActive = false;
  manager.UpdateOnce();
  manager.UpdateOnce();
  EXPECT_EQ(flash->mPauseCount, 1);
  flash->Pause();  // an explicit pause meanwhile
  app.mActive = true;
  manager.UpdateOnce();
  EXPECT_EQ(flash->mPauseCount, 1);
  EXPECT_EQ(flash->mState, FlashWidget::STATE_IDLE);
  flash->Resume();
  EXPECT_EQ(flash->mState, FlashWidget::STATE_PLAYING);
  EXPECT_EQ(Take(), (Log{"StopPlay", "Play"}));
}

// Only id 150 with exactly two parameters, both with the flag set, reaches the listener. The wide
// text is converted to UTF-8, so é arrives as two bytes. The other ids accepted here are absorbed
// with OK, and 151 is refused.
TEST_F(Flash, EventsReachTheListener) {
  struct Case {
    int id;
    std::vector<FlashVariant> parameters;
    int result;
    Log heard;
  };
  const Case cases[] = {
      {150, {{true, L"go"}, {true, L"caf\u00e9"}}, FLASH_S_OK, {"Command(6,go,caf\xC3\xA9)"}},
      {150, {{true, L"go"}}, FLASH_S_OK, {}},
      {150, {{true, L"go"}, {false, L""}}, FLASH_S_OK, {}},
      {1958, {}, FLASH_S_OK, {}},
      {-609, {}, FLASH_S_OK, {}},
      {151, {}, FLASH_DISP_E_MEMBERNOTFOUND, {}},
  };
  for (const Case& c : cases) {
    recorder.log.clear();
    EXPECT_EQ(fake->mSink->Invoke(c.id, c.parameters), c.result) << c.id;
    EXPECT_EQ(recorder.log, c.heard) << c.id;
  }
}

// Messages carry manager coordinates, not widget-local ones. While the left button is held, wParam
// is 1. After the pointer leaves, one more message is sent at (19,29), one pixel above and left of
// the widget's corner at (20,30).
TEST_F(Flash, PointerMessagesCarryManagerPositions) {
  manager.MouseMove(25, 35);
  manager.MouseDown(26, 36, -1);  // the right button never reaches the control
  manager.MouseUp(26, 36, -1);
  manager.MouseDown(27, 37, 1);
  manager.MouseMove(28, 38);
  manager.MouseUp(28, 38, 1);
  manager.MouseMove(200, 200);
  EXPECT_EQ(Take(), (Log{"Message(512,0,25,35)", "Message(512,0,26,36)", "Message(512,0,27,37)",
                         "Message(513,1,27,37)", "Message(512,1,28,38)", "Message(514,0,28,38)",
                         "Message(512,0,19,29)"}));
}

// A cursor from the control other than kFlashArrowCursor becomes the app's override cursor, shown
// with the hand. The arrow value, or leaving the widget, clears the override and restores the
// pointer.
TEST_F(Flash, ControlCursorIsShownOverTheWidget) {
  fake->mCursor = 65561;
  manager.MouseMove(25, 35);
  EXPECT_EQ(app.mOverrideCursor, 65561);
  EXPECT_EQ(app.mCursors.back(), CURSOR_HAND);
  EXPECT_TRUE(flash->mControlCursorShown);
  fake->mCursor = kFlashArrowCursor;
  manager.MouseMove(26, 35);
  EXPECT_EQ(app.mOverrideCursor, 0);
  EXPECT_EQ(app.mCursors.back(), CURSOR_POINTER);
  fake->mCursor = 65561;
  manager.MouseMove(27, 35);
  manager.MouseMove(200, 200);
  EXPECT_EQ(app.mOverrideCursor, 0);
  EXPECT_EQ(app.mCursors.back(), CURSOR_POINTER);
}

TEST_F(Flash, RepaintsGatherTheInvalidatedAreas) {
  Graphics g;
  flash->Draw(&g);  // the first paint covers the whole widget
  EXPECT_EQ(fake->mLastClip, Rect(0, 0, 100, 80));
  EXPECT_FALSE(flash->mFrameDirty);
  const Rect first(30, 40, 10, 10), second(60, 35, 5, 30);
  fake->mSite->InvalidateRect(&first, false);
  fake->mSite->InvalidateRect(&second, false);
  EXPECT_TRUE(flash->mFrameDirty);
  // With the flag cleared by hand, the update must set it again because a frame is still dirty.
  flash->mDirty = false;
  manager.UpdateOnce();
  EXPECT_TRUE(flash->mDirty);
  flash->Draw(&g);
  EXPECT_EQ(fake->mLastClip, Rect(10, 5, 35, 30));
  // A paint that cannot be had leaves the frame to be painted next time.
  fake->mDrawWorks = false;
  // InvalidateRgn invalidates the whole widget, so the clip covers all of it. A failed Draw keeps
  // the frame dirty for the next paint.
  fake->mSite->InvalidateRgn();
  flash->Draw(&g);
  EXPECT_TRUE(flash->mFrameDirty);
  EXPECT_EQ(fake->mLastClip, Rect(0, 0, 100, 80));
  Rect window, clip;
  // The window context reports the widget's own rectangle in manager coordinates. A null rectangle
  // is rejected with the invalid-argument code.
  EXPECT_EQ(fake->mSite->GetWindowContext(window, clip), FLASH_S_OK);
  EXPECT_EQ(window, Rect(20, 30, 100, 80));
  EXPECT_EQ(fake->mSite->AdjustRect(nullptr), FLASH_E_INVALIDARG);
}

// With no factory installed the widget has no control. PlayMovie fails, Draw only paints the
// background and clears the frame flag, and input, pause, resume and update calls leave it idle.
TEST(FlashWithoutControl, DrawsItsBackgroundAndPlaysNothing) {
  testing::RecordingApp app;
  FlashWidget flash(2, nullptr);
  EXPECT_EQ(flash.mControl, nullptr);
  EXPECT_FALSE(flash.PlayMovie("logo.swf"));
  EXPECT_EQ(flash.mState, FlashWidget::STATE_IDLE);
  flash.Resize(0, 0, 40, 30);
  flash.mBackgroundColor = Color(10, 20, 30, 255);
  Graphics g;
  flash.Draw(&g);
  EXPECT_FALSE(flash.mFrameDirty);
  flash.MouseDown(1, 1, 0, 1);
  flash.MouseMove(2, 2);
  flash.Pause();
  flash.Resume();
  flash.Update();
  EXPECT_EQ(flash.mState, FlashWidget::STATE_IDLE);
}

}  // namespace
}  // namespace Lark

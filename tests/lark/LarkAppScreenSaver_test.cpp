// Screen-saver mode on synthetic window messages: pointer jitter is swallowed, and the fourth
// move, a key, a button, a close or the loss of activation ends the program; for a second after
// a monitor-power command the screen's own wake-up does not.
#include <string>
#include <utility>
#include <vector>

#include "lark/app_fixture.h"
#include "platform/WindowMessages.h"

namespace {

using lark_test::AppFixture;
using lark_test::TestApp;
using namespace platform;

class ScreenSaverModeTest : public AppFixture {
 protected:
  // Sends the messages to the main window (or the invisible one), then lets the loop handle
  // what they queued and posted; true when the program is ending.
  bool Ends(TestApp& app, const std::vector<Message>& messages) {
    for (const Message& m : messages) {
      Window* window = m.window != nullptr ? m.window : app.mMainWindow.get();
      app.WindowProc(window, m.message, m.wparam, m.lparam);
      if (m.message == WM_SYSCOMMAND) mClock.advance_ms(999);
    }
    Message posted;
    while (peek_message(&posted)) dispatch_message(posted);
    app.ReplayDeferredMessages(false);
    return app.mShutdown;
  }
  static Message Move(int x, int y) { return {nullptr, WM_MOUSEMOVE, 0, make_lparam(x, y)}; }
  static Message Plain(uint32_t message, uintptr_t wparam = 0) {
    return {nullptr, message, wparam, 0};
  }
};

TEST_F(ScreenSaverModeTest, InputOrLosingActivationEndsTheProgram) {
  const Message power = Plain(WM_SYSCOMMAND, SC_MONITORPOWER);
  struct Case {
    const char* name;
    std::vector<Message> messages;
    bool ends;
  };
  const std::vector<Case> cases = {
      {"three moves are jitter", {Move(100, 1), Move(101, 1), Move(102, 1)}, false},
      {"the fourth move", {Move(100, 1), Move(101, 1), Move(102, 1), Move(103, 1)}, true},
      {"moves to the same place count once",
       {Move(100, 1), Move(101, 1), Move(101, 1), Move(101, 1), Move(102, 1)},
       false},
      {"a key", {Plain(WM_KEYDOWN, 'A')}, true},
      {"Alt", {Plain(WM_SYSKEYDOWN, VK_MENU)}, true},
      {"the left button", {Plain(WM_LBUTTONDOWN)}, true},
      {"the right button", {Plain(WM_RBUTTONDOWN)}, true},
      {"the middle button", {Plain(WM_MBUTTONDOWN)}, true},
      {"a button let go", {Plain(WM_LBUTTONUP)}, false},
      {"a close", {Plain(WM_CLOSE)}, true},
      {"activation lost", {Plain(WM_ACTIVATEAPP, 0)}, true},
      {"activation gained", {Plain(WM_ACTIVATEAPP, 1)}, false},
      {"the desktop's screen saver asks to start", {Plain(WM_SYSCOMMAND, SC_SCREENSAVE)}, false},
      // The screen's wake-up moves the pointer and takes the activation away.
      {"within a second of a monitor-power command",
       {power, Move(100, 1), Move(101, 1), Move(102, 1), Move(103, 1), Move(104, 1),
        Plain(WM_ACTIVATEAPP, 0)},
       false},
      {"a key even then", {power, Plain(WM_KEYDOWN, 'A')}, true},
      {"the fourth move a second after it",
       {power, Move(100, 1), Move(101, 1), Move(102, 1), Plain(WM_SYSCOMMAND, SC_SCREENSAVE),
        Move(103, 1)},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp app;
    app.mScreenSaverMode = true;
    app.Init();
    EXPECT_EQ(Ends(app, c.messages), c.ends);
    EXPECT_EQ(app.mSaverClosing, c.ends);
    Drain();
  }
}

TEST_F(ScreenSaverModeTest, OnlyTheMainWindowInScreenSaverModeIsWatched) {
  {
    TestApp app;
    app.mScreenSaverMode = true;
    app.Init();
    Message key = Plain(WM_KEYDOWN, 'A');
    key.window = app.mInvisWindow.get();
    EXPECT_FALSE(Ends(app, {key, Move(100, 1), Move(101, 1), Move(102, 1)}));
  }
  Drain();
  TestApp app;
  app.Init();
  EXPECT_FALSE(Ends(app, {Plain(WM_KEYDOWN, 'A'), Plain(WM_ACTIVATEAPP, 0), Move(100, 1),
                          Move(101, 1), Move(102, 1), Move(103, 1), Move(104, 1)}))
      << "a game in its own window goes on";
  Drain();
}

}  // namespace

// SDL events turned into message records on the dummy video driver: keys with their system
// forms, synthesised and converted characters, AltGr, mouse buttons and double clicks, the wheel,
// negative positions, window events, timers, hover and leave.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Window.h"

namespace {

using namespace platform;

// Keeps only the message and wparam, so expected lists can be written as pairs and compared with
// the defaulted equality. Where lparam matters, it is checked separately.
struct Record {
  uint32_t message;
  uintptr_t wparam;
  friend bool operator==(const Record&, const Record&) = default;
};

// Lets GoogleTest print records in failures: the message in hex, wparam in decimal.
std::ostream& operator<<(std::ostream& out, const Record& r) {
  return out << "{0x" << std::hex << r.message << ", " << std::dec << r.wparam << "}";
}

class WindowTest : public ::testing::Test {
 protected:
  // A failed ASSERT here stops the test before its body runs. The closing Take() drains whatever
  // creating the window queued, so each test starts with an empty queue.
  void SetUp() override {
    ASSERT_TRUE(init_video());
    WindowOptions options;
    options.title = "test";
    options.width = 320;
    options.height = 200;
    mWindow = Window::create(options);
    ASSERT_NE(mWindow, nullptr);
    Take();
  }
  // Pushes events and returns the records the pump makes of them.
  std::vector<Message> Pump(std::vector<SDL_Event> events) {
    for (SDL_Event& e : events) SDL_PushEvent(&e);
    return Take();
  }
  // Drains the queue through peek_message until it reports nothing. Paint and move records are
  // dropped, so expected lists never include them.
  std::vector<Message> Take() {
    std::vector<Message> out;
    Message m;
    while (peek_message(&m))
      if (m.message != WM_PAINT && m.message != WM_MOVE) out.push_back(m);
    return out;
  }
  static std::vector<Record> Records(const std::vector<Message>& messages) {
    std::vector<Record> out;
    for (const Message& m : messages) out.push_back(Record{m.message, m.wparam});
    return out;
  }
  // The scancode is derived from the keycode through SDL so the pair is consistent. The repeat
  // flag marks an auto-repeat press, which the key-parameter test expects to show as KEY_WAS_DOWN.
  SDL_Event Key(bool down, SDL_Keycode key, uint16_t mod, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = mWindow->sdl_id();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    e.key.keysym.mod = mod;
    return e;
  }
  SDL_Event Text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = mWindow->sdl_id();
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    return e;
  }
  // clicks = 2 is SDL's double click, which the pump turns into that button's double-click
  // message.
  SDL_Event Button(bool down, uint8_t button, int x, int y, uint8_t clicks = 1) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = mWindow->sdl_id();
    e.button.button = button;
    e.button.clicks = clicks;
    e.button.x = x;
    e.button.y = y;
    return e;
  }
  SDL_Event Motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = mWindow->sdl_id();
    e.motion.x = x;
    e.motion.y = y;
    return e;
  }
  SDL_Event WindowEvent(uint8_t event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = mWindow->sdl_id();
    e.window.event = event;
    return e;
  }

  std::unique_ptr<Window> mWindow;
};

// The cases run in turn on the same window. They show that Alt or F10 turns key messages into
// system ones and that text following a Ctrl key is not repeated. Keys that SDL sends no text for
// still get a WM_CHAR with their control code.
TEST_F(WindowTest, KeysBecomeKeyOrSystemKeyMessagesWithTheirCharacters) {
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    std::vector<Record> records;
  };
  const std::vector<Case> cases = {
      {"plain letter with its text",
       {Key(true, SDLK_a, 0), Text("a"), Key(false, SDLK_a, 0)},
       {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}, {WM_KEYUP, 'A'}}},
      {"Alt itself is a system key",
       {Key(true, SDLK_LALT, KMOD_LALT), Key(false, SDLK_LALT, 0)},
       {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYUP, VK_MENU}}},
      {"F10 is a system key", {Key(true, SDLK_F10, 0)}, {{WM_SYSKEYDOWN, VK_F10}}},
      {"Alt+letter: system key and system character",
       {Key(true, SDLK_x, KMOD_LALT), Text("x")},
       {{WM_SYSKEYDOWN, 'X'}, {WM_SYSCHAR, 'x'}}},
      {"Alt+Enter: system key and system character 13",
       {Key(true, SDLK_RETURN, KMOD_LALT)},
       {{WM_SYSKEYDOWN, VK_RETURN}, {WM_SYSCHAR, 13}}},
      {"Ctrl+letter synthesises the control character; its text is not doubled",
       {Key(true, SDLK_c, KMOD_LCTRL), Text("c")},
       {{WM_KEYDOWN, 'C'}, {WM_CHAR, 3}}},
      {"AltGr (Ctrl+Alt) types its text once, as plain keys",
       {Key(true, SDLK_q, KMOD_LCTRL | KMOD_RALT), Text("@")},
       {{WM_KEYDOWN, 'Q'}, {WM_CHAR, '@'}}},
      {"keys text input never delivers",
       {Key(true, SDLK_BACKSPACE, 0), Key(true, SDLK_TAB, 0), Key(true, SDLK_RETURN, 0),
        Key(true, SDLK_ESCAPE, 0)},
       {{WM_KEYDOWN, VK_BACK},
        {WM_CHAR, 8},
        {WM_KEYDOWN, VK_TAB},
        {WM_CHAR, 9},
        {WM_KEYDOWN, VK_RETURN},
        {WM_CHAR, 13},
        {WM_KEYDOWN, VK_ESCAPE},
        {WM_CHAR, 27}}},
      {"a character above U+FFFF arrives as two units",
       {Text("\xF0\x9F\x8C\xB8")},
       {{WM_CHAR, 0xD83C}, {WM_CHAR, 0xDF38}}},
      {"keys without a virtual key are dropped", {Key(true, SDLK_AUDIOPLAY, 0)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Records(Pump(c.events)), c.records);
    Pump({Key(false, SDLK_UNKNOWN, 0)});  // forget the modifiers
  }
}

// One left arrow gives three key messages. The first press has neither the was-down nor the
// released bit and carries the extended bit. The auto-repeat sets was-down. The release with Alt
// held becomes WM_SYSKEYUP with the released and Alt bits. The low 16 bits of the first lparam
// hold 1.
TEST_F(WindowTest, KeyParametersCarryRepeatAltAndRelease) {
  const auto messages = Pump(
      {Key(true, SDLK_LEFT, 0), Key(true, SDLK_LEFT, 0, true), Key(false, SDLK_LEFT, KMOD_LALT)});
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].lparam & (KEY_WAS_DOWN | KEY_RELEASED), 0);
  EXPECT_NE(messages[0].lparam & KEY_EXTENDED, 0);
  EXPECT_NE(messages[1].lparam & KEY_WAS_DOWN, 0);
  EXPECT_EQ(messages[2].message, WM_SYSKEYUP);
  EXPECT_NE(messages[2].lparam & KEY_RELEASED, 0);
  EXPECT_NE(messages[2].lparam & KEY_ALT_DOWN, 0);
  EXPECT_EQ(messages[0].lparam & 0xFFFF, 1);
}

TEST_F(WindowTest, MouseButtonsDoubleClicksAndNegativePositions) {
  struct Case {
    SDL_Event event;
    uint32_t message;
    uintptr_t buttons;
    int x, y;
  };
  // The cases run in order and build on each other, because wparam holds the buttons still down
  // after the event. Left up clears MK_LBUTTON and the left double click sets it again. The right
  // double click adds MK_RBUTTON and the middle press adds MK_MBUTTON. Releasing the right button
  // leaves MK_LBUTTON | MK_MBUTTON.
  const Case cases[] = {
      {Button(true, SDL_BUTTON_LEFT, 3, 4), WM_LBUTTONDOWN, MK_LBUTTON, 3, 4},
      {Button(false, SDL_BUTTON_LEFT, 3, 4), WM_LBUTTONUP, 0, 3, 4},
      {Button(true, SDL_BUTTON_LEFT, 3, 4, 2), WM_LBUTTONDBLCLK, MK_LBUTTON, 3, 4},
      {Button(true, SDL_BUTTON_RIGHT, 5, 6, 2), WM_RBUTTONDBLCLK, MK_LBUTTON | MK_RBUTTON, 5, 6},
      {Button(true, SDL_BUTTON_MIDDLE, 7, 8), WM_MBUTTONDOWN, MK_LBUTTON | MK_RBUTTON | MK_MBUTTON,
       7, 8},
      // Held while the pointer left the window to the top left.
      {Motion(-12, -300), WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON | MK_MBUTTON, -12, -300},
      {Button(false, SDL_BUTTON_RIGHT, -1, -2), WM_RBUTTONUP, MK_LBUTTON | MK_MBUTTON, -1, -2},
  };
  for (const Case& c : cases) {
    const auto messages = Pump({c.event});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, c.message);
    EXPECT_EQ(messages[0].wparam, c.buttons) << std::hex << c.message;
    EXPECT_EQ(lparam_x(messages[0].lparam), c.x);
    EXPECT_EQ(lparam_y(messages[0].lparam), c.y);
  }
  // Releases the two buttons still held. Afterwards, the window is expected to count the pointer
  // as outside.
  Pump({Button(false, SDL_BUTTON_LEFT, 0, 0), Button(false, SDL_BUTTON_MIDDLE, 0, 0)});
  EXPECT_FALSE(mWindow->pointer_inside());
}

// The delta in the signed high word of wparam is 120 per notch, negated when SDL reports a flipped
// direction. So 1 gives 120, -3 gives -360, and 2 flipped gives -240.
TEST_F(WindowTest, WheelNotchesAreOneHundredTwentyEach) {
  struct Case {
    int y;
    uint32_t direction;
    int delta;
  };
  const Case cases[] = {{1, SDL_MOUSEWHEEL_NORMAL, 120},
                        {-3, SDL_MOUSEWHEEL_NORMAL, -360},
                        {2, SDL_MOUSEWHEEL_FLIPPED, -240}};
  for (const Case& c : cases) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = mWindow->sdl_id();
    e.wheel.y = c.y;
    e.wheel.direction = c.direction;
    const auto messages = Pump({e});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, WM_MOUSEWHEEL);
    EXPECT_EQ(wparam_high_signed(messages[0].wparam), c.delta);
  }
}

// Focus lost and gained become WM_ACTIVATEAPP with 0 and 1, minimising becomes WM_SIZE with
// SIZE_MINIMIZED, and closing becomes WM_CLOSE. SDL_QUIT must give WM_ENDSESSION first; only the
// first of its records is checked.
TEST_F(WindowTest, WindowEventsAndTheEndOfTheSession) {
  const auto records = Records(
      Pump({WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), WindowEvent(SDL_WINDOWEVENT_MINIMIZED),
            WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), WindowEvent(SDL_WINDOWEVENT_CLOSE)}));
  EXPECT_EQ(
      records,
      (std::vector<Record>{
          {WM_ACTIVATEAPP, 0}, {WM_SIZE, SIZE_MINIMIZED}, {WM_ACTIVATEAPP, 1}, {WM_CLOSE, 0}}));
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  const auto ended = Pump({quit});
  ASSERT_FALSE(ended.empty());
  EXPECT_EQ(ended[0].message, WM_ENDSESSION);
}

// While `scoped` lives, the pump reads the fake clock, so timers, hover and leave see only the
// advances made here. Timer 100 has a 10 ms period. After 35 ms, three periods have passed, but
// only one WM_TIMER is queued. After kill_timer, none come.
TEST_F(WindowTest, TimersHoverAndLeaveComeFromThePump) {
  FakeClock clock(5'000'000'000);
  ScopedClock scoped(clock);
  mWindow->set_timer(100, 10);
  clock.advance_ms(35);
  // However late the pump, one timer message waits at a time.
  auto records = Records(Take());
  EXPECT_EQ(std::count(records.begin(), records.end(), Record{WM_TIMER, 100}), 1);
  mWindow->kill_timer(100);
  clock.advance_ms(50);
  EXPECT_TRUE(Take().empty());

  // Hover and leave only once armed, and each once.
  Pump({WindowEvent(SDL_WINDOWEVENT_LEAVE)});
  // After the leave, a move brings the pointer back in, and track_mouse(400, true) then arms a 400
  // ms hover and a leave. The hover fires at exactly 400 ms, once, and not again after another
  // second.
  Pump({Motion(10, 10)});
  mWindow->track_mouse(400, true);
  clock.advance_ms(399);
  EXPECT_TRUE(Take().empty());
  clock.advance_ms(1);
  EXPECT_EQ(Records(Take()), (std::vector<Record>{{WM_MOUSEHOVER, 0}}));
  clock.advance_ms(1000);
  EXPECT_TRUE(Take().empty());
  // The leave armed above gives one WM_MOUSELEAVE. The next leave gives nothing because tracking
  // has not been armed again.
  EXPECT_EQ(Records(Pump({WindowEvent(SDL_WINDOWEVENT_LEAVE)})),
            (std::vector<Record>{{WM_MOUSELEAVE, 0}}));
  EXPECT_TRUE(Pump({WindowEvent(SDL_WINDOWEVENT_LEAVE)}).empty());
}

// Each message passes the outer procedure, marked with 0x10000, and then the inner one. The
// default handling turns WM_SYSKEYDOWN with F4 into WM_SYSCOMMAND and that into WM_CLOSE. Each of
// these re-enters through the outer procedure, so the default handling sends them to the window's
// current procedure.
TEST_F(WindowTest, ProcedureIsReplaceableAndFallsBackToTheDefault) {
  std::vector<uint32_t> seen;
  WindowProcedure inner = [&](Window* w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
    seen.push_back(m);
    return default_window_procedure(w, m, wp, lp);
  };
  mWindow->set_procedure(inner);
  // A layer above puts its procedure in front and calls the one it replaced.
  WindowProcedure previous;
  // The lambda holds `previous` by reference and reads it only when a message arrives. By then the
  // replaced procedure has been stored in it.
  previous = mWindow->set_procedure([&](Window* w, uint32_t m, uintptr_t wp, intptr_t lp) {
    seen.push_back(m | 0x10000);
    return previous(w, m, wp, lp);
  });
  // Alt+F4 reaches the default handling, which asks to close.
  mWindow->send(WM_SYSKEYDOWN, VK_F4, KEY_ALT_DOWN);
  EXPECT_EQ(seen,
            (std::vector<uint32_t>{0x10000 | WM_SYSKEYDOWN, WM_SYSKEYDOWN, 0x10000 | WM_SYSCOMMAND,
                                   WM_SYSCOMMAND, 0x10000 | WM_CLOSE, WM_CLOSE}));
  EXPECT_EQ(register_window_message("NotifyX"), register_window_message("NotifyX"));
  EXPECT_NE(register_window_message("NotifyX"), register_window_message("NotifyY"));
  // Clears the procedures so neither lambda, which refers to this test's locals, can be called
  // after the test returns.
  mWindow->set_procedure(nullptr);
}

// An invisible window has no surface but still takes messages. post_message queues WM_CLOSE,
// Take() fetches it, and dispatch_message hands it to the procedure. Destroying the window drops a
// message still queued for it.
TEST_F(WindowTest, InvisibleWindowHasNoSurfaceButGetsPostedMessages) {
  WindowOptions options;
  options.invisible = true;
  auto invisible = Window::create(options);
  ASSERT_NE(invisible, nullptr);
  EXPECT_FALSE(invisible->has_surface());
  uint32_t got = 0;
  invisible->set_procedure([&](Window*, uint32_t m, uintptr_t, intptr_t) -> intptr_t {
    got = m;
    return 0;
  });
  post_message(invisible.get(), WM_CLOSE);
  for (const Message& m : Take()) dispatch_message(m);
  EXPECT_EQ(got, WM_CLOSE);
  // A destroyed window's queued messages go with it.
  post_message(invisible.get(), WM_CLOSE);
  invisible->set_procedure(nullptr);
  invisible.reset();
  EXPECT_TRUE(Take().empty());
}

}  // namespace

namespace {

// The class icon reaches the windows made after it is set, and an existing window on request;
// an empty picture leaves windows without one.
TEST_F(WindowTest, TheClassIconReachesNewWindowsAndExistingOnesOnRequest) {
  // The class icon is process-wide state. A 16 by 8 picture of one colour reaches windows made
  // later, while existing ones keep theirs until apply_class_icon. A null picture of size 0 clears
  // it again, so later tests start without a class icon.
  EXPECT_FALSE(mWindow->has_icon());
  const std::vector<uint32_t> picture(16 * 8, 0xFF3366CCu);
  platform::set_window_class_icon(picture.data(), 16, 8);
  EXPECT_FALSE(mWindow->has_icon()) << "a window made before keeps what it had";
  EXPECT_TRUE(mWindow->apply_class_icon());
  EXPECT_TRUE(mWindow->has_icon());

  WindowOptions options;
  options.width = 64;
  options.height = 64;
  auto later = Window::create(options);
  ASSERT_NE(later, nullptr);
  EXPECT_TRUE(later->has_icon());

  platform::set_window_class_icon(nullptr, 0, 0);
  auto plain = Window::create(options);
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->has_icon());
  EXPECT_FALSE(plain->apply_class_icon());
}

// A frame shown in a larger output (full screen) keeps its shape, centred between bars.
TEST(FitKeepingShape, ScalesToTheLargestSizeThatKeepsTheShapeAndCentres) {
  // The scale is the smaller of the two ratios, the frame is centred, and results truncate. For
  // 800 by 600 in 1920 by 1080, the height ratio 1.8 gives width 1440 and x = (1920 - 1440) / 2 =
  // 240. In 640 by 400, width 533.3 becomes 533 and x = 53.5 becomes 53. A zero size on either
  // side gives an empty rect.
  struct Case {
    int width, height, out_width, out_height;
    WindowRect fit;
  };
  const Case cases[] = {
      {800, 600, 800, 600, {0, 0, 800, 600}},        // the same size fills the output
      {800, 600, 1920, 1080, {240, 0, 1440, 1080}},  // wide screen: bars left and right
      {800, 600, 1280, 1024, {0, 32, 1280, 960}},    // taller screen: bars above and below
      {800, 600, 1024, 768, {0, 0, 1024, 768}},      // the same shape, larger
      {800, 600, 640, 400, {53, 0, 533, 400}},       // smaller outputs scale down
      {800, 600, 0, 600, {}},                        // nothing to show in
      {0, 600, 800, 600, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.out_width) + " x " + std::to_string(c.out_height));
    const WindowRect fit = fit_keeping_shape(c.width, c.height, c.out_width, c.out_height);
    EXPECT_EQ(fit.x, c.fit.x);
    EXPECT_EQ(fit.y, c.fit.y);
    EXPECT_EQ(fit.width, c.fit.width);
    EXPECT_EQ(fit.height, c.fit.height);
  }
}

}  // namespace

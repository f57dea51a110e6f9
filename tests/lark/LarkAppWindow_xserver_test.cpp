// Full screen on a real X server (Xvfb, its screen 16:10), bare and under a window manager
// (openbox): the window covers the screen whatever the window manager does, the picture fills it
// keeping its shape between black bars, and the pointer maps back through the same rectangle; a
// window made under a resting pointer knows where it is.
// The suite runs in a process of its own, on SDL's X11 driver; it is skipped where Xvfb is not
// installed. PETALIS_TEST_XVFB_DISPLAY names the display to start it on (such as ":27"); without
// it the server picks a free one.
#include <fcntl.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "lark/app_fixture.h"
#include "lark/graphics/Graphics.h"
#include "lark/widgets/Widget.h"

// Last: the X library's macros (None, True, Success...) stay out of the project's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

using lark_test::AppFixture;
using lark_test::TestApp;
using namespace std::chrono_literals;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;

bool on_path(const std::string& program) {
  for (const char* folder : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
    if (access((folder + program).c_str(), X_OK) == 0) return true;
  return false;
}

// A program started with the given environment additions; ended (SIGTERM, then waited for) when
// it goes out of scope.
class Child {
 public:
  // Descriptors without close-on-exec (a pipe's end) are passed on.
  explicit Child(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    std::vector<std::string> copy = arguments;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    started_ = posix_spawnp(&pid_, argv[0], &files, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&files);
  }
  ~Child() {
    if (!started_) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool started() const { return started_; }

 private:
  pid_t pid_ = 0;
  bool started_ = false;
};

// A top-level widget that fills the game's picture with one colour.
class Filler : public Lark::Widget {
 public:
  void Draw(Lark::Graphics* g) override {
    g->SetColor(Lark::Color(255, 0, 0));
    g->FillRect(0, 0, mWidth, mHeight);
  }
};

class FullScreenOnAnXServer : public AppFixture {
 protected:
  void SetUp() override {
    if (!on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
#if defined(__SANITIZE_ADDRESS__)
    // The X11 driver's system libraries (the session bus's among them) keep blocks they never
    // free: what this test allocates is not looked at for leaks.
    __lsan_disable();
    leaks_ignored_ = true;
#endif
    std::string display;
    if (const char* chosen = std::getenv("PETALIS_TEST_XVFB_DISPLAY")) display = chosen;
    const std::string screen =
        std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
    int ends[2] = {-1, -1};
    if (display.empty()) {
      ASSERT_EQ(pipe(ends), 0);
      server_ = std::make_unique<Child>(std::vector<std::string>{"Xvfb", "-displayfd",
                                                                 std::to_string(ends[1]), "-screen",
                                                                 "0", screen, "-nolisten", "tcp"});
      close(ends[1]);
      char number[32] = {};
      ssize_t got = 0;
      for (int i = 0; i < 100 && got <= 0; ++i) {
        got = read(ends[0], number, sizeof number - 1);
        if (got <= 0) std::this_thread::sleep_for(50ms);
      }
      close(ends[0]);
      ASSERT_GT(got, 0) << "Xvfb gave no display number";
      display = ":" + std::string(number, size_t(got));
      while (!display.empty() && (display.back() == '\n' || display.back() == ' '))
        display.pop_back();
    } else {
      server_ = std::make_unique<Child>(
          std::vector<std::string>{"Xvfb", display, "-screen", "0", screen, "-nolisten", "tcp"});
    }
    ASSERT_TRUE(server_->started());
    for (int i = 0; i < 200 && x_ == nullptr; ++i) {
      x_ = XOpenDisplay(display.c_str());
      if (x_ == nullptr) std::this_thread::sleep_for(50ms);
    }
    ASSERT_NE(x_, nullptr) << "the X server on " << display << " did not come up";
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
  }
  void TearDown() override {
    if (x_ != nullptr) XCloseDisplay(x_);
#if defined(__SANITIZE_ADDRESS__)
    if (leaks_ignored_) __lsan_enable();
#endif
  }

  // The X window of the application's main window (found by its title) on the root: its place
  // and size as the server has them.
  bool ServerGeometry(const std::string& title, platform::WindowRect* out) {
    XSync(x_, False);
    const Window root = DefaultRootWindow(x_);
    Window found = 0;
    FindByName(root, title, &found);
    if (found == 0) return false;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x_, found, &attributes) == 0) return false;
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(x_, found, root, 0, 0, &x, &y, &child);
    *out = platform::WindowRect{x, y, attributes.width, attributes.height};
    return true;
  }
  void FindByName(Window window, const std::string& title, Window* found) {
    if (*found != 0) return;
    char* name = nullptr;
    if (XFetchName(x_, window, &name) != 0 && name != nullptr) {
      const bool match = title == name;
      XFree(name);
      if (match) {
        *found = window;
        return;
      }
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x_, window, &root, &parent, &children, &count) == 0) return;
    for (unsigned i = 0; i < count; ++i) FindByName(children[i], title, found);
    if (children != nullptr) XFree(children);
  }
  // Whether the screen's pixel is the picture's red (the display's own pixel format may round
  // its channels) or black.
  bool Red(int x, int y) {
    const unsigned long pixel = ScreenPixel(x, y);
    return (pixel >> 16) >= 0xF0 && (pixel & 0xFFFF) < 0x1010;
  }
  bool Black(int x, int y) { return ScreenPixel(x, y) == 0; }
  // The screen's pixel as the server shows it, 0xRRGGBB.
  unsigned long ScreenPixel(int x, int y) {
    XSync(x_, False);
    XImage* image = XGetImage(x_, DefaultRootWindow(x_), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return 0xFFFFFFFFul;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
  }
  // The application's messages for a while, as its loop takes them.
  static void Pump(TestApp& app, std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
      platform::Message message;
      while (platform::peek_message(&message)) platform::dispatch_message(message);
      app.ReplayDeferredMessages(false);
      std::this_thread::sleep_for(10ms);
    }
  }
  bool WindowManagerRunning() {
    const Atom check = XInternAtom(x_, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    const bool found =
        XGetWindowProperty(x_, DefaultRootWindow(x_), check, 0, 1, False, AnyPropertyType, &type,
                           &format, &items, &left, &data) == Success &&
        items > 0;
    if (data != nullptr) XFree(data);
    return found;
  }

  void CoversTheScreen(bool window_manager);

  std::unique_ptr<Child> server_;
  Display* x_ = nullptr;
  bool leaks_ignored_ = false;
};

// The full-screen window on the X server, with or without a window manager: it covers the
// screen, the picture keeps its shape in it and the pointer maps through the same rectangle. Each
// case runs in a process of its own (SDL looks for a window manager once, when it starts).
void FullScreenOnAnXServer::CoversTheScreen(bool window_manager) {
  // The 800 x 600 picture in the 1280 x 800 screen: 1066 x 800, 107 pixels of bar each side.
  const platform::WindowRect fit =
      platform::fit_keeping_shape(800, 600, kScreenWidth, kScreenHeight);
  ASSERT_EQ(fit, (platform::WindowRect{107, 0, 1066, 800}));
  std::unique_ptr<Child> manager;
  if (window_manager) {
    if (!on_path("openbox")) {
      GTEST_SKIP() << "openbox is not installed";
    }
    manager = std::make_unique<Child>(std::vector<std::string>{"openbox"});
    for (int i = 0; i < 100 && !WindowManagerRunning(); ++i) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(WindowManagerRunning());
  }
  TestApp app;
  app.mWidth = 800;
  app.mHeight = 600;
  app.mIsWindowed = false;
  app.Init();
  ASSERT_NE(app.mMainWindow, nullptr);
  ASSERT_FALSE(app.mIsPhysWindowed);
  Filler filler;
  filler.Resize(0, 0, 800, 600);
  app.mWidgetManager->AddWidget(&filler);

  // The server's window covers the screen, and SDL knows its real size.
  platform::WindowRect shown;
  for (int i = 0; i < 300; ++i) {
    Pump(app, 10ms);
    if (ServerGeometry("LarkApp", &shown) &&
        shown == (platform::WindowRect{0, 0, kScreenWidth, kScreenHeight}) &&
        app.mMainWindow->client_rect().width == kScreenWidth)
      break;
  }
  EXPECT_EQ(shown, (platform::WindowRect{0, 0, kScreenWidth, kScreenHeight}));
  EXPECT_EQ(app.mMainWindow->client_rect().width, kScreenWidth);
  EXPECT_EQ(app.mMainWindow->client_rect().height, kScreenHeight);

  // The picture: red in the fitted rectangle, black bars beside it.
  app.mWidgetManager->InvalidateAll();
  app.DrawDirtyStuff();
  Pump(app, 50ms);
  EXPECT_TRUE(Black(fit.x - 2, 400));
  EXPECT_TRUE(Red(fit.x + 2, 400));
  EXPECT_TRUE(Red(kScreenWidth / 2, 10));
  EXPECT_TRUE(Red(fit.x + fit.width - 2, 790));
  EXPECT_TRUE(Black(fit.x + fit.width + 2, 400));

  // The pointer at a quarter of the picture's width and height maps to the game's (200, 150),
  // and at its bottom right corner to (799, 599).
  struct Point {
    int screen_x, screen_y, game_x, game_y;
  };
  for (const Point& p : {Point{fit.x + fit.width / 4, fit.height / 4, 200, 150},
                         Point{fit.x + fit.width - 1, fit.height - 1, 799, 599}}) {
    XWarpPointer(x_, None, DefaultRootWindow(x_), 0, 0, 0, 0, p.screen_x, p.screen_y);
    XSync(x_, False);
    for (int i = 0; i < 100 && app.mWidgetManager->mLastPointerX != p.game_x; ++i) Pump(app, 10ms);
    EXPECT_NEAR(app.mWidgetManager->mLastPointerX, p.game_x, 1);
    EXPECT_NEAR(app.mWidgetManager->mLastPointerY, p.game_y, 1);
  }
  app.mWidgetManager->RemoveWidget(&filler);
}

class FullScreenUnderAWindowManager : public FullScreenOnAnXServer {};

TEST_F(FullScreenUnderAWindowManager,
       TheWindowCoversTheScreenAndPictureAndPointerShareOneRectangle) {
  CoversTheScreen(true);
}

TEST_F(FullScreenOnAnXServer, TheWindowCoversTheScreenAndPictureAndPointerShareOneRectangle) {
  CoversTheScreen(false);
  if (HasFatalFailure()) return;
  const platform::WindowRect fit =
      platform::fit_keeping_shape(800, 600, kScreenWidth, kScreenHeight);

  // A window made under a pointer that rests (a display mode change) knows where the pointer is
  // before it ever moves, and a pointer over the picture's lower right part, outside the
  // picture's own size in the window's pixels, is in the game. (One X server per process: SDL
  // keeps its first connection.)
  {
    const int rest_x = fit.x + fit.width * 7 / 8;
    const int rest_y = fit.height * 7 / 8;
    XWarpPointer(x_, None, DefaultRootWindow(x_), 0, 0, 0, 0, rest_x, rest_y);
    XSync(x_, False);
    TestApp app;
    app.mWidth = 800;
    app.mHeight = 600;
    app.mIsWindowed = false;
    app.Init();
    ASSERT_NE(app.mMainWindow, nullptr);
    // No event has been taken yet.
    EXPECT_EQ(app.mMainWindow->pointer_x(), rest_x);
    EXPECT_EQ(app.mMainWindow->pointer_y(), rest_y);
    EXPECT_TRUE(app.mMainWindow->pointer_inside());
    app.mRunning = true;
    for (int i = 0; i < 100 && !app.mMouseIn; ++i) Pump(app, 10ms);
    EXPECT_TRUE(app.mMouseIn);
    app.mRunning = false;
  }
}

}  // namespace

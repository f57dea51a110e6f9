// The whole game over its own data set (main.pak as the build packs it, the application
// configuration beside it), started in this process as the program starts it, on the dummy
// video driver with the software display and the fake clock: a first start reaches the main menu,
// makes a player from typed keys, shows the high scores and leaves from the menu with status 0,
// leaving the player's files on disk.
#include "petalis/GameStart.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>

#include "lark/app_fixture.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/WidgetManager.h"
#include "petalis/App.h"
#include "petalis/GamePaths.h"
#include "petalis/screens/HighScoresScreen.h"
#include "petalis/screens/MainMenuScreen.h"
#include "petalis/screens/MessageScreens.h"
#include "petalis/screens/StartScreens.h"
#include "petalis/screens/UserScreens.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/User.h"
#include "petalis/session/UsersManager.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/StringButton.h"
#include "vorna/xml/XmlConfig.h"

namespace {

using namespace vorna::petalis;
namespace fs = std::filesystem;

#ifdef PETALIS_DATASET_DIR
const fs::path kDataSet = PETALIS_DATASET_DIR;
#else
const fs::path kDataSet;
#endif

// The game's application on its own software display (SDL's dummy video driver), its
// configuration files in the test's folder.
class WholeGame : public App {
 public:
  explicit WholeGame(const vorna::tindra::ConfigPaths& paths) { set_config_paths(paths); }
  // The data lies in the working folder the test chose.
  bool OnChangeDirectory(const std::string&) override { return true; }
  // After every update of the main loop: what a player does next.
  void UpdateFrames() override {
    App::UpdateFrames();
    if (each_update) each_update(*this);
  }

  std::function<void(App&)> each_update;
};

class WholeGameTest : public lark_test::AppFixture {
 protected:
  void SetUp() override {
    if (kDataSet.empty()) GTEST_SKIP() << "the data set is not part of this build";
    const fs::path build = kDataSet.parent_path();
    ASSERT_TRUE(fs::exists(build / "main.pak")) << "build the target 'dataset'";
    previous_ = fs::current_path();
    fs::create_symlink(build / "main.pak", mData.file("main.pak"));
    fs::create_directories(mData.file("app"));
    fs::copy_file(build / "config/config.cfg.xml", mData.file("app/config.cfg.xml"));
    fs::current_path(mData.path());
    forget_found_paths();
  }
  void TearDown() override {
    if (kDataSet.empty()) return;
    vorna::tindra::destroy_skin();
    vorna::tindra::destroy_properties_skin();
    forget_found_paths();
    fs::current_path(previous_);
  }

  vorna::tindra::ConfigPaths config_paths() const {
    return {mData.file("app/config.cfg.xml"), mData.file("app/config_user.cfg.xml"),
            mData.file("user/config_user.cfg.xml")};
  }
  // Sets a key of the application configuration beside the program.
  void configure(const std::string& key, bool value) {
    vorna::tindra::XmlConfig table;
    ASSERT_TRUE(table.load(mData.file("app/config.cfg.xml")));
    table.set_bool(key, value);
    ASSERT_TRUE(table.save(mData.file("app/config.cfg.xml")));
  }
  // A key of the user configuration file as it was written.
  std::string stored(const std::string& key) {
    vorna::tindra::XmlConfig table;
    EXPECT_TRUE(table.load(mData.file("user/config_user.cfg.xml")));
    const vorna::tindra::ConfigAttribute* value = table.find_attribute(key);
    return value ? value->text() : std::string("(missing)");
  }

  // The start-up with the test's application; while the main loop runs, the fake clock moves
  // on by a millisecond every real millisecond, so the loop finds its steps due.
  int run(const std::function<void(App&)>& before_loop,
          const std::function<void(App&)>& each_update = {},
          const std::string& command_line = "petalis") {
    std::atomic<bool> looping{false};
    std::thread ticker;
    GameStart start;
    start.enter_program_folder = false;
    start.command_line = command_line;
    start.make_app = [this, &each_update] {
      auto app = std::make_unique<WholeGame>(config_paths());
      app->each_update = each_update;
      return app;
    };
    start.before_loop = [&](App& app) {
      before_loop(app);
      looping = true;
      ticker = std::thread([&] {
        while (looping) {
          mClock.advance_ms(1);
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      });
    };
    const int status = run_game(start);
    looping = false;
    if (ticker.joinable()) ticker.join();
    return status;
  }

  fs::path previous_;
};

// The type of the top screen, for messages.
std::string top_name(App& app) {
  vorna::screens::Screen* top = app.screen_system().top_screen();
  return top ? typeid(*top).name() : "nothing";
}

// A player's first start, step by step in the main loop: each step waits for its screen on top,
// then acts as the player would. After the last step, or when a step waits too long, every
// screen leaves and the loop ends.
class FirstStart {
 public:
  void operator()(App& app) {
    vorna::screens::ScreenSystem& screens = app.screen_system();
    ++updates_;
    if (step_ == kDone) return;
    if (updates_ > kPatience) {
      failure = "waited too long at step " + std::to_string(step_) + "; on top: " + top_name(app);
      leave(app);
      return;
    }
    vorna::screens::Screen* top = screens.top_screen();
    switch (step_) {
      case 0:
        // A first start asks for the first player's name over the menu.
        if (!dynamic_cast<NewUserScreen*>(top)) return;
        for (const wchar_t typed : std::wstring(L"Ann")) app.mWidgetManager->CharInput(typed);
        app.mWidgetManager->KeyDown(Lark::KEYCODE_RETURN);
        break;
      case 1:
        if (!dynamic_cast<MainMenuScreen*>(top)) return;
        logged_in = GameSession::current()->current_user()
                        ? GameSession::current()->current_user()->name()
                        : "(nobody)";
        menu_ = dynamic_cast<MainMenuScreen*>(top);
        menu_->highscores_button().set_selected(true);
        menu_->highscores_button().set_selected(false);
        break;
      case 2:
        if (!dynamic_cast<HighScoresScreen*>(top)) return;
        scores_shown = true;
        dynamic_cast<HighScoresScreen*>(top)->on_escape();
        break;
      case 3:
        if (top != menu_) return;
        menu_->on_escape();  // the exit choice
        break;
      case 4:
        if (!dynamic_cast<MenuExitScreen*>(top)) return;
        dynamic_cast<MenuExitScreen*>(top)->on_exit();
        exited = true;
        step_ = kDone;
        return;
    }
    ++step_;
    updates_ = 0;
  }

  std::string logged_in;
  bool scores_shown = false;
  bool exited = false;
  std::string failure;

 private:
  static constexpr int kDone = 100;
  // Updates a step may wait for its screen: the logos and the loading take a few seconds.
  static constexpr int kPatience = 3000;

  void leave(App& app) {
    step_ = kDone;
    app.screen_system().pop_all_screens();
  }

  int step_ = 0;
  int updates_ = 0;
  MainMenuScreen* menu_ = nullptr;
};

TEST_F(WholeGameTest, AFirstStartMakesAPlayerShowsTheScoresAndLeavesFromTheMenu) {
  // The logo screens advance by a step per drawn frame, so under the sanitizers they take
  // minutes: the test configuration skips them, as the developers' does.
  configure("debug/@show_load_progress", false);
  std::string profiles;
  FirstStart player;
  const int status =
      run([&](App&) { profiles = profiles_dir(); }, [&player](App& app) { player(app); });
  EXPECT_EQ(player.failure, "");
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(player.exited);
  EXPECT_EQ(player.logged_in, "Ann");
  EXPECT_TRUE(player.scores_shown);
  UsersManager users(profiles);
  ASSERT_EQ(users.users().size(), 1u);
  EXPECT_EQ(users.users()[0].name, "Ann");
  EXPECT_TRUE(fs::exists(users.users()[0].file));
  EXPECT_EQ(users.last_user(), "Ann");
  // The user configuration holds the window mode the game ended in (a first start is full
  // screen), and the play time.
  EXPECT_EQ(stored("options/@full_screen"), "1");
  EXPECT_NE(stored("app/@elapsed_time"), "(missing)");
  EXPECT_TRUE(platform::headless_message_box().requests().empty());
}

// A hash of the frame the screens draw into a memory image (so the cursor cannot change it).
uint64_t frame_hash(App& app) {
  Lark::MemoryImage canvas(&app);
  canvas.Create(app.mWidth, app.mHeight);
  canvas.Clear();
  Lark::Graphics g(&canvas);
  app.mWidgetManager->DrawInto(&g);
  const uint32_t* bits = canvas.GetBits();
  uint64_t hash = 14695981039346656037ull;
  for (int i = 0; i < app.mWidth * app.mHeight; ++i) hash = (hash ^ bits[i]) * 1099511628211ull;
  return hash;
}

// A session driven through the window's own messages, as a player's input arrives: the name
// typed at the first start, then a click on the menu's "Play". While recording, the messages are
// posted when their screen is on top; a replay posts nothing. Both hash the frame every
// kFrameEvery updates (with the top screen's type) and end at kUpdates.
class DrivenSession {
 public:
  static constexpr int kUpdates = 400;
  static constexpr int kFrameEvery = 20;

  explicit DrivenSession(bool drive) : drive_(drive) {}

  void operator()(App& app) {
    ++update_;
    if (update_ % kFrameEvery == 0)
      frames +=
          " " + top_name(app) + std::to_string(update_) + ":" + std::to_string(frame_hash(app));
    if (update_ == kUpdates) {
      app.screen_system().pop_all_screens();
      return;
    }
    if (!drive_) return;
    platform::Window* window = app.mMainWindow.get();
    vorna::screens::Screen* top = app.screen_system().top_screen();
    if (step_ == 0 && dynamic_cast<NewUserScreen*>(top)) {
      for (const char c : std::string("Ann")) platform::post_message(window, platform::WM_CHAR, c);
      platform::post_message(window, platform::WM_KEYDOWN, platform::VK_RETURN);
      platform::post_message(window, platform::WM_KEYUP, platform::VK_RETURN);
      step_ = 1;
    } else if (step_ == 1 && dynamic_cast<MainMenuScreen*>(top)) {
      played_at = update_;
      const vorna::tindra::StringButton& play = dynamic_cast<MainMenuScreen*>(top)->play_button();
      const vorna::math::Point2<int> at = play.absolute_position();
      const vorna::math::Dimensions2<int> size = play.dimensions();
      const intptr_t point = platform::make_lparam(at.x + size.width / 2, at.y + size.height / 2);
      platform::post_message(window, platform::WM_MOUSEMOVE, 0, point);
      platform::post_message(window, platform::WM_LBUTTONDOWN, 1, point);
      platform::post_message(window, platform::WM_LBUTTONUP, 0, point);
      step_ = 2;
    }
  }

  std::string frames;
  int played_at = -1;

 private:
  bool drive_;
  int step_ = 0;
  int update_ = 0;
};

// Off until the map's frames follow the recording: played back, the typed name and the click on
// "Play" now reach the screens at the same updates (the screens read the window's input
// themselves and step once an update while a demo runs), and the map shows at the same update
// with the same first frame; from there its frames drift (the recording's frame at update 200 is
// the replay's at 120), so something on the map still goes by the clock or by drawn frames.
TEST_F(WholeGameTest, DISABLED_ARecordedSessionReplaysToTheSameFrames) {
  configure("debug/@show_load_progress", false);
  // A window of the game's own size: the clicks land where the screens are.
  mData.write("user/config_user.cfg.xml", "<root><options full_screen=\"0\"/></root>");
  const std::string demo = mData.file("session.dmo");
  DrivenSession recorded(true);
  ASSERT_EQ(run([](App&) {}, [&](App& app) { recorded(app); }, "petalis -record -demofile=" + demo),
            0);
  EXPECT_GT(recorded.played_at, 0) << "the menu's Play was never clicked";
  ASSERT_TRUE(fs::exists(demo));

  // The replay starts from the same files: the player made while recording is gone.
  fs::remove_all(mData.file("Kestrova17"));
  mData.write("user/config_user.cfg.xml", "<root><options full_screen=\"0\"/></root>");
  DrivenSession replayed(false);
  ASSERT_EQ(run([](App&) {}, [&](App& app) { replayed(app); }, "petalis -play -demofile=" + demo),
            0);
  EXPECT_EQ(replayed.frames, recorded.frames);
  EXPECT_TRUE(platform::headless_message_box().requests().empty());
}

}  // namespace

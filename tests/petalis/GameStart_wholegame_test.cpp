// The whole game over its own data set (main.pak as the build packs it, the application
// configuration beside it), started in this process as the program starts it, on the dummy
// video driver with the software display and the fake clock: a first start shows the game's icon
// on the window, reaches the main menu, makes a player from typed keys, shows the high scores and
// leaves from the menu with status 0, leaving the player's files on disk.
#include "petalis/GameStart.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "lark/widgets/WidgetManager.h"
#include "petalis/App.h"
#include "petalis/screens/HighScoresScreen.h"
#include "petalis/screens/MainMenuScreen.h"
#include "petalis/screens/MessageScreens.h"
#include "petalis/screens/OptionsScreen.h"
#include "petalis/screens/StartScreens.h"
#include "petalis/screens/UserScreens.h"
#include "petalis/session/GamePaths.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/User.h"
#include "petalis/session/UsersManager.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "support/petalis/wholegame/WholeGame.h"
#include "vorna/tindra/gui/ImageCheckButton.h"
#include "vorna/tindra/gui/StringButton.h"

namespace {

using namespace vorna::petalis;
namespace fs = std::filesystem;

using testing_support::frame_hash;
using testing_support::top_name;

class WholeGameTest : public testing_support::WholeGameFixture {
 protected:
  // The start-up with the game's application, `each_update` after every update of its loop.
  int run(const std::function<void(App&)>& before_loop,
          const std::function<void(App&)>& each_update = {},
          const std::string& command_line = "petalis") {
    return run_start(
        [this, &each_update] {
          auto app = std::make_unique<testing_support::WholeGameApp>(config_paths());
          app->each_update = each_update;
          return app;
        },
        before_loop, command_line);
  }
};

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
        menu_->options_button().set_selected(true);
        menu_->options_button().set_selected(false);
        break;
      case 4: {
        // The player turns full screen off, sees OK offered, and cancels: nothing is kept.
        auto* options = dynamic_cast<OptionsScreen*>(top);
        if (!options) return;
        options->full_screen_box().set_checked(!options->full_screen_box().is_checked());
        options->on_calculate();
        options_changed_offered = options->ok_button().is_enabled();
        options->cancel_button().set_selected(true);
        options->cancel_button().set_selected(false);
        break;
      }
      case 5:
        if (top != menu_) return;
        menu_->on_escape();  // the exit choice
        break;
      case 6:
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
  bool options_changed_offered = false;
  bool exited = false;
  std::string failure;

 private:
  static constexpr int kDone = 100;
  // Updates a step may wait for its screen: the logos and the loading take a few seconds.
  static constexpr int kPatience = 20000;

  void leave(App& app) {
    step_ = kDone;
    app.screen_system().pop_all_screens();
  }

  int step_ = 0;
  int updates_ = 0;
  MainMenuScreen* menu_ = nullptr;
};

TEST_F(WholeGameTest, AFirstStartMakesAPlayerShowsTheScoresCancelsTheOptionsAndLeaves) {
  // The logo screens advance by a step per drawn frame, so under the sanitizers they take
  // minutes: the test configuration skips them, as the developers' does.
  configure("debug/@show_load_progress", false);
  std::string profiles;
  bool icon = false;
  FirstStart player;
  const int status = run(
      [&](App& app) {
        profiles = profiles_dir();
        icon = app.mMainWindow && app.mMainWindow->has_icon();
      },
      [&player](App& app) { player(app); });
  EXPECT_EQ(player.failure, "");
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(icon) << "the window shows the game's icon";
  EXPECT_TRUE(player.exited);
  EXPECT_EQ(player.logged_in, "Ann");
  EXPECT_TRUE(player.scores_shown);
  EXPECT_TRUE(player.options_changed_offered);
  UsersManager users(profiles);
  ASSERT_EQ(users.users().size(), 1u);
  EXPECT_EQ(users.users()[0].name, "Ann");
  EXPECT_TRUE(fs::exists(users.users()[0].file));
  EXPECT_EQ(users.last_user(), "Ann");
  // The user configuration holds the window mode the game ended in (a first start is full
  // screen; the options turned it off and were cancelled), and the play time.
  EXPECT_EQ(stored("options/@full_screen"), "1");
  EXPECT_NE(stored("app/@elapsed_time"), "(missing)");
  EXPECT_TRUE(platform::headless_message_box().requests().empty());
}

// The logos and the loading screen once: they advance by a step per drawn frame, so the clock
// runs fast and the loop draws at every update it can; the menu and the player's name follow.
TEST_F(WholeGameTest, AFirstStartWithTheLogosAndTheLoadingScreenReachesTheMenu) {
  configure("debug/@show_load_progress", true);
  clock_speed = 10;
  FirstStart player;
  const int status = run([](App&) {}, [&player](App& app) { player(app); });
  EXPECT_EQ(player.failure, "");
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(player.exited);
  EXPECT_EQ(player.logged_in, "Ann");
  EXPECT_TRUE(platform::headless_message_box().requests().empty());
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

// Played back, the typed name and the click on "Play" reach the screens at the same updates,
// and every frame hashed matches: the screens step once an update while a demo runs, the
// fades that wait for a draw of their own move on with the updates, and the pointer is in the
// window as it was in the recording.
TEST_F(WholeGameTest, ARecordedSessionReplaysToTheSameFrames) {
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

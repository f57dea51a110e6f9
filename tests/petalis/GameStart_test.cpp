// The game's start-up and shutdown over a small data set in a temporary folder, on the dummy
// video driver with a fake display and a fake clock: a clean run ends with status 0 and stores
// the window mode and the play time; a missing data file or resource ends with status 1 and the
// fatal error box, keeping what was saved; at exit, once everything is saved, only the web
// address of "play.url" is opened; the user options apply only what changed; the play time
// survives a wrap of the clock.
#include "petalis/GameStart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lark/app_fixture.h"
#include "lark/widgets/Widget.h"
#include "lark/widgets/WidgetManager.h"
#include "petalis/App.h"
#include "petalis/screens/HighScoresScreen.h"
#include "petalis/screens/MainMenuScreen.h"
#include "petalis/screens/MessageScreens.h"
#include "petalis/screens/StartScreens.h"
#include "petalis/screens/UserScreens.h"
#include "petalis/session/GamePaths.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/User.h"
#include "petalis/session/UsersManager.h"
#include "platform/FileLock.h"
#include "platform/GpuDevice.h"
#include "platform/Links.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/SingleInstance.h"
#include "platform/Window.h"
#include "support/petalis/GameRun.h"
#include "support/petalis/StartUpFiles.h"
#include "support/platform/FileFaults.h"
#include "support/platform/FileStates.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/StringButton.h"

namespace {

using namespace vorna::petalis;
namespace fs = std::filesystem;

// What the main menu's exit does: every screen leaves; the first update then ends the loop. The
// menu shows first and asks for the first player's name.
void empty_stack(App& app) {
  for (int i = 0; i < 3; ++i) app.screen_system().calculate();
  app.screen_system().pop_all_screens();
  app.screen_system().calculate();
}

// The game's application on the fake display, its configuration files in the test's folder.
class TestGame : public App {
 public:
  TestGame(const vorna::tindra::ConfigPaths& paths, std::vector<std::string>* links)
      : links_(links) {
    set_config_paths(paths);
  }
  Lark::DDInterface* NewDisplay() override {
    display = new lark_test::FakeDisplay(this);
    return display;
  }
  // The data lies in the working folder the test chose.
  bool OnChangeDirectory(const std::string&) override { return true; }
  bool OpenLink(const std::string& url, bool shutdown_after) override {
    (void)shutdown_after;
    links_->push_back(url);
    return true;
  }

  lark_test::FakeDisplay* display = nullptr;

 private:
  std::vector<std::string>* links_;
};

class GameStartTest : public testing_support::GameRunFixture {
 protected:
  // No browser starts: the addresses handed to the desktop are recorded.
  GameStartTest() {
    write_data_set();
    platform::set_link_launcher([this](const std::string& url) {
      opened_.push_back(url);
      return true;
    });
  }
  ~GameStartTest() override { platform::set_link_launcher(nullptr); }

  void write_data_set() {
    testing_support::write_start_up_files(mData, "xx", "Petalis Test");
    mData.write("xml/publisher.xml", "<root><path folder=\"Pub\"/></root>");
    mData.write("app/config.cfg.xml",
                "<root><app allow_sleep=\"1\"/><debug show_load_progress=\"0\"/></root>");
    mData.write("user/config_user.cfg.xml",
                "<root><app elapsed_time=\"12.5\"/>"
                "<options full_screen=\"1\" music_volume=\"30\" custom_cursor=\"0\"/></root>");
  }

  // The start-up with the test's application on the fake display.
  int run(const std::function<void(App&)>& before_loop) {
    return run_start([this] { return std::make_unique<TestGame>(config_paths(), &links_); },
                     before_loop);
  }

  std::vector<std::string> links_;
  std::vector<std::string> opened_;
};

// Both ways out run the same shutdown: the window mode the game ended in and the play time
// (stored time + the milliseconds of the run) are stored, the address of "play.url" is opened
// with the desktop's browser, and no program of the working folder is run.
TEST_F(GameStartTest, ACleanRunEndsWithStatusZeroAndStoresModeAndPlayTime) {
  struct Case {
    const char* name;
    std::function<void(App&)> leave;
  };
  const Case cases[] = {
      {"the stack emptied", [](App& app) { empty_stack(app); }},
      {"the window closed",
       [](App& app) { platform::post_message(app.mMainWindow.get(), platform::WM_CLOSE); }},
  };
  mData.write("play.url", "[InternetShortcut]\nURL=https://example.invalid/\n");
  mData.write("fscommand/tolvo.exe", "#!/bin/sh\ntouch \"$0.ran\"\n");
  fs::permissions(mData.file("fscommand/tolvo.exe"), fs::perms::owner_all);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_data_set();
    bool started_full_screen = false;
    std::wstring title;
    bool icon = false;
    opened_.clear();
    const int status = run([&](App& app) {
      EXPECT_TRUE(opened_.empty()) << "opened before the game ended";
      started_full_screen = !app.mIsWindowed;
      title = app.mTitle;
      icon = app.mMainWindow && app.mMainWindow->has_icon();
      // The player switches to a window, plays a minute and leaves.
      app.ChangeDisplayMode(true, app.IsHardwareDrawing(), false);
      mClock.advance_ms(60'000);
      c.leave(app);
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(started_full_screen);
    EXPECT_EQ(title, L"Petalis Test");
    EXPECT_TRUE(icon);
    EXPECT_EQ(stored("options/@full_screen"), "0");
    EXPECT_EQ(stored("options/@music_volume"), "30");
    const float elapsed = std::stof(stored("app/@elapsed_time"));
    EXPECT_GE(elapsed, 72.5f);
    EXPECT_LT(elapsed, 80.0f);
    EXPECT_TRUE(platform::headless_message_box().requests().empty());
    EXPECT_EQ(opened_, std::vector<std::string>{"https://example.invalid/"});
  }
  EXPECT_TRUE(links_.empty());
  EXPECT_FALSE(fs::exists(mData.file("fscommand/tolvo.exe.ran")));
}

// At exit only the http or https address of "play.url" is opened, once: without the file, or
// when it names anything else, nothing is. A named pipe in its place is not waited on: the run
// ends as always.
TEST_F(GameStartTest, TheExitOpensOnlyTheWebAddressOfPlayUrl) {
  struct Case {
    const char* what;
    const char* file;    // null: no "play.url"
    const char* opened;  // null: nothing opened
    bool pipe = false;   // a named pipe is "play.url"
  };
  const Case cases[] = {
      {"a web address", "[InternetShortcut]\r\nURL=http://example.invalid/play\r\n",
       "http://example.invalid/play"},
      {"no file", nullptr, nullptr},
      {"a program", "[InternetShortcut]\nURL=fscommand/tolvo.exe\n", nullptr},
      {"a file address", "[InternetShortcut]\nURL=file:///etc/passwd\n", nullptr},
      {"a command line", "[InternetShortcut]\nURL=https://example.invalid/ --new-window\n",
       nullptr},
      {"a named pipe", nullptr, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_data_set();
    fs::remove(mData.file("play.url"));
    if (c.file != nullptr) mData.write("play.url", c.file);
    if (c.pipe) {
      ASSERT_EQ(mkfifo(mData.file("play.url").c_str(), 0600), 0);
    }
    opened_.clear();
    EXPECT_EQ(run([](App& app) { empty_stack(app); }), 0);
    const std::vector<std::string> expected =
        c.opened != nullptr ? std::vector<std::string>{c.opened} : std::vector<std::string>{};
    EXPECT_EQ(opened_, expected);
  }
}

// "play.url" opens only once the run has saved everything and let go of the player data: the
// players' files, the play time in the user configuration and the settings are written, and
// another copy of the game could start on the data, whatever the browser then does.
TEST_F(GameStartTest, ThePlayShortcutOpensOnceEverythingIsSaved) {
  const std::string data_folder = mData.file("Kestrova17/Petalis2");
  const std::string profiles = data_folder + "/profiles";
  {
    UsersManager users(profiles);
    const boost::shared_ptr<User> ann = users.create_user("Ann");
    ASSERT_TRUE(users.save_user(*ann));
    users.set_last_user("Ann");
  }
  mData.write("play.url", "[InternetShortcut]\nURL=https://example.invalid/play\n");
  const testing_support::FileStates before = testing_support::files_under(profiles);
  std::vector<std::string> players_saved;
  std::string play_time;
  std::string in_progress;
  bool data_free = false;
  platform::set_link_launcher([&](const std::string& url) {
    opened_.push_back(url);
    players_saved = testing_support::written_since(before, profiles);
    play_time = stored("app/@elapsed_time");
    const std::optional<platform::SettingValue> value =
        platform::read_setting("Kestrova17\\Petalis2", "", "InProgress");
    in_progress = value ? value->bytes : std::string("(missing)");
    platform::FileLock::Outcome taken = platform::FileLock::Outcome::failed;
    data_free = platform::FileLock::take_folder(data_folder, &taken) != nullptr;
    return true;
  });
  const int status = run([this](App& app) {
    for (int i = 0; i < 3; ++i) app.screen_system().calculate();
    mClock.advance_ms(60'000);
    empty_stack(app);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(opened_, std::vector<std::string>{"https://example.invalid/play"});
  EXPECT_FALSE(players_saved.empty()) << "the players' files were not saved yet";
  EXPECT_GE(std::stof(play_time), 72.5f);
  EXPECT_EQ(in_progress, std::string(4, '\0'));
  EXPECT_TRUE(data_free) << "the player data was still held";
}

// A recording that cannot be saved (a full disk) leaves the older recording of its name whole,
// and the run says so on the error stream and ends with status 1.
TEST_F(GameStartTest, ARecordingThatCannotBeSavedKeepsTheOlderOneAndEndsWithStatusOne) {
  const std::string demo = mData.write("run.dmo", "older recording");
  const auto full = testing_support::ScopedFileFaults::failing_writes("run.dmo");
  testing::internal::CaptureStderr();
  const int status =
      run_start([this] { return std::make_unique<TestGame>(config_paths(), &links_); },
                [](App& app) { empty_stack(app); }, "petalis -record -demofile=" + demo);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(testing_support::TempDir::read(demo), "older recording");
  EXPECT_FALSE(fs::exists(demo + ".tmp"));
  EXPECT_NE(errors.find(": Demo file not saved: " + demo + ": No space left on device\n"),
            std::string::npos)
      << errors;
}

// A start-up failure shows its text in the fatal error box and ends with status 1; the user's
// stored options stay.
TEST_F(GameStartTest, AMissingDataFileOrResourceEndsWithStatusOneAndAClearError) {
  struct Case {
    const char* name;
    const char* remove;
    const char* expected;  // in the error box's text
  };
  const Case cases[] = {
      {"skin", "xml/xx/skin_xx.xml", "Cannot find the data file \"xml/xx/skin_xx.xml\""},
      {"language texts", "xml/xx/xx.xml", "xml/xx/xx.xml"},
      {"resource manifest", "xml/resource.xml", "xml/resource.xml"},
      {"common properties", "xml/properties.xml", "xml/properties.xml"},
      {"a picture of the group Common", "data/images/panel.png", "panel.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_data_set();
    platform::headless_message_box().clear();
    fs::remove(mData.file(c.remove));
    bool looped = false;
    EXPECT_EQ(run([&](App&) { looped = true; }), 1);
    EXPECT_FALSE(looped);
    const auto requests = platform::headless_message_box().requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].text.find(c.expected), std::string::npos) << requests[0].text;
    EXPECT_EQ(stored("options/@music_volume"), "30");
    EXPECT_EQ(stored("options/@custom_cursor"), "0");
  }
}

// A first start: the player types a name into the name entry and confirms it with Return (keys
// through the framework's widget manager), the menu shows with that player, the high scores open
// and close, and the exit choice ends the run with status 0; the profile and the last player's
// name are on disk afterwards.
TEST_F(GameStartTest, AFirstStartMakesAPlayerAndExitsFromTheMenu) {
  std::string logged_in;
  std::string profiles;
  bool scores_shown = false;
  const int status = run([&](App& app) {
    vorna::tindra::ScreenSystem& screens = app.screen_system();
    profiles = profiles_dir();
    for (int i = 0; i < 3; ++i) screens.calculate();
    ASSERT_NE(dynamic_cast<NewUserScreen*>(screens.top_screen()), nullptr);
    for (const wchar_t typed : std::wstring(L"Ann")) app.mWidgetManager->CharInput(typed);
    app.mWidgetManager->KeyDown(Lark::KEYCODE_RETURN);
    for (int i = 0; i < 3; ++i) screens.calculate();
    auto* menu = dynamic_cast<MainMenuScreen*>(main_menu_holder().get());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(screens.top_screen(), menu);
    logged_in = GameSession::current()->current_user()->name();
    menu->highscores_button().set_selected(true);
    menu->highscores_button().set_selected(false);
    screens.calculate();
    auto* scores = dynamic_cast<HighScoresScreen*>(screens.top_screen());
    ASSERT_NE(scores, nullptr);
    scores_shown = true;
    scores->on_escape();
    screens.calculate();
    menu->on_escape();  // the exit choice
    screens.calculate();
    auto* exit = dynamic_cast<MenuExitScreen*>(screens.top_screen());
    ASSERT_NE(exit, nullptr);
    exit->on_exit();
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(logged_in, "Ann");
  EXPECT_TRUE(scores_shown);
  UsersManager users(profiles);
  ASSERT_EQ(users.users().size(), 1u);
  EXPECT_EQ(users.users()[0].name, "Ann");
  EXPECT_TRUE(fs::exists(users.users()[0].file));
  EXPECT_EQ(users.last_user(), "Ann");
  EXPECT_EQ(stored("options/@music_volume"), "30");
  EXPECT_TRUE(platform::headless_message_box().requests().empty());
}

// The screen saver runs beside the game without the lock on its data: it reads the players'
// files but writes none of them. The game, run the same way, saves its player at the end.
TEST_F(GameStartTest, TheScreenSaverWritesNoPlayerFile) {
  const std::string profiles = mData.file("Kestrova17/Petalis2/profiles");
  const struct {
    const char* name;
    const char* command_line;
    bool saved;
  } cases[] = {
      {"the game", "petalis", true},
      {"the screen saver", "petalis -screensaver", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_data_set();
    fs::remove_all(profiles);
    {
      UsersManager users(profiles);
      const boost::shared_ptr<User> ann = users.create_user("Ann");
      ASSERT_TRUE(users.save_user(*ann));
      users.set_last_user("Ann");
    }
    const testing_support::FileStates before = testing_support::files_under(profiles);
    std::string logged_in;
    const int status =
        run_start([this] { return std::make_unique<TestGame>(config_paths(), &links_); },
                  [&](App& app) {
                    for (int i = 0; i < 3; ++i) app.screen_system().calculate();
                    if (const auto& user = GameSession::current()->current_user())
                      logged_in = user->name();
                    empty_stack(app);
                  },
                  c.command_line);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(logged_in, "Ann");
    EXPECT_EQ(!testing_support::written_since(before, profiles).empty(), c.saved)
        << testing::PrintToString(testing_support::written_since(before, profiles));
  }
}

// A missing publisher or language file is no failure: the paths are built with empty texts.
TEST_F(GameStartTest, WithoutPublisherOrLanguageFileThePathsTakeEmptyTexts) {
  fs::remove(mData.file("xml/publisher.xml"));
  fs::remove(mData.file("xml/language_id.xml"));
  // The language files of the empty language.
  mData.write("xml/properties_.xml", "<root/>");
  mData.write("xml/skin_.xml", "<root/>");
  mData.write("xml/.xml", "<root><app title=\"No language\"/></root>");
  // "xml/" + "" + "/..." names the files directly in "xml".
  std::wstring title;
  EXPECT_EQ(run([&](App& app) {
              title = app.mTitle;
              empty_stack(app);
            }),
            0);
  EXPECT_EQ(title, L"No language");
}

class AppTest : public GameStartTest {};

TEST_F(AppTest, UserOptionsApplyOnlyWhatChanged) {
  mData.write("user/config_user.cfg.xml",
              "<root><options full_screen=\"0\" acceleration=\"0\" music_volume=\"40\" "
              "sound_volume=\"70\" custom_cursor=\"0\"/></root>");
  std::vector<std::string> links;
  TestGame app(config_paths(), &links);
  app.Init();
  apply_user_config(app);
  const int inits = app.display->mInits;
  EXPECT_TRUE(app.mIsWindowed);
  EXPECT_FALSE(app.IsHardwareDrawing());
  EXPECT_DOUBLE_EQ(app.GetMusicVolume(), 0.4);
  EXPECT_DOUBLE_EQ(app.GetSfxVolume(), 0.7);

  apply_user_config(app);
  EXPECT_EQ(app.display->mInits, inits) << "nothing changed: the display stays";

  set_config_full_screen(true);
  set_config_sound_volume(20);
  apply_user_config(app);
  EXPECT_FALSE(app.mIsWindowed);
  EXPECT_GT(app.display->mInits, inits);
  EXPECT_DOUBLE_EQ(app.GetSfxVolume(), 0.2);
}

// The first window and display are made once, in the stored mode and on the stored path. A
// first start (no acceleration option yet) draws in 3-D only where a 3-D device draws OpenGL: a
// software rasteriser is none. The renderer is asked once and kept with the 3-D test's settings;
// a player's choice of 3-D holds on any machine, and is never second-guessed by the probe.
TEST_F(AppTest, TheFirstDisplayIsMadeOnceInTheStoredModeOnTheChosenOrSuggestedPath) {
  struct Case {
    const char* name;
    const char* options;          // the stored options' attributes
    const char* stored_renderer;  // kept by an earlier run; null: none
    const char* probed_renderer;
    bool windowed;
    bool three_d;
    bool asked;
  };
  const Case cases[] = {
      {"first start, a software rasteriser", "", nullptr, "llvmpipe (LLVM 15.0.6, 256 bits)", false,
       false, true},
      {"first start, a 3-D device", "", nullptr, "AMD Radeon RX 6600 (navi23)", false, true, true},
      {"first start, no OpenGL at all", "", nullptr, "", false, false, true},
      {"first start, the renderer kept by an earlier run", "", "softpipe",
       "AMD Radeon RX 6600 (navi23)", false, false, false},
      {"the player chose 3-D in a window", "acceleration=\"1\" full_screen=\"0\"", nullptr,
       "llvmpipe (LLVM 15.0.6, 256 bits)", true, true, false},
      {"the player chose software", "acceleration=\"0\"", nullptr, "AMD Radeon RX 6600 (navi23)",
       false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mData.write("user/config_user.cfg.xml",
                std::string("<root><options ") + c.options + "/></root>");
    const std::string key = "Kestrova17\\Petalis2";
    fs::remove_all(mData.file("config"));
    if (c.stored_renderer != nullptr) {
      ASSERT_TRUE(platform::write_setting(key, "Test3D", "Renderer",
                                          platform::SettingValue{1, c.stored_renderer}));
    }
    int asked = 0;
    const std::string probed = c.probed_renderer;
    platform::gpu::set_renderer_probe([&asked, probed] {
      ++asked;
      return platform::gpu::RendererProbe{true, probed};
    });
    std::vector<std::string> links;
    {
      TestGame app(config_paths(), &links);
      app.Init();
      apply_user_config(app);
      EXPECT_EQ(app.display->mInits, 1) << "one display at start-up";
      ASSERT_FALSE(app.display->mWindowedInits.empty());
      EXPECT_EQ(app.display->mWindowedInits.front(), c.windowed);
      EXPECT_EQ(app.display->mIs3DAtInit.front(), c.three_d);
      EXPECT_EQ(app.mIsWindowed, c.windowed);
      EXPECT_EQ(app.IsHardwareDrawing(), c.three_d);
    }
    EXPECT_EQ(asked, c.asked ? 1 : 0);
    const std::string acceleration = stored("options/@acceleration");
    EXPECT_EQ(acceleration == "1" || acceleration == "true", c.three_d) << acceleration;
    const std::optional<platform::SettingValue> kept =
        platform::read_setting(key, "Test3D", "Renderer");
    if (c.stored_renderer == nullptr && !c.asked) {
      EXPECT_FALSE(kept.has_value());
    } else {
      ASSERT_TRUE(kept.has_value());
      EXPECT_EQ(kept->bytes, c.stored_renderer != nullptr ? c.stored_renderer : c.probed_renderer);
    }
  }
}

// A start that finds another copy of the game running hands over to it and leaves; one that
// finds the player data held by another copy it cannot reach (a copy with another runtime
// folder) leaves with status 1 and one line. Neither writes anything on the way: not the user
// configuration it would read and write back, nor the settings. The screen saver runs beside the
// game: it neither hands over nor stops at the data's lock, and writes neither file, here nor at
// its end, while the game holds the data; alone, it writes them. What lies in the data folder
// under the name a lock file would have (a link planted there) keeps no one from playing.
TEST_F(AppTest, AStartThatLeavesForAnotherCopyWritesNothing) {
  const std::string data_folder = mData.file("Kestrova17/Petalis2");
  struct Case {
    const char* name;
    bool instance_held;
    bool data_held;
    bool lock_is_link;
    const char* command_line;
    int exit;  // -1: the start goes on
    std::string error_line;
    bool writes;  // the user configuration and the settings
  };
  const Case cases[] = {
      {"another copy runs", true, true, false, "petalis", 0, "", false},
      {"another copy holds the data", false, true, false, "petalis", 1,
       "cannot start: another copy of the program is using the player data in " + data_folder,
       false},
      {"the screen saver beside the game", true, true, false, "petalis -screensaver", -1, "",
       false},
      {"the screen saver alone", false, false, false, "petalis -screensaver", -1, "", true},
      {"a link planted as a lock file", false, false, true, "petalis", -1, "", true},
      {"nobody else", false, false, false, "petalis", -1, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_data_set();
    fs::remove_all(mData.file("config"));
    fs::remove_all(data_folder);
    fs::create_directories(data_folder);
    if (c.lock_is_link)
      fs::create_symlink(mData.file("elsewhere.lock"), data_folder + "/data.lock");
    const testing_support::FileStates before = testing_support::files_under(mData.file("user"));
    platform::SingleInstance::Outcome first = platform::SingleInstance::Outcome::failed;
    std::unique_ptr<platform::SingleInstance> running;
    if (c.instance_held) {
      running = platform::SingleInstance::acquire("Petalis2Mutex", &first);
      ASSERT_EQ(first, platform::SingleInstance::Outcome::first);
    }
    platform::FileLock::Outcome taken = platform::FileLock::Outcome::failed;
    std::unique_ptr<platform::FileLock> held;
    if (c.data_held) {
      held = platform::FileLock::take_folder(data_folder, &taken);
      ASSERT_EQ(taken, platform::FileLock::Outcome::taken);
    }
    int exit = -1;
    testing::internal::CaptureStderr();
    {
      std::vector<std::string> links;
      TestGame app(config_paths(), &links);
      app.mCommandLine = c.command_line;
      try {
        app.Init();
      } catch (const lark_test::ExitCalled& called) {
        exit = called.code;
      }
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(exit, c.exit);
    if (c.error_line.empty()) {
      EXPECT_EQ(errors, "");
    } else {
      EXPECT_NE(errors.find(": " + c.error_line + "\n"), std::string::npos) << errors;
      EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
    // The user configuration (read and written back at once) and the settings.
    const std::vector<std::string> written =
        testing_support::written_since(before, mData.file("user"));
    EXPECT_EQ(!written.empty(), c.writes) << testing::PrintToString(written);
    EXPECT_EQ(fs::exists(mData.file("config")), c.writes);
    // The copy handed over to is woken.
    bool woken = false;
    for (int i = 0; running && i < 200 && !woken; ++i) {
      woken = running->take_notification();
      if (!woken) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(woken, c.exit == 0);
    EXPECT_FALSE(fs::exists(mData.file("elsewhere.lock")));
  }
}

TEST_F(AppTest, PlayTimeAddsTheMillisecondsSinceConstructionAcrossAClockWrap) {
  // The clock's milliseconds are 1.5 s before their 32-bit wrap.
  mClock.set_ns((uint64_t{1} << 32) * 1'000'000 - 1'500'000'000);
  std::vector<std::string> links;
  TestGame app(config_paths(), &links);
  mClock.advance_ms(500);
  app.Init();  // the stored 12.5 s
  mClock.advance_ms(2'250);
  EXPECT_FLOAT_EQ(app.play_time_seconds(), 15.25f);
  mClock.advance_ms(750);
  EXPECT_FLOAT_EQ(app.play_time_seconds(), 16.0f);
}

}  // namespace

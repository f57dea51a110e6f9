#pragma once
// The game's start-up run in the test's process as the program runs it (run_game), for tests of
// the start-up and of the whole game: the working folder is the test's folder, the configuration
// files lie in it, and while the main loop runs the fake clock moves on every real millisecond,
// so the loop finds its steps due. Skins and found paths are forgotten after the test, and the
// players' files are written again.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "lark/app_fixture.h"
#include "petalis/App.h"
#include "petalis/GameStart.h"
#include "petalis/session/GamePaths.h"
#include "petalis/session/PlayerFile.h"
#include "platform/AudioDevice.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/xml/XmlConfig.h"

namespace testing_support {

class GameRunFixture : public lark_test::AppFixture {
 protected:
  GameRunFixture() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(mData.path());
    vorna::petalis::forget_found_paths();
    // A recording of the game's sound (tests/petalis/sound_figures.sh) plays through SDL's
    // output, whichever driver SDL_AUDIODRIVER names, instead of the null device.
    if (const char* output = std::getenv("VORNA_SOUND_OUTPUT");
        output && output == std::string("sdl"))
      platform::set_audio_device_kind(platform::AudioDeviceKind::sdl);
  }
  ~GameRunFixture() override {
    vorna::tindra::destroy_skin();
    vorna::tindra::destroy_properties_skin();
    vorna::tindra::set_default_dt(0.032f);
    vorna::petalis::forget_found_paths();
    // A screen saver's run leaves the players' files alone to the end of its process.
    vorna::petalis::keep_player_files(false);
    std::filesystem::current_path(previous_);
  }

  // The application configuration beside the program, the user's copy of it and the user
  // configuration, all in the test's folder.
  vorna::tindra::ConfigPaths config_paths() const {
    return {mData.file("app/config.cfg.xml"), mData.file("app/config_user.cfg.xml"),
            mData.file("user/config_user.cfg.xml")};
  }

  // A key of the user configuration file as it was written.
  std::string stored(const std::string& key) {
    vorna::tindra::XmlConfig table;
    EXPECT_TRUE(table.load(mData.file("user/config_user.cfg.xml")));
    const vorna::tindra::ConfigAttribute* value = table.find_attribute(key);
    return value ? value->text() : std::string("(missing)");
  }

  // Fake milliseconds the clock moves on by every real millisecond of the main loop: above 1
  // the loop makes several updates for each frame it draws, and the game plays faster. The
  // variable VORNA_CLOCK_SPEED overrides what the test sets (1 plays at the game's own pace, as
  // a recording of the sound through a real output needs).
  int clock_speed = 1;

  // Runs the start-up with the application `make_app` makes: `before_loop` sees it once the
  // start-up is done, then the main loop runs with the fake clock ticking. The exit status.
  int run_start(std::function<std::unique_ptr<vorna::petalis::App>()> make_app,
                const std::function<void(vorna::petalis::App&)>& before_loop,
                const std::string& command_line = std::string()) {
    std::atomic<bool> looping{false};
    std::thread ticker;
    vorna::petalis::GameStart start;
    start.enter_program_folder = false;
    start.command_line = command_line;
    start.make_app = std::move(make_app);
    int speed = clock_speed;
    if (const char* chosen = std::getenv("VORNA_CLOCK_SPEED"); chosen && std::atoi(chosen) > 0)
      speed = std::atoi(chosen);
    start.before_loop = [&](vorna::petalis::App& app) {
      before_loop(app);
      looping = true;
      ticker = std::thread([&] {
        while (looping) {
          mClock.advance_ms(speed);
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      });
    };
    const int status = vorna::petalis::run_game(start);
    looping = false;
    if (ticker.joinable()) ticker.join();
    return status;
  }

 private:
  std::filesystem::path previous_;
};

}  // namespace testing_support

#pragma once
// The game's application: the toolkit's application with the game's identity, its screen stack
// and music player, the play-time counter, the lost-focus callback the level screen installs,
// and the user options (volumes, full screen, acceleration, custom cursor) with the function
// that applies them.
//
// Construct it, then Init (the window exists afterwards); the start-up (GameStart.h) does the
// rest. The destructor stores the play time into "app/@elapsed_time" before the toolkit's
// application saves the user configuration.
#include <cstdint>
#include <functional>

#include "vorna/tindra/App.h"
#include "vorna/tindra/MusicPlayer.h"
#include "vorna/tindra/ScreenSystem.h"

namespace vorna::petalis {

class App : public tindra::App {
 public:
  App();
  ~App() override;

  // The screen stack every screen of the game uses.
  tindra::ScreenSystem& screen_system() { return screens_; }
  tindra::MusicPlayer& music_player() { return music_; }
  // Replaces the function called when the application loses the focus (empty: none).
  void set_lost_focus_callback(std::function<void()> callback);
  // The play time in seconds: the stored time plus the time since construction. Each call takes
  // the clock's milliseconds since the last one (wrapping unsigned), so a wrap of the clock
  // costs nothing.
  float play_time_seconds();
  // With "options/@custom_cursor": cursor 0 the skin image "cursor/pointer", cursors 1 and 2
  // "cursor/hand", then cursor 0; in every case image cursors on or off with the option. A
  // failure (an image the skin cannot give yet) skips the rest and is otherwise ignored.
  void setup_custom_cursors();

  // The toolkit's runs the configuration and the framework's set-up; then the stored play time.
  void Init() override;
  // The music player, the running session's notes about the players' files (shown as message
  // boxes), then the toolkit's update.
  bool UpdateApp() override;
  void LostFocus() override;
  // True when the stack is empty and no screen command waits: the loop then ends.
  bool no_screens_left() override;
  tindra::ScreenSystem* get_screen_system() override { return &screens_; }

 private:
  tindra::ScreenSystem screens_;
  tindra::MusicPlayer music_;
  std::function<void()> lost_focus_callback_;
  uint32_t play_time_ms_ = 0;
  uint32_t play_time_tick_ = 0;
};

// The user options, read from and written to the user configuration.
int config_music_volume();  // "options/@music_volume", percent, default 50
void set_config_music_volume(int percent);
int config_sound_volume();  // "options/@sound_volume", percent, default 100
void set_config_sound_volume(int percent);
bool config_full_screen();  // "options/@full_screen", default true
void set_config_full_screen(bool on);
// "options/@acceleration"; its default: whether a 3-D device draws OpenGL here (not a software
// rasteriser), asked by App::Init.
bool config_acceleration();
void set_config_acceleration(bool on);
bool config_custom_cursor();  // "options/@custom_cursor", default true
void set_config_custom_cursor(bool on);
// "app/@elapsed_time": the play time stored at the end of the last run, seconds.
float config_elapsed_time();
// (The read-only "debug/@cheats_enable", cheats_enabled, is declared with the find-pairs board.)
// The read-only "debug/@show_load_progress" (default true): logos and the loading screen first.
bool show_load_progress();

// Applies the volumes, then the display mode (windowed = not full screen; 3-D = acceleration)
// unless the framework already runs in it, then the custom cursors.
void apply_user_config(App& app);

}  // namespace vorna::petalis

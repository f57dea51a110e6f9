#pragma once

// The toolkit's application over the framework's: its own step, run inside every framework
// update (fixed steps of "app/@dt" seconds, or one variable step, each of which replays the
// queued input into the screen system and calculates the screen stack); a procedure in front of
// the framework's window procedure that queues the input for that step and serves two developer
// keys; the configuration files and the property managers; the kept window position; and the
// toolkit's resource manager in place of the framework's.
//
// Start-up: construct (the game's application derives from App and supplies its screen
// system), set the default step and the property file names, Init, CreateMainWindow, Start.

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "lark/LarkAppBase.h"
#include "vorna/tindra/Input.h"
#include "vorna/tindra/SoundRegistry.h"
#include "vorna/tindra/base/FrameTimer.h"
#include "vorna/xml/ToolkitConfig.h"

namespace vorna::tindra {

class ResourceManager;
class ScreenSystem;
class SkinResources;
class TindraVisualHoldersManager;

// What the tick needs from the application around it.
class TickHost {
 public:
  virtual ~TickHost() = default;
  // The framework's variable-rate update mode, and the length of its current update in ms.
  virtual bool variable_rate() const = 0;
  virtual int64_t update_length_ms() const = 0;
  // The cursor drawer's update, when the display has one.
  virtual void update_cursor(float seconds) = 0;
  // Whether a screen system exists; messages and calculations go to it only then.
  virtual bool has_screen_system() const = 0;
  virtual void process_message(const WindowMessage& message) = 0;
  virtual void calculate_screens() = 0;
  // Asked after every tick; true makes the tick call shutdown().
  virtual bool no_screens_left() = 0;
  virtual void shutdown() = 0;
};

// The default of "app/@dt" in seconds (0.032 unless the program sets another before Init).
void set_default_dt(float seconds);

// Where the configuration files of a configuration name are.
struct ConfigPaths {
  std::string app;         // beside the program: config/<name>.cfg.xml
  std::string local_user;  // beside the program: config/<name>_user.cfg.xml
  std::string user;        // in the product folder: config/<name>_user.cfg.xml
};
ConfigPaths config_paths(const std::string& config_name);

// Loads the application configuration (writing it back when keys were missing) and the user
// configuration (from the user file, else the local copy beside the program), and writes the
// user configuration to the user file unless `write_user` is false (the user's data is another
// copy's to write). A file that can't be read is logged and leaves the defaults.
void load_config(const ConfigPaths& paths, bool write_user = true);

// "app/@dt" in seconds as a step in whole milliseconds: rounded, at least 1.
int64_t step_from_seconds(float seconds);

// The toolkit names each private state record after its class, ending in "_Impl_".
class App_Impl_ {  // NOLINT(readability-identifier-naming)
 public:
  App_Impl_();

  // Takes the configured step ("app/@dt", "app/@dt_fixed").
  void configure_step(float dt_seconds, bool fixed);
  // The same from the loaded application configuration.
  void configure_step_from_config();
  // Restarts the tick's clock at zero with nothing accumulated.
  void reset_clock();

  // Queues an input message for the next step, in arrival order.
  void queue_message(const WindowMessage& message);
  const std::list<WindowMessage>& queued_messages() const { return queue_; }

  // The clock's time so far is not the next tick's.
  void skip_clock();
  // One tick by the clock's time since the last one.
  void tick(TickHost& host);
  // One tick by the given time: fixed steps while their time has come (at most three), else one
  // step of the time gathered.
  void tick_by(TickHost& host, uint64_t elapsed_ms);

  // After the framework's update: pauses the inactivity count while active, restarts it from
  // zero when the application becomes inactive. True when the update should end with a short
  // sleep (inactive for more than 5 s).
  bool inactive_sleep_due(bool active);

  int64_t step_time_ms() const { return step_; }
  int64_t base_step_ms() const { return base_step_; }
  bool fixed() const { return fixed_; }
  uint64_t accumulated_ms() const { return accumulated_; }
  float dt_seconds() const { return step_seconds_; }
  // Stores t + 1 as the current step.
  void set_step_time_ms(int64_t t) { step_ = t + 1; }

 private:
  void run_step(TickHost& host);

  FrameTimer inactivity_timer_;
  FrameTimer tick_timer_;
  int64_t step_ = 10;
  int64_t base_step_ = 10;
  uint64_t accumulated_ = 0;
  uint64_t last_reading_ = 0;
  float step_seconds_ = 0;
  bool fixed_ = true;
  std::list<WindowMessage> queue_;
};

class App : public Lark::LarkAppBase, public SoundHost {
 public:
  App();
  ~App() override;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The process's application while it is a toolkit application, else null.
  static App* instance();

  // Loads the configuration files, takes the step from them, runs the framework's Init, asks
  // for the screen system, publishes the layout editor when configured, and registers the
  // common and the language property managers with the file names set so far.
  void Init() override;
  // The framework's window, then the screens placed in it, the toolkit's procedure put in
  // front of the framework's, hover tracking, and a windowed window centred.
  void CreateMainWindow() override;
  // The tick, then the framework's update. While a demo records or plays, the tick moves into
  // the update (OnUpdateCounted) and goes by the update's length instead of the clock.
  bool DoUpdateFrames() override;
  void OnUpdateCounted() override;
  // A played-back key, character or pointer input joins the queue of the next step.
  void OnReplayedInput(const platform::Message& message) override;
  // The framework's update, then a short sleep while inactive for more than 5 s.
  bool UpdateApp() override;
  void RunLoop() override;

  // True ends the program after the tick that asked.
  virtual bool no_screens_left() = 0;
  virtual ScreenSystem* get_screen_system() = 0;
  // While false, a close request of the window (WM_CLOSE with wparam 0) is swallowed.
  virtual bool can_close() { return true; }

  void set_common_properties_file(const std::string& file);
  void set_language_properties_file(const std::string& file);
  void set_config_name(const std::string& name);
  // Where the configuration files are; by default from the configuration name (config_paths).
  void set_config_paths(const ConfigPaths& paths);
  // Loads the configuration files, once, after ClaimInstance (a copy that leaves writes none; a
  // screen saver beside a copy that holds the player data writes no user configuration, now or
  // at its end: LarkAppBase::DataWrite).
  void load_config();

  ResourceManager* resource_manager() const;
  // The resource manager as the skins use it (create_skin).
  SkinResources* skin_resources();
  ScreenSystem* screen_system() const;
  int64_t step_time_ms() const { return impl_.step_time_ms(); }
  void set_step_time_ms(int64_t t) { impl_.set_step_time_ms(t); }
  float dt_seconds() const { return impl_.dt_seconds(); }
  float frame_rate() const;
  float lowest_frame_rate() const;
  Lark::Point view_offset() const { return GetGameAreaOffset(); }
  App_Impl_& tick_state() { return impl_; }
  TindraVisualHoldersManager& layout_editor();

  // Centres the window in the desktop's work area.
  void center_window();
  // The window position in the settings store ("AppPos": "left; top"); a value that can't be
  // read or parsed leaves the window where it is.
  void save_window_position();
  void restore_window_position();

  // The sound registry's host.
  Lark::SoundManager* sound_manager() override { return mSoundManager; }
  Lark::MusicInterface* music_interface() override { return mMusicInterface; }
  void SetMusicVolume(double volume) override { LarkAppBase::SetMusicVolume(volume); }
  void SetSfxVolume(double volume) override { LarkAppBase::SetSfxVolume(volume); }

  // The toolkit's window procedure: the framework's first, then hover tracking, the developer
  // keys and the queue of input for the next step.
  intptr_t toolkit_window_proc(platform::Window* window, uint32_t message, uintptr_t wparam,
                               intptr_t lparam);

 private:
  struct State;
  class Host;
  void toggle_property_window();
  void show_property_window();

  App_Impl_ impl_;
  std::unique_ptr<State> state_;
};

}  // namespace vorna::tindra

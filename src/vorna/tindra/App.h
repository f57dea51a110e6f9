#pragma once

// The toolkit application's own step, run inside every framework update: fixed steps of
// "app/@dt" seconds (or one variable step), each of which replays the queued input into the
// screen system and calculates the screen stack; and the inactivity rule that lets an inactive
// application sleep. The window-side of the application reaches this through TickHost.

#include <cstdint>
#include <list>
#include <string>

#include "vorna/tindra/Input.h"
#include "vorna/tindra/base/FrameTimer.h"
#include "vorna/xml/ToolkitConfig.h"

namespace vorna::tindra {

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
// configuration (from the user file, else the local copy beside the program), and always writes
// the user configuration to the user file. A file that can't be read is logged and leaves the
// defaults.
void load_config(const ConfigPaths& paths);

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

  void tick(TickHost& host);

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

}  // namespace vorna::tindra

#include "vorna/tindra/App.h"

#include <cmath>
#include <limits>

#include "vorna/Log.h"
#include "vorna/Path.h"
#include "vorna/Profiler.h"
#include "vorna/tindra/base/PathManager.h"
#include "vorna/xml/ToolkitConfig.h"
#include "vorna/xml/XmlConfig.h"

namespace vorna::tindra {

namespace {

constexpr uint64_t kInactiveBeforeSleepMs = 5000;
constexpr uint64_t kMaxStepsPerTick = 3;

constexpr const char* kConfigExtension = ".cfg.xml";

}  // namespace

void set_default_dt(float seconds) { set_update_step_default(seconds); }

ConfigPaths config_paths(const std::string& config_name) {
  ConfigPaths paths;
  PathString module;
  const bool have_module = module_file_path(module) > 0;
  const std::string module_text = module.str();
  const PathParts parts = split_path(module_text);
  if (have_module) {
    const std::string base = std::string(parts.folder) + "/config/" + config_name;
    paths.app = base + kConfigExtension;
    paths.local_user = base + "_user" + kConfigExtension;
  } else {
    paths.app = std::string("_vorna") + kConfigExtension;
    paths.local_user = std::string("_vorna_user") + kConfigExtension;
  }
  std::string name = config_name;
  if (name.empty()) name = std::string(parts.name);
  if (name.empty()) name = "config";
  paths.user = PathManager::product_file_path("config/" + name + "_user" + kConfigExtension);
  return paths;
}

void load_config(const ConfigPaths& paths) {
  XmlConfig& app = app_config();
  if (!app.load(paths.app)) {
    channel::error().line() << "Cannot load application configuration file";
  }
  if (app.load_values()) {
    create_directories(paths.app.c_str());
    app.save(paths.app);
  }
  XmlConfig& user = user_config();
  if (!user.load(paths.user) && !user.load(paths.local_user)) {
    channel::error().line() << "Cannot load user configuration file";
  }
  user.load_values();
  create_directories(paths.user.c_str());
  user.save(paths.user);
}

int64_t step_from_seconds(float seconds) {
  const double ms = std::trunc(static_cast<double>(seconds) * 1000.0 + 0.5);
  // Also catches NaN, which compares false.
  if (!(ms >= 1.0)) return 1;
  if (ms > static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  return static_cast<int64_t>(ms);
}

App_Impl_::App_Impl_() {
  inactivity_timer_.start();
  reset_clock();
}

void App_Impl_::configure_step(float dt_seconds, bool fixed) {
  base_step_ = step_ = step_from_seconds(dt_seconds);
  fixed_ = fixed;
}

void App_Impl_::configure_step_from_config() {
  configure_step(update_step_seconds(), update_step_fixed());
}

void App_Impl_::reset_clock() {
  tick_timer_.start();
  tick_timer_.set_elapsed(0);
  accumulated_ = 0;
  last_reading_ = 0;
}

void App_Impl_::queue_message(const WindowMessage& message) { queue_.push_back(message); }

void App_Impl_::tick(TickHost& host) {
  ProfileScope scope("App_Impl_::tick()");
  if (host.variable_rate()) {
    step_ = host.update_length_ms();
    run_step(host);
  } else {
    const uint64_t reading = tick_timer_.elapsed_milliseconds();
    accumulated_ += reading - last_reading_;
    last_reading_ = reading;
    const auto base = static_cast<uint64_t>(base_step_);
    if (fixed_) {
      step_ = base_step_;
      // Whole steps beyond three are dropped, so a long frame costs at most three steps of
      // catch-up; the part of a step still to come is kept.
      const uint64_t most = kMaxStepsPerTick * base + accumulated_ % base;
      if (accumulated_ > most) accumulated_ = most;
      while (accumulated_ >= base) {
        accumulated_ -= base;
        run_step(host);
      }
    } else if (accumulated_ >= base) {
      step_ = static_cast<int64_t>(accumulated_);
      accumulated_ = 0;
      run_step(host);
    }
  }
  if (host.no_screens_left()) host.shutdown();
}

void App_Impl_::run_step(TickHost& host) {
  host.update_cursor(static_cast<float>(step_) / 1000.0f);
  {
    ProfileScope scope("App_Impl_::process_input()");
    if (host.has_screen_system()) {
      for (const WindowMessage& message : queue_) host.process_message(message);
    }
    queue_.clear();
  }
  if (host.has_screen_system()) {
    step_seconds_ = static_cast<float>(step_) / 1000.0f;
    host.calculate_screens();
  }
}

bool App_Impl_::inactive_sleep_due(bool active) {
  if (active) {
    inactivity_timer_.pause();
    return false;
  }
  if (inactivity_timer_.paused()) {
    inactivity_timer_.set_elapsed(0);
    inactivity_timer_.resume();
  }
  return inactivity_timer_.elapsed_milliseconds() > kInactiveBeforeSleepMs;
}

}  // namespace vorna::tindra

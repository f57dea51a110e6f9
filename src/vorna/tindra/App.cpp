#include "vorna/tindra/App.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "lark/data/PakFormat.h"
#include "lark/graphics/DDInterface.h"
#include "lark/sound/DSoundManager.h"
#include "lark/widgets/WidgetManager.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/Window.h"
#include "vorna/Log.h"
#include "vorna/Path.h"
#include "vorna/Profiler.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/PropertyValueSelecter.h"
#include "vorna/properties/TindraPropertyManager.h"
#include "vorna/tindra/AppWindow.h"
#include "vorna/tindra/ResourceManager.h"
#include "vorna/tindra/ScreenSystem.h"
#include "vorna/tindra/a3d/Animation.h"
#include "vorna/tindra/a3d/HardwareImages.h"
#include "vorna/tindra/base/PathManager.h"
#include "vorna/tindra/gui/InactiveScreenDrawer.h"
#include "vorna/tindra/gui/ScreenControl.h"
#include "vorna/tindra/gui/SkinResourceAdapter.h"
#include "vorna/tindra/tools/PropertyWndHost.h"
#include "vorna/tindra/tools/TindraVisualHoldersManager.h"
#include "vorna/xml/ToolkitConfig.h"
#include "vorna/xml/XmlConfig.h"

namespace vorna::tindra {

namespace {

constexpr uint64_t kInactiveBeforeSleepMs = 5000;
constexpr uint64_t kMaxStepsPerTick = 3;

constexpr const char* kConfigExtension = ".cfg.xml";

constexpr const char* kCommonManagerId = kCommonPropertyManagerId;
constexpr const char* kLanguageManagerId = kLangPropertyManagerId;
constexpr const char* kWindowPositionValue = "AppPos";
constexpr int kPropertyWindowKey = 0x78;  // F9
constexpr int kLayoutEditorKey = 0x48;    // H, with Control
// The hover time of the system's default, for "app/@mouse_hover_time" -1.
constexpr uint32_t kDefaultHoverMs = 400;
constexpr uint32_t kInactiveSleepMs = 10;

uint32_t hover_time_ms() {
  const int configured = mouse_hover_time();
  return configured < 0 ? kDefaultHoverMs : static_cast<uint32_t>(configured);
}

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

void load_config(const ConfigPaths& paths, bool write_user) {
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
    // A first start has none yet: it is written below with the defaults. One that is there and
    // cannot be read is an error (the reader has logged the file and the reason).
    const auto on_disk = [](const std::string& path) {
      return !path.empty() && platform::path_exists(pak::DiskPath(path));
    };
    if (on_disk(paths.user) || on_disk(paths.local_user)) {
      channel::error().line() << "Cannot load user configuration file" << std::endl;
    } else {
      channel::info().line() << "No user configuration file yet (a first start): " << paths.user
                             << " is made with the defaults" << std::endl;
    }
  }
  user.load_values();
  // Without a per-user folder (it could not be made) the options are not stored anywhere else.
  if (paths.user.empty() || !write_user) return;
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

void App_Impl_::skip_clock() { last_reading_ = tick_timer_.elapsed_milliseconds(); }

void App_Impl_::tick(TickHost& host) {
  const uint64_t reading = tick_timer_.elapsed_milliseconds();
  const uint64_t elapsed = reading - last_reading_;
  last_reading_ = reading;
  tick_by(host, elapsed);
}

void App_Impl_::tick_by(TickHost& host, uint64_t elapsed_ms) {
  ProfileScope scope("App_Impl_::tick()");
  if (host.variable_rate()) {
    step_ = host.update_length_ms();
    run_step(host);
  } else {
    accumulated_ += elapsed_ms;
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

// The procedure the toolkit puts in front of the framework's; a type of its own, so that the
// window can tell whether it holds it already.
struct ToolkitProcedure {
  App* app;
  intptr_t operator()(platform::Window* window, uint32_t message, uintptr_t wparam,
                      intptr_t lparam) const {
    return app->toolkit_window_proc(window, message, wparam, lparam);
  }
};

struct App::State {
  ScreenSystem* screens = nullptr;
  ResourceManager* resources = nullptr;
  std::unique_ptr<SkinResourceAdapter> skin_resources;
  PropertyManagerRegistry registry;
  TindraVisualHoldersManager layout_editor;
  vorna::Stopwatch frame_rate;
  platform::WindowProcedure replaced_procedure;
  bool config_loaded = false;
  std::string config_name = "config";
  std::optional<ConfigPaths> config_paths;
  std::string common_properties_file = "xml/properties.xml";
  std::string language_properties_file;
  // F9 in full screen: the window changes once the procedure has returned.
  bool show_property_window_pending = false;
  bool sound_host_installed = false;
};

// What the tick needs, answered by the application.
class App::Host : public TickHost {
 public:
  explicit Host(App& app) : app_(app) {}
  bool variable_rate() const override { return app_.mVariableRate; }
  int64_t update_length_ms() const override { return app_.mCurrentFrameTime; }
  void update_cursor(float seconds) override {
    if (app_.mDDInterface != nullptr && app_.mDDInterface->mCursorDrawer != nullptr)
      app_.mDDInterface->mCursorDrawer->Update(seconds);
  }
  bool has_screen_system() const override { return app_.state_->screens != nullptr; }
  void process_message(const WindowMessage& message) override {
    app_.state_->screens->process_message(message);
  }
  void calculate_screens() override { app_.state_->screens->calculate(); }
  bool no_screens_left() override { return app_.no_screens_left(); }
  void shutdown() override { app_.Shutdown(); }

 private:
  App& app_;
};

App::App() : state_(std::make_unique<State>()) {
  set_property_manager_registry(&state_->registry);
  // The toolkit's resource manager takes the framework's place.
  delete mResourceManager;
  state_->resources = new ResourceManager(this);
  mResourceManager = state_->resources;
  state_->skin_resources = std::make_unique<SkinResourceAdapter>(state_->resources, this);
  state_->frame_rate.restart_frame();
  set_inactive_drawer_maker(&make_inactive_screen_drawer);
}

App::~App() {
  PropertyWndHost* host = PropertyWndHost::instance();
  if (save_window_pos_enabled() && host != nullptr && host->is_shown()) save_window_position();
  PropertyWndHost::destroy_instance();
  if (mMainWindow && state_->replaced_procedure) {
    mMainWindow->set_procedure(std::move(state_->replaced_procedure));
  }
  // The widgets of controls and dialogs belong to their owners: they are only taken out.
  if (mWidgetManager != nullptr) mWidgetManager->RemoveAllWidgets(false, true);
  if (state_->config_loaded) {
    const ConfigPaths paths = state_->config_paths.value_or(config_paths(state_->config_name));
    const DataWrite write(this);
    if (!paths.user.empty() && write.Allowed()) user_config().save(paths.user);
  }
  a3d::release_hit_test_target();
  if (state_->sound_host_installed && sound_host() == this) set_sound_host(nullptr);
  state_->registry.remove(kCommonManagerId);
  state_->registry.remove(kLanguageManagerId);
  if (property_manager_registry() == &state_->registry) set_property_manager_registry(nullptr);
  if (get_visual_holders_manager() == &state_->layout_editor) set_visual_holders_manager(nullptr);
  set_inactive_drawer_maker(InactiveDrawerMaker());
  if (ValueSelecterRegistry* selecters = value_selecter_registry()) selecters->clear();
}

App* App::instance() { return dynamic_cast<App*>(Lark::gAppBase); }

void App::set_common_properties_file(const std::string& file) {
  state_->common_properties_file = file;
}

void App::set_language_properties_file(const std::string& file) {
  state_->language_properties_file = file;
}

void App::set_config_name(const std::string& name) { state_->config_name = name; }

void App::set_config_paths(const ConfigPaths& paths) { state_->config_paths = paths; }

void App::load_config() {
  if (state_->config_loaded) return;
  // The user configuration is written back as soon as it is read: a copy that leaves at once
  // (another one runs) must not get that far.
  ClaimInstance();
  state_->config_loaded = true;
  if (!state_->config_paths) state_->config_paths = config_paths(state_->config_name);
  const DataWrite write(this);
  tindra::load_config(*state_->config_paths, write.Allowed());
}

void App::Init() {
  load_config();
  impl_.configure_step_from_config();
  mAllowSleep = allow_sleep_enabled();
  LarkAppBase::Init();
  // The animation player's pixel tests and video maps use the display's hardware images.
  a3d::install_hardware_images();
  state_->screens = get_screen_system();
  set_visual_holders_manager(visual_property_holders_enabled() ? &state_->layout_editor : nullptr);
  // The property window's library is looked for only beside the program, and only while the
  // developer tools are on.
  PropertyWndHost::set_library_path(
      visual_property_holders_enabled() ? PropertyWndHost::default_library_path() : std::string());
  // The property files are written back only while the developer tools edit them (to the
  // working folder, where the game's start-up then reads them first); a player's run writes
  // nothing beside the program.
  const bool edited = visual_property_holders_enabled();
  state_->registry.add(kCommonManagerId, state_->common_properties_file)->set_saved(edited);
  state_->registry.add(kLanguageManagerId, state_->language_properties_file)->set_saved(edited);
  if (auto* sounds = dynamic_cast<Lark::DSoundManager*>(mSoundManager))
    sounds->SetCacheFolder(PathManager::product_file_path("cached"));
  set_sound_host(this);
  state_->sound_host_installed = true;
}

void App::CreateMainWindow() {
  LarkAppBase::CreateMainWindow();
  if (state_->screens != nullptr) state_->screens->place_screens();
  platform::Window* window = mMainWindow.get();
  if (window == nullptr) return;
  if (window->procedure().target<ToolkitProcedure>() == nullptr)
    state_->replaced_procedure = window->set_procedure(ToolkitProcedure{this});
  window->track_mouse(hover_time_ms(), true);
  if (mIsWindowed) center_window();
}

bool App::DoUpdateFrames() {
  {
    ProfileScope scope("fps update");
    state_->frame_rate.frame();
    state_->frame_rate.restart_frame();
  }
  if (IsDemoStepping()) {
    // The screens step inside the update (OnUpdateCounted), by the update's length: the same
    // steps at the same updates when the demo is played back, and what they record carries the
    // number of their update. The clock's reading goes on without them.
    impl_.skip_clock();
  } else {
    Host host(*this);
    impl_.tick(host);
  }
  return LarkAppBase::DoUpdateFrames();
}

void App::OnUpdateCounted() {
  if (IsDemoStepping()) {
    Host host(*this);
    impl_.tick_by(host, static_cast<uint64_t>(std::max(mFrameTime, 1)));
  }
}

void App::OnReplayedInput(const platform::Message& message) {
  if (state_->screens != nullptr && !visual_holders_active() && is_queued_input(message.message))
    impl_.queue_message(WindowMessage{message.message, static_cast<uint32_t>(message.wparam),
                                      static_cast<int32_t>(message.lparam)});
}

bool App::UpdateApp() {
  ProfileScope scope("App::UpdateApp()");
  if (state_->show_property_window_pending) {
    state_->show_property_window_pending = false;
    show_property_window();
  }
  {
    ProfileScope base("Base_::UpdateApp()");
    LarkAppBase::UpdateApp();
  }
  if (impl_.inactive_sleep_due(mActive)) {
    ProfileScope sleep("sleep");
    platform::clock_sleep_ms(kInactiveSleepMs);
  }
  return true;
}

void App::RunLoop() { LarkAppBase::RunLoop(); }

ResourceManager* App::resource_manager() const { return state_->resources; }

SkinResources* App::skin_resources() { return state_->skin_resources.get(); }

ScreenSystem* App::screen_system() const { return state_->screens; }

float App::frame_rate() const { return state_->frame_rate.rate(); }

float App::lowest_frame_rate() const {
  const float longest = state_->frame_rate.longest_frame_seconds();
  return longest > 0 ? 1.0f / longest : 0.0f;
}

TindraVisualHoldersManager& App::layout_editor() { return state_->layout_editor; }

void App::center_window() {
  platform::Window* window = mMainWindow.get();
  if (window == nullptr) return;
  const platform::WindowRect area = platform::work_area();
  const platform::WindowRect frame = window->frame_rect();
  const platform::WindowRect client = window->client_rect();
  const WindowBox box = center_in_work_area({area.x, area.y, area.width, area.height}, frame.width,
                                            frame.height, client.width, client.height);
  // The window keeps its size: a window larger than the work area is placed at its centre.
  window->move(box.left + (box.width - frame.width) / 2, box.top + (box.height - frame.height) / 2);
}

void App::save_window_position() {
  if (!mMainWindow) return;
  const platform::WindowRect frame = mMainWindow->frame_rect();
  WriteRegistryString(kWindowPositionValue, format_window_position(frame.x, frame.y));
}

void App::restore_window_position() {
  if (!mMainWindow) return;
  std::array<uint8_t, 255> bytes{};
  int size = static_cast<int>(bytes.size());
  int type = 0;
  if (!ReadRegistryValue(kWindowPositionValue, &type, bytes.data(), &size)) return;
  const std::string text(reinterpret_cast<const char*>(bytes.data()),
                         static_cast<size_t>(std::max(size, 0)));
  const auto position = parse_window_position(text);
  if (position) mMainWindow->move(position->first, position->second);
}

void App::toggle_property_window() {
  PropertyWndHost* host = PropertyWndHost::instance();
  // Without the plug-in there is no window to show: the key does nothing at all.
  if (!host->is_available()) return;
  if (host->is_shown()) {
    host->hide();
    if (save_window_pos_enabled()) {
      save_window_position();
      center_window();
    }
    if (auto* common = common_property_manager()) common->save_if_modified();
    if (auto* language = lang_property_manager()) language->save_if_modified();
    return;
  }
  if (!mIsWindowed) {
    // The window is replaced on the way to windowed drawing, which can't happen inside its own
    // procedure: it happens at the start of the next update.
    state_->show_property_window_pending = true;
    return;
  }
  show_property_window();
}

void App::show_property_window() {
  PropertyWndHost* host = PropertyWndHost::instance();
  if (host->is_shown()) return;
  if (!mIsWindowed) ChangeDisplayMode(true, true, false);
  if (save_window_pos_enabled()) restore_window_position();
  host->show();
}

intptr_t App::toolkit_window_proc(platform::Window* window, uint32_t message, uintptr_t wparam,
                                  intptr_t lparam) {
  if (window == nullptr || window->user_data() != static_cast<LarkAppBase*>(this) ||
      !state_->replaced_procedure) {
    return platform::default_window_procedure(window, message, wparam, lparam);
  }
  if (message == platform::WM_CLOSE && wparam == 0 && !can_close()) return 0;
  // The framework sees every message first; the procedure is copied, as a display change may
  // replace it.
  const platform::WindowProcedure replaced = state_->replaced_procedure;
  const intptr_t result = replaced(window, message, wparam, lparam);
  const bool editor_active = visual_holders_active();
  ScreenSystem* screens = state_->screens;
  const WindowMessage record{message, static_cast<uint32_t>(wparam), static_cast<int32_t>(lparam)};
  if (message == platform::WM_MOUSEMOVE || message == platform::WM_MOUSELEAVE) {
    window->track_mouse(hover_time_ms(), true);
  }
  if (message == platform::WM_MOUSEHOVER) {
    // Tooltips answer at once; a hover is never queued.
    if (screens != nullptr && !editor_active) screens->process_message(record);
    return result;
  }
  if (message == platform::WM_KEYDOWN && static_cast<int>(wparam) == kPropertyWindowKey) {
    toggle_property_window();
  }
  if (message == platform::WM_KEYDOWN && static_cast<int>(wparam) == kLayoutEditorKey &&
      mCtrlDown && get_visual_holders_manager() == &state_->layout_editor) {
    if (state_->layout_editor.is_active())
      state_->layout_editor.deactivate();
    else
      state_->layout_editor.activate();
  }
  // A playback brings its own input (OnReplayedInput).
  if (screens != nullptr && !editor_active && is_queued_input(message) && !IsReplaying()) {
    impl_.queue_message(record);
  }
  return result;
}

}  // namespace vorna::tindra

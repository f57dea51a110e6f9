#include "petalis/App.h"

#include <exception>
#include <string>

#include "lark/widgets/WidgetManager.h"
#include "petalis/session/GamePaths.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/PlayerFile.h"
#include "platform/Clock.h"
#include "vorna/Log.h"
#include "vorna/tindra/base/PathManager.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/xml/ConfigValue.h"

namespace vorna::petalis {
namespace {

constexpr const char* kCompany = "Kestrova17";
constexpr const char* kProduct = "Petalis2";
constexpr const char* kVersion = "1.003";
constexpr const wchar_t* kTitle = L"Petalis";

tindra::UserConfigValue<float> elapsed_time("app/@elapsed_time", 0.0f);
tindra::UserConfigValue<int> music_volume("options/@music_volume", 50);
tindra::UserConfigValue<int> sound_volume("options/@sound_volume", 100);
tindra::UserConfigValue<bool> full_screen("options/@full_screen", true);
tindra::UserConfigValue<bool> acceleration("options/@acceleration", true);
tindra::UserConfigValue<bool> custom_cursor("options/@custom_cursor", true);
tindra::ConfigValueReadOnly<bool> load_progress("debug/@show_load_progress", true);

}  // namespace

int config_music_volume() { return music_volume.get(); }
void set_config_music_volume(int percent) { music_volume.set(percent); }
int config_sound_volume() { return sound_volume.get(); }
void set_config_sound_volume(int percent) { sound_volume.set(percent); }
bool config_full_screen() { return full_screen.get(); }
void set_config_full_screen(bool on) { full_screen.set(on); }
bool config_acceleration() { return acceleration.get(); }
void set_config_acceleration(bool on) { acceleration.set(on); }
bool config_custom_cursor() { return custom_cursor.get(); }
void set_config_custom_cursor(bool on) { custom_cursor.set(on); }
float config_elapsed_time() { return elapsed_time.get(); }
bool show_load_progress() { return load_progress.value(); }

App::App() : screens_(mWidgetManager, resource_manager()), play_time_tick_(platform::tick_count()) {
  mCompanyName = kCompany;
  mProdName = kProduct;
  mProductVersion = kVersion;
  mTitle = kTitle;
  mRegKey = mCompanyName + "\\" + mProdName;
  // The first postfix fixes the per-user folder of the run (the user configuration lies in it).
  tindra::PathManager::set_postfix(mCompanyName + "/" + mProdName + "/" + publisher_folder());
  mVSyncUpdates = true;
  mIs3D = true;
}

App::~App() {
  elapsed_time.set(play_time_seconds());
  lost_focus_callback_ = nullptr;
}

void App::set_lost_focus_callback(std::function<void()> callback) {
  lost_focus_callback_ = std::move(callback);
}

float App::play_time_seconds() {
  const uint32_t now = platform::tick_count();
  play_time_ms_ += now - play_time_tick_;
  play_time_tick_ = now;
  return static_cast<float>(play_time_ms_) / 1000.0f;
}

void App::setup_custom_cursors() {
  const bool custom = config_custom_cursor();
  try {
    if (custom) {
      tindra::Skin* main = tindra::skin();
      if (main == nullptr) return;
      SetCursorImage(0, main->image("cursor/pointer"));
      Lark::Image* hand = main->image("cursor/hand");
      SetCursorImage(1, hand);
      SetCursorImage(2, hand);
      SetCursor(0);
    }
    UseImageCursors(custom);
  } catch (const std::exception& e) {
    channel::warning().line() << "Custom cursors: " << e.what() << std::endl;
  }
}

void App::Init() {
  // The 3-D path is the default only where a 3-D device draws OpenGL: a software rasteriser
  // behind it draws much slower than the software path. The player may still choose 3-D; only a
  // start without the option (the first) asks.
  acceleration.set_default_source([this] { return HasHardware3DDevice(); });
  // The first window and display are made in the mode and on the path the player chose: a start
  // never makes them twice, nor starts the 3-D driver only to leave it at once (its libraries
  // would stay loaded for the whole run).
  load_config();
  acceleration.set_default_source(nullptr);
  mIs3D = config_acceleration();
  mIsWindowed = !config_full_screen();
  tindra::App::Init();
  // The screen saver runs beside the game without its lock on the data: it writes no player file.
  keep_player_files(mScreenSaverMode);
  play_time_ms_ = static_cast<uint32_t>(config_elapsed_time() * 1000.0f + 0.5f);
}

bool App::UpdateApp() {
  music_.update();
  if (GameSession* session = GameSession::current()) session->show_player_notices();
  return tindra::App::UpdateApp();
}

void App::LostFocus() {
  tindra::App::LostFocus();
  if (lost_focus_callback_) lost_focus_callback_();
}

bool App::no_screens_left() { return screens_.stack_empty() && screens_.commands_empty(); }

void apply_user_config(App& app) {
  app.SetMusicVolume(config_music_volume() / 100.0);
  app.SetSfxVolume(config_sound_volume() / 100.0);
  const bool windowed = !config_full_screen();
  const bool hardware = config_acceleration() && app.screen_system().hardware_drawing_available();
  if (windowed != app.mIsWindowed || hardware != app.IsHardwareDrawing())
    app.ChangeDisplayMode(windowed, hardware, false);
  app.setup_custom_cursors();
}

}  // namespace vorna::petalis

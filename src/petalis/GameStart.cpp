#include "petalis/GameStart.h"

#include <exception>
#include <memory>
#include <stdexcept>

#include "lark/AppFolders.h"
#include "lark/CommandLine.h"
#include "lark/data/PakFile.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/raster/TriangleRasteriser.h"
#include "petalis/App.h"
#include "petalis/InternetShortcut.h"
#include "petalis/screens/GameMapScreens.h"
#include "petalis/screens/GameSessionScreens.h"
#include "petalis/screens/LevelView.h"
#include "petalis/screens/StartScreens.h"
#include "petalis/session/GamePaths.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/PropertyFiles.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "vorna/Log.h"
#include "vorna/tindra/App.h"
#include "vorna/tindra/ResourceManager.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::petalis {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr float kUpdateStep = 0.01f;

bool data_file_exists(const std::string& path) {
  ArchiveFile* file = PakFileOpen(path.c_str(), "rb");
  if (file == nullptr) return false;
  PakFileClose(file);
  return true;
}

// The data files the game cannot run without. A missing file is named, unless the archive that
// should have served it is the cause: an archive that was refused, or one that is missing where
// the disk holds no data set either (no language file). Then the archive is named with the
// reader's reason.
void require_data_files(const App& app, const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (data_file_exists(path)) continue;
    const std::string& archive = app.MainArchiveProblem();
    if (!archive.empty() && (app.MainArchiveFound() || !data_file_exists(kLanguageIdFile)))
      throw std::runtime_error(archive);
    throw std::runtime_error("Cannot find the data file \"" + path + "\"");
  }
}

// The window's icon from the skin's picture; a skin without it leaves the window without.
void set_window_icon(App& app) {
  auto* picture = dynamic_cast<Lark::MemoryImage*>(tindra::skin()->find_image(kWindowIconKey));
  const uint32_t* bits = picture != nullptr ? picture->GetBits() : nullptr;
  if (bits == nullptr) {
    channel::warning().line() << "Window icon: the skin has no picture " << kWindowIconKey
                              << std::endl;
    return;
  }
  platform::set_window_class_icon(bits, picture->GetWidth(), picture->GetHeight());
  if (app.mMainWindow) app.mMainWindow->apply_class_icon();
}

// Steps 4 to 23 over a constructed application.
void start_and_run(App& app, const GameStart& start) {
  app.mWidth = kWidth;
  app.mHeight = kHeight;
  tindra::set_default_dt(kUpdateStep);
  app.Init();
  Lark::TriangleRasteriser::FillTable();
  Lark::SetAppDataFolder(relative_sub_folder(kAppDataSubFolder));

  const std::string& language = language_id();
  const std::string language_properties = "xml/" + language + "/properties_" + language + ".xml";
  const std::string common_properties = "xml/properties.xml";
  const std::string skin_file = "xml/" + language + "/skin_" + language + ".xml";
  const std::string text_file = "xml/" + language + "/" + language + ".xml";
  const std::string resources_file = "xml/resource.xml";
  require_data_files(
      app, {language_properties, common_properties, skin_file, text_file, resources_file});

  app.set_language_properties_file(language_properties);
  app.set_common_properties_file(common_properties);
  setup_property_files(language);

  tindra::set_skin_path(skin_file);
  tindra::set_language(language);
  tindra::set_language_text_path(text_file);
  tindra::set_resources_path(resources_file);
  tindra::set_screen_dimensions(app.mWidth, app.mHeight);
  // The group "Loading" holds what shows before the rest is loaded, the cursors among it, so
  // the user configuration below finds them.
  const bool load_progress = show_load_progress();
  tindra::create_skin(app.skin_resources(), "Loading");
  set_window_icon(app);
  if (!load_progress) tindra::skin()->load_resources("Common");
  tindra::set_properties_path(common_properties);
  tindra::create_properties_skin(app.skin_resources());

  apply_user_config(app);

  app.mTitle = tindra::skin()->get_text("root/app/@title");
  if (app.mMainWindow) app.mMainWindow->set_title(platform::wide_to_utf8(app.mTitle));

  set_map_screens(std::make_shared<GameMapScreens>());
  GameLevelShows::install_for_game();
  GameSessionScreens::install_for_game();
  GameSession session(app);
  GameSession::set_current(&session);
  if (load_progress)
    show_logo_screen(session);
  else
    show_main_menu(session);
  app.music_player().load_play_list(music_play_list_path());

  if (start.before_loop) start.before_loop(app);
  app.Start();

  release_logo_screen();
  release_loading_screen();
  release_main_menu();
  set_config_full_screen(!app.mIsWindowed);
  // The session saves the players' files here; the application then stores the play time and
  // its base the user configuration.
}

void report_fatal(App* app, const std::string& text) {
  channel::error().line() << "Start-up failed: " << text << std::endl;
  if (app != nullptr) {
    app->ErrorBox(text);
    return;
  }
  platform::MessageBoxRequest request;
  request.caption = "FATAL ERROR";
  request.text = text;
  request.icon = platform::MessageIcon::stop;
  request.fatal = true;
  platform::show_message_box(request);
}

}  // namespace

std::string relative_sub_folder(const std::string& sub_folder) {
  const size_t first = sub_folder.find_first_not_of("\\/");
  return first == std::string::npos ? std::string() : sub_folder.substr(first);
}

int run_game(const GameStart& start) {
  // Every log channel is silent unless the log settings file beside the program raises it.
  vorna::log_close_all_levels();
  channel::info().line() << "Petalis: start-up" << std::endl;
  if (start.enter_program_folder) platform::change_directory(platform::program_folder());
  std::unique_ptr<App> app;
  std::string failure;
  try {
    app = start.make_app ? start.make_app() : std::make_unique<App>();
    app->mCommandLine = start.command_line;
    start_and_run(*app, start);
  } catch (const std::exception& e) {
    failure = e.what();
    if (failure.empty()) failure = "Unknown error";
  }
  if (!failure.empty()) {
    report_fatal(app.get(), failure);
    release_logo_screen();
    release_loading_screen();
    release_main_menu();
    app.reset();
    return 1;
  }
  // A run that ended on a failure (a damaged demo, a recording that could not be saved) says so.
  app->Finish();
  const int status = app->mExitStatus;
  app.reset();
  // Only once everything of the run is saved and the player data is free again: whatever the
  // browser does, nothing of the run waits on it.
  open_internet_shortcut(kExitShortcutFile);
  return status;
}

int run_game(int argc, char** argv) {
  GameStart start;
  start.command_line = Lark::JoinCommandLine(argc, argv);
  return run_game(start);
}

}  // namespace vorna::petalis

#pragma once
// The game's process: the start-up that builds the application and the toolkit's global state
// in a fixed order, the main loop, and the shutdown that stores the window mode, the play time
// and the players' files.
//
// A start-up failure (a data file missing, a resource that cannot be loaded, any exception
// leaving a step or the main loop) is shown in the framework's fatal error box with its text
// and ends the run with status 1; what was saved before stays as it was. At the end of a clean
// run, once the players' files, the settings and the user configuration are saved and the player
// data is let go, the http or https address of the internet shortcut "play.url" in the working
// folder, when there is one, is opened with the desktop's browser (InternetShortcut.h); nothing
// else is opened or started.
#include <functional>
#include <memory>
#include <string>

namespace vorna::petalis {

class App;

// The skin's picture the window shows as its icon (in the resource group "Loading", which the
// start-up loads first).
inline constexpr const char* kWindowIconKey = "root/app/icon";
// The internet shortcut whose address opens when the game ends.
inline constexpr const char* kExitShortcutFile = "play.url";
// The sub-folder of the per-user data folder that holds profiles, saved games and scores.
inline constexpr const char* kAppDataSubFolder = "\\Kestrova17\\Petalis2\\";

struct GameStart {
  // Makes the application; empty makes a plain App (tests make one with a display of theirs).
  std::function<std::unique_ptr<App>()> make_app;
  // The program's command line, as the framework reads it.
  std::string command_line;
  // Before anything else, the working folder becomes the program's folder, where the data
  // lies (the framework changes it again after its command line is read).
  bool enter_program_folder = true;
  // Called just before the main loop (tests queue input or close the window here).
  std::function<void(App&)> before_loop;
};

// The start-up, the main loop and the shutdown; 0 after a clean run, 1 after a failure (also
// one the loop ended on, such as a damaged demo).
int run_game(const GameStart& start);
// The same for the program's arguments.
int run_game(int argc, char** argv);

// The sub-folder text made relative: leading separators of either kind are dropped, so the
// folder always lies below the user's data folder.
std::string relative_sub_folder(const std::string& sub_folder);

}  // namespace vorna::petalis

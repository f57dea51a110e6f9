// The tests of the game show their levels and sessions as the game does: its makers of the
// level shows and of the session's screens are installed before any test runs.
#include "petalis/screens/GameSessionScreens.h"
#include "petalis/screens/LevelView.h"

namespace {

const bool installed = [] {
  vorna::petalis::GameLevelShows::install_for_game();
  vorna::petalis::GameSessionScreens::install_for_game();
  return true;
}();

}  // namespace

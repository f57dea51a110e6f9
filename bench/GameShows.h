// The benchmarks show their levels and sessions as the game does: the game's makers of the level
// shows and of the session's screens are installed before any benchmark runs.
#pragma once

#include "petalis/screens/GameSessionScreens.h"
#include "petalis/screens/LevelView.h"

namespace bench_support {

inline const bool kGameShowsInstalled = [] {
  vorna::petalis::GameLevelShows::install_for_game();
  vorna::petalis::GameSessionScreens::install_for_game();
  return true;
}();

}  // namespace bench_support

/*
 * Keeps the one installed shows maker in a function-local static pointer, null until install is
 * called and never owned here.
 */
#include "petalis/session/LevelShow.h"

namespace vorna::petalis {
namespace {

LevelShows*& installed_shows() {
  static LevelShows* shows = nullptr;
  return shows;
}

}  // namespace

LevelShows* LevelShows::installed() { return installed_shows(); }

void LevelShows::install(LevelShows* shows) { installed_shows() = shows; }

}  // namespace vorna::petalis

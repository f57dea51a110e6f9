/*
 * Sends each board sound under its full name, "data/sounds" plus the id, to the installed player
 * when one is set, and otherwise to the toolkit's sound registry (once, not looping, forced).
 */
#include "petalis/board/GameSound.h"

#include <utility>

#include "vorna/tindra/SoundRegistry.h"

namespace vorna::petalis {

namespace {
GameSoundPlayer& player() {
  static GameSoundPlayer installed;
  return installed;
}
}  // namespace

GameSoundPlayer set_game_sound_player(GameSoundPlayer next) {
  return std::exchange(player(), std::move(next));
}

void play_game_sound(const std::string& id) {
  const std::string name = std::string("data/sounds") + id;
  if (player()) {
    player()(name);
  } else {
    vorna::tindra::play_sound(name, false, true);
  }
}

}  // namespace vorna::petalis

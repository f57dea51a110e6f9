#include "petalis/board/GameSound.h"

#include <utility>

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
  if (player()) player()(std::string("data/sounds") + id);
}

}  // namespace vorna::petalis

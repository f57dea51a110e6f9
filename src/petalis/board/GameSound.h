#pragma once
// The sounds of the board, the levels and the bonuses: played once and forced, by id, under
// "data/sounds" (an id such as "/board/rotate"). A sound that cannot be loaded is skipped.
//
// The sounds go to the installed player; until one is installed they are dropped. Tests
// install a recording player.
#include <string>

#include <boost/function.hpp>

namespace vorna::petalis {

// Receives the full sound name ("data/sounds" + id).
using GameSoundPlayer = boost::function<void(const std::string&)>;

// Installs the player (an empty function drops the sounds) and answers the one it replaced.
GameSoundPlayer set_game_sound_player(GameSoundPlayer player);

// Plays "data/sounds" + id.
void play_game_sound(const std::string& id);

}  // namespace vorna::petalis

#pragma once
// The sounds of the board, the levels and the bonuses: played once and forced, by id, under
// "data/sounds" (an id such as "/board/rotate"). A sound that cannot be loaded is skipped.
//
// The sounds go to the toolkit's sound registry (played once, not looping, forced), unless
// another player is installed: tests install a recording one.
#include <string>

#include <boost/function.hpp>

namespace vorna::petalis {

// Receives the full sound name ("data/sounds" + id).
using GameSoundPlayer = boost::function<void(const std::string&)>;

// Installs the player (an empty function goes back to the sound registry) and answers the one
// it replaced.
GameSoundPlayer set_game_sound_player(GameSoundPlayer player);

// Plays "data/sounds" + id.
void play_game_sound(const std::string& id);

}  // namespace vorna::petalis

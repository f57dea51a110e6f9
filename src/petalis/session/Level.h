#pragma once
// The running level: one level of a kind, played on its board within a game.
//
// This is the part of the level that the board and its extras rely on so far: the game it
// belongs to, its description and its statistics.
#include "petalis/board/GameEvents.h"
#include "petalis/session/GameStat.h"

namespace vorna::petalis {

class GameState;
struct LevelDescription;

class Level : public GameEventsListener {
 public:
  // Neither is owned; both outlive the level.
  Level(GameState& game, const LevelDescription& description)
      : game_(&game), description_(&description) {}

  GameState& game_state() const { return *game_; }
  const LevelDescription& description() const { return *description_; }
  LevelStat& stat() { return stat_; }

 private:
  GameState* game_;
  const LevelDescription* description_;
  LevelStat stat_;
};

}  // namespace vorna::petalis

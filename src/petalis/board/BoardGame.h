#pragma once
// What the board's records and listeners ask of the game they belong to: its listeners, which
// bonuses it allows, the statistics a butterfly scores in, and the pictures of the running
// level's cells. The game state implements it.
#include <string>

namespace vorna::petalis {

class CellPictures;
class GameEventsListenerList;

class BoardGame {
 public:
  virtual ~BoardGame() = default;

  virtual GameEventsListenerList& listeners() = 0;
  virtual bool is_bonus_enabled(const std::string& name) const = 0;
  // A butterfly was gathered: its points go to the running level and the game, and the level
  // counts it. False, with nothing counted, while no level runs.
  virtual bool butterfly_gathered(int points) = 0;
  // The cell pictures of the running level; none while no level runs.
  virtual const CellPictures* level_pictures() const = 0;
};

}  // namespace vorna::petalis

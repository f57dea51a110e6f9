#pragma once
// The running level: one level of a kind, played on its board within a game.
//
// This is the part of the level that the board manager and the game's statistics rely on so
// far: the game, the description, the board with its entry places, the controller list, the
// statistics, and the level kind's cell skin, generator and rules.
#include <memory>
#include <string>

#include "petalis/board/BoardShape.h"
#include "petalis/board/GameEvents.h"
#include "petalis/session/GameStat.h"
#include "petalis/view/Controller.h"
#include "vorna/math/Vector2.h"

namespace vorna::petalis {

class BoardManager;
class CellGenerator;
class CellOperationRules;
class CellSkin;
class CombsManager;
class GameState;
struct LevelDescription;

class Level : public GameEventsListener {
 public:
  // Neither is owned; both outlive the level. The board takes the description's size. The
  // level registers with the game's listeners for its whole life.
  Level(GameState& game, const LevelDescription& description);
  ~Level() override;

  // Whether the removed cell at the position scores 1 point only; every cell does here.
  virtual bool scores_minimum(const CellIndex& position);
  // Whether the level counts the cell at the position as gathered (removed with the gathered
  // removal); none here.
  virtual bool is_gathered_cell(BoardManager& board, const CellIndex& position);
  virtual const CellSkin& cell_skin() const = 0;
  virtual CellGenerator& cell_generator() = 0;
  virtual const CellOperationRules& cell_rules() const = 0;

  // The screen point of a bonus's button; false while the level shows no bonus bar.
  virtual bool bonus_target(const std::string& name, math::Point2<int>& point) const;
  // Starts the whirl at a screen point (the whirl bonus); nothing here.
  virtual void start_whirl(const math::Point2<int>& point);
  // A dead cell was healed: the level counts one dead cell less; nothing here.
  virtual void dead_cell_healed();

  GameState& game_state() const { return *game_; }
  const LevelDescription& description() const { return *description_; }
  Board& board() { return board_; }
  const CellMask& cell_mask() const { return mask_; }
  ControllerList& controllers() { return controllers_; }
  LevelStat& stat() { return stat_; }
  // The combs on order; the level wants the description's number of combs.
  CombsManager& combs() { return *combs_; }

 private:
  GameState* game_;
  const LevelDescription* description_;
  Board board_;
  CellMask mask_;
  ControllerList controllers_;
  LevelStat stat_;
  std::unique_ptr<CombsManager> combs_;
};

}  // namespace vorna::petalis

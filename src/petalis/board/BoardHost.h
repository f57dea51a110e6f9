#pragma once
// What a running board asks of the level it belongs to: the level's rules and entry places, the
// generator of new cells, the game's listeners, statistics and bonus stock, where its cells stand
// on screen, and the few things the player's bonuses and the move check start in the level. The
// level implements it; the board knows nothing else of the level, the game or the screens.
#include <string>

#include <boost/shared_ptr.hpp>

#include "petalis/board/Cell.h"
#include "vorna/math/Vector2.h"

namespace vorna::petalis {

class BoardManager;
class BonusRegistry;
class Bonuses;
class BuzzCompleteHandler;
class CellGenerator;
class CellMask;
class CellOperationRules;
class CellPictures;
class CombsManager;
class GameEventsListenerList;

class BoardHost {
 public:
  virtual ~BoardHost() = default;

  virtual Board& board() = 0;
  // The entry places: an emptied entry place gets a new cell at once.
  virtual const CellMask& cell_mask() const = 0;
  virtual const CellOperationRules& cell_rules() const = 0;
  // Where the cells stand on screen and what they look like.
  virtual const CellPictures& cell_pictures() const = 0;
  virtual CellGenerator& cell_generator() = 0;
  // The combs on order.
  virtual CombsManager& combs() = 0;
  // The game's listeners, in the order they were registered.
  virtual GameEventsListenerList& board_listeners() = 0;
  // The player's bonuses: the kinds the game knows, and the stock a gathered icon adds to.
  virtual BonusRegistry& bonus_registry() = 0;
  virtual Bonuses& bonus_stock() = 0;
  // The local bonus a new cell carries ("" for none).
  virtual std::string pick_local_bonus() = 0;

  // -- statistics
  // A turn was made.
  virtual void count_turn() = 0;
  // A combination was submitted as the chain-th of the move.
  virtual void count_chain(int chain) = 0;
  // A comb was submitted.
  virtual void count_comb() = 0;
  // Points scored, for the game and the level.
  virtual void add_points(int points) = 0;

  // -- the level's own rules
  // Whether the removed cell at the position scores 1 point only.
  virtual bool scores_minimum(const CellIndex& position) = 0;
  // Whether the cell at the position is removed as gathered.
  virtual bool is_gathered_cell(BoardManager& board, const CellIndex& position) = 0;
  // A place struck by a local bonus: the level alone hears of it as a one-cell combination.
  virtual void cell_struck(BoardManager& board, const CellIndex& position) = 0;
  // A dead cell was healed.
  virtual void dead_cell_healed() = 0;

  // -- what the player's bonuses start
  // The whirl sets off from the screen point.
  virtual void start_whirl(const math::Point2<int>& point) = 0;
  // Every cell of the board shakes; the handler hears of each cell as its shake ends.
  virtual void shake_board(BoardManager& board,
                           const boost::shared_ptr<BuzzCompleteHandler>& handler) = 0;

  // No turn is left that makes a run: the level warns the player.
  virtual void no_move_left() = 0;
};

}  // namespace vorna::petalis

#pragma once
// The game events: what follows the board without being part of it (the level, the
// statistics, the managers of combs, born ice and butterflies, the remaining-move check,
// tutorials and some controls) hears of board happenings through GameEventsListener.
//
// A listener overrides only the events it follows; the list calls every listener in the order
// of registration, which is the order in which a level's objects were made. Listeners do not
// add or remove listeners from inside an event.
#include <vector>

#include <boost/shared_ptr.hpp>

#include "petalis/board/Cell.h"
#include "petalis/board/CombPlace.h"

namespace vorna::petalis {

class BoardManager;
class Comb;

class GameEventsListener {
 public:
  virtual ~GameEventsListener() = default;

  // A rotated cell, once per cell at the end of a rotation.
  virtual void on_cell_moved(BoardManager& /*board*/, const CellIndex& /*position*/) {}
  // The end of a rotation, after the per-cell events.
  virtual void on_turn_done(BoardManager& /*board*/, const CellList& /*cells*/) {}
  // A submitted combination (also the cells of the whirl and cut bonuses).
  virtual void on_combination(BoardManager& /*board*/, const CellSet& /*cells*/) {}
  // The end of a cell's removal.
  virtual void on_cell_removed(BoardManager& /*board*/, const CellIndex& /*position*/) {}
  // A cell that a rotation made dead.
  virtual void on_cell_dead(BoardManager& /*board*/, const CellIndex& /*position*/) {}
  // A falling flower shot by the player. It is off the grid, so it has a cell but no place; the
  // cell is the flower's own, and whoever shows the flower finds its picture by it.
  virtual void on_cell_shot(BoardManager& /*board*/, const boost::shared_ptr<Cell>& /*cell*/) {}
  // A submitted comb and where it lay.
  virtual void on_comb(BoardManager& /*board*/, const boost::shared_ptr<Comb>& /*comb*/,
                       const CombPlace& /*place*/) {}
  // A butterfly landed.
  virtual void on_butterfly_arrived(BoardManager& /*board*/, const CellIndex& /*position*/) {}
  // The level's board slid into place.
  virtual void on_board_arrived(BoardManager& /*board*/) {}
  // Nothing on the board moves any more.
  virtual void on_board_settled(BoardManager& /*board*/) {}
};

// The ordered list of listeners; it does not own them.
class GameEventsListenerList {
 public:
  // Moves the listener to the end (it is never held twice).
  void add(GameEventsListener* listener);
  void remove(GameEventsListener* listener);
  bool contains(const GameEventsListener* listener) const;

  // Fires on_cell_moved; when the board's cell at the position was not dead before and is
  // dead after it, fires cell_dead with the same arguments.
  void cell_moved(BoardManager& board, const CellIndex& position);
  void turn_done(BoardManager& board, const CellList& cells);
  void combination(BoardManager& board, const CellSet& cells);
  void cell_removed(BoardManager& board, const CellIndex& position);
  void cell_dead(BoardManager& board, const CellIndex& position);
  void cell_shot(BoardManager& board, const boost::shared_ptr<Cell>& cell);
  void comb(BoardManager& board, const boost::shared_ptr<Comb>& comb, const CombPlace& place);
  void butterfly_arrived(BoardManager& board, const CellIndex& position);
  void board_arrived(BoardManager& board);
  void board_settled(BoardManager& board);

 private:
  std::vector<GameEventsListener*> listeners_;
};

// The board a board manager works on; defined with the board manager.
Board& board_of(BoardManager& manager);

}  // namespace vorna::petalis

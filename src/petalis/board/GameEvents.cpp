/*
 * Fans game events out to the registered listeners in list order: each dispatch method calls the
 * matching on_ method of every listener. The list holds raw pointers it does not own and keeps
 * each listener at most once. cell_moved also derives a cell_dead event when a move leaves a
 * previously living cell dead.
 */
#include "petalis/board/GameEvents.h"

#include <algorithm>

namespace vorna::petalis {

// Removing first keeps each listener once; adding one already present moves it to the end of the
// call order.
void GameEventsListenerList::add(GameEventsListener* listener) {
  remove(listener);
  listeners_.push_back(listener);
}

void GameEventsListenerList::remove(GameEventsListener* listener) {
  // Drops every copy of the pointer; a pointer that is not listed leaves the list unchanged.
  std::erase(listeners_, listener);
}

bool GameEventsListenerList::contains(const GameEventsListener* listener) const {
  return std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end();
}

void GameEventsListenerList::cell_moved(BoardManager& board, const CellIndex& position) {
  const Cell& cell = board_of(board).at(position);
  // The dead state is taken before the listeners run, and the cell is read anew afterwards.
  // cell_dead then fires once, only when a cell that was not dead has become dead.
  const bool was_dead = cell.state() == kStateDead;
  for (GameEventsListener* l : listeners_) l->on_cell_moved(board, position);
  if (!was_dead && board_of(board).at(position).state() == kStateDead) cell_dead(board, position);
}

void GameEventsListenerList::turn_done(BoardManager& board, const CellList& cells) {
  for (GameEventsListener* l : listeners_) l->on_turn_done(board, cells);
}

void GameEventsListenerList::combination(BoardManager& board, const CellSet& cells) {
  for (GameEventsListener* l : listeners_) l->on_combination(board, cells);
}

void GameEventsListenerList::cell_removed(BoardManager& board, const CellIndex& position) {
  for (GameEventsListener* l : listeners_) l->on_cell_removed(board, position);
}

void GameEventsListenerList::cell_dead(BoardManager& board, const CellIndex& position) {
  for (GameEventsListener* l : listeners_) l->on_cell_dead(board, position);
}

void GameEventsListenerList::cell_shot(BoardManager& board, const boost::shared_ptr<Cell>& cell) {
  for (GameEventsListener* l : listeners_) l->on_cell_shot(board, cell);
}

void GameEventsListenerList::comb(BoardManager& board, const boost::shared_ptr<Comb>& comb,
                                  const CombPlace& place) {
  for (GameEventsListener* l : listeners_) l->on_comb(board, comb, place);
}

void GameEventsListenerList::butterfly_arrived(BoardManager& board, const CellIndex& position) {
  for (GameEventsListener* l : listeners_) l->on_butterfly_arrived(board, position);
}

void GameEventsListenerList::board_arrived(BoardManager& board) {
  for (GameEventsListener* l : listeners_) l->on_board_arrived(board);
}

void GameEventsListenerList::board_settled(BoardManager& board) {
  for (GameEventsListener* l : listeners_) l->on_board_settled(board);
}

}  // namespace vorna::petalis

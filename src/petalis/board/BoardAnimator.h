#pragma once
// How a move on the board is shown. The board manager changes the cells and keeps the order of
// a move (rotation, then the removals, the falls and the arrivals it brings on); each step it
// starts through the animator, which shows it and calls the step's completion when it has been
// shown. The board goes on with the move only from that completion.
//
// A board without an animator (the rules' tests, players run without a screen) completes every
// step at once, in the order the steps were started, after the step that started it.
#include <functional>

#include "petalis/board/Cell.h"

namespace vorna::petalis {

class BoardAnimator {
 public:
  using Done = std::function<void()>;
  // Removal kinds: runs fade out, gathered cells wait a little, comb cells go at once.
  static constexpr int kFade = 0;
  static constexpr int kGathered = 1;
  static constexpr int kAtOnce = 2;

  virtual ~BoardAnimator() = default;

  // The cells slide one place along the list, the last to the first.
  virtual void rotate(const CellList& cells, Done done) = 0;
  // The cell at the place goes in the way of the kind.
  virtual void remove(const CellIndex& position, int kind, Done done) = 0;
  // The cell at `from` moves to the place `to`.
  virtual void fall(const CellIndex& from, const CellIndex& to, Done done) = 0;
  // A new cell grows in at the place.
  virtual void arrive(const CellIndex& position, Done done) = 0;

  // The cell at the place changed (its kind, state or cover): show it anew where it stands.
  virtual void cell_changed(const CellIndex& position) = 0;
  // The cell at the place was put there: show it anew at its place.
  virtual void cell_placed(const CellIndex& position) = 0;
};

}  // namespace vorna::petalis

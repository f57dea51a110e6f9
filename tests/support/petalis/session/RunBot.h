#pragma once
// A player that makes runs, for bots and benchmarks that play a level to its end. It tries the
// groups of the remaining-move check that the rules let turn (each way round) on a copy of the
// board, and turns one straight through the board manager.
#include <functional>
#include <vector>

#include "petalis/board/Cell.h"
#include "petalis/board/MatchFinder.h"

namespace vorna::petalis {
class Level;
}

namespace testing_support {

// The groups of the remaining-move check (the board control's triangles or rings, each in
// turning order; unseen, the board's triangles) that the rules let turn now.
std::vector<vorna::petalis::CellList> turnable_groups(vorna::petalis::Level& level);
// A turn tried on a copy of the board: the group's cells in the order they turn (each flower
// moves to the next place), the board after the turn and the runs it makes.
struct TriedTurn {
  vorna::petalis::CellList cells;
  vorna::petalis::Board board;
  vorna::petalis::CellSets runs;
  bool makes_runs = false;
};
// Every turnable group tried each way round, in the groups' order, clockwise first.
std::vector<TriedTurn> tried_turns(vorna::petalis::Level& level);
// Turns the first group whose turn makes a run through a cell `wanted` picks, or, when none
// does (or no `wanted` is given), a group whose turn makes any run, picked with one draw of
// `vorna::rand`. False when no turn makes a run. The board must be still.
bool play_a_run_turn(vorna::petalis::Level& level,
                     const std::function<bool(const vorna::petalis::Cell&)>& wanted = {});
// Turns a group the rules let turn, picked with one draw of `vorna::rand`, clockwise: what a
// player tries when no turn makes a run. False when no group can turn.
bool play_any_turn(vorna::petalis::Level& level);

}  // namespace testing_support

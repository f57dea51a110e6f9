/*
 * Tries turns for a bot without touching the live board, then makes one through the board manager.
 * The turnable groups come from the move checker's candidates while a screen is shown, else from
 * the board's triangles, and are kept only when the cell rules let every cell of the group rotate.
 * Each group is applied both ways to a copy of the board and checked for runs around the moved
 * cells. One turn is then chosen from those results and passed to rotate_cells.
 */
#include "support/petalis/session/RunBot.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "petalis/board/BoardManager.h"
#include "petalis/board/CellRules.h"
#include "petalis/board/MatchFinder.h"
#include "petalis/board/NoMoreConnectChecker.h"
#include "petalis/board/TurnTriangles.h"
#include "petalis/session/Level.h"
#include "vorna/Random.h"

namespace testing_support {

using namespace vorna::petalis;

std::vector<CellList> turnable_groups(Level& level) {
  BoardManager& manager = *level.board_manager();
  std::vector<CellList> groups;
  if (manager.screen()) {
    NoMoreConnectChecker& checker = manager.move_checker();
    // The result of has_move is ignored; it runs over the manager before candidates() is read.
    checker.has_move(manager);
    groups = checker.candidates();
  } else {
    // Unseen there is no selection to ask: the board's own triangles are the same groups.
    groups = turn_groups(level.board());
  }
  std::vector<CellList> out;
  for (const CellList& group : groups) {
    if (all_can_rotate(level.cell_rules(), manager.places(), group)) out.push_back(group);
  }
  return out;
}

std::vector<TriedTurn> tried_turns(Level& level) {
  const Board& board = level.board();
  std::vector<TriedTurn> out;
  for (const CellList& group : turnable_groups(level)) {
    for (const bool reversed : {false, true}) {
      TriedTurn turn{group, board, {}, false};
      // The reversed order turns the same group the other way round.
      if (reversed) std::reverse(turn.cells.begin(), turn.cells.end());
      for (size_t i = 0; i < turn.cells.size(); ++i) {
        const CellIndex& from = turn.cells[i];
        const CellIndex& to = turn.cells[(i + 1) % turn.cells.size()];
        // Reads come from the unchanged board, so each write uses the original flowers: for cells
        // a, b, c, a's flower goes to b, b's to c and c's to a.
        turn.board.set(to.x, to.y, board.at(from.x, from.y));
      }
      MatchFinder finder(turn.board);
      // Only runs through the moved cells are looked for.
      for (const CellIndex& p : turn.cells) finder.add(p);
      turn.makes_runs = finder.find(turn.runs);
      out.push_back(std::move(turn));
    }
  }
  return out;
}

bool play_a_run_turn(Level& level, const std::function<bool(const Cell&)>& wanted) {
  BoardManager& manager = *level.board_manager();
  std::vector<CellList> making_runs;
  for (const TriedTurn& turn : tried_turns(level)) {
    if (!turn.makes_runs) continue;
    for (const CellSet& run : turn.runs) {
      for (const CellIndex& p : run) {
        if (wanted && wanted(turn.board.at(p.x, p.y))) {
          manager.rotate_cells(turn.cells);
          return true;
        }
      }
    }
    // Reached only by run-making turns with no wanted cell in their runs.
    making_runs.push_back(turn.cells);
  }
  if (making_runs.empty()) return false;
  // One draw of vorna::rand, taken modulo the count: with 3 candidates, a draw of 7 picks index 1.
  manager.rotate_cells(making_runs[size_t(vorna::rand()) % making_runs.size()]);
  return true;
}

bool play_any_turn(Level& level) {
  const std::vector<CellList> groups = turnable_groups(level);
  if (groups.empty()) return false;
  level.board_manager()->rotate_cells(groups[size_t(vorna::rand()) % groups.size()]);
  return true;
}

}  // namespace testing_support

/*
 * Chooses and makes turns on a still run-level board. turnable_groups takes the move checker's
 * candidate groups and keeps those whose every cell may rotate. play_a_run_turn tries each such
 * group in both directions on a copy of the board and looks for runs among the moved cells. It
 * prefers a turn whose runs hold a wanted cell, and otherwise picks one run-making turn at random.
 * play_any_turn turns any rotatable group at random.
 */
#include "support/petalis/RunBot.h"

#include <algorithm>
#include <vector>

#include "petalis/board/BoardManager.h"
#include "petalis/board/CellRules.h"
#include "petalis/board/MatchFinder.h"
#include "petalis/board/NoMoreConnectChecker.h"
#include "petalis/session/Level.h"
#include "petalis/view/CellSelector.h"
#include "vorna/Random.h"

namespace testing_support {

using namespace vorna::petalis;

std::vector<CellList> turnable_groups(Level& level) {
  BoardManager& manager = *level.board_manager();
  NoMoreConnectChecker& checker = manager.move_checker();
  // The returned flag is discarded; only the candidates read next are used.
  checker.has_move(manager);
  std::vector<CellList> out;
  for (const CellList& group : checker.candidates()) {
    if (all_can_rotate(level.cell_rules(), manager.places(), group)) out.push_back(group);
  }
  return out;
}

bool play_a_run_turn(Level& level, const std::function<bool(const Cell&)>& wanted) {
  BoardManager& manager = *level.board_manager();
  const Board& board = level.board();
  std::vector<CellList> making_runs;
  for (const CellList& group : turnable_groups(level)) {
    // Both directions are tried, since a group may make a run only one way round.
    for (const bool reversed : {false, true}) {
      CellList cells = group;
      if (reversed) std::reverse(cells.begin(), cells.end());
      Board copy = board;
      // The turn is applied the way the board manager turns a list: cells[i]'s flower goes to
      // cells[i+1] and the last to the first. Reads come from the untouched board.
      for (size_t i = 0; i < cells.size(); ++i) {
        const CellIndex& to = cells[(i + 1) % cells.size()];
        copy.set(to.x, to.y, board.at(cells[i].x, cells[i].y));
      }
      MatchFinder finder(copy);
      // Only the turned cells seed the search, so runs that do not involve them are not counted.
      for (const CellIndex& p : cells) finder.add(p);
      CellSets runs;
      if (!finder.find(runs)) continue;
      for (const CellSet& run : runs) {
        for (const CellIndex& p : run) {
          // The first run in group order that holds a wanted cell is played at once; with an empty
          // `wanted`, no turn is preferred.
          if (wanted && wanted(copy.at(p.x, p.y))) {
            manager.rotate_cells(cells);
            return true;
          }
        }
      }
      making_runs.push_back(cells);
    }
  }
  if (making_runs.empty()) return false;
  // One draw of vorna::rand picks among every run-making direction collected.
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

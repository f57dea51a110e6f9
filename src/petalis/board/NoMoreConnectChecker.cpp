/*
 * Checks, after each settle, whether any turn can still make a run, and tells the host when none
 * can. The groups are fetched from the screen until a fetch succeeds. Each group whose cells may
 * all rotate is turned on a copy of the board through every arrangement, and a match finder judges
 * each one.
 */
#include "petalis/board/NoMoreConnectChecker.h"

#include <utility>

#include "petalis/board/BoardHost.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/BoardScreen.h"
#include "petalis/board/CellRules.h"
#include "petalis/board/MatchFinder.h"

namespace vorna::petalis {

bool NoMoreConnectChecker::has_move(BoardManager& board) {
  if (!collected_ && board.screen()) collected_ = board.screen()->turn_groups(candidates_);
  // With no known groups a move is assumed, so no warning is raised.
  if (candidates_.empty()) return true;
  copy_ = board.board();
  const CellOperationRules& rules = board.host().cell_rules();
  MatchFinder finder(copy_);
  CellSets runs;
  for (const CellList& cells : candidates_) {
    if (!all_can_rotate(rules, board.places(), cells)) continue;
    const size_t n = cells.size();
    // n turns bring the group back to where it began: after three turns of three cells the copy is
    // unturned again for the next group.
    for (size_t step = 0; step < n; ++step) {
      // One turn: each record moves one place along the list, the last to the first.
      for (size_t k = n - 1; k >= 1; --k) std::swap(copy_.at(cells[k]), copy_.at(cells[k - 1]));
      for (const CellIndex& p : cells) finder.add(p);
      if (finder.find(runs)) return true;
    }
  }
  return false;
}

void NoMoreConnectChecker::on_board_settled(BoardManager& board) {
  if (!has_move(board)) board.host().no_move_left();
}

}  // namespace vorna::petalis

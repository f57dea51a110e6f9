#pragma once
// The remaining-move check. Each time the board settles it tries, on a copy of the board,
// every group the player could turn, step by step through all its turns, and stops at the
// first arrangement that makes a run. When none does, the level screen's warning balloon says
// so (unless a balloon is showing already). The board is never reshuffled.
//
// The groups come from the board control's selection (triangles without holes, or valid
// rings), collected at the first settle that finds a selection and kept: the board's shape
// never changes during a level. A group is skipped when one of its cells fails the level's
// can_rotate on the live board (busy, empty, or under weed, a snowflake or ice).
#include <vector>

#include "petalis/board/Cell.h"
#include "petalis/board/GameEvents.h"

namespace vorna::petalis {

class NoMoreConnectChecker : public GameEventsListener {
 public:
  void on_board_settled(BoardManager& board) override;
  // Whether some turnable group makes a run in some arrangement; collects the groups first.
  bool has_move(BoardManager& board);

  bool collected() const { return collected_; }
  const std::vector<CellList>& candidates() const { return candidates_; }

 private:
  std::vector<CellList> candidates_;
  bool collected_ = false;
  Board copy_;
};

}  // namespace vorna::petalis

#include "petalis/board/NoMoreConnectChecker.h"

#include <utility>

#include "lark/Helpers.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/CellRules.h"
#include "petalis/board/MatchFinder.h"
#include "petalis/screens/GameScreen.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/Level.h"
#include "petalis/view/BoardControl.h"
#include "petalis/view/CellSelector.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::petalis {

namespace {
constexpr const char* kWarningText = "root/tooltips/@no_connection_warning";
}  // namespace

bool NoMoreConnectChecker::has_move(BoardManager& board) {
  if (!collected_) {
    const BoardControl* control = board.board_control();
    const CellSelector* selector = control ? control->get_selector() : nullptr;
    if (selector) {
      selector->build_candidates(candidates_);
      collected_ = true;
    }
  }
  if (candidates_.empty()) return true;
  copy_ = board.board();
  const CellOperationRules& rules = board.level().cell_rules();
  MatchFinder finder(copy_);
  CellSets runs;
  for (const CellList& cells : candidates_) {
    if (!all_can_rotate(rules, board.places(), cells)) continue;
    const size_t n = cells.size();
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
  if (has_move(board)) return;
  GameSession* session = GameSession::current();
  GameScreen* screen = session ? session->game_screen() : nullptr;
  if (!screen || screen->is_warning_balloon_shown()) return;
  tindra::Skin* skin = tindra::skin();
  // Without a skin the key stands for its text, as the skin does for a missing key.
  screen->show_warning_balloon(skin ? Lark::NarrowString(skin->get_text(kWarningText))
                                    : std::string(kWarningText));
}

}  // namespace vorna::petalis

#include "petalis/screens/TutorialScreens.h"

#include "petalis/board/BoardManager.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/User.h"
#include "petalis/view/CellSkin.h"
#include "petalis/view/CellView.h"

namespace vorna::petalis {

void fill_dark_veil(Veil& veil, int width, int height) {
  veil.width = width;
  veil.height = height;
  veil.alpha = 125;
  veil.holes.clear();
}

void cut_out_image(Veil& veil, const math::Point2<int>& point, const Lark::Image* image) {
  veil.holes.push_back({point, image});
}

void cut_out_cell(Veil& veil, BoardManager& board, const CellSkin& skin,
                  const math::Point2<int>& cell) {
  const CellView& view = board.view().at(cell.x, cell.y);
  const math::Point2<int> p = view.get_position();
  const math::Point2<int> origin = skin.get_board_position();
  veil.holes.push_back({{origin.x + p.x, origin.y + p.y}, view.get_image(), cell});
}

void TutorialSimpleScreen::dismiss() {
  if (const boost::shared_ptr<User>& user = session_->current_user()) user->add_shown(id_);
}

}  // namespace vorna::petalis

/*
 * Tracks which group of places the pointer is over and shows it. In triangle mode the group is one
 * of the three-place turn triangles, found through the nearest of the anchor points built at
 * construction. In ring mode it is the six neighbours of the nearest place. current_ holds a
 * triangle index or a place index (y x width + x) depending on the mode, and -1 for none, so
 * switching modes clears it. A triangle hover marks the triangle's places on the board and leans
 * the previous triangle's views towards the new one, through the BuzzToSelController the selector
 * registers with the level. Each hover then rebuilds the selection and bonus images that draw
 * paints.
 */
#include "petalis/view/CellSelector.h"

#include <algorithm>
#include <boost/make_shared.hpp>
#include <cmath>
#include <limits>

#include "lark/graphics/Graphics.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/CellRules.h"
#include "petalis/board/GameError.h"
#include "petalis/board/TurnTriangles.h"
#include "petalis/session/Level.h"
#include "petalis/view/BoardPresentation.h"
#include "petalis/view/BuzzControllers.h"
#include "petalis/view/CellSkin.h"
#include "petalis/view/CellView.h"

namespace vorna::petalis {

// Euclidean distance, truncated to whole pixels. The squares are taken in double so that large
// coordinates cannot overflow int. From (0,0) to (3,5) it is sqrt(34) = 5.83, returned as 5.
int pixel_distance(const math::Point2<int>& a, const math::Point2<int>& b) {
  const double dx = double(a.x) - double(b.x);
  const double dy = double(a.y) - double(b.y);
  return int(std::sqrt(dx * dx + dy * dy));
}

// The six neighbours of a place, without the place itself. A row of odd y finds its neighbours
// above and below at x and x + 1, a row of even y at x - 1 and x. For (2,3) this gives (2,2),
// (3,2), (3,3), (3,4), (2,4), (1,3). The places may lie off the board; ring_of checks them.
CellList ring_cells(const CellIndex& centre) {
  const int x = centre.x;
  const int y = centre.y;
  if (y % 2 != 0) {
    return {{x, y - 1}, {x + 1, y - 1}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}, {x - 1, y}};
  }
  return {{x - 1, y - 1}, {x, y - 1}, {x + 1, y}, {x, y + 1}, {x - 1, y + 1}, {x - 1, y}};
}

CellSelector::CellSelector(BoardManager& manager)
    : manager_(&manager),
      skin_(&presentation_of(manager)->skin()),
      buzz_(boost::make_shared<BuzzToSelController>(&manager)) {
  // Registering the buzz controller with the level's controllers is what makes its swings step
  // each frame.
  presentation_of(manager)->level().controllers().add(buzz_);
  const int width = manager.board().width();
  const int height = manager.board().height();
  // A board narrower or shorter than 2 places gets no triangles, and hover_triangle then finds
  // none.
  if (width < 2 || height < 2) return;
  const math::Point2<int> board = skin_->get_board_position();
  const math::Dimensions2<int>& cell = skin_->get_cell_dimensions();
  const math::Vector2<int>& spacing = skin_->get_cell_offset();
  // Half of two cells' width less the spacing between cells. With cells 60 wide and a spacing of
  // 52, (120 - 52) / 2 = 34.
  const int half_x = (2 * cell.width - spacing.x) / 2;
  const int half_y = (2 * cell.height - spacing.y) / 2;
  for (const TurnTriangle& turn : turn_triangles(width, height)) {
    SelectionTriangle t;
    t.type = turn.down ? CellSkin::kSelectionDown : CellSkin::kSelectionUp;
    t.a = turn.a;
    t.b = turn.b;
    t.c = turn.c;
    // A down triangle's anchor lies below its top-left place's corner, an up triangle's level
    // with its lower-left place's top.
    const math::Point2<int> p =
        skin_->grid_to_pixel(turn.down ? t.a.x : t.b.x, turn.down ? t.a.y : t.b.y);
    // Anchors include the board position. hover_triangle subtracts it again for the buzz target,
    // and update_images does the same for the draw position.
    t.anchor = {board.x + p.x + half_x, board.y + p.y + (turn.down ? half_y : 0)};
    triangles_.push_back(t);
  }
}

void CellSelector::set_ring_mode(bool on) {
  ring_mode_ = on;
  // current_ means a triangle in one mode and a place in the other, so it cannot carry over
  // between them.
  clear_selection();
}

bool CellSelector::has_selection() const {
  return current_ >= 0 && current_ < int(triangles_.size());
}

void CellSelector::clear_selection() {
  clear_cell_marks(*manager_);
  current_ = -1;
  update_images();
}

void CellSelector::disable() {
  enabled_ = false;
  clear_selection();
}

void CellSelector::set_bonus_name(const std::string& name) {
  bonus_name_ = name;
  update_images();
}

bool CellSelector::hover(const math::Point2<int>& point) {
  // A disabled selector returns true without looking at the point.
  if (!enabled_) return true;
  return ring_mode_ ? hover_ring(point) : hover_triangle(point);
}

bool CellSelector::hover_triangle(const math::Point2<int>& point) {
  // A board under 2 x 2 has no triangle to find.
  if (triangles_.empty()) return false;
  // Ties go to the lower index, since only a strictly smaller distance replaces the best.
  int nearest = 0;
  int best = std::numeric_limits<int>::max();
  for (size_t i = 0; i < triangles_.size(); ++i) {
    const int d = pixel_distance(point, triangles_[i].anchor);
    if (d < best) {
      best = d;
      nearest = int(i);
    }
  }
  // Staying over the same triangle changes nothing and returns false.
  if (nearest == current_) return false;
  // Marks are cleared before the outcome is known; every branch below either marks again or clears
  // the selection.
  clear_cell_marks(*manager_);
  const math::Point2<int> board = skin_->get_board_position();
  if (has_selection()) {
    const math::Point2<int>& anchor = triangles_[size_t(nearest)].anchor;
    // The old triangle's views lean towards the new anchor, in board coordinates. This happens
    // even when the new triangle is then refused.
    buzz_cells_to(*buzz_, *manager_, triangle_cells(current_),
                  {anchor.x - board.x, anchor.y - board.y});
  }
  const int previous = current_;
  current_ = nearest;
  // A triangle holding a hole is refused. If the pointer is within kKeepSelectionDistance of the
  // old anchor, the old triangle stays and is marked again, and its images are still current.
  // Farther away, nothing is selected.
  if (has_hole_cell(manager_->board(), triangle_cells(current_))) {
    if (previous >= 0 && previous < int(triangles_.size()) &&
        pixel_distance(point, triangles_[size_t(previous)].anchor) < kKeepSelectionDistance) {
      current_ = previous;
      mark_triangle(current_);
      return false;
    }
    clear_selection();
    return true;
  }
  mark_triangle(current_);
  update_images();
  return true;
}

bool CellSelector::hover_ring(const math::Point2<int>& point) {
  const Board& board = manager_->board();
  if (board.width() <= 0 || board.height() <= 0) return false;
  const math::Point2<int> origin = skin_->get_board_position();
  const math::Dimensions2<int>& cell = skin_->get_cell_dimensions();
  int nearest = 0;
  int best = std::numeric_limits<int>::max();
  for (int y = 0; y < board.height(); ++y) {
    for (int x = 0; x < board.width(); ++x) {
      const math::Point2<int> p = skin_->grid_to_pixel(x, y);
      const int d = pixel_distance(
          point, {p.x + origin.x + cell.width / 2, p.y + origin.y + cell.height / 2});
      if (d < best) {
        best = d;
        // Places are numbered row by row: on a board 8 wide, (3, 2) is 19.
        nearest = y * board.width() + x;
      }
    }
  }
  if (nearest == current_) return false;
  current_ = nearest;
  // A place whose ring leaves the board or holds a hole selects nothing. Ring mode marks no
  // places.
  if (ring_of(current_).empty()) current_ = -1;
  update_images();
  return true;
}

bool CellSelector::selected_cells(CellList& out) const {
  out.clear();
  if (!has_selection()) return false;
  out = ring_mode_ ? ring_of(current_) : triangle_cells(current_);
  return true;
}

void CellSelector::build_candidates(std::vector<CellList>& out) const {
  out.clear();
  const Board& board = manager_->board();
  if (ring_mode_) {
    for (int i = 0; i < board.width() * board.height(); ++i) {
      CellList ring = ring_of(i);
      if (!ring.empty()) out.push_back(std::move(ring));
    }
    return;
  }
  // Triangle mode takes its candidates from turn_groups of the board, not from triangles_.
  out = turn_groups(board);
}

void CellSelector::draw(Lark::Graphics& g) const {
  // The bonus image is painted over the selection image, at the same point.
  if (selection_image_) g.DrawImage(selection_image_, draw_position_.x, draw_position_.y);
  if (bonus_image_) g.DrawImage(bonus_image_, draw_position_.x, draw_position_.y);
}

void CellSelector::update_images() {
  // Both images are dropped first, so any early return below leaves nothing to draw.
  selection_image_ = nullptr;
  bonus_image_ = nullptr;
  const Board& board = manager_->board();
  if (ring_mode_) {
    // A cleared or invalid ring is -1: only a place of the board has a view to read.
    if (current_ < 0 || current_ >= board.width() * board.height()) return;
    const int type = CellSkin::kSelectionRing;
    const CellView& centre =
        view_of(*manager_).at(current_ % board.width(), current_ / board.width());
    const math::Dimensions2<int>& cell = skin_->get_cell_dimensions();
    const math::Vector2<int> offset = skin_->get_selection_offset(type);
    selection_image_ = skin_->get_selection_image(type);
    // The ring image is centred on the centre place's view, then moved by the skin's offset for
    // the ring type.
    draw_position_ = {centre.get_x() + cell.width / 2 + offset.x,
                      centre.get_y() + cell.height / 2 + offset.y};
    if (!bonus_name_.empty()) bonus_image_ = skin_->get_bonus_selection_image(type, bonus_name_);
    return;
  }
  if (!has_selection()) return;
  const SelectionTriangle& t = triangles_[size_t(current_)];
  const math::Point2<int> origin = skin_->get_board_position();
  const math::Vector2<int> offset = skin_->get_selection_offset(t.type);
  selection_image_ = skin_->get_selection_image(t.type);
  // The triangle image goes at its anchor made relative to the board, plus the skin's offset for
  // its type.
  draw_position_ = {t.anchor.x - origin.x + offset.x, t.anchor.y - origin.y + offset.y};
  if (!bonus_name_.empty()) bonus_image_ = skin_->get_bonus_selection_image(t.type, bonus_name_);
}

void CellSelector::mark_triangle(int index) { mark_cells(*manager_, triangle_cells(index)); }

CellList CellSelector::triangle_cells(int index) const {
  const SelectionTriangle& t = triangles_[size_t(index)];
  // An up triangle lists b and c in the reverse order from a down one.
  if (t.type == CellSkin::kSelectionDown) return {t.a, t.b, t.c};
  if (t.type == CellSkin::kSelectionUp) return {t.a, t.c, t.b};
  // Only reached by a type other than the two the constructor sets.
  throw GameError("Unknown Selection Type");
}

CellList CellSelector::ring_of(int index) const {
  const Board& board = manager_->board();
  // A board of width 0 would divide by zero below.
  if (board.width() <= 0) return {};
  CellList ring = ring_cells({index % board.width(), index / board.width()});
  // Only the six neighbours are checked, so a ring around a hole is still accepted.
  if (!is_valid_shape(board, ring)) ring.clear();
  return ring;
}

bool has_hole_cell(const Board& board, const CellList& cells) {
  for (const CellIndex& p : cells) {
    if (board.at(p).is_hole()) return true;
  }
  return false;
}

bool is_valid_shape(const Board& board, const CellList& cells) {
  for (const CellIndex& p : cells) {
    // contains is checked first, so at is never asked for a place off the board. has_hole_cell
    // above does no such check.
    if (!board.contains(p) || board.at(p).is_hole()) return false;
  }
  return true;
}

void buzz_cells_to(BuzzToSelController& buzz, BoardManager& manager, const CellList& cells,
                   const math::Point2<int>& target) {
  // Each place's view gets its own swing towards the same target.
  for (const CellIndex& p : cells) buzz.add(view_of(manager).at(p), target);
}

void mark_cells(BoardManager& manager, const CellList& cells) {
  for (const CellIndex& p : cells) manager.board().at(p).set_mark(true);
}

void clear_cell_marks(BoardManager& manager) {
  Board& board = manager.board();
  for (int y = 0; y < board.height(); ++y) {
    for (int x = 0; x < board.width(); ++x) board.at(x, y).set_mark(false);
  }
}

void lock_cell_views(BoardView& view, const CellList& cells) { view.locks().lock(cells); }

void unlock_cell_views(BoardView& view, const CellList& cells) { view.locks().unlock(cells); }

}  // namespace vorna::petalis

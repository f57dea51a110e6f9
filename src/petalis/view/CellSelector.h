#pragma once
// The selection shapes of a board: the groups of cells a move turns. A move turns three cells
// that form a triangle, or, in ring mode, the six cells around one centre cell. The selector
// knows every triangle of the board, follows the pointer to the group under it, marks the
// cells of the current triangle (the board view highlights marked cells), shows the group with
// the skin's selection image (and the armed player bonus's own image), and gives the group's
// cells in turning order (clockwise).
//
// Triangles, for a board of W x H (none when W or H is below 2), row y from 0 to H - 2: first
// the down triangles of columns 0 to W - 2 (a = (x, y), b = (x + 1, y), c the cell below
// them), then the up triangles of columns 0 to W - 1 (a = (x, y) and the two cells below it),
// without x = 0 on even rows and x = W - 1 on odd rows. Triangles with holes stay in the list.
//
// A ring of centre (x, y), clockwise from the upper-left neighbour; it is valid when its six
// cells lie on the board and none is a hole (the centre itself does not turn).
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "petalis/board/Cell.h"
#include "vorna/math/Vector2.h"

namespace Lark {
class Graphics;
class Image;
}  // namespace Lark

namespace vorna::petalis {

class BoardManager;
class BoardView;
class BuzzToSelController;
class CellSkin;
class Level;

struct SelectionTriangle {
  int type = 0;              // 0 up (one cell on top), 1 down (two cells on top)
  CellIndex a;               // the top cell (up) or the top-left cell (down)
  CellIndex b;               // the lower-left cell (up) or the top-right cell (down)
  CellIndex c;               // the lower-right cell (up) or the lower cell (down)
  math::Point2<int> anchor;  // on screen; the pointer is measured from it
};

// The hole rule of hover: the previous triangle stays selected while the pointer is closer
// than this to its anchor.
inline constexpr int kKeepSelectionDistance = 80;

class CellSelector {
 public:
  // Builds the triangles from the board's size and the level's skin, and adds the buzz
  // controller to the level's controller list.
  explicit CellSelector(BoardManager& manager);
  CellSelector(const CellSelector&) = delete;
  CellSelector& operator=(const CellSelector&) = delete;

  void set_ring_mode(bool on);
  bool ring_mode() const { return ring_mode_; }

  // True when current lies in [0, number of triangles).
  bool has_selection() const;
  // Clears every mark, selects nothing and updates the images.
  void clear_selection();
  void disable();
  void enable() { enabled_ = true; }
  bool enabled() const { return enabled_; }
  // The armed player bonus (empty disarms); updates the images.
  void set_bonus_name(const std::string& name);
  const std::string& bonus_name() const { return bonus_name_; }

  // Follows the pointer (a screen point); true when the board control should be redrawn.
  bool hover(const math::Point2<int>& point);
  // The current group's cells in turning order: a down triangle a, b, c, an up triangle a, c,
  // b, a ring its six cells (none when the ring is not valid). False without a selection.
  bool selected_cells(CellList& out) const;
  // Every group the board allows, for the remaining-move check: in ring mode each valid ring
  // by centre in row-major order; else each triangle without a hole, in list order.
  void build_candidates(std::vector<CellList>& out) const;
  // Draws the selection image, then the bonus image, at the draw position (board-relative).
  void draw(Lark::Graphics& g) const;

  const std::vector<SelectionTriangle>& triangles() const { return triangles_; }
  // A triangle index, in ring mode the centre's index (row * width + column); -1 for none.
  int current() const { return current_; }
  Lark::Image* selection_image() const { return selection_image_; }
  Lark::Image* bonus_image() const { return bonus_image_; }
  const math::Point2<int>& draw_position() const { return draw_position_; }
  const boost::shared_ptr<BuzzToSelController>& buzz() const { return buzz_; }

 private:
  bool hover_triangle(const math::Point2<int>& point);
  bool hover_ring(const math::Point2<int>& point);
  void update_images();
  void mark_triangle(int index);
  CellList triangle_cells(int index) const;
  CellList ring_of(int index) const;

  BoardManager* manager_;
  const CellSkin* skin_;
  boost::shared_ptr<BuzzToSelController> buzz_;
  std::vector<SelectionTriangle> triangles_;
  int current_ = -1;
  bool enabled_ = true;
  math::Point2<int> draw_position_;
  Lark::Image* selection_image_ = nullptr;
  Lark::Image* bonus_image_ = nullptr;
  std::string bonus_name_;
  bool ring_mode_ = false;
};

// The ring of a centre place, clockwise from its upper-left neighbour (places may lie off the
// board).
CellList ring_cells(const CellIndex& centre);
// Distances of the selection, truncated to whole pixels.
int pixel_distance(const math::Point2<int>& a, const math::Point2<int>& b);

// Selection utilities.
bool has_hole_cell(const Board& board, const CellList& cells);
// Every cell on the board and none a hole.
bool is_valid_shape(const Board& board, const CellList& cells);
void buzz_cells_to(BuzzToSelController& buzz, BoardManager& manager, const CellList& cells,
                   const math::Point2<int>& target);
void mark_cells(BoardManager& manager, const CellList& cells);
void clear_cell_marks(BoardManager& manager);
void lock_cell_views(BoardView& view, const CellList& cells);
void unlock_cell_views(BoardView& view, const CellList& cells);

}  // namespace vorna::petalis

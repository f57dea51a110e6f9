#pragma once
// Where the cells of a board stand on screen and what they look like, as far as the board's own
// rules and records need it: the whirl finds the flowers near its path, a bonus aims at the
// middle of its cells and a comb draws its preview. The level's cell skin implements it.
#include "petalis/board/Cell.h"
#include "vorna/math/Vector2.h"

namespace Lark {
class Image;
}

namespace vorna::petalis {

class CellPictures {
 public:
  virtual ~CellPictures() = default;

  // The top-left corner of the place's picture, relative to the board.
  virtual math::Point2<int> grid_to_pixel(int x, int y) const = 0;
  // The board's top-left corner on screen and its size.
  virtual const math::Point2<int>& get_board_position() const = 0;
  virtual const math::Dimensions2<int>& get_board_dimensions() const = 0;
  // The size of one place.
  virtual const math::Dimensions2<int>& get_cell_dimensions() const = 0;
  // How far odd rows stand to the right of even ones.
  virtual int get_row_shift() const = 0;
  // The picture of a cell of the kind in the state; none when the skin has none.
  virtual Lark::Image* get_image(CellType kind, int state) const = 0;

 protected:
  CellPictures() = default;
  CellPictures(const CellPictures&) = default;
  CellPictures& operator=(const CellPictures&) = default;
  CellPictures(CellPictures&&) = default;
  CellPictures& operator=(CellPictures&&) = default;
};

// The middle of the rectangle that holds the pictures of the cells, on screen.
math::Point2<int> cells_centre(const CellPictures& pictures, const CellList& cells);

}  // namespace vorna::petalis

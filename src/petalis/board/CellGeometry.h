#pragma once
// Where a level's cells stand: the board's place on the screen and its size, the cell size and
// spacing. Column x, row y lies at (x * (w + ox), y * (h + oy)) from the board's top-left
// corner, odd rows moved right by half a cell width (w / 2), for cells of w x h pixels and the
// cell offset (ox, oy). The level keeps it, shown or not, for the rules that aim at places on
// the screen (the whirl, a bonus's flight); it has no pictures, and the cell skin that shows
// the level takes its geometry from it.
//
// Read from the main skin when one is installed and it is asked to: "root/cell_skin/" + the
// size set + "/cell" gives the cell's "dimensions" and "offset". Otherwise (no skin, the rules'
// tests, a level that draws no cells) the cell size and offset are (0, 0) unless set by hand.
#include <string>

#include "petalis/board/CellPictures.h"
#include "vorna/math/Vector2.h"

namespace vorna::petalis {

// Whether a level's cells are read from the main skin.
enum class SkinPictures { from_skin, none };

class CellGeometry : public CellPictures {
 public:
  // Reads the cell size and offset of the size set when `pictures` is from_skin, a flowers set
  // is named and a main skin is installed.
  CellGeometry(const std::string& flowers_set, const std::string& skin_size_set,
               const math::Point2<int>& board_position,
               const math::Dimensions2<int>& board_dimensions, SkinPictures pictures);

  // Whether the size and offset were read from a skin.
  bool from_skin() const { return from_skin_; }

  // One cell's size and the extra spacing between neighbouring cells (may be negative).
  void set_cell_geometry(const math::Dimensions2<int>& cell, const math::Vector2<int>& offset);

  math::Point2<int> grid_to_pixel(int x, int y) const override;
  const math::Point2<int>& get_board_position() const override { return board_position_; }
  const math::Dimensions2<int>& get_board_dimensions() const override { return board_dimensions_; }
  const math::Dimensions2<int>& get_cell_dimensions() const override { return cell_; }
  const math::Vector2<int>& get_cell_offset() const { return offset_; }
  // The horizontal shift of odd rows: half the cell width, rounded down.
  int get_row_shift() const override { return cell_.width / 2; }
  // No pictures: always null.
  Lark::Image* get_image(CellType kind, int state) const override;

 private:
  math::Point2<int> board_position_;
  math::Dimensions2<int> board_dimensions_;
  math::Dimensions2<int> cell_;
  math::Vector2<int> offset_;
  bool from_skin_ = false;
};

}  // namespace vorna::petalis

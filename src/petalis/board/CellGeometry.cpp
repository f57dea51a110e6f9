/*
 * Stores a level's board placement and the cell size and spacing, read from the main skin when the
 * constructor's conditions hold or set by hand, and turns grid places into pixel offsets from the
 * board's corner.
 */
#include "petalis/board/CellGeometry.h"

#include "vorna/tindra/gui/Skin.h"

namespace vorna::petalis {

CellGeometry::CellGeometry(const std::string& flowers_set, const std::string& skin_size_set,
                           const math::Point2<int>& board_position,
                           const math::Dimensions2<int>& board_dimensions, SkinPictures pictures)
    : board_position_(board_position), board_dimensions_(board_dimensions) {
  // A level that names no flowers set (the rules' own test levels) has nothing to read.
  tindra::Skin* skin = tindra::skin();
  if (pictures != SkinPictures::from_skin || !skin || flowers_set.empty()) return;
  const std::string cell = "root/cell_skin/" + skin_size_set + "/cell";
  cell_ = skin->get_dimensions(cell);
  offset_ = skin->get_offset(cell);
  from_skin_ = true;
}

void CellGeometry::set_cell_geometry(const math::Dimensions2<int>& cell,
                                     const math::Vector2<int>& offset) {
  cell_ = cell;
  offset_ = offset;
}

math::Point2<int> CellGeometry::grid_to_pixel(int x, int y) const {
  // Example: cells 40 x 30 with offset (2, 4) put column 3 of row 1 at (3 * 42 + 20, 34) = (146,
  // 34).
  const int shift = y % 2 != 0 ? get_row_shift() : 0;
  return {x * (cell_.width + offset_.x) + shift, y * (cell_.height + offset_.y)};
}

Lark::Image* CellGeometry::get_image(CellType /*kind*/, int /*state*/) const { return nullptr; }

}  // namespace vorna::petalis

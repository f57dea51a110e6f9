/*
 * Finds the screen centre of a group of cells from the layout a CellPictures gives.
 */
#include "petalis/board/CellPictures.h"

#include <algorithm>

namespace vorna::petalis {

math::Point2<int> cells_centre(const CellPictures& pictures, const CellList& cells) {
  const math::Point2<int> origin = pictures.get_board_position();
  const math::Dimensions2<int>& cell = pictures.get_cell_dimensions();
  // With these starting bounds an empty list answers (400, 300).
  math::Point2<int> low(800, 600);
  math::Point2<int> high(0, 0);
  for (const CellIndex& p : cells) {
    const math::Point2<int> at = pictures.grid_to_pixel(p.x, p.y);
    const int x = at.x + origin.x;
    const int y = at.y + origin.y;
    low = {std::min(low.x, x), std::min(low.y, y)};
    high = {std::max(high.x, x + cell.width), std::max(high.y, y + cell.height)};
  }
  // Example: cells 40 wide at screen x 10 and 50 span 10 to 90, so the centre x is 50.
  return {(high.x - low.x) / 2 + low.x, (high.y - low.y) / 2 + low.y};
}

}  // namespace vorna::petalis

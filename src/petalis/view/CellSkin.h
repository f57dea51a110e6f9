#pragma once
// The geometry and images of one level's board. Column x, row y lies at
// (x * (w + ox), y * (h + oy)) from the board's top-left corner, with odd rows moved right by
// half a cell width (w / 2), for cells of w x h pixels and the cell offset (ox, oy).
//
// This skin draws nothing: its images are null unless given with set_image and
// set_cover_image, and the cell size and offset are (0, 0) until set_cell_geometry.
#include <map>
#include <string>

#include "petalis/board/Cell.h"
#include "vorna/math/Vector2.h"

namespace Lark {
class Image;
}

namespace vorna::petalis {

class CellSkin {
 public:
  // Selection directions: the triangle with one cell above two, with two above one, the ring.
  static constexpr int kSelectionUp = 0;
  static constexpr int kSelectionDown = 1;
  static constexpr int kSelectionRing = 2;

  CellSkin(const std::string& flowers_set, const std::string& skin_size_set,
           const math::Point2<int>& board_position, const math::Dimensions2<int>& board_dimensions);

  const std::string& flowers_set() const { return flowers_set_; }
  const std::string& skin_size_set() const { return skin_size_set_; }

  // One cell's size and the extra spacing between neighbouring cells (may be negative).
  void set_cell_geometry(const math::Dimensions2<int>& cell, const math::Vector2<int>& offset);
  // The image of a kind in a state (not owned), and of a cover 1 to 5.
  void set_image(CellType kind, int state, Lark::Image* image);
  void set_cover_image(int cover, Lark::Image* image);
  // The selection image of a direction (not owned) and, for no bonus, its drawing offset; a
  // bonus name gives that bonus's image of the direction.
  void set_selection_image(int dir, const std::string& bonus, Lark::Image* image,
                           const math::Vector2<int>& offset = {});

  // The cell image of the kind and state; null when there is none (the empty kind, ill grass).
  Lark::Image* get_image(CellType kind, int state) const;
  Lark::Image* get_image(const Cell& cell) const { return get_image(cell.kind(), cell.state()); }
  Lark::Image* get_weed_image() const { return cover_image(kCoverWeed); }
  Lark::Image* get_web_image() const { return cover_image(kCoverWeb); }
  Lark::Image* get_ice_image() const { return cover_image(kCoverSnowflake); }
  Lark::Image* get_born_ice_image() const { return cover_image(kCoverIce); }
  Lark::Image* get_butterfly_image() const { return cover_image(kCoverButterfly); }
  // The selection image of a direction; null for another value.
  Lark::Image* get_selection_image(int dir) const;
  Lark::Image* get_bonus_selection_image(int dir, const std::string& bonus) const;
  // The drawing offset of a selection image; raises GameError "Unknown selection dir" for a
  // direction other than 0, 1 and 2.
  math::Vector2<int> get_selection_offset(int dir) const;

  math::Point2<int> grid_to_pixel(int x, int y) const;
  const math::Point2<int>& get_board_position() const { return board_position_; }
  const math::Dimensions2<int>& get_board_dimensions() const { return board_dimensions_; }
  const math::Dimensions2<int>& get_cell_dimensions() const { return cell_; }
  const math::Vector2<int>& get_cell_offset() const { return offset_; }
  // The horizontal shift of odd rows: half the cell width, rounded down.
  int get_row_shift() const { return cell_.width / 2; }

 private:
  Lark::Image* cover_image(int cover) const;

  std::string flowers_set_;
  std::string skin_size_set_;
  math::Point2<int> board_position_;
  math::Dimensions2<int> board_dimensions_;
  math::Dimensions2<int> cell_;
  math::Vector2<int> offset_;
  std::map<std::pair<CellType, int>, Lark::Image*> images_;
  std::map<int, Lark::Image*> covers_;
  std::map<std::pair<int, std::string>, Lark::Image*> selections_;
  std::map<int, math::Vector2<int>> selection_offsets_;
};

}  // namespace vorna::petalis

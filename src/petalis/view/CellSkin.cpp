#include "petalis/view/CellSkin.h"

#include "petalis/board/GameError.h"

namespace vorna::petalis {

CellSkin::CellSkin(const std::string& flowers_set, const std::string& skin_size_set,
                   const math::Point2<int>& board_position,
                   const math::Dimensions2<int>& board_dimensions)
    : flowers_set_(flowers_set),
      skin_size_set_(skin_size_set),
      board_position_(board_position),
      board_dimensions_(board_dimensions) {}

void CellSkin::set_cell_geometry(const math::Dimensions2<int>& cell,
                                 const math::Vector2<int>& offset) {
  cell_ = cell;
  offset_ = offset;
}

void CellSkin::set_image(CellType kind, int state, Lark::Image* image) {
  images_[{kind, state}] = image;
}

void CellSkin::set_cover_image(int cover, Lark::Image* image) { covers_[cover] = image; }

Lark::Image* CellSkin::get_image(CellType kind, int state) const {
  const auto it = images_.find({kind, state});
  return it == images_.end() ? nullptr : it->second;
}

Lark::Image* CellSkin::cover_image(int cover) const {
  const auto it = covers_.find(cover);
  return it == covers_.end() ? nullptr : it->second;
}

void CellSkin::set_selection_image(int dir, const std::string& bonus, Lark::Image* image,
                                   const math::Vector2<int>& offset) {
  selections_[{dir, bonus}] = image;
  if (bonus.empty()) selection_offsets_[dir] = offset;
}

Lark::Image* CellSkin::get_selection_image(int dir) const {
  return get_bonus_selection_image(dir, std::string());
}

Lark::Image* CellSkin::get_bonus_selection_image(int dir, const std::string& bonus) const {
  const auto it = selections_.find({dir, bonus});
  return it == selections_.end() ? nullptr : it->second;
}

math::Vector2<int> CellSkin::get_selection_offset(int dir) const {
  if (dir != kSelectionUp && dir != kSelectionDown && dir != kSelectionRing)
    raise_game_error("Unknown selection dir");
  const auto it = selection_offsets_.find(dir);
  return it == selection_offsets_.end() ? math::Vector2<int>() : it->second;
}

math::Point2<int> CellSkin::grid_to_pixel(int x, int y) const {
  const int shift = y % 2 != 0 ? get_row_shift() : 0;
  return {x * (cell_.width + offset_.x) + shift, y * (cell_.height + offset_.y)};
}

}  // namespace vorna::petalis

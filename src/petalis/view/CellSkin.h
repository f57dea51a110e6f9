#pragma once
// The look and the geometry of one level's board: the image of every flower kind in every cell
// state, the cover images drawn over a cell, the selection images and their offsets, and the
// board's geometry (CellGeometry: the cell size and spacing, and the board's place on the
// screen). A shown level makes its skin over the geometry it keeps.
//
// Everything is read at construction from the main skin: under "root/cell_skin/" + the size
// set, "/cell" gives the cell's "dimensions" and "offset" (the geometry), then the selection images
// ("/selection_up", "/selection_down", "/selection_7", each with its "offset"), the covers
// ("/weed", "/web", "/ice", "/born_ice", "/butterfly") and the bonus selection images ("/cut/..."
// and "/whirl/..."); under "root/cell_skin/" + the flower set the 24 images
// "/cell_type_N/normal|ill|dead" of kind N - 1, and "root/cell_skin/cell_type_grass" is the
// grass. A missing image raises the skin's "Image resource not found: <key>".
//
// Without pictures (no main skin installed, or asked for: the rules' tests, the players run
// without a screen, a level that draws no cells) the skin reads nothing: its images are null
// and its cell size and offset (0, 0) unless a test gives them with the setters below.
//
// The ill and dead silhouettes (get_state_overlay) are made on first use and kept for the skin's
// life.
#include <map>
#include <memory>
#include <string>

#include "petalis/board/Cell.h"
#include "petalis/board/CellGeometry.h"
#include "petalis/board/CellPictures.h"
#include "vorna/math/Vector2.h"

namespace Lark {
class Image;
class MemoryImage;
}  // namespace Lark

namespace vorna::tindra {
class Skin;
}

namespace vorna::petalis {

class CellSkin : public CellPictures {
 public:
  // Selection directions: the triangle with one cell above two, with two above one, the ring.
  static constexpr int kSelectionUp = 0;
  static constexpr int kSelectionDown = 1;
  static constexpr int kSelectionRing = 2;

  using Pictures = SkinPictures;

  // Reads the pictures from the main skin when one is installed and a flowers set is named,
  // else none.
  CellSkin(const std::string& flowers_set, const std::string& skin_size_set,
           const math::Point2<int>& board_position, const math::Dimensions2<int>& board_dimensions);
  // Pictures::none reads nothing whatever skin is installed.
  CellSkin(const std::string& flowers_set, const std::string& skin_size_set,
           const math::Point2<int>& board_position, const math::Dimensions2<int>& board_dimensions,
           Pictures pictures);
  // The pictures over a level's geometry, taken as it stands: they are read when the geometry
  // was read from the skin.
  CellSkin(const CellGeometry& geometry, const std::string& flowers_set,
           const std::string& skin_size_set);
  ~CellSkin() override;
  CellSkin(CellSkin&&) noexcept;
  CellSkin& operator=(CellSkin&&) noexcept;

  const std::string& flowers_set() const { return flowers_set_; }
  const std::string& skin_size_set() const { return skin_size_set_; }
  // Whether the pictures were read from a skin.
  bool has_pictures() const { return has_pictures_; }

  // Set by hand (a skin without pictures in tests): one cell's size and the extra spacing
  // between neighbouring cells (may be negative); the image of a kind in a state (not owned),
  // of a cover 1 to 5; the selection image of a direction and, for no bonus, its offset.
  void set_cell_geometry(const math::Dimensions2<int>& cell, const math::Vector2<int>& offset);
  void set_image(CellType kind, int state, Lark::Image* image);
  void set_cover_image(int cover, Lark::Image* image);
  void set_selection_image(int dir, const std::string& bonus, Lark::Image* image,
                           const math::Vector2<int>& offset = {});

  // The cell image of the kind and state; null when there is none (the empty kind, ill grass).
  Lark::Image* get_image(CellType kind, int state) const override;
  Lark::Image* get_image(const Cell& cell) const { return get_image(cell.kind(), cell.state()); }
  Lark::Image* get_weed_image() const { return get_cover_image(kCoverWeed); }
  Lark::Image* get_web_image() const { return get_cover_image(kCoverWeb); }
  Lark::Image* get_ice_image() const { return get_cover_image(kCoverSnowflake); }
  Lark::Image* get_born_ice_image() const { return get_cover_image(kCoverIce); }
  Lark::Image* get_butterfly_image() const { return get_cover_image(kCoverButterfly); }
  // The image of a cover 1 to 5; null for 0 and for any other value.
  Lark::Image* get_cover_image(int cover) const;
  // The selection image of a direction; null for another value.
  Lark::Image* get_selection_image(int dir) const;
  Lark::Image* get_bonus_selection_image(int dir, const std::string& bonus) const;
  // The drawing offset of a selection image; raises GameError "Unknown selection dir" for a
  // direction other than 0, 1 and 2.
  math::Vector2<int> get_selection_offset(int dir) const;
  // The silhouette of the cell's flower for its state: an ill flower's opaque pixels pure red
  // at a third of their alpha, a dead flower's black at alpha 0x7F, the pixels of alpha 0x7F and
  // below transparent. Null for a normal cell or a cell without image. Made once per kind and
  // state.
  Lark::Image* get_state_overlay(const Cell& cell) const;

  const CellGeometry& geometry() const { return geometry_; }
  math::Point2<int> grid_to_pixel(int x, int y) const override {
    return geometry_.grid_to_pixel(x, y);
  }
  const math::Point2<int>& get_board_position() const override {
    return geometry_.get_board_position();
  }
  const math::Dimensions2<int>& get_board_dimensions() const override {
    return geometry_.get_board_dimensions();
  }
  const math::Dimensions2<int>& get_cell_dimensions() const override {
    return geometry_.get_cell_dimensions();
  }
  const math::Vector2<int>& get_cell_offset() const { return geometry_.get_cell_offset(); }
  int get_row_shift() const override { return geometry_.get_row_shift(); }

 private:
  void read(tindra::Skin& skin);
  std::unique_ptr<Lark::MemoryImage> make_state_overlay(const Cell& cell) const;

  std::string flowers_set_;
  std::string skin_size_set_;
  CellGeometry geometry_;
  bool has_pictures_ = false;
  std::map<std::pair<CellType, int>, Lark::Image*> images_;
  std::map<int, Lark::Image*> covers_;
  std::map<std::pair<int, std::string>, Lark::Image*> selections_;
  std::map<int, math::Vector2<int>> selection_offsets_;
  mutable std::map<std::pair<CellType, int>, std::unique_ptr<Lark::MemoryImage>> overlays_;
};

// Rewrites every pixel of the image from its alpha byte into the silhouette of a state: 1 (ill)
// pure red at a third of the alpha, any other state black at 0x7F; a pixel whose alpha is 0x7F
// or less becomes transparent.
void paint_state_silhouette(Lark::MemoryImage& image, int state);

}  // namespace vorna::petalis

/*
 * Fills a skin's image maps from the main skin's keys and answers lookups from those maps, so a
 * skin without pictures answers null everywhere. The three constructors all end in the geometry
 * one, which calls read only when the geometry came from the skin and a main skin is installed.
 * Setters let tests fill the same maps by hand. State silhouettes are built lazily from the flower
 * image, painted per pixel, and cached in a mutable map owned by the skin.
 */
#include "petalis/view/CellSkin.h"

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/board/GameError.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::petalis {

namespace {

// Read with the state value itself as index, over the range kStateNormal to kStateDead.
const char* const kStateNames[] = {"normal", "ill", "dead"};
// Indexed by direction: 0 is kSelectionUp, 1 kSelectionDown, 2 kSelectionRing.
const char* const kDirectionNames[] = {"/selection_up", "/selection_down", "/selection_7"};
// Indexed by cover - 1, so cover kCoverWeed takes "/weed" and kCoverButterfly "/butterfly".
const char* const kCoverNames[] = {"/weed", "/web", "/ice", "/born_ice", "/butterfly"};
const char* const kSelectionBonuses[] = {"cut", "whirl"};

bool is_direction(int dir) {
  return dir == CellSkin::kSelectionUp || dir == CellSkin::kSelectionDown ||
         dir == CellSkin::kSelectionRing;
}

}  // namespace

CellSkin::CellSkin(const std::string& flowers_set, const std::string& skin_size_set,
                   const math::Point2<int>& board_position,
                   const math::Dimensions2<int>& board_dimensions)
    : CellSkin(flowers_set, skin_size_set, board_position, board_dimensions, Pictures::from_skin) {}

CellSkin::CellSkin(const std::string& flowers_set, const std::string& skin_size_set,
                   const math::Point2<int>& board_position,
                   const math::Dimensions2<int>& board_dimensions, Pictures pictures)
    : CellSkin(CellGeometry(flowers_set, skin_size_set, board_position, board_dimensions, pictures),
               flowers_set, skin_size_set) {}

CellSkin::CellSkin(const CellGeometry& geometry, const std::string& flowers_set,
                   const std::string& skin_size_set)
    : flowers_set_(flowers_set), skin_size_set_(skin_size_set), geometry_(geometry) {
  // The geometry was read where the pictures are: a level that names no flowers set (the
  // rules' own test levels) has none.
  tindra::Skin* skin = tindra::skin();
  // Otherwise every map stays empty and has_pictures_ stays false.
  if (geometry_.from_skin() && skin) read(*skin);
}

CellSkin::~CellSkin() = default;
CellSkin::CellSkin(CellSkin&&) noexcept = default;
CellSkin& CellSkin::operator=(CellSkin&&) noexcept = default;

void CellSkin::read(tindra::Skin& skin) {
  const std::string size_set = "root/cell_skin/" + skin_size_set_;
  const std::string flowers = "root/cell_skin/" + flowers_set_;
  // Names count kinds from 1, keys from 0: "cell_type_3/ill" becomes the key {CellType(2), ill}.
  for (int n = 1; n <= 8; ++n) {
    for (int state = kStateNormal; state <= kStateDead; ++state) {
      images_[{CellType(n - 1), state}] =
          skin.image(flowers + "/cell_type_" + std::to_string(n) + "/" + kStateNames[state]);
    }
  }
  images_[{kGrassCell, kStateNormal}] = skin.image("root/cell_skin/cell_type_grass");
  // The empty bonus string is the key of the plain selection image of a direction.
  for (int dir = 0; dir < 3; ++dir)
    selections_[{dir, std::string()}] = skin.image(size_set + kDirectionNames[dir]);
  for (int cover = kCoverWeed; cover <= kCoverButterfly; ++cover)
    covers_[cover] = skin.image(size_set + kCoverNames[cover - 1]);
  // Offsets are kept only per direction, so the bonus images below have none of their own.
  for (int dir = 0; dir < 3; ++dir)
    selection_offsets_[dir] = skin.get_offset(size_set + kDirectionNames[dir]);
  // For example "cut" and direction 0 read size_set + "/cut/selection_up".
  for (const char* bonus : kSelectionBonuses) {
    for (int dir = 0; dir < 3; ++dir) {
      selections_[{dir, bonus}] =
          skin.image(size_set + "/" + std::string(bonus) + kDirectionNames[dir]);
    }
  }
  // Reached only after every lookup above has returned.
  has_pictures_ = true;
}

void CellSkin::set_cell_geometry(const math::Dimensions2<int>& cell,
                                 const math::Vector2<int>& offset) {
  geometry_.set_cell_geometry(cell, offset);
}

void CellSkin::set_image(CellType kind, int state, Lark::Image* image) {
  images_[{kind, state}] = image;
  // Drops the cached silhouette of that kind and state, so the next get_state_overlay rebuilds it
  // from the new image.
  overlays_.erase({kind, state});
}

void CellSkin::set_cover_image(int cover, Lark::Image* image) { covers_[cover] = image; }

Lark::Image* CellSkin::get_image(CellType kind, int state) const {
  const auto it = images_.find({kind, state});
  return it == images_.end() ? nullptr : it->second;
}

Lark::Image* CellSkin::get_cover_image(int cover) const {
  const auto it = covers_.find(cover);
  return it == covers_.end() ? nullptr : it->second;
}

void CellSkin::set_selection_image(int dir, const std::string& bonus, Lark::Image* image,
                                   const math::Vector2<int>& offset) {
  selections_[{dir, bonus}] = image;
  // A bonus image leaves the direction's offset as it was.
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
  // The direction check comes first; a valid direction with no offset stored gives (0, 0).
  if (!is_direction(dir)) raise_game_error("Unknown selection dir");
  const auto it = selection_offsets_.find(dir);
  return it == selection_offsets_.end() ? math::Vector2<int>() : it->second;
}

Lark::Image* CellSkin::get_state_overlay(const Cell& cell) const {
  const std::pair<CellType, int> key(cell.kind(), cell.state());
  // Only made silhouettes are cached: a normal cell or one without an image returns null again on
  // every call.
  const auto found = overlays_.find(key);
  if (found != overlays_.end()) return found->second.get();
  std::unique_ptr<Lark::MemoryImage> made = make_state_overlay(cell);
  if (!made) return nullptr;
  Lark::MemoryImage* overlay = made.get();
  // The cache owns the image; the returned pointer lives until the skin dies or set_image replaces
  // this kind and state.
  overlays_[key] = std::move(made);
  return overlay;
}

std::unique_ptr<Lark::MemoryImage> CellSkin::make_state_overlay(const Cell& cell) const {
  if (cell.state() == kStateNormal) return nullptr;
  Lark::Image* flower = get_image(cell);
  if (!flower || flower->GetWidth() <= 0 || flower->GetHeight() <= 0) return nullptr;
  auto overlay = std::make_unique<Lark::MemoryImage>();
  overlay->Create(flower->GetWidth(), flower->GetHeight());
  // Cleared first so the pixels outside the flower stay transparent.
  overlay->Clear();
  {
    // The scope ends the Graphics before the bits are rewritten below.
    Lark::Graphics g(overlay.get());
    g.DrawImage(flower, 0, 0);
  }
  paint_state_silhouette(*overlay, cell.state());
  return overlay;
}

void paint_state_silhouette(Lark::MemoryImage& image, int state) {
  uint32_t* bits = image.GetBits();
  const size_t count = size_t(image.GetWidth()) * size_t(image.GetHeight());
  for (size_t i = 0; i < count; ++i) {
    const uint32_t alpha = bits[i] >> 24;
    // For example alpha 0xC0 in an ill cell becomes alpha 0x40 red, and alpha 0x7F becomes fully
    // transparent.
    if (alpha <= 0x7F)
      bits[i] = 0;
    else if (state == kStateIll)
      bits[i] = ((alpha / 3) << 24) | 0x00FF0000u;
    else
      bits[i] = 0x7F000000u;
  }
  image.MarkBitsChanged();
}

}  // namespace vorna::petalis

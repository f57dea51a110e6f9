// The cell skin read from the main skin, and the ill and dead silhouettes.
#include "petalis/view/CellSkin.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "lark/graphics/MemoryImage.h"
#include "support/vorna/tindra/SkinSupport.h"

namespace {

using namespace vorna::petalis;
using vorna::math::Dimensions2;
using vorna::math::Point2;
using vorna::math::Vector2;

// Every picture of the flower set "spring" and the size set "large" in the fixture's skin, each
// its own 4 x 2 image, and the cell's and the selections' layout values.
struct SkinPictures {
  // Registers every image key the skin is expected to read: kinds 1 to 8 in three states, grass,
  // the three selection shapes (plain, cut and whirl), and five covers. Then it sets the cell's
  // size and offset and the down selection's offset.
  explicit SkinPictures(testing_support::SkinFixture& skin) : skin_(&skin) {
    for (int n = 1; n <= 8; ++n)
      for (const char* state : {"normal", "ill", "dead"})
        add("root/cell_skin/spring/cell_type_" + std::to_string(n) + "/" + state);
    add("root/cell_skin/cell_type_grass");
    for (const std::string prefix : {"", "/cut", "/whirl"})
      for (const char* dir : {"/selection_up", "/selection_down", "/selection_7"})
        add("root/cell_skin/large" + prefix + dir);
    for (const char* cover : {"/weed", "/web", "/ice", "/born_ice", "/butterfly"})
      add(std::string("root/cell_skin/large") + cover);
    skin.managers.put(false, "root/cell_skin/large/cell",
                      {{"dimensions", "60; 52"}, {"offset", "-4; -12"}});
    skin.managers.put(false, "root/cell_skin/large/selection_down", {{"offset", "3; -5"}});
  }
  // Each image is 4 x 2; the tests compare pointers, not pixels.
  void add(const std::string& key) { skin_->resources.add_image(key, 4, 2); }
  Lark::Image* image(const std::string& key) const { return skin_->resources.images.at(key).get(); }

  testing_support::SkinFixture* skin_;
};

TEST(CellSkinPictures, AreReadFromTheMainSkinByKind) {
  testing_support::SkinFixture fixture;
  SkinPictures pictures(fixture);
  const CellSkin skin("spring", "large", {100, 50}, {600, 400});
  ASSERT_TRUE(skin.has_pictures());
  EXPECT_EQ(skin.get_cell_dimensions(), (Dimensions2<int>{60, 52}));
  EXPECT_EQ(skin.get_cell_offset(), (Vector2<int>{-4, -12}));
  // The column step is 60 - 4 = 56, which puts (2,0) at 112. The row step is 52 - 12 = 40, and
  // with the odd-row shift of 30 this puts (0,1) at (30, 40).
  EXPECT_EQ(skin.grid_to_pixel(0, 1), (Point2<int>{30, 40}));
  EXPECT_EQ(skin.grid_to_pixel(2, 0), (Point2<int>{112, 0}));

  // Kind n is read from cell_type_ n + 1, so kind 8 has no picture. Grass has only a normal
  // picture, and the empty cell has none.
  const struct {
    CellType kind;
    int state;
    const char* key;  // null: no image
  } cells[] = {
      {0, kStateNormal, "root/cell_skin/spring/cell_type_1/normal"},
      {0, kStateDead, "root/cell_skin/spring/cell_type_1/dead"},
      {4, kStateIll, "root/cell_skin/spring/cell_type_5/ill"},
      {7, kStateDead, "root/cell_skin/spring/cell_type_8/dead"},
      {kGrassCell, kStateNormal, "root/cell_skin/cell_type_grass"},
      {kGrassCell, kStateIll, nullptr},
      {kEmptyCell, kStateNormal, nullptr},
      {8, kStateNormal, nullptr},
  };
  for (const auto& c : cells) {
    EXPECT_EQ(skin.get_image(c.kind, c.state), c.key ? pictures.image(c.key) : nullptr)
        << int(c.kind) << "/" << c.state;
  }
  // The ring selection is read from the selection_7 key.
  EXPECT_EQ(skin.get_selection_image(CellSkin::kSelectionRing),
            pictures.image("root/cell_skin/large/selection_7"));
  EXPECT_EQ(skin.get_bonus_selection_image(CellSkin::kSelectionDown, "cut"),
            pictures.image("root/cell_skin/large/cut/selection_down"));
  // A bonus name the skin has no pictures for gives null.
  EXPECT_EQ(skin.get_bonus_selection_image(CellSkin::kSelectionUp, "bomb"), nullptr);
  EXPECT_EQ(skin.get_born_ice_image(), pictures.image("root/cell_skin/large/born_ice"));
  EXPECT_EQ(skin.get_ice_image(), pictures.image("root/cell_skin/large/ice"));
  EXPECT_EQ(skin.get_cover_image(kCoverNone), nullptr);
  // Neither kCoverNone nor cover 6 has a picture.
  EXPECT_EQ(skin.get_cover_image(6), nullptr);
  EXPECT_EQ(skin.get_selection_offset(CellSkin::kSelectionDown), (Vector2<int>{3, -5}));
  // Only selection_down has an offset set, so the up selection's offset is zero.
  EXPECT_EQ(skin.get_selection_offset(CellSkin::kSelectionUp), (Vector2<int>{0, 0}));
}

TEST(CellSkinPictures, AMissingPictureRaisesTheSkinsErrorNamingTheKey) {
  testing_support::SkinFixture fixture;
  SkinPictures pictures(fixture);
  // One key of each sort: a flower state, a bonus selection and a cover.
  for (const std::string key :
       {"root/cell_skin/spring/cell_type_6/ill", "root/cell_skin/large/whirl/selection_7",
        "root/cell_skin/large/butterfly"}) {
    // The image is moved out and erased, then put back at the end of the round, so each round
    // misses exactly one picture.
    auto kept = std::move(fixture.resources.images.at(key));
    fixture.resources.images.erase(key);
    try {
      CellSkin skin("spring", "large", {0, 0}, {0, 0});
      ADD_FAILURE() << key << " was not missed";
    } catch (const std::exception& e) {
      // The message must contain the full key after the fixed prefix.
      EXPECT_NE(std::string(e.what()).find("Image resource not found: " + key), std::string::npos)
          << e.what();
    }
    fixture.resources.images[key] = std::move(kept);
  }
}

TEST(CellSkinPictures, WithoutPicturesNothingIsReadAndEveryImageIsNull) {
  {
    // No main skin installed: the rules' tests and the players without a screen.
    const CellSkin skin("spring", "large", {7, 8}, {10, 10});
    EXPECT_FALSE(skin.has_pictures());
    EXPECT_EQ(skin.get_image(0, kStateNormal), nullptr);
    // Without pictures, the cell dimensions stay zero and every grid place maps to the origin.
    EXPECT_EQ(skin.get_cell_dimensions(), (Dimensions2<int>{0, 0}));
    EXPECT_EQ(skin.grid_to_pixel(3, 3), (Point2<int>{0, 0}));
  }
  testing_support::SkinFixture fixture;  // a skin without a single cell picture
  // Pictures::none skips reading even though a skin is installed. The board position given to the
  // constructor is still kept.
  const CellSkin skin("spring", "large", {7, 8}, {10, 10}, CellSkin::Pictures::none);
  EXPECT_FALSE(skin.has_pictures());
  EXPECT_EQ(skin.get_selection_image(0), nullptr);
  EXPECT_EQ(skin.get_board_position(), (Point2<int>{7, 8}));
}

// One row of pixels: alphas 0xFF, 0x80, 0x7F, 0x00 under an opaque green flower.
Lark::MemoryImage flower_row() {
  Lark::MemoryImage image;
  image.Create(4, 1);
  // Pixels are 0xAARRGGBB with the same green colour in each, so only the alpha differs.
  const uint32_t bits[] = {0xFF00FF00u, 0x8000FF00u, 0x7F00FF00u, 0x0000FF00u};
  image.SetBits(bits, 4, 1);
  return image;
}

TEST(CellSkinOverlay, PaintsTheSilhouetteOfTheStateFromTheAlpha) {
  // Only pixels with alpha of 0x80 or more are painted. Ill gives red whose alpha matches alpha /
  // 3 (0xFF to 0x55, 0x80 to 0x2A), and dead gives black at a fixed 0x7F. Lower alphas become
  // fully clear.
  const struct {
    int state;
    uint32_t expected[4];
  } cases[] = {
      {kStateIll, {0x55FF0000u, 0x2AFF0000u, 0, 0}},
      {kStateDead, {0x7F000000u, 0x7F000000u, 0, 0}},
  };
  for (const auto& c : cases) {
    Lark::MemoryImage image = flower_row();
    // Painted in place, replacing the flower's colour.
    paint_state_silhouette(image, c.state);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(image.GetBits()[i], c.expected[i]) << "state " << c.state << " pixel " << i;
  }
}

TEST(CellSkinOverlay, IsMadeOncePerKindAndStateAndNeverForANormalCell) {
  // With Pictures::none, only the images set by hand exist.
  CellSkin skin("spring", "large", {0, 0}, {0, 0}, CellSkin::Pictures::none);
  Lark::MemoryImage flower = flower_row();
  skin.set_image(2, kStateIll, &flower);
  skin.set_image(2, kStateNormal, &flower);
  // A normal cell gets no overlay even though kind 2 has a normal image.
  EXPECT_EQ(skin.get_state_overlay(Cell(2, kStateNormal)), nullptr);
  EXPECT_EQ(skin.get_state_overlay(Cell(3, kStateIll)), nullptr) << "no image, no overlay";
  Lark::Image* ill = skin.get_state_overlay(Cell(2, kStateIll));
  ASSERT_NE(ill, nullptr);
  // The second call returns the same pointer, so the overlay is built once per kind and state and
  // kept by the skin.
  EXPECT_EQ(skin.get_state_overlay(Cell(2, kStateIll)), ill);
  EXPECT_EQ(ill->GetWidth(), 4);
  // The overlay is a memory image of the ill picture's width, painted like paint_state_silhouette
  // with kStateIll.
  auto* memory = dynamic_cast<Lark::MemoryImage*>(ill);
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(memory->GetBits()[0], 0x55FF0000u) << "drawn from the flower, then painted";
  EXPECT_EQ(memory->GetBits()[3], 0u);
}

}  // namespace

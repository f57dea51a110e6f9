// The cell skin's geometry, the cell views and the board view.
#include "petalis/view/CellView.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "lark/graphics/MemoryImage.h"
#include "petalis/board/GameError.h"
#include "petalis/view/CellSkin.h"
#include "support/petalis/board/BoardText.h"

namespace {

using namespace vorna::petalis;
using vorna::math::Dimensions2;
using vorna::math::Point2;
using vorna::math::Vector2;

// The board's place (100, 50) plays no part in grid_to_pixel: (0, 0) maps to (0, 0) in the cases
// below.
CellSkin skin_of(Dimensions2<int> cell, Vector2<int> offset) {
  CellSkin skin("spring", "large", {100, 50}, {600, 400});
  skin.set_cell_geometry(cell, offset);
  return skin;
}

// A step across is width + offset.x and a step down is height + offset.y, and odd rows add half
// the width. For 60 x 52 and (-4, -12): (3, 3) gives 3 * 56 + 30 = 198 and 3 * 40 = 120. A width
// of 61 gives a shift of 61 / 2 = 30.
TEST(CellSkin, PlacesOddRowsHalfACellToTheRight) {
  const struct {
    Dimensions2<int> cell;
    Vector2<int> offset;
    int x, y;
    Point2<int> pixel;
  } cases[] = {
      {{60, 52}, {-4, -12}, 0, 1, {30, 40}},
      {{60, 52}, {-4, -12}, 2, 0, {112, 0}},
      {{60, 52}, {-4, -12}, 3, 3, {198, 120}},
      {{61, 52}, {0, 0}, 0, 1, {30, 52}},  // an odd width rounds the shift down
  };
  for (const auto& c : cases) {
    const CellSkin skin = skin_of(c.cell, c.offset);
    EXPECT_EQ(skin.grid_to_pixel(c.x, c.y), c.pixel) << c.x << "," << c.y;
  }
  const CellSkin skin = skin_of({61, 52}, {2, 3});
  EXPECT_EQ(skin.get_row_shift(), 30);
  EXPECT_EQ(skin.get_board_position(), (Point2<int>{100, 50}));
  EXPECT_EQ(skin.get_board_dimensions(), (Dimensions2<int>{600, 400}));
  EXPECT_EQ(skin.get_cell_offset(), (Vector2<int>{2, 3}));
}

TEST(CellSkin, ImagesAreThoseSuppliedAndSelectionDirectionsAreChecked) {
  CellSkin skin = skin_of({60, 52}, {0, 0});
  Lark::MemoryImage flower, web;
  skin.set_image(3, kStateIll, &flower);
  skin.set_cover_image(kCoverWeb, &web);
  // The Cell overload finds the same picture as asking by kind and state. Kinds and states with
  // nothing registered, and kEmptyCell, give nullptr.
  EXPECT_EQ(skin.get_image(Cell(3, kStateIll)), &flower);
  EXPECT_EQ(skin.get_image(3, kStateNormal), nullptr);
  EXPECT_EQ(skin.get_image(kEmptyCell, kStateNormal), nullptr);
  EXPECT_EQ(skin.get_web_image(), &web);
  EXPECT_EQ(skin.get_weed_image(), nullptr);
  EXPECT_EQ(skin.get_selection_image(5), nullptr);
  // Only the directions 0, 1 and 2 are accepted. Any other direction raises GameError with this
  // exact message.
  for (int dir : {0, 1, 2}) EXPECT_NO_THROW(skin.get_selection_offset(dir));
  for (int dir : {-1, 3}) {
    try {
      skin.get_selection_offset(dir);
      ADD_FAILURE() << dir;
    } catch (const GameError& e) {
      EXPECT_STREQ(e.what(), "Unknown selection dir");
    }
  }
}

TEST(CellView, KeepsAlphaAndScaleInRangeAndRoundsFloatPositions) {
  Cell cell(2);
  CellView view(&cell, nullptr);
  const struct {
    float in, alpha, scale;
  } values[] = {{-0.5f, 0, 0}, {0.25f, 0.25f, 0.25f}, {1.5f, 1, 1.5f}};
  for (const auto& v : values) {
    view.set_alpha(v.in);
    view.set_scale(v.in);
    EXPECT_EQ(view.get_alpha(), v.alpha) << v.in;
    EXPECT_EQ(view.get_scale(), v.scale) << v.in;
  }

  // The int position rounds the float one: 2.5 gives 3 and 3.49 gives 3. The exact floats are kept
  // as well.
  view.set_position_f(2.5f, 3.49f);
  EXPECT_EQ(view.get_position(), (Point2<int>{3, 3}));
  EXPECT_EQ(view.get_float_position(), (Point2<float>{2.5f, 3.49f}));
  EXPECT_TRUE(view.uses_float_position());
  // An int position replaces the float one and turns the float flag off.
  view.set_position(7, 8);
  EXPECT_EQ(view.get_float_position(), (Point2<float>{7, 8}));
  EXPECT_FALSE(view.uses_float_position());

  // Locks are counted, so the view stays busy until every lock has been undone.
  view.lock();
  view.lock();
  view.unlock();
  EXPECT_TRUE(view.is_busy());
  view.unlock();
  EXPECT_FALSE(view.is_busy());
}

TEST(CellView, RefreshPicksTheImageOfTheCellsKindAndState) {
  CellSkin skin = skin_of({60, 52}, {0, 0});
  Lark::MemoryImage normal, dead;
  skin.set_image(4, kStateNormal, &normal);
  skin.set_image(4, kStateDead, &dead);
  Cell cell(4);
  CellView view(&cell, &skin);
  EXPECT_EQ(view.get_image(), &normal);
  cell.set_state(kStateDead);
  EXPECT_EQ(view.get_image(), &normal) << "only a refresh picks again";
  view.refresh_image();
  EXPECT_EQ(view.get_image(), &dead);
  // The count is 2 because the constructor's choice of picture counts as the first refresh.
  EXPECT_EQ(view.refresh_count(), 2);
}

TEST(BoardView, BindsOneViewToEveryCellAndLocksTheHolesOnce) {
  // The # places are the holes, and the board view starts each of them with one lock.
  Board board = testing_support::board_from_text("0 # 1\n 2 3 #");
  const CellSkin skin = skin_of({60, 52}, {-4, -12});
  BoardView view(&board, &skin);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(view.at(x, y).get_cell(), &board.at(x, y));
      EXPECT_EQ(view.at(x, y).get_position(), skin.grid_to_pixel(x, y));
      EXPECT_EQ(view.at(x, y).busy_count(), board.at(x, y).is_hole() ? 1 : 0);
    }
  // A repeated place is locked each time it is listed, so (0, 0) reaches 2. The same list unlocks
  // it twice, and the hole at (1, 0) returns to its own single lock.
  view.lock({{0, 0}, {1, 0}, {0, 0}});
  EXPECT_EQ(view.at(0, 0).busy_count(), 2);
  EXPECT_EQ(view.at(1, 0).busy_count(), 2);
  view.unlock({{0, 0}, {1, 0}, {0, 0}});
  EXPECT_FALSE(view.at(0, 0).is_busy());
  EXPECT_TRUE(view.at(1, 0).is_busy());
  // Both coordinates are checked against the board in each direction, including negative ones.
  EXPECT_THROW(view.at(3, 0), std::out_of_range);
  EXPECT_THROW(view.at(0, 2), std::out_of_range);
  EXPECT_THROW(view.at(-1, 1), std::out_of_range);
}

}  // namespace

/*
 * Tests for StringTableSpot, a grid of text cells drawn row by row from the table's position.
 * Column widths and row heights add up to give each cell's origin. An index of -1 applies a
 * setting to every row or every column, and indexes outside the table are ignored. The fixture
 * makes a 3 by 2 table at (5, 10), with 40-pixel columns and 14-pixel rows. A recording 6-pixel
 * font shows each string as "text@x,y", and the draw() helper clears that record before each draw.
 */
#include "vorna/tindra/gui/StringTableSpot.h"

#include <gtest/gtest.h>

#include "vorna/tindra/gui/spot_fixture.h"

namespace vorna::tindra {
namespace {

using testing_support::FixedWidthFont;
using Strings = std::vector<std::string>;

class StringTableSpotTest : public ::testing::Test {
 protected:
  StringTableSpotTest() {
    table.set_font(&font);
    table.set_position({5, 10});
    table.resize(3, 2);
    table.set_column_width(-1, 40);
    table.set_row_height(-1, 14);
  }
  Strings draw() {
    font.drawn.clear();
    table.draw(&canvas.g);
    return font.drawn;
  }

  FixedWidthFont font;
  StringTableSpot table;
  testing::Canvas canvas{100, 60};
};

TEST_F(StringTableSpotTest, CellsAlignLeftCentreAndRightRowByRow) {
  // Alignment 2 is right and 1 is centre. Column 0 starts at 5 and column 1 at 5 + 30 = 35. So "1"
  // lands at 35 + 40 - 6 = 69, "22" at 35 + 40 - 12 = 63, and centred "cd" at 5 + (30 - 12) / 2 =
  // 14. The rows start at 10, 24 and 44, and text sits 8 below each row top.
  table.set_cell_align(-1, 1, 2);
  table.set_cell_align(2, 0, 1);
  table.set_column_width(0, 30);
  table.set_row_height(1, 20);
  table.set_cell_text(0, 0, L"ab");
  table.set_cell_text(0, 1, L"1");
  table.set_cell_text(1, 1, L"22");
  table.set_cell_text(2, 0, L"cd");
  EXPECT_EQ(draw(), (Strings{"ab@5,18", "1@69,18", "22@63,32", "cd@14,52"}));
}

TEST_F(StringTableSpotTest, IndexesOutsideTheTableAreIgnored) {
  // None of these calls changes the table, and cell() returns null outside it, so nothing is
  // drawn.
  table.set_cell_text(3, 0, L"x");
  table.set_cell_text(0, 2, L"x");
  table.set_cell_text(-1, 0, L"x");
  table.set_cell_align(0, 5, 2);
  table.set_cell_align(-1, -3, 2);
  table.set_row_height(7, 3);
  table.set_column_width(9, 3);
  EXPECT_EQ(table.cell(3, 0), nullptr);
  EXPECT_EQ(table.cell(0, -1), nullptr);
  EXPECT_EQ(draw(), Strings{});
}

TEST_F(StringTableSpotTest, RowWithoutCellsAddsNoHeightAndCellsKeepTheirFont) {
  // Row 3 has no cells and adds no height. Rows 0 to 2 end at 10 + 3 * 14 = 52, so row 4 draws at
  // 52 + 8 = 60, in the new font and at alpha 100. Cells made earlier keep the old font.
  table.resize(4, 0);  // the new fourth row has no cells
  FixedWidthFont other;
  table.set_font(&other);
  table.set_color(Lark::Color(0, 0, 0, 100));
  table.resize(5, 1);  // the fifth row takes the new font and colour
  table.set_row_height(4, 14);
  table.set_cell_text(0, 0, L"a");
  table.set_cell_text(4, 0, L"e");
  EXPECT_EQ(draw(), Strings{"a@5,18"});
  EXPECT_EQ(other.drawn, Strings{"e@5,60/100"});
  // Shrinking keeps the surviving cells' text.
  table.resize(1, 2);
  EXPECT_EQ(table.row_count(), 1);
  EXPECT_EQ(table.cell(0, 0)->text, L"a");
}

// A table that was never given a font leaves the canvas untouched.
TEST_F(StringTableSpotTest, CellsWithoutFontDrawNothing) {
  StringTableSpot bare;
  bare.resize(1, 1);
  bare.set_cell_text(0, 0, L"a");
  bare.draw(&canvas.g);
  EXPECT_EQ(canvas.pixel(1, 1), testing::kCanvas);
}

TEST_F(StringTableSpotTest, Picture) {
  table.set_color(Lark::Color(250, 220, 90, 255));
  table.resize(4, 2);
  table.set_cell_align(-1, 1, 2);
  table.set_cell_text(0, 0, L"ab");
  table.set_cell_text(0, 1, L"12");
  table.set_cell_text(3, 0, L"cd");
  table.set_cell_text(3, 1, L"345");
  table.draw(&canvas.g);
  EXPECT_TRUE(canvas.matches("spots/string_table_spot.png"));
}

}  // namespace
}  // namespace vorna::tindra

// Board shapes, puzzle maps, the level file's lists and the entry mask.
#include "petalis/board/BoardShape.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/platform/TempDir.h"
#include "support/vorna/LogCapture.h"
#include "vorna/xml/Document.h"

namespace {

using namespace vorna::petalis;
using vorna::tindra::xml::Document;

using Strings = std::vector<std::string>;

TEST(SplitList, SplitsAtSemicolonsAndTrimsEachPiece) {
  const struct {
    std::string text;
    Strings pieces;
  } cases[] = {
      {"a;b", {"a", "b"}},
      {" a ;\tb ", {"a", "b"}},
      {"a;b;", {"a", "b"}},
      {"a;b;  \t", {"a", "b"}},
      {";a", {"", "a"}},
      {"a;;b", {"a", "", "b"}},
      {"a; ;b", {"a", "", "b"}},
      {"", {}},
      {"   ", {""}},
      {"caf\xC3\xA9;\xC3\xA9t\xC3\xA9", {"caf\xC3\xA9", "\xC3\xA9t\xC3\xA9"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_list(c.text), c.pieces) << "'" << c.text << "'";
}

TEST(BoardCells, NumbersAndBonusLettersFillTheShapeRowByRow) {
  struct Case {
    int width, height;
    std::string cells;
    std::vector<int> flags;
    std::map<CellIndex, std::string> bonuses;
  };
  const Case cases[] = {
      {2, 2, "1; 1 ;b;0", {1, 1, 1, 0}, {{{0, 1}, "bomb"}}},
      {2,
       2,
       "s;l;x;33",
       {1, 1, 1, 33},
       {{{0, 0}, "sota"}, {{1, 0}, "lightning_bolt"}, {{0, 1}, "x2"}}},
      // Only the exact lower-case letter is a bonus; anything else that is no number is a hole.
      {2, 2, "B;bb;?;-5", {0, 0, 0, -5}, {}},
      {3, 1, "1;2;4;", {1, 2, 4}, {}},
      // Missing places are holes, extra ones are dropped.
      {2, 2, "5;b", {5, 1, 0, 0}, {{{1, 0}, "bomb"}}},
      {2, 1, "1;1;b;1", {1, 1}, {}},
      // A shape without a size has no cells.
      {0, 3, "1;1;1", {}, {}},
  };
  for (const Case& c : cases) {
    BoardShape shape;
    shape.width = c.width;
    shape.height = c.height;
    shape.bonuses[{5, 5}] = "left over";
    parse_board_cells(shape, c.cells, "test");
    EXPECT_EQ(shape.flags, c.flags) << c.cells;
    EXPECT_EQ(shape.bonuses, c.bonuses) << c.cells;
  }
  EXPECT_EQ(local_bonus_of_letter("b"), std::optional<std::string>("bomb"));
  EXPECT_EQ(local_bonus_of_letter(" b"), std::nullopt);
}

TEST(BoardCells, AShortListWarnsOnceWithTheShapesName) {
  testing_support::LogCapture log;
  BoardShape shape;
  shape.width = 3;
  shape.height = 3;
  parse_board_cells(shape, "1;1", "meadow_7");
  EXPECT_EQ(shape.flags.size(), 9u);
  const std::string text = log.text();
  EXPECT_NE(text.find("meadow_7"), std::string::npos) << text;
  EXPECT_EQ(text.find("meadow_7"), text.rfind("meadow_7")) << text;
}

// A document of the given XML text, read from a temporary file.
class ShapeFile : public ::testing::Test {
 protected:
  const vorna::tindra::xml::Node& list(const std::string& xml, const std::string& path) {
    document.load(dir.write("shapes.xml", xml));
    node = document.find_node(path);
    if (!node) throw std::runtime_error("no " + path);
    return *node;
  }

  testing_support::TempDir dir;
  Document document;
  vorna::tindra::xml::NodePtr node;
};

TEST_F(ShapeFile, ShapesReadTheirFrameAndCellsInAnyAttributeOrder) {
  BoardShapeTable table{{"stale", {}}};
  parse_board_shapes(list(R"(<root><boards>
      <wide cells="1;5;0;b;1;1" width="3" height="2" position="120,40" dimensions="300, 200"/>
      <blank position="120 40" dimensions="1,2,3"/>
      <wide width="3" height="1" cells="0;1;1"/>
      <huge width="100000" height="100000" cells="1"/>
    </boards></root>)",
                          "root/boards"),
                     table);
  ASSERT_EQ(table.size(), 3u) << "the table is emptied first";

  const BoardShape& wide = table.at("wide");
  EXPECT_EQ(wide.width, 3);
  EXPECT_EQ(wide.height, 1) << "a later element of a known name is read into the same entry";
  EXPECT_EQ(wide.flags, (std::vector<int>{0, 1, 1}));
  EXPECT_TRUE(wide.bonuses.empty());
  EXPECT_EQ(wide.position, (vorna::math::Point2<int>{120, 40})) << "kept from the first";
  EXPECT_EQ(wide.dimensions, (vorna::math::Dimensions2<int>{300, 200}));

  const BoardShape& blank = table.at("blank");
  EXPECT_EQ(blank.position, (vorna::math::Point2<int>{120, 0})) << "the 4 is the separator";
  EXPECT_EQ(blank.dimensions, (vorna::math::Dimensions2<int>{0, 0})) << "three numbers";
  EXPECT_TRUE(blank.flags.empty());

  const BoardShape& huge = table.at("huge");
  EXPECT_EQ(huge.width * huge.height, 0) << "a size no board can have gives no cells";
  EXPECT_TRUE(huge.flags.empty());
}

TEST_F(ShapeFile, PuzzleMapsKeepTheirNumbersUnchecked) {
  PuzzleMapTable table;
  parse_puzzle_maps(list(R"(<root><puzzle_maps>
      <p1 width="2" height="2" cells="1,0,8,3,5" position="1,2"/>
    </puzzle_maps></root>)",
                         "root/puzzle_maps"),
                    table);
  const PuzzleMap& map = table.at("p1");
  EXPECT_EQ(map.cells, (std::vector<int>{1, 0, 8, 3, 5}));
  EXPECT_EQ(map.position, (vorna::math::Point2<int>{1, 2}));
}

TEST(CellMask, EveryExistingTopCellAndTheEntryCellsBelowIt) {
  BoardShape shape;
  shape.width = 3;
  shape.height = 3;
  parse_board_cells(shape, "0;1;4;  5;1;0;  33;4;37");
  const CellMask mask(shape);
  std::vector<CellIndex> entries;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      if (mask.test(x, y)) entries.emplace_back(x, y);
  EXPECT_EQ(entries, (std::vector<CellIndex>{{1, 0}, {2, 0}, {0, 1}, {1, 2}, {2, 2}}));
  EXPECT_THROW(mask.test(3, 0), std::out_of_range);
  EXPECT_THROW(mask.test(0, -1), std::out_of_range);
}

TEST(FallSources, TheSameColumnFirstThenTheOtherUpperNeighbourInsideTheBoard) {
  EXPECT_EQ(fall_sources(2, 0, 5), (std::vector<CellIndex>{}));
  EXPECT_EQ(fall_sources(2, 1, 5), (std::vector<CellIndex>{{2, 0}, {3, 0}}));
  EXPECT_EQ(fall_sources(2, 2, 5), (std::vector<CellIndex>{{2, 1}, {1, 1}}));
  EXPECT_EQ(fall_sources(4, 1, 5), (std::vector<CellIndex>{{4, 0}}));
  EXPECT_EQ(fall_sources(0, 2, 5), (std::vector<CellIndex>{{0, 1}}));
}

TEST(PlacesNeverFilled, PlacesNoEntryOrFallingFlowerReaches) {
  struct Case {
    int width;
    const char* cells;
    std::vector<CellIndex> never;
  };
  const Case cases[] = {
      {3, "1;1;1;  1;1;1;  1;1;1", {}},
      // A cut top corner on the right: its odd row below pulls from the hole and past the edge,
      // and so does nothing below it while another place feeds the next row.
      {3, "0;1;0;  1;1;1;  1;1;1", {{2, 1}}},
      // New flowers arrive below the cut.
      {3, "0;1;0;  1;1;5;  1;1;1", {}},
      // A column of one under a hole, and with an entry under it.
      {1, "1;0;1", {{0, 2}}},
      {1, "1;0;5", {}},
      // A place fed only by a place that is never filled is never filled either.
      {3, "1;0;0;  1;1;1;  1;1;1", {{1, 1}, {2, 1}, {2, 2}}},
      // Ice, snowflakes and the fairy's binds hold flowers only until they are cleared.
      {3, "1;1;1;  33;9;3;  1;1;1", {}},
  };
  for (const Case& c : cases) {
    BoardShape shape;
    shape.width = c.width;
    shape.height = 3;
    parse_board_cells(shape, c.cells);
    EXPECT_EQ(places_never_filled(shape), c.never) << c.cells;
  }
}

}  // namespace

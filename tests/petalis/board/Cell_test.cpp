// Cells, positions, the board grid and their stream records.
#include "petalis/board/Cell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "petalis/board/CellLocks.h"
#include "support/petalis/board/BoardText.h"
#include "support/platform/TempDir.h"
#include "support/vorna/LogCapture.h"
#include "vorna/stream_bytes_fixture.h"
#include "vorna/stream_operators.h"

namespace {

using namespace vorna::petalis;
using stream_test::Bytes;
using stream_test::MemoryIn;
using stream_test::MemoryOut;
using testing_support::board_from_text;
using testing_support::board_to_text;
using vorna::io::Failure;
using vorna::io::Stream;

// ---------------------------------------------------------------------------------------------
// The grid

TEST(HexNeighbours, FollowTheParityOfTheRowClockwiseFromTheUpperLeft) {
  // One case: the board size, the place asked about, and its neighbours in the exact order
  // expected.
  struct Case {
    int width, height;
    CellIndex at;
    CellList expected;
  };
  const Case cases[] = {
      // Corners and edges keep only what lies inside.
      {5, 4, {0, 0}, {{1, 0}, {0, 1}}},
      {5, 4, {0, 1}, {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {0, 2}}},
      {5, 4, {4, 3}, {{4, 2}, {3, 3}}},
      // Inside: an even row leans left above and below, an odd row right.
      {5, 5, {2, 2}, {{1, 1}, {2, 1}, {3, 2}, {2, 3}, {1, 3}, {1, 2}}},
      {5, 5, {2, 1}, {{2, 0}, {3, 0}, {3, 1}, {3, 2}, {2, 2}, {1, 1}}},
      // -1 is outside: of a place left of the board only its right neighbour is inside.
      {5, 5, {-1, 0}, {{0, 0}}},
      {1, 1, {0, 0}, {}},
  };
  // A fresh board per case, sized only by resize.
  for (const Case& c : cases) {
    Board board;
    board.resize(c.width, c.height);
    // out starts with a sentinel {9,9} that no expected list contains, so the equality proves
    // hex_neighbours clears out before appending. On 5x5 at even row {2,2}, it runs clockwise:
    // {1,1}, {2,1}, {3,2}, {2,3}, {1,3}, {1,2}.
    CellList out{{9, 9}};
    hex_neighbours(board, c.at, out);
    EXPECT_EQ(out, c.expected) << c.at.x << "," << c.at.y << " on " << c.width << "x" << c.height;
  }
}

// CellSet iterates by row first: {5,0} comes before {1,1} although its column is larger.
TEST(CellIndex, OrdersByRowThenColumnAndDefaultsToNoPosition) {
  const CellSet set{{2, 1}, {0, 2}, {5, 0}, {1, 1}};
  EXPECT_EQ(CellList(set.begin(), set.end()), (CellList{{5, 0}, {1, 1}, {2, 1}, {0, 2}}));
  EXPECT_FALSE(CellIndex().valid());
  EXPECT_EQ(CellIndex(), CellIndex(-1, -1));
}

// resize fills the grid with empty cells carrying kShapeCell. contains() is false one past the
// last column and for any negative row.
TEST(Board, ResizeMakesDefaultCellsAndSetCopiesEveryField) {
  Board board;
  board.resize(3, 2);
  ASSERT_EQ(board.width(), 3);
  ASSERT_EQ(board.height(), 2);
  EXPECT_EQ(board.at(2, 1).kind(), kEmptyCell);
  EXPECT_EQ(board.at(2, 1).flags(), kShapeCell);
  EXPECT_TRUE(board.contains(2, 1));
  EXPECT_FALSE(board.contains(3, 0));
  EXPECT_FALSE(board.contains(0, -1));

  Cell source(4, kStateIll);
  source.set_text("bomb");
  source.set_mark(true);
  // The address is taken before set, so the checks below prove set overwrites the existing cell,
  // id included, instead of replacing its storage.
  Cell* place = &board.at(1, 1);
  board.set(1, 1, source);
  EXPECT_EQ(place, &board.at(1, 1)) << "set copies into the place";
  EXPECT_EQ(place->id(), source.id());
  EXPECT_TRUE(place->mark());
  EXPECT_EQ(place->text(), "bomb");
  EXPECT_EQ(&board.at(CellIndex(1, 1)), place);
}

// ---------------------------------------------------------------------------------------------
// Records

// A cell record as written by hand.
Bytes cell_bytes(int version, int kind, int state, int counter, int cover, int flags,
                 const std::string* text) {
  // A record is six int32 fields in this order, then the text only when one is given. Passing null
  // gives the version-0 form, which carries no text.
  Bytes b;
  b.i32(version).i32(kind).i32(state).i32(counter).i32(cover).i32(flags);
  if (text) b.text(*text);
  return b;
}

// The expected bytes show state kStateDead as 2 and cover kCoverIce as 4. The mark and the id set
// here are not part of the record.
TEST(CellRecord, IsVersionOneWithTheFieldsInRecordOrder) {
  Cell cell(3, kStateDead);
  cell.set_counter(7);
  cell.set_cover(kCoverIce);
  cell.set_flags(33);
  cell.set_text("x2");
  cell.set_mark(true);
  MemoryOut out;
  cell.write(out.stream);
  const std::string text = "x2";
  EXPECT_EQ(out.bytes(), cell_bytes(1, 3, 2, 7, 4, 33, &text).str());
}

// Both records are followed by the sentinel 1234. Reading it back proves cell.read stopped at the
// record's end: a version-0 read that looked for text would swallow the sentinel.
TEST(CellRecord, ReadsTheTextOnlyAfterAVersionAboveZeroAndKeepsItsOwnId) {
  const std::string bonus = "sota";
  Bytes v1 = cell_bytes(1, 5, 1, 2, 2, 5, &bonus);
  v1.i32(1234);
  Bytes v0 = cell_bytes(0, 5, 1, 2, 2, 5, nullptr);
  v0.i32(1234);
  for (const Bytes* bytes : {&v1, &v0}) {
    // With the saved-data mask a failed read raises, so a misread fails this test loudly instead
    // of leaving defaults.
    MemoryIn in(bytes->str(), Stream::kSavedDataMask);
    Cell cell;
    // The id is taken before reading, because read must leave it as it was.
    const int id = cell.id();
    cell.read(in.stream);
    int after = 0;
    in.stream >> after;
    EXPECT_EQ(after, 1234) << "the record ends where it should";
    EXPECT_EQ(cell.kind(), 5);
    EXPECT_EQ(cell.state(), kStateIll);
    EXPECT_EQ(cell.counter(), 2);
    EXPECT_EQ(cell.cover(), kCoverWeb);
    EXPECT_EQ(cell.flags(), 5);
    EXPECT_EQ(cell.text(), bytes == &v1 ? "sota" : "");
    EXPECT_EQ(cell.id(), id) << "ids are not stored";
  }
}

// next_cell_id reports the id the next Cell will receive without using it up: a gets first and b
// gets first + 1.
TEST(CellRecord, IdsAreRenewedOnEveryConstructionAndKeptByCopies) {
  const int first = next_cell_id();
  Cell a;
  Cell b(2);
  EXPECT_EQ(a.id(), first);
  EXPECT_EQ(b.id(), first + 1);
  Cell copy = b;
  EXPECT_EQ(copy.id(), b.id());
  // assign copies the id as well, the same as the copy constructor.
  a.assign(b);
  EXPECT_EQ(a.id(), b.id());

  // A board read twice from the same bytes has new ids each time.
  const std::string none;
  // A one-cell board record: a leading 0, the count 1, the cell, then the two sizes, both 1.
  const Bytes record =
      Bytes().i32(0).i32(1).append(cell_bytes(1, 0, 0, 0, 0, 1, &none)).i32(1).i32(1);
  Board one, two;
  MemoryIn in1(record.str()), in2(record.str());
  one.read(in1.stream);
  two.read(in2.stream);
  ASSERT_TRUE(in1.stream.ok() && in2.stream.ok());
  // Each read builds new cells, so the second board's ids are higher even though the bytes are the
  // same.
  EXPECT_GT(two.at(0, 0).id(), one.at(0, 0).id());
}

TEST(BoardRecord, GoldenBytesAndTheLongCountForm) {
  Board board = board_from_text(R"(
     0 G
      .i #
  )");
  board.at(0, 0).set_text("l");
  MemoryOut out;
  board.write(out.stream);
  const std::string l = "l", none;
  const Bytes cells = Bytes()
                          .append(cell_bytes(1, 0, 0, 0, 0, 1, &l))
                          .append(cell_bytes(1, 10, 0, 0, 0, 1, &none))
                          .append(cell_bytes(1, 9, 1, 0, 0, 1, &none))
                          .append(cell_bytes(1, 9, 0, 0, 0, 0, &none));
  // The count 4 is the product of the two sizes. The cells come in board order, before the sizes.
  EXPECT_EQ(out.bytes(), Bytes().i32(0).i32(4).append(cells).i32(2).i32(2).str());

  // A count of -2: the count follows in the next int32.
  MemoryIn in(Bytes().i32(0).i32(-2).i32(4).append(cells).i32(2).i32(2).i32(77).str(),
              Stream::kSavedDataMask);
  Board read;
  read.read(in.stream);
  int after = 0;
  in.stream >> after;
  EXPECT_EQ(after, 77);
  EXPECT_EQ(board_to_text(read), board_to_text(board));
}

// Each damaged record is read twice. The plain stream must report failure through ok(), and the
// masked stream must throw Failure. Both times the board text and its cell storage must stay as
// they were, so the whole record has to be checked before anything is applied.
TEST(BoardRecord, DamagedRecordsFailTheStreamAndLeaveTheBoardAsItWas) {
  const std::string none;
  const auto one_cell = [&](int kind, int state, int cover) {
    return Bytes()
        .i32(0)
        .i32(1)
        .append(cell_bytes(1, kind, state, 0, cover, 1, &none))
        .i32(1)
        .i32(1);
  };
  const Bytes plain = cell_bytes(0, 1, 0, 0, 0, 1, nullptr);
  struct Case {
    const char* what;
    Bytes bytes;
  };
  // "negative sizes whose product fits": -1 times -1 is 1, which matches the count 1, yet it is
  // still refused, so the sign of each size is checked and not only their product.
  const Case cases[] = {
      {"kind 8 is never used", one_cell(8, 0, 0)},
      {"kind past grass", one_cell(11, 0, 0)},
      {"negative kind", one_cell(-1, 0, 0)},
      {"state past dead", one_cell(1, 3, 0)},
      {"cover past butterfly", one_cell(1, 0, 6)},
      {"negative cover", one_cell(1, 0, -1)},
      {"count other than width x height",
       Bytes().i32(0).i32(2).append(plain).append(plain).i32(3).i32(1)},
      {"negative size", Bytes().i32(0).i32(0).i32(-1).i32(0)},
      {"negative sizes whose product fits", Bytes().i32(0).i32(1).append(plain).i32(-1).i32(-1)},
      {"negative count", Bytes().i32(0).i32(-3)},
      {"count beyond the data", Bytes().i32(0).i32(1000).append(plain)},
      {"short cell", Bytes().i32(0).i32(1).i32(1).i32(2)},
  };
  for (const Case& c : cases) {
    Board board = board_from_text("3 4\n 5 6");
    const std::string before = board_to_text(board);
    // A failed read must not reallocate: the first cell keeps its address.
    const Cell* storage = &board.at(0, 0);
    MemoryIn quiet(c.bytes.str());
    board.read(quiet.stream);
    EXPECT_FALSE(quiet.stream.ok()) << c.what;
    EXPECT_EQ(board_to_text(board), before) << c.what;
    EXPECT_EQ(&board.at(0, 0), storage) << c.what;

    MemoryIn raising(c.bytes.str(), Stream::kSavedDataMask);
    EXPECT_THROW(board.read(raising.stream), Failure) << c.what;
    EXPECT_EQ(board_to_text(board), before) << c.what;
  }
}

// The 2 x 3 record has the same six cells as the 3 x 2 board, so the read reshapes the board
// without moving its storage. In row 2, "3 2", the cell at x = 1 has kind 2.
TEST(BoardRecord, ASoundRecordOfNoMoreCellsKeepsTheStorageInPlace) {
  Board board = board_from_text("1 2 3\n 4 5 6");
  const Cell* storage = &board.at(0, 0);
  MemoryOut out;
  board_from_text("7 6\n 5 4\n3 2").write(out.stream);
  MemoryIn in(out.bytes(), Stream::kSavedDataMask);
  board.read(in.stream);
  EXPECT_EQ(board.width(), 2);
  EXPECT_EQ(board.height(), 3);
  EXPECT_EQ(&board.at(0, 0), storage);
  EXPECT_EQ(board.at(1, 2).kind(), 2);
}

// ---------------------------------------------------------------------------------------------
// Board files

class BoardFile : public ::testing::Test {
 protected:
  // The stream header is written ahead of the board record, and flush runs before the bytes are
  // taken. The file is stored as board.dat in the temporary directory, and its path is returned.
  std::string file_of(const Board& board) {
    MemoryOut out;
    out.stream.write_header();
    board.write(out.stream);
    out.stream.flush();
    return dir.write("board.dat", out.bytes());
  }

  testing_support::TempDir dir;
};

// When the sizes match, the file is copied into the existing cells, so an address held from before
// the read still points at (2,0), which now holds the grass cell "G".
TEST_F(BoardFile, OfTheSameSizeIsCopiedIntoTheCellsInPlace) {
  Board level = board_from_text("0 1 2\n 3 4 5");
  // The views and the locks of a running level hold the cells by address.
  const Cell* shown = &level.at(2, 0);
  const std::string path = file_of(board_from_text("7 7 G\n #@bomb .i 6"));
  ASSERT_TRUE(read_board_file(path, level));
  EXPECT_EQ(board_to_text(level), board_to_text(board_from_text("7 7 G\n #@bomb .i 6")));
  EXPECT_EQ(shown, &level.at(2, 0));
  EXPECT_EQ(shown->kind(), kGrassCell);
}

// Three failures in turn: a 2 x 3 file for a 3 x 2 board, which also logs the mismatch; a file cut
// short; and a missing file. Each returns false and leaves the level's text unchanged.
TEST_F(BoardFile, OfAnotherSizeOrDamagedOrMissingChangesNothing) {
  Board level = board_from_text("0 1 2\n 3 4 5");
  const std::string before = board_to_text(level);
  testing_support::LogCapture log;

  EXPECT_FALSE(read_board_file(file_of(board_from_text("0 1\n 2 3\n4 5")), level));
  EXPECT_NE(log.text().find("does not fit a board of 3 x 2"), std::string::npos) << log.text();
  EXPECT_EQ(board_to_text(level), before);

  std::string damaged = testing_support::TempDir::read(file_of(board_from_text("1 1 1\n 1 1 1")));
  // Dropping the last six bytes cuts the end of the board record.
  damaged.resize(damaged.size() - 6);
  EXPECT_FALSE(read_board_file(dir.write("short.dat", damaged), level));
  EXPECT_EQ(board_to_text(level), before);

  EXPECT_FALSE(read_board_file(dir.file("none.dat"), level));
  EXPECT_EQ(board_to_text(level), before);
}

// Parsing and printing round-trip exactly, the busy and falling marks included when places are
// passed. Every column here is seven characters wide, and odd rows start three spaces in.
TEST(BoardText, PrintsWhatItReadsWithOddRowsIndented) {
  const std::string text =
      "0      Gw     #      .*v\n"
      "   3i:5   4d     5@bomb 6c:33\n";
  const testing_support::BoardText parsed = testing_support::parse_board_text(text);
  Board board = parsed.board;
  CellLocks places(board);
  testing_support::apply_busy_marks(parsed, places);
  EXPECT_EQ(board_to_text(board, &places), text);
  EXPECT_TRUE(places.is_busy({3, 0}));
  EXPECT_TRUE(places.is_falling({3, 0}));
  // The ":5" suffix on "3i:5" at {0,1} sets the flags to 5.
  EXPECT_EQ(board.at(0, 1).flags(), 5);
  // A short row and an unknown letter are both refused with invalid_argument.
  EXPECT_THROW(board_from_text("0 1\n 2"), std::invalid_argument);
  EXPECT_THROW(board_from_text("0 q"), std::invalid_argument);
}

}  // namespace

// The fairy's binds: a bound cell's bind picture goes with it, and their record reads back,
// keeps the binds it marks as gone, loads an earlier save's shorter map and refuses damage.
#include "petalis/board/FairyBinds.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "vorna/stream_bytes_fixture.h"

namespace {

using namespace vorna::petalis;

// The record of a fairy whose binds 2 and 5 are dropped, with the map of every bind cell (in
// board order) or, as earlier saves wrote it, without the cells of the dropped binds.
std::string dropped_record(bool every_cell) {
  stream_test::Bytes bytes;
  bytes.i32(0).i32(every_cell ? 6 : 4);
  bytes.i32(2).i32(3).i32(0).i32(5).i32(3).i32(1);
  if (every_cell) bytes.i32(2).i32(5).i32(5).i32(5).i32(5).i32(2);
  bytes.i32(3).i32(7).i32(4).i32(4).i32(7).i32(3);
  bytes.i32(6).raw(std::string("\1\1\0\1\1\0", 6));
  return bytes.str();
}

const std::map<CellIndex, int> kEveryBindCell = {{{2, 3}, 0}, {{5, 3}, 1}, {{5, 5}, 2},
                                                 {{4, 7}, 3}, {{3, 7}, 4}, {{2, 5}, 5}};

std::string written(const FairyBinds& binds) {
  stream_test::MemoryOut out;
  binds.write(out.stream);
  return out.bytes();
}

TEST(FairyBinds, ABoundCellTakesOnlyItsBindsPictureAlong) {
  FairyBinds binds;
  EXPECT_EQ(binds.binds(), kEveryBindCell);
  EXPECT_FALSE(binds.drop({0, 0})) << "a cell without a bind";
  EXPECT_TRUE(binds.drop({5, 5}));
  EXPECT_FALSE(binds.shown()[2]);
  EXPECT_TRUE(binds.shown()[1]);
  EXPECT_FALSE(binds.drop({5, 5})) << "gone already";
  EXPECT_TRUE(binds.drop({2, 5}));
  EXPECT_FALSE(binds.shown()[5]);
  EXPECT_EQ(binds.binds(), kEveryBindCell) << "the cells stay bound";

  const std::string bytes = written(binds);
  EXPECT_EQ(bytes.size(), 90u);
  EXPECT_EQ(bytes, dropped_record(true));
  FairyBinds again;
  stream_test::MemoryIn in(bytes);
  again.read(in.stream);
  EXPECT_TRUE(in.stream.ok());
  EXPECT_EQ(in.stream.remaining(), 0);
  EXPECT_EQ(again.binds(), binds.binds());
  EXPECT_EQ(again.shown(), binds.shown());
  EXPECT_FALSE(again.drop({5, 5}));
}

// A save of an earlier version, which left the dropped binds' cells out of the map, loads as the
// same fairy and is saved again with every cell.
TEST(FairyBinds, AnEarlierSaveWithoutTheDroppedCellsLoadsWhole) {
  const std::string earlier = dropped_record(false);
  ASSERT_EQ(earlier.size(), 66u);
  FairyBinds binds;
  stream_test::MemoryIn in(earlier);
  binds.read(in.stream);
  EXPECT_TRUE(in.stream.ok());
  EXPECT_EQ(in.stream.remaining(), 0);
  EXPECT_EQ(binds.binds(), kEveryBindCell);
  EXPECT_EQ(binds.shown(), (std::vector<bool>{true, true, false, true, true, false}));
  EXPECT_FALSE(binds.drop({2, 5}));
  EXPECT_TRUE(binds.drop({2, 3}));
  EXPECT_EQ(written(binds).size(), 90u);
}

TEST(FairyBinds, ReadsBindsAndFlagsAndRefusesDamage) {
  // Two bound cells, bind 1 dropped; the flags given with the -2 count form and a seventh flag.
  const std::string good = stream_test::Bytes()
                               .i32(0)
                               .i32(2)
                               .i32(1)
                               .i32(0)
                               .i32(0)
                               .i32(2)
                               .i32(3)
                               .i32(1)
                               .i32(-2)
                               .i32(7)
                               .raw(std::string("\1\0\1\1\1\1\0", 7))
                               .str();
  FairyBinds binds;
  {
    stream_test::MemoryIn in(good);
    binds.read(in.stream);
    EXPECT_TRUE(in.stream.ok());
  }
  EXPECT_EQ(binds.binds(), (std::map<CellIndex, int>{{{1, 0}, 0}, {{2, 3}, 1}}));
  EXPECT_FALSE(binds.shown()[1]);
  EXPECT_FALSE(binds.drop({2, 3})) << "a dropped bind keeps its cell and stays dropped";
  struct Bad {
    const char* what;
    std::string bytes;
  };
  for (const Bad& bad :
       {Bad{"bind out of range", stream_test::Bytes().i32(0).i32(1).i32(0).i32(0).i32(6).str()},
        Bad{"count past the data", stream_test::Bytes().i32(0).i32(1000).str()},
        Bad{"negative count", stream_test::Bytes().i32(0).i32(-5).str()},
        Bad{"short flags", stream_test::Bytes().i32(0).i32(0).i32(6).u8(1).str()}}) {
    SCOPED_TRACE(bad.what);
    stream_test::MemoryIn in(bad.bytes);
    binds.read(in.stream);
    EXPECT_FALSE(in.stream.ok());
    EXPECT_EQ(binds.binds().size(), 2u);  // unchanged
  }
}

}  // namespace

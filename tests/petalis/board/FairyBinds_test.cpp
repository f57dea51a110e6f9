// The fairy's binds: a bound cell's bind goes with it, and their record reads back, drops the
// binds it marks as gone and refuses damage.
#include "petalis/board/FairyBinds.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "vorna/stream_bytes_fixture.h"

namespace {

using namespace vorna::petalis;

TEST(FairyBinds, ABoundCellTakesItsBindAlong) {
  FairyBinds binds;
  ASSERT_EQ(binds.binds().size(), 6u);
  EXPECT_FALSE(binds.drop({0, 0})) << "a cell without a bind";
  EXPECT_TRUE(binds.drop({2, 3}));
  EXPECT_EQ(binds.binds().count({2, 3}), 0u);
  EXPECT_FALSE(binds.shown()[0]);
  EXPECT_TRUE(binds.shown()[1]);
  EXPECT_FALSE(binds.drop({2, 3})) << "gone already";
  EXPECT_TRUE(binds.drop({5, 5}));
  EXPECT_FALSE(binds.shown()[2]);
  EXPECT_EQ(binds.binds().size(), 4u);

  stream_test::MemoryOut out;
  binds.write(out.stream);
  FairyBinds again;
  stream_test::MemoryIn in(out.bytes());
  again.read(in.stream);
  EXPECT_TRUE(in.stream.ok());
  EXPECT_EQ(in.stream.remaining(), 0);
  EXPECT_EQ(again.binds(), binds.binds());
  EXPECT_EQ(again.shown(), binds.shown());
}

TEST(FairyBinds, ReadsBindsDropsUnshownOnesAndRefusesDamage) {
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
  EXPECT_EQ(binds.binds(), (std::map<CellIndex, int>{{{1, 0}, 0}}));
  EXPECT_FALSE(binds.shown()[1]);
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
    EXPECT_EQ(binds.binds().size(), 1u);  // unchanged
  }
}

}  // namespace

// Born ice: sources freeze a plain neighbour every few turns, each growth one turn later.
#include "petalis/board/BornIceManager.h"

#include <gtest/gtest.h>

#include "petalis/board/CellGenerator.h"
#include "petalis/view/CellView.h"
#include "support/petalis/BoardMove.h"
#include "vorna/Random.h"
#include "vorna/stream_bytes_fixture.h"
#include "vorna/stream_operators.h"

namespace {

using namespace board_test;
using stream_test::Bytes;

// Pairs a board-test Move built from board text with a BornIceManager on that move's level, and
// collects the sources right after construction so each test starts from the iced cells the text
// places.
struct Ice {
  explicit Ice(const std::string& text) : move(text, script({})), born(move.level()) {
    born.init_sources();
  }
  void turns(int n) {
    // Each call reports one finished turn to the manager, with the second argument
    // default-constructed.
    for (int i = 0; i < n; ++i) born.on_turn_done(move.manager(), {});
  }
  Move move;
  BornIceManager born;
};

// A seed whose first growth draws (after one neighbour pick) a value below or above 0.1.
unsigned seed_for(bool ice) {
  // Tries seeds from 1 upward and loops forever if none matches; the discarded vorna::rand()
  // stands for the neighbour pick drawn before the probability test.
  for (unsigned seed = 1;; ++seed) {
    vorna::srand(seed);
    vorna::rand();
    if ((rand_float() < 0.1f) == ice) return seed;
  }
}

TEST(BornIceManager, SourcesAreTheIcedPlacesRowByRow) {
  // The sources come back in row order, (0,0), then (2,1), then (1,2), and a fresh source starts
  // with countdown 5 and grown 0.
  Ice ice("1c:33 2 3\n 4 5 6c:33\n0 1c:33 2");
  ASSERT_EQ(ice.born.sources().size(), 3u);
  EXPECT_EQ(ice.born.sources()[0], (BornIceManager::Source{{0, 0}, 5, 0}));
  EXPECT_EQ(ice.born.sources()[1].position, CellIndex(2, 1));
  EXPECT_EQ(ice.born.sources()[2].position, CellIndex(1, 2));
}

TEST(BornIceManager, GrowthAfterFiveThenSixThenSevenTurns) {
  // A seed whose growths stay snowflakes adds no sources. The steps trace the interval growing by
  // one per growth: 4 turns leave countdown 1, the fifth grows and resets it to 6, six more grow
  // again with 7, and seven more give the third growth with 8.
  vorna::srand(seed_for(false));
  Ice ice("1 2 3\n 4 5c:33 6\n0 1 2");
  struct Step {
    int turns;
    int grown;
    int countdown;
  };
  for (const Step& s :
       {Step{4, 0, 1}, Step{1, 1, 6}, Step{5, 1, 1}, Step{1, 2, 7}, Step{7, 3, 8}}) {
    ice.turns(s.turns);
    ASSERT_FALSE(ice.born.sources().empty());
    EXPECT_EQ(ice.born.sources()[0].grown, s.grown);
    EXPECT_EQ(ice.born.sources()[0].countdown, s.countdown);
  }
  // Each of the three growths plays exactly one of the two sounds, whichever cover it got.
  EXPECT_EQ(
      std::count(ice.move.sounds.begin(), ice.move.sounds.end(),
                 "data/sounds/board/born_snowflake") +
          std::count(ice.move.sounds.begin(), ice.move.sounds.end(), "data/sounds/board/born_ice"),
      3);
}

TEST(BornIceManager, AGrowthIsIceOnlyBelowTheProbability) {
  for (const bool want_ice : {true, false}) {
    // Seeded once the level has drawn its first butterfly countdown.
    const unsigned seed = seed_for(want_ice);
    Ice ice("1 2 3\n 4 5c:33 6\n0 1 2");
    vorna::srand(seed);
    const int refreshed = ice.move.view().at(0, 0).refresh_count();
    ice.turns(5);
    // Every neighbour is plain, so the first pick is taken.
    int grown = 0;
    // These are the six neighbours of (1,1) on this board; (0,0) is not among them, so its refresh
    // count is the baseline.
    for (const CellIndex& p : {CellIndex(1, 0), CellIndex(2, 0), CellIndex(2, 1), CellIndex(2, 2),
                               CellIndex(1, 2), CellIndex(0, 1)}) {
      const Cell& cell = ice.move.level().board().at(p);
      if (cell.cover() == kCoverNone) continue;
      ++grown;
      EXPECT_EQ(cell.cover(), want_ice ? kCoverIce : kCoverSnowflake);
      EXPECT_EQ(cell.flags(), want_ice ? 0x21 : 0x09);
      EXPECT_EQ(ice.move.view().at(p).refresh_count(), refreshed + 1);
    }
    EXPECT_EQ(grown, 1);
    if (want_ice) {
      // An ice growth becomes a source itself, appended after the original.
      ASSERT_EQ(ice.born.sources().size(), 2u);
      EXPECT_EQ(ice.born.sources()[1].countdown, 5) << "a new source skips its birth turn";
    } else {
      EXPECT_EQ(ice.born.sources().size(), 1u) << "a snowflake is no source";
    }
  }
}

TEST(BornIceManager, ASourceWithoutAPlainNeighbourTriesEveryTurn) {
  // Covered, ill, carrying a bonus, busy, grass and a second flag: none may freeze.
  Ice ice("1s 2w 3\n 4i 5c:33 6@cut\n0 1* G");
  // These shape flags keep the one plain neighbour at (2,0) from freezing until they are reset to
  // kShapeCell alone.
  ice.move.level().board().at(2, 0).set_flags(kShapeCell | kShapeEntry);
  ice.turns(9);
  ASSERT_EQ(ice.born.sources().size(), 1u);
  EXPECT_EQ(ice.born.sources()[0].grown, 0);
  // The countdown keeps falling while no neighbour qualifies, 5 - 9 = -4, and is not held at zero.
  EXPECT_EQ(ice.born.sources()[0].countdown, -4);
  ice.move.level().board().at(2, 0).set_flags(kShapeCell);
  ice.turns(1);
  EXPECT_EQ(ice.born.sources()[0].grown, 1);
  EXPECT_NE(ice.move.level().board().at(2, 0).cover(), kCoverNone);
}

TEST(BornIceManager, RemovingTheIcedCellEndsItsSource) {
  Ice ice("1c:33 2s\n 4 5c:33");
  // (1,0) holds a snowflake, which is not a source, so removing it leaves both sources.
  ice.born.on_cell_removed(ice.move.manager(), {1, 0});
  EXPECT_EQ(ice.born.sources().size(), 2u) << "a snowflake ends nothing";
  ice.born.on_cell_removed(ice.move.manager(), {0, 0});
  ASSERT_EQ(ice.born.sources().size(), 1u);
  EXPECT_EQ(ice.born.sources()[0].position, CellIndex(1, 1));
}

TEST(BornIceManager, TheRecordReadsBackByteForByte) {
  Ice ice("1c:33 2\n 4 5c:33");
  ice.turns(5);
  // The record is a 0, the count, then five int32s per source: a 0, x, y, countdown and grown.
  // After five turns both sources have grown once with countdown 6.
  const std::string expected = Bytes()
                                   .i32(0)
                                   .i32(2)
                                   .i32(0)
                                   .i32(0)
                                   .i32(0)
                                   .i32(6)
                                   .i32(1)
                                   .i32(0)
                                   .i32(1)
                                   .i32(1)
                                   .i32(6)
                                   .i32(1)
                                   .str();
  stream_test::MemoryOut out;
  ice.born.write(out.stream);
  EXPECT_EQ(out.bytes(), expected);

  // The reading board has no ice, so its sources come only from the record, and writing them again
  // must give the same bytes.
  Ice back("1 2\n 4 5");
  stream_test::MemoryIn in(expected);
  back.born.read(in.stream);
  EXPECT_EQ(back.born.sources(), ice.born.sources());
  stream_test::MemoryOut again;
  back.born.write(again.stream);
  EXPECT_EQ(again.bytes(), expected);
}

TEST(BornIceManager, ADamagedRecordFailsAndKeepsTheSources) {
  struct Case {
    Bytes bytes;
    const char* why;
  };
  const Case cases[] = {
      {Bytes().i32(0).i32(1).i32(0).i32(2).i32(0).i32(5).i32(0), "x outside the board"},
      {Bytes().i32(0).i32(1).i32(0).i32(0).i32(-1).i32(5).i32(0), "y outside the board"},
      {Bytes().i32(0).i32(-5), "a negative count"},
      {Bytes().i32(0).i32(3).i32(0).i32(0).i32(0).i32(5).i32(0), "a count beyond the bytes"},
  };
  for (const Case& c : cases) {
    // A failed read leaves the stream not ok and keeps the single source taken from the board.
    Ice ice("1c:33 2\n 4 5");
    stream_test::MemoryIn in(c.bytes.str());
    ice.born.read(in.stream);
    EXPECT_FALSE(in.stream.ok()) << c.why;
    EXPECT_EQ(ice.born.sources().size(), 1u) << c.why;
  }
  // -2 announces the count in the next int32.
  Ice ice("1 2\n 4 5");
  // After the announced count of 1, the five ints decode to the source at (1, 1) with countdown 3
  // and grown 2.
  stream_test::MemoryIn in(Bytes().i32(0).i32(-2).i32(1).i32(0).i32(1).i32(1).i32(3).i32(2).str());
  ice.born.read(in.stream);
  ASSERT_TRUE(in.stream.ok());
  EXPECT_EQ(ice.born.sources(), (std::vector<BornIceManager::Source>{{{1, 1}, 3, 2}}));
}

}  // namespace

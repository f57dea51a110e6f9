// New flowers drawn from a level's kinds with the program's random sequence.
#include "petalis/board/CellGenerator.h"

#include <gtest/gtest.h>

#include <vector>

#include "petalis/board/LevelData.h"
#include "vorna/Random.h"
#include "vorna/stream_bytes.h"

namespace {

using namespace vorna::petalis;
using stream_test::Bytes;
using stream_test::MemoryIn;
using stream_test::MemoryOut;
using vorna::io::Failure;
using vorna::io::Stream;

// Starts the output with a 99, so the test shows that kinds() replaces the vector's contents
// rather than appending.
std::vector<int> kinds_of(const CellGenerator& g) {
  std::vector<int> out{99};
  g.kinds(out);
  return out;
}

// A default level except for flowers_count, which the cases show as the number of kinds kept,
// capped at eight.
LevelDescription with_flowers(int count) {
  LevelDescription level;
  level.flowers_count = count;
  return level;
}

// From seed 1 the sequence starts 41, 18467, 6334, 26500, 19169, 15724, 11478, 29358.
TEST(SimpleCellGenerator, KeepsTheKindsLeftAfterOneDrawPerRemoval) {
  // A count of 8 or more keeps all eight kinds 0 to 7 without a draw; 0 and negative counts draw
  // eight times and keep none.
  const struct {
    int flowers_count;
    std::vector<int> kinds;
    int draws;
  } cases[] = {
      // 41 % 8 drops 1, 18467 % 7 drops 2, 6334 % 6 drops 6, 26500 % 5 drops 0, 19169 % 4
      // drops 4.
      {3, {3, 5, 7}, 5},
      {7, {0, 2, 3, 4, 5, 6, 7}, 1},
      {8, {0, 1, 2, 3, 4, 5, 6, 7}, 0},
      {9, {0, 1, 2, 3, 4, 5, 6, 7}, 0},
      {0, {}, 8},
      {-4, {}, 8},
  };
  for (const auto& c : cases) {
    vorna::srand(1);
    // rand_draws counts every draw, so the difference is what the generator cost.
    const auto before = vorna::rand_draws();
    SimpleCellGenerator generator(with_flowers(c.flowers_count));
    EXPECT_EQ(kinds_of(generator), c.kinds) << c.flowers_count;
    EXPECT_EQ(vorna::rand_draws() - before, uint64_t(c.draws)) << c.flowers_count;
  }
}

TEST(SimpleCellGenerator, EachCellCostsOneDrawAndNoneWithoutKinds) {
  vorna::srand(1);
  SimpleCellGenerator three(with_flowers(3));
  // 15724 % 3, 11478 % 3, 29358 % 3 pick indices 1, 0, 0 of {3, 5, 7}.
  const auto before = vorna::rand_draws();
  std::vector<int> made;
  for (int i = 0; i < 3; ++i) {
    // Each new cell is a plain flower with no cover and no text, of one of the kept kinds.
    const Cell cell = three.generate();
    EXPECT_EQ(cell.state(), kStateNormal);
    EXPECT_EQ(cell.cover(), kCoverNone);
    EXPECT_EQ(cell.flags(), kShapeCell);
    EXPECT_TRUE(cell.text().empty());
    made.push_back(cell.kind());
  }
  EXPECT_EQ(made, (std::vector<int>{5, 3, 3}));
  EXPECT_EQ(vorna::rand_draws() - before, 3u);

  // With no kinds there is nothing to pick from, so generate gives an empty cell and makes no
  // draw.
  SimpleCellGenerator none(with_flowers(0));
  const auto idle = vorna::rand_draws();
  EXPECT_EQ(none.generate().kind(), kEmptyCell);
  EXPECT_EQ(vorna::rand_draws(), idle);
}

TEST(SimpleCellGenerator, TheRecordReplacesTheKindsDrawnWhenTheLevelWasMade) {
  vorna::srand(1);
  SimpleCellGenerator three(with_flowers(3));
  MemoryOut out;
  three.write(out.stream);
  // The record holds a leading 0, the kind count 3, then the kinds in order.
  EXPECT_EQ(out.bytes(), Bytes().i32(0).i32(3).i32(3).i32(5).i32(7).str());

  SimpleCellGenerator all(with_flowers(8));
  // Reading replaces the eight kinds this generator was built with by the recorded ones.
  MemoryIn in(Bytes().i32(0).i32(-2).i32(2).i32(6).i32(1).str(), Stream::kSavedDataMask);
  all.read(in.stream);
  EXPECT_EQ(kinds_of(all), (std::vector<int>{6, 1}));

  // A count beyond the bytes left fails before anything is allocated.
  MemoryIn huge(Bytes().i32(0).i32(1 << 30).i32(1).str(), Stream::kSavedDataMask);
  EXPECT_THROW(all.read(huge.stream), Failure);
  EXPECT_EQ(kinds_of(all), (std::vector<int>{6, 1}));

  // 8, 9 and -1 fall outside the kinds 0 to 7; each failing read leaves the kinds from the last
  // good read.
  for (int bad : {8, 9, -1}) {
    MemoryIn damaged(Bytes().i32(0).i32(2).i32(1).i32(bad).str(), Stream::kSavedDataMask);
    EXPECT_THROW(all.read(damaged.stream), Failure) << bad;
    EXPECT_EQ(kinds_of(all), (std::vector<int>{6, 1})) << bad;
  }
}

// rand_float divides the integer draw by 32767, so the extreme draws give exactly 1 and 0.
TEST(RandFloat, IsTheDrawOver32767) {
  // The first draws after these seeds are 32767, 0 and 41.
  const struct {
    uint32_t seed;
    float value;
  } cases[] = {{30091, 1.0f}, {20057, 0.0f}, {1, 41.0f / 32767.0f}};
  for (const auto& c : cases) {
    vorna::srand(c.seed);
    EXPECT_EQ(rand_float(), c.value) << c.seed;
  }
}

}  // namespace

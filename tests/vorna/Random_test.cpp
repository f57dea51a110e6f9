#include "vorna/Random.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The first numbers of the classic sequence for seeds 1 and 0, and the counter of draws.
TEST(Random, FollowsTheClassicSequence) {
  struct Case {
    uint32_t seed;
    int expected[5];
  };
  const Case cases[] = {
      {1, {41, 18467, 6334, 26500, 19169}},
      {0, {38, 7719, 21238, 2437, 8855}},
  };
  for (const Case& c : cases) {
    vorna::srand(c.seed);
    const uint64_t before = vorna::rand_draws();
    for (int expected : c.expected) EXPECT_EQ(vorna::rand(), expected) << "seed " << c.seed;
    EXPECT_EQ(vorna::rand_draws() - before, 5u);
  }
}

TEST(Random, StaysInRangeAndReachesBothEnds) {
  vorna::srand(12345);
  bool saw_zero = false;
  bool saw_max = false;
  for (int i = 0; i < 1 << 20; ++i) {
    const int r = vorna::rand();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, vorna::kRandMax);
    saw_zero |= r == 0;
    saw_max |= r == vorna::kRandMax;
  }
  EXPECT_TRUE(saw_zero);
  EXPECT_TRUE(saw_max);
}

TEST(Random, StateRestoresTheSequence) {
  vorna::srand(7);
  vorna::rand();
  const uint32_t saved = vorna::rand_state();
  const int a = vorna::rand();
  const int b = vorna::rand();
  vorna::srand(saved);
  EXPECT_EQ(vorna::rand(), a);
  EXPECT_EQ(vorna::rand(), b);
}

// A lent sequence answers the classic numbers of its own seed and leaves the game's sequence
// where it was, on this thread only; scopes nest and give the outer sequence back.
TEST(Random, ALentSequenceLeavesTheGameSequenceAlone) {
  vorna::srand(7);
  vorna::rand();
  const uint32_t game_state = vorna::rand_state();
  const uint64_t game_draws = vorna::rand_draws();
  vorna::RandomSequence frame;
  frame.state = 1;
  {
    vorna::ScopedRandomSequence lent(frame);
    EXPECT_EQ(vorna::rand(), 41);
    {
      vorna::RandomSequence inner;
      vorna::ScopedRandomSequence nested(inner);
      vorna::srand(0);
      EXPECT_EQ(vorna::rand(), 38);
      EXPECT_EQ(vorna::rand_draws(), 1u);
    }
    EXPECT_EQ(vorna::rand(), 18467);
    EXPECT_EQ(vorna::rand_draws(), 2u);
    int other_thread = -1;
    std::thread([&] { other_thread = int(vorna::rand_state()); }).join();
    EXPECT_EQ(uint32_t(other_thread), game_state);
  }
  EXPECT_EQ(vorna::rand_state(), game_state);
  EXPECT_EQ(vorna::rand_draws(), game_draws);
  EXPECT_EQ(frame.draws, 2u);
  vorna::srand(game_state);
  const int next = vorna::rand();
  vorna::srand(7);
  vorna::rand();
  EXPECT_EQ(vorna::rand(), next);
}

}  // namespace

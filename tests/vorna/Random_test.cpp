#include "vorna/Random.h"

#include <gtest/gtest.h>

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

}  // namespace

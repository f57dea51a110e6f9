/*
 * Checks that a Ratio keeps its two numbers reduced and that its < compares in integer division.
 */
#include <gtest/gtest.h>

#include "lark/Ratio.h"

namespace Lark {
namespace {

TEST(Ratio, StoresReducedValues) {
  struct Case {
    int n, d, rn, rd;
  };
  // 1680:1050 share 210, giving 8:5; a zero side turns the other into 1 (0:5 to 0:1, 7:0 to 1:0),
  // and 13:7 stays as it is.
  const Case cases[] = {{800, 600, 4, 3}, {1680, 1050, 8, 5}, {0, 5, 0, 1},
                        {7, 0, 1, 0},     {1280, 1024, 5, 4}, {13, 7, 13, 7}};
  for (const Case& c : cases) {
    Ratio r(c.n, c.d);
    EXPECT_EQ(r.mNumerator, c.rn) << c.n << ":" << c.d;
    EXPECT_EQ(r.mDenominator, c.rd) << c.n << ":" << c.d;
  }
  EXPECT_EQ(Ratio(), Ratio(1, 1));
  Ratio r;
  r.Set(1920, 1200);
  EXPECT_EQ(r, Ratio(16, 10));
}

TEST(Ratio, NarrowerThanUsesIntegerDivision) {
  EXPECT_TRUE(Ratio(4, 3) < Ratio(16, 10));
  EXPECT_FALSE(Ratio(16, 10) < Ratio(4, 3));
  EXPECT_FALSE(Ratio(4, 3) < Ratio(4, 3));
  // 5:4 against 4:3 in integer division: 3 * 5 / 4 = 3 < 4.
  EXPECT_TRUE(Ratio(5, 4) < Ratio(4, 3));
}

}  // namespace
}  // namespace Lark

/*
 * Checks Rect intersection both ways round and as RectD, plus the all-zero defaults of Rect and
 * Point.
 */
#include <gtest/gtest.h>

#include "lark/Point.h"
#include "lark/Rect.h"

namespace Lark {
namespace {

TEST(Rect, Intersection) {
  struct Case {
    Rect a, b, expected;
  };
  // Rectangles that only touch give zero width at the shared edge, while rectangles apart on
  // either axis give all zeros rather than a negative size.
  const Case cases[] = {
      {{0, 0, 10, 10}, {10, 0, 10, 10}, {10, 0, 0, 10}},  // touching: empty at the shared edge
      {{0, 0, 10, 10}, {11, 0, 5, 5}, {0, 0, 0, 0}},      // apart: all zero
      {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
      {{-5, -5, 10, 10}, {0, 0, 100, 100}, {0, 0, 5, 5}},
      {{2, 3, 4, 5}, {0, 0, 100, 100}, {2, 3, 4, 5}},
      {{0, 0, 10, 10}, {0, 12, 10, 10}, {0, 0, 0, 0}},  // apart vertically only
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.Intersection(c.b), c.expected);
    EXPECT_EQ(c.b.Intersection(c.a), c.expected);
    EXPECT_EQ(RectD(c.a).Intersection(RectD(c.b)), RectD(c.expected));
  }
  // The overlap runs from 1.25 to the first's right edge 2.5, width 1.25, and from 0.5 to 2 down,
  // height 1.5.
  EXPECT_EQ(RectD(0.5, 0, 2, 2).Intersection(RectD(1.25, 0.5, 9, 9)), RectD(1.25, 0.5, 1.25, 1.5));
  EXPECT_EQ(Rect(), Rect(0, 0, 0, 0));
  EXPECT_EQ(Point(), Point(0, 0));
}

}  // namespace
}  // namespace Lark

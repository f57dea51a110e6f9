/*
 * Checks the 2D point, vector and dimension types of the math library. Float points round to int
 * points by adding a half and truncating, while plain conversions only truncate. Integer distance
 * is truncated and stays correct where the squares pass 32 bits. The arithmetic and scaling tests
 * run for both int and float. Float rotation is checked against known angles, and Dimensions2 is
 * bit-cast to an int point.
 */
#include "vorna/math/Vector2.h"

#include <gtest/gtest.h>

#include <bit>
#include <numbers>

namespace {

using vorna::math::Dimensions2;
using vorna::math::Point2;
using vorna::math::Vector2;

// Truncation after adding a half rounds negative halves upward. For example, −2.5 + 0.5 = −2 and
// −0.5 + 0.5 = 0, but 2.5 becomes 3. For −8388609 the sum −8388608.5 truncates to −8388608.
TEST(Point2Test, FromFloatAddsAHalfAndTruncatesTowardZero) {
  struct Case {
    Point2<float> in;
    Point2<int> out;
  };
  const Case cases[] = {
      {{-1.7f, 2.5f}, {-1, 3}},
      {{0.5f, -0.5f}, {1, 0}},
      {{-1.5f, -2.5f}, {-1, -2}},
      {{-0.6f, 1.49f}, {0, 1}},
      // The largest float below a half does not round up.
      {{0.49999997f, -0.49999997f}, {0, 0}},
      // Above 2^23 a float sum would round to even; the half is added exactly.
      {{8388609.0f, -8388609.0f}, {8388609, -8388608}},
      {{1e9f, -1e9f}, {1000000000, -999999999}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in.x << ", " << c.in.y);
    EXPECT_EQ(Point2<int>::from_float(c.in), c.out);
  }
}

TEST(Point2Test, ConvertsBetweenIntAndFloatForms) {
  EXPECT_EQ(Point2<float>::from_int(Point2<int>(3, -4)), Point2<float>(3.0f, -4.0f));
  EXPECT_EQ(Point2<float>(Point2<int>(-7, 8)), Point2<float>(-7.0f, 8.0f));
  // The plain conversion truncates, unlike from_float.
  EXPECT_EQ(Point2<int>(Point2<float>(-1.7f, 2.9f)), Point2<int>(-1, 2));
}

TEST(Point2Test, DistanceIsTruncatedAndDoesNotOverflow) {
  struct Case {
    Point2<int> a, b;
    int expected;
  };
  // Each pair is also checked in reverse order, so the result must not depend on the sign of the
  // differences.
  const Case cases[] = {
      {{0, 0}, {3, 4}, 5},
      {{-3, 0}, {0, -4}, 5},
      {{1, 1}, {2, 2}, 1},  // 1.414...
      {{5, 5}, {5, 5}, 0},
      {{2, 7}, {-1, 3}, 5},
      // 120000 squared does not fit in 32 bits.
      {{-60000, 0}, {60000, 0}, 120000},
      {{-40000, -40000}, {40000, 40000}, 113137},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.x << "," << c.a.y << " to " << c.b.x << "," << c.b.y);
    EXPECT_EQ(vorna::math::distance(c.a, c.b), c.expected);
    EXPECT_EQ(vorna::math::distance(c.b, c.a), c.expected);
  }
}

// The typed suite runs each test below once with int and once with float components.
template <class T>
class Vector2Arithmetic : public testing::Test {};
using Forms = testing::Types<int, float>;
TYPED_TEST_SUITE(Vector2Arithmetic, Forms);

TYPED_TEST(Vector2Arithmetic, PointsAndVectorsMoveInTheRightDirection) {
  using T = TypeParam;
  const Point2<T> from(2, 10);
  const Point2<T> to(5, 6);
  // between(from, to) is to − from, here (5 − 2, 6 − 10) = (3, −4), a 3-4-5 step. Its length is 5
  // in both forms.
  const Vector2<T> step = Vector2<T>::between(from, to);
  EXPECT_EQ(step, Vector2<T>(3, -4));
  EXPECT_EQ(to - from, step);
  EXPECT_EQ(from + step, to);
  EXPECT_EQ(to - step, from);

  Vector2<T> v(1, 2);
  v += step;
  EXPECT_EQ(v, Vector2<T>(4, -2));
  v -= Vector2<T>(1, 1);
  EXPECT_EQ(v, Vector2<T>(3, -3));
  EXPECT_EQ(v + step, Vector2<T>(6, -7));
  EXPECT_EQ(v - step, Vector2<T>(0, 1));
  EXPECT_EQ(-v, Vector2<T>(-3, 3));
  EXPECT_EQ(v * 2, Vector2<T>(6, -6));
  EXPECT_EQ(step.length(), 5.0f);
}

TYPED_TEST(Vector2Arithmetic, ScalesEachAxisByItsOwnFactor) {
  using T = TypeParam;
  Vector2<T> v(3, 4);
  // scaled returns a new vector and leaves v unchanged, while scale changes v in place. A factor
  // of 0 clears its axis.
  EXPECT_EQ(v.scaled(2, -1), Vector2<T>(6, -4));
  EXPECT_EQ(v, Vector2<T>(3, 4));
  v.scale(0, 3);
  EXPECT_EQ(v, Vector2<T>(0, 12));
}

// Kept out of the typed suite because the factors are fractions.
TEST(Vector2Test, ScalesByAFraction) {
  EXPECT_EQ(Vector2<float>(3, -5) * 0.5f, Vector2<float>(1.5f, -2.5f));
  EXPECT_EQ(Vector2<float>(1, 3).scaled(0.25f, 2.5f), Vector2<float>(0.25f, 7.5f));
}

// Positive angles turn x toward +y. For example, (2, 0) by 30° gives (2·cos 30°, 2·sin 30°) =
// (1.7320508, 1).
TEST(Vector2Test, RotatesCounterClockwiseTowardsPositiveY) {
  const float quarter = std::numbers::pi_v<float> / 2;
  struct Case {
    Vector2<float> in;
    float angle;
    Vector2<float> out;
  };
  const Case cases[] = {
      {{1, 0}, quarter, {0, 1}},   {{0, 1}, quarter, {-1, 0}},
      {{1, 0}, -quarter, {0, -1}}, {{3, 4}, std::numbers::pi_v<float>, {-3, -4}},
      {{3, 4}, 0, {3, 4}},         {{2, 0}, std::numbers::pi_v<float> / 6, {1.7320508f, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in.x << ", " << c.in.y << " by " << c.angle);
    Vector2<float> v = c.in;
    v.rotate(c.angle);
    EXPECT_NEAR(v.x, c.out.x, 1e-6f);
    EXPECT_NEAR(v.y, c.out.y, 1e-6f);
  }
  // A quarter turn carries the float rounding of the cosine, exactly.
  Vector2<float> v(1, 0);
  v.rotate(quarter);
  EXPECT_EQ(v, Vector2<float>(-4.37113883e-8f, 1));
}

// bit_cast only compiles for types of the same size, and the values show that width and height
// line up with x and y.
TEST(Dimensions2Test, SharesTheLayoutOfTheIntPoint) {
  const Dimensions2<int> size(640, 480);
  EXPECT_EQ(std::bit_cast<Point2<int>>(size), Point2<int>(640, 480));
  EXPECT_EQ(Dimensions2<int>(), Dimensions2<int>(0, 0));
}

}  // namespace

/*
 * Checks the 3D point and vector arithmetic for both int and float components, the identity
 * default of Quaternion, and how BoundsF grows. A point minus a point gives a vector, and a point
 * plus a vector gives a point. BoundsF.include takes the smaller value for the first two edges and
 * the larger for the last two, whether it is given a rectangle or a single point.
 */
#include "vorna/math/Vector3.h"

#include <gtest/gtest.h>

#include "vorna/math/BoundsF.h"
#include "vorna/math/Quaternion.h"

namespace {

using vorna::math::BoundsF;
using vorna::math::Point3;
using vorna::math::Vector3;

// Each typed test below runs once with int and once with float.
template <class T>
class Vector3Arithmetic : public testing::Test {};
using Forms = testing::Types<int, float>;
TYPED_TEST_SUITE(Vector3Arithmetic, Forms);

TYPED_TEST(Vector3Arithmetic, PointsAndVectorsMoveInTheRightDirection) {
  using T = TypeParam;
  const Point3<T> eye(1, 2, 3);
  const Point3<T> target(4, 0, 3);
  // (4 − 1, 0 − 2, 3 − 3) = (3, −2, 0).
  const Vector3<T> view = target - eye;
  EXPECT_EQ(view, Vector3<T>(3, -2, 0));
  EXPECT_EQ(eye + view, target);
  EXPECT_EQ(view + Vector3<T>(1, 1, 1), Vector3<T>(4, -1, 1));
  EXPECT_EQ(view - Vector3<T>(1, 1, 1), Vector3<T>(2, -3, -1));
  EXPECT_EQ(-view, Vector3<T>(-3, 2, 0));
  EXPECT_EQ(view * 3, Vector3<T>(9, -6, 0));
}

TEST(QuaternionTest, DefaultIsNoRotation) {
  const vorna::math::Quaternion<float> q;
  // w comes last, so (0, 0, 0, 1) is the rotation that changes nothing.
  EXPECT_EQ(q, (vorna::math::Quaternion<float>(0, 0, 0, 1)));
}

TEST(BoundsFTest, IncludeGrowsEachEdgeOnlyOutward) {
  BoundsF bounds(1, 2, 3, 4);
  bounds.include(2, 3, 2.5f, 3.5f);  // inside: nothing moves
  EXPECT_EQ(bounds, BoundsF(1, 2, 3, 4));
  // The first two edges keep the minimum and the last two the maximum: (min(1, 0), min(2, 5),
  // max(3, 2), max(4, 6)) = (0, 2, 3, 6).
  bounds.include(0, 5, 2, 6);
  EXPECT_EQ(bounds, BoundsF(0, 2, 3, 6));
  bounds.include(10, -1);  // a point is a rectangle of no size
  EXPECT_EQ(bounds, BoundsF(0, -1, 10, 6));
  bounds.include(-5, 3);
  EXPECT_EQ(bounds, BoundsF(-5, -1, 10, 6));
}

}  // namespace

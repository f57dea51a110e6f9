/*
 * Checks the 4×4 float matrix and its helpers against hand-built expected matrices: the identity,
 * element layout, products, in-place transforms, point and direction transforms, and the
 * axis-angle rotation matrix. Elements are stored row by row, and points are row vectors
 * multiplied from the left. In a product A × B, A therefore acts first, and a translation sits in
 * row three. Most checks compare floats exactly and rely on inputs whose arithmetic is exact;
 * rotations are compared within 2e-6 or against their known float rounding.
 */
#include "vorna/math/Matrix4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

#include "vorna/math/Trig.h"

namespace {

using vorna::math::Matrix3;
using vorna::math::Matrix4;
using vorna::math::Vector3;
using vorna::math::Vector4;

using V3 = Vector3<float>;

// A quarter turn in radians as a float; its cosine is not exactly 0, and the cases below account
// for that.
constexpr float kQuarter = std::numbers::pi_v<float> / 2;

// Compares element by element with float ==, so 0 and -0 are equal.
void expect_matrix_eq(const Matrix4& actual, const Matrix4& expected) {
  // A mismatch is reported as (row, column), following the row-by-row storage.
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(actual.m[i], expected.m[i]) << "element (" << i / 4 << ", " << i % 4 << ")";
}

// The identity with the offset in row three, which a row-vector point picks up through its w of 1.
Matrix4 translation(float x, float y, float z) {
  return Matrix4({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1});
}

Matrix4 diagonal(float a, float b, float c, float d) {
  return Matrix4({a, 0, 0, 0, 0, b, 0, 0, 0, 0, c, 0, 0, 0, 0, d});
}

// Places the 3×3 in the upper-left block and keeps the identity's last row and column, the form
// multiply_3x3 is expected to append.
Matrix4 embedded(const Matrix3& r) {
  return Matrix4({r.m[0], r.m[1], r.m[2], 0, r.m[3], r.m[4], r.m[5], 0,  //
                  r.m[6], r.m[7], r.m[8], 0, 0, 0, 0, 1});
}

// transform_point changes its argument in place, so the point is taken by value and returned.
V3 transformed(V3 v, const Matrix4& m) {
  vorna::math::transform_point(v, m);
  return v;
}

// A matrix with every element in play, including a column 3 that is not (0, 0, 0, 1), and
// values small enough that every product and sum below is exact.
const Matrix4 kGeneral({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});

TEST(Matrix4Test, DefaultIsTheIdentity) {
  const Matrix4 m;
  expect_matrix_eq(m, diagonal(1, 1, 1, 1));
  EXPECT_TRUE(m.is_identity());
  // A default Matrix3 must have a diagonal that sums to 3.
  EXPECT_EQ(Matrix3()(0, 0) + Matrix3()(1, 1) + Matrix3()(2, 2), 3.0f);
}

TEST(Matrix4Test, IsIdentityComparesEveryElementExactly) {
  // Nudging any single element by one float step, or setting it to NaN, must break the identity,
  // so no element may be skipped; NaN never compares equal.
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    Matrix4 m;
    m.m[i] = std::nextafter(m.m[i], 2.0f);  // the smallest float step up
    EXPECT_FALSE(m.is_identity());
    m = Matrix4();
    m.m[i] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(m.is_identity());
  }
  // -0.0 compares equal to 0, so an off-diagonal negative zero still counts as the identity.
  Matrix4 negative_zero;
  negative_zero(3, 0) = -0.0f;
  EXPECT_TRUE(negative_zero.is_identity());
  EXPECT_FALSE(kGeneral.is_identity());
}

// Element (row, col) is m[row * 4 + col]: (0, 3) is m[3] = 4 and (2, 1) is m[9].
TEST(Matrix4Test, ElementsAreStoredRowByRow) {
  EXPECT_EQ(kGeneral(0, 3), 4.0f);
  EXPECT_EQ(kGeneral(3, 0), 13.0f);
  EXPECT_EQ(kGeneral(2, 1), kGeneral.m[9]);
}

// Each element of the product is a row of the left factor times a column of the right. For
// example, element (0, 0) of kGeneral × b is 1·2 + 2·0 + 3·1 + 4·0 = 5.
TEST(Matrix4Test, MultiplySumsRowTimesColumn) {
  const Matrix4 b({2, 0, 1, 0, 0, 1, 0, 3, 1, 0, 0, 1, 0, 2, -1, 1});
  expect_matrix_eq(vorna::math::multiply(kGeneral, b),
                   Matrix4({5, 10, -3, 13, 17, 22, -3, 33, 29, 34, -3, 53, 41, 46, -3, 73}));
  expect_matrix_eq(vorna::math::multiply(b, kGeneral),
                   Matrix4({11, 14, 17, 20, 44, 48, 52, 56, 14, 16, 18, 20, 14, 16, 18, 20}));
  expect_matrix_eq(vorna::math::multiply(Matrix4(), kGeneral), kGeneral);
  expect_matrix_eq(vorna::math::multiply(kGeneral, Matrix4()), kGeneral);

  // With row vectors the left factor acts first: p × (A × B) = (p × A) × B.
  Vector4 p(1, -2, 3, 2);
  Vector4 q = p;
  q.transform(kGeneral);
  q.transform(b);
  p.transform(vorna::math::multiply(kGeneral, b));
  EXPECT_EQ(p, q);
}

TEST(Matrix4Test, InPlaceOperationsAppendTheirTransform) {
  // Each in-place operation must equal the product M × X with X built element by element.
  const Matrix3 r({0.5f, 2, -1, 3, 0.25f, 1, -2, 4, 1.5f});
  struct Case {
    std::string what;
    std::function<void(Matrix4&)> apply;
    Matrix4 x;
  };
  const Case cases[] = {
      {"translate", [](Matrix4& m) { m.translate(V3(1, -2, 0.5f)); }, translation(1, -2, 0.5f)},
      {"scale", [](Matrix4& m) { m.scale(Vector4(2, -3, 0.5f, 4)); }, diagonal(2, -3, 0.5f, 4)},
      {"scale from a point", [](Matrix4& m) { m.scale(Vector4(V3(2, 3, 4))); },
       diagonal(2, 3, 4, 1)},
      {"multiply_3x3", [&](Matrix4& m) { m.multiply_3x3(r); }, embedded(r)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from kGeneral as well as from the identity shows that the transform is appended on
    // the right, as M × X, not put in front.
    for (const Matrix4& start : {Matrix4(), kGeneral}) {
      Matrix4 m = start;
      c.apply(m);
      expect_matrix_eq(m, vorna::math::multiply(start, c.x));
    }
  }
}

// The offset lands in m[12] to m[14] with m[15] left at 1, so the origin moves onto the offset.
TEST(Matrix4Test, TranslatingTheIdentityFillsRowThree) {
  Matrix4 m;
  m.translate(V3(1, 2, 3));
  EXPECT_EQ(m.m[12], 1.0f);
  EXPECT_EQ(m.m[13], 2.0f);
  EXPECT_EQ(m.m[14], 3.0f);
  EXPECT_EQ(m.m[15], 1.0f);
  EXPECT_EQ(transformed(V3(0, 0, 0), m), V3(1, 2, 3));
}

// The left factor acts first. Translating the origin to (1, 0, 0) and then doubling gives 2, while
// doubling first keeps the origin at 0 before moving it to 1. The quarter turn carries (1, 0, 0)
// to (c, 1, 0) because the float cosine is not 0. Scaling (1, 1, 1) to (2, 3, 4) and then moving
// it by 1 gives (3, 4, 5).
TEST(Matrix4Test, TransformsApplyInTheOrderTheyWereAppended) {
  const float c = vorna::math::cos_f(kQuarter);  // -4.371139e-8, not 0
  struct Case {
    std::string what;
    std::function<Matrix4()> build;
    V3 point, expected;
  };
  const Case cases[] = {
      {"translate, then scale",
       [] { return vorna::math::multiply(translation(1, 0, 0), diagonal(2, 2, 2, 1)); },
       {0, 0, 0},
       {2, 0, 0}},
      {"scale, then translate",
       [] { return vorna::math::multiply(diagonal(2, 2, 2, 1), translation(1, 0, 0)); },
       {0, 0, 0},
       {1, 0, 0}},
      {"translate, then turn about z",
       [] {
         Matrix4 m;
         m.translate(V3(1, 0, 0));
         m.multiply_3x3(vorna::math::rotation_matrix(V3(0, 0, 1), kQuarter));
         return m;
       },
       {0, 0, 0},
       {c, 1, 0}},
      {"turn about z, then translate",
       [] {
         Matrix4 m;
         m.multiply_3x3(vorna::math::rotation_matrix(V3(0, 0, 1), kQuarter));
         m.translate(V3(1, 0, 0));
         return m;
       },
       {0, 0, 0},
       {1, 0, 0}},
      {"scale, then translate, in place",
       [] {
         Matrix4 m;
         m.scale(Vector4(2, 3, 4, 1));
         m.translate(V3(1, 1, 1));
         return m;
       },
       {1, 1, 1},
       {3, 4, 5}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(transformed(k.point, k.build()), k.expected);
  }
}

TEST(Matrix4Test, PointsTakeTheTranslationAndDirectionsDoNot) {
  // Scale by (2, 3, 4), move by (10, 20, 30), and a column 3 of (1, 0, 0, 1), so the fourth
  // component of a product is x + w.
  const Matrix4 m({2, 0, 0, 1, 0, 3, 0, 0, 0, 0, 4, 0, 10, 20, 30, 1});

  Vector4 point(1, 1, 1);
  // The three-argument Vector4 takes w = 1, which makes it a point.
  EXPECT_EQ(point.w, 1.0f);
  point.transform(m);
  EXPECT_EQ(point, Vector4(12, 23, 34, 2));

  // Built from a Vector3 it also takes w = 1, so it gives the same product.
  Vector4 from_vector(V3(1, 1, 1));
  from_vector.transform(m);
  EXPECT_EQ(from_vector, point);

  // With w = 0 the translation row drops out, but column 3 still gives x + w = 1 in the fourth
  // component.
  Vector4 direction(1, 1, 1, 0);
  direction.transform(m);
  EXPECT_EQ(direction, Vector4(2, 3, 4, 1));

  // transform_point takes w = 1 and never divides by the fourth component.
  EXPECT_EQ(transformed(V3(1, 1, 1), m), V3(12, 23, 34));

  const V3 source(-1, 0.5f, 2);
  V3 out;
  // The three-argument form writes to out and leaves source unchanged: (-1·2 + 10, 0.5·3 + 20, 2·4
  // + 30) = (8, 21.5, 38).
  vorna::math::transform_point(source, m, out);
  EXPECT_EQ(out, V3(8, 21.5f, 38));
  EXPECT_EQ(source, V3(-1, 0.5f, 2));
}

// A zero axis has no direction to turn about, so the result must be the identity at any angle,
// even 1e30.
TEST(RotationMatrixTest, ZeroAxisGivesTheIdentityAtAnyAngle) {
  for (float angle : {0.0f, 1.0f, std::numbers::pi_v<float>, -2.5f, 1e30f}) {
    SCOPED_TRACE(angle);
    Matrix4 m;
    m.multiply_3x3(vorna::math::rotation_matrix(V3(0, 0, 0), angle));
    EXPECT_TRUE(m.is_identity());
  }
}

// A positive angle about +z carries x to y, a negative axis reverses the sense, and the axis
// length does not matter. The 2e-6 tolerance covers the float rounding of sine and cosine.
TEST(RotationMatrixTest, TurnsCounterClockwiseAboutTheAxis) {
  struct Case {
    V3 axis;
    float angle;
    V3 in, out;
  };
  const Case cases[] = {
      {{0, 0, 1}, kQuarter, {1, 0, 0}, {0, 1, 0}},
      {{0, 0, 1}, kQuarter, {0, 1, 0}, {-1, 0, 0}},
      {{0, 0, 1}, -kQuarter, {1, 0, 0}, {0, -1, 0}},
      {{1, 0, 0}, kQuarter, {0, 1, 0}, {0, 0, 1}},
      {{0, 1, 0}, kQuarter, {0, 0, 1}, {1, 0, 0}},
      {{0, 0, 5}, kQuarter, {1, 0, 0}, {0, 1, 0}},  // the axis need not be a unit
      {{0, 0, -1}, kQuarter, {1, 0, 0}, {0, -1, 0}},
      // A third of a turn about the diagonal carries each axis to the next.
      {{1, 1, 1}, 2 * std::numbers::pi_v<float> / 3, {1, 0, 0}, {0, 1, 0}},
      {{1, 1, 1}, 2 * std::numbers::pi_v<float> / 3, {0, 0, 1}, {1, 0, 0}},
      {{3, -4, 12}, 0.7f, {3, -4, 12}, {3, -4, 12}},  // the axis itself stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "axis " << c.axis.x << "," << c.axis.y << "," << c.axis.z << " angle "
                 << c.angle << " point " << c.in.x << "," << c.in.y << "," << c.in.z);
    Matrix4 m;
    m.multiply_3x3(vorna::math::rotation_matrix(c.axis, c.angle));
    const V3 v = transformed(c.in, m);
    EXPECT_NEAR(v.x, c.out.x, 2e-6f);
    EXPECT_NEAR(v.y, c.out.y, 2e-6f);
    EXPECT_NEAR(v.z, c.out.z, 2e-6f);
  }
}

TEST(RotationMatrixTest, QuarterTurnAboutXCarriesTheCosineRounding) {
  // (x, y, z) goes to (x, -z, y), with cos(pi/2) in float standing where 0 would be; on the
  // axis, c + (1 - c) rounds to the float just below 1.
  const Matrix3 r = vorna::math::rotation_matrix(V3(1, 0, 0), 1.5707964f);
  // The float cosine of this angle, which stands on the y and z diagonal.
  const float c = -4.37113883e-8f;
  // Row by row: x stays, y goes to (0, c, 1) and z to (0, -1, c), so y turns into z and z into -y.
  const float expected[9] = {0.99999994f, 0, 0, 0, c, 1, 0, -1, c};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(r.m[i], expected[i]) << i;
}

}  // namespace

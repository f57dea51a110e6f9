// The matrix, projection and quaternion operations of the animation player.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "vorna/Random.h"
#include "vorna/math/Matrix4.h"
#include "vorna/math/Quaternion.h"

namespace {

using vorna::math::Matrix3;
using vorna::math::Matrix4;
using vorna::math::Quaternion;
using vorna::math::Vector3;
using vorna::math::Vector4;

using V3 = Vector3<float>;
using Q = Quaternion<float>;

// Builds a pure translation that keeps the offset in elements 12 to 14. Applied to the origin, it
// gives (x, y, z).
Matrix4 matrix4_transform_translation(float x, float y, float z) {
  return Matrix4({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1});
}

Matrix4 matrix4_transform_diagonal(float a, float b, float c, float d) {
  return Matrix4({a, 0, 0, 0, 0, b, 0, 0, 0, 0, c, 0, 0, 0, 0, d});
}

// Turns transform_point's out-parameter into a return value, so that results can be compared
// directly.
V3 apply(const V3& v, const Matrix4& m) {
  V3 out;
  vorna::math::transform_point(v, m, out);
  return out;
}

// Multiplies a row vector by r. Component j is the sum of v_i times element 3i+j, so (1, 0, 0)
// maps to r.m[0..2], the first row.
V3 apply3(const V3& v, const Matrix3& r) {
  return V3(v.x * r.m[0] + v.y * r.m[3] + v.z * r.m[6], v.x * r.m[1] + v.y * r.m[4] + v.z * r.m[7],
            v.x * r.m[2] + v.y * r.m[5] + v.z * r.m[8]);
}

// Compares element by element and names the failing index, because products and inverses only hold
// to within rounding.
void expect_near(const Matrix4& a, const Matrix4& b, float tolerance) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

// multiply(t, s) applies t first: the origin moves to (1, 0, 0) and is then doubled to (2, 0, 0).
// In multiply(s, t) the scaling leaves the origin in place and the translation then gives (1, 0,
// 0).
TEST(TransformTest, ProductsActLeftFactorFirst) {
  const Matrix4 t = matrix4_transform_translation(1, 0, 0);
  const Matrix4 s = vorna::math::make_scaling(Vector4(2, 2, 2, 1));
  EXPECT_EQ(apply(V3(0, 0, 0), vorna::math::multiply(t, s)), V3(2, 0, 0));
  EXPECT_EQ(apply(V3(0, 0, 0), vorna::math::multiply(s, t)), V3(1, 0, 0));

  Matrix4 m({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  const Matrix4 before = m;
  // A default Matrix4 acts as the identity here. post_multiply(x) must give the same result as
  // multiply(m, x), with m on the left.
  m.post_multiply(Matrix4());
  EXPECT_TRUE(m == before);
  m.post_multiply(s);
  EXPECT_TRUE(m == vorna::math::multiply(before, s));

  // The pre-multiplications against the full product.
  const Matrix3 r = vorna::math::rotation_matrix(V3(1, 2, 3), 0.5f);
  // Puts the 3×3 rotation in the upper-left corner with a unit w. rotated(r, M) must then match
  // this block matrix times M.
  const Matrix4 embedded({r.m[0], r.m[1], r.m[2], 0, r.m[3], r.m[4], r.m[5], 0, r.m[6], r.m[7],
                          r.m[8], 0, 0, 0, 0, 1});
  expect_near(vorna::math::rotated(r, before), vorna::math::multiply(embedded, before), 1e-5f);
  EXPECT_TRUE(vorna::math::translated(V3(1, -2, 3), before) ==
              vorna::math::multiply(matrix4_transform_translation(1, -2, 3), before));

  // scale_columns multiplies column j by factor j. This equals multiplying on the right by the
  // diagonal matrix, exactly and without tolerance.
  Matrix4 columns = before;
  columns.scale_columns(2, 3, 4, 1);
  EXPECT_TRUE(columns == vorna::math::multiply(before, matrix4_transform_diagonal(2, 3, 4, 1)));
}

// Equality is plain float ==. So +0 equals -0, and a matrix holding a NaN is unequal even to
// itself.
TEST(TransformTest, EqualityIsFloatEquality) {
  Matrix4 zero = matrix4_transform_diagonal(0, 0, 0, 0);
  Matrix4 negative_zero = zero;
  negative_zero.m[5] = -0.0f;
  EXPECT_TRUE(zero == negative_zero);
  Matrix4 not_a_number;
  not_a_number.m[3] = std::nanf("");
  EXPECT_FALSE(not_a_number == not_a_number);
}

// Each expected inverse is compared bit for bit. Any change in pivot choice or in the order of
// operations shows up as a failure, most visibly in the rounding case.
TEST(TransformTest, InverseCases) {
  struct Case {
    const char* name;
    Matrix4 m;
    Matrix4 expected;
  };
  const Case cases[] = {
      {"identity", Matrix4(), Matrix4()},
      {"diagonal", matrix4_transform_diagonal(2, 4, 0.5f, 1),
       matrix4_transform_diagonal(0.5f, 0.25f, 2, 1)},
      {"translation", matrix4_transform_translation(3, -2, 4),
       matrix4_transform_translation(-3, 2, -4)},
      // The pivoting's tie rule leaves float rounding in this one.
      {"translation with rounding", matrix4_transform_translation(3, -2, 7),
       Matrix4({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.99999994f, 0, -3, 2, -6.9999995f, 1})},
  };
  for (const Case& c : cases) {
    const Matrix4 copy = c.m;
    const Matrix4 inv = vorna::math::inverse(c.m);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(inv.m[i], c.expected.m[i]) << c.name << " element " << i;
    // The inverse is computed on a copy, so the caller's matrix keeps its values.
    EXPECT_TRUE(c.m == copy) << c.name << ": the argument is not changed";
  }
}

// A zero matrix has only zero pivots. Both inverse and lu_decompose must still finish without a
// fault.
TEST(TransformTest, SingularMatricesInvertWithoutError) {
  const Matrix4 zero = matrix4_transform_diagonal(0, 0, 0, 0);
  const Matrix4 inv = vorna::math::inverse(zero);  // values are open; no trap, no crash
  (void)inv;
  Matrix4 lu = zero;
  // Starts at -1 so that any entry lu_decompose left unwritten would fail the range checks below.
  int permutation[4] = {-1, -1, -1, -1};
  float parity = 0;
  vorna::math::lu_decompose(lu, permutation, parity);
  for (int p : permutation) {
    EXPECT_GE(p, 0);
    EXPECT_LT(p, 4);
  }
}

TEST(TransformTest, WellConditionedMatricesInvert) {
  // A fixed seed makes the 50 random matrices the same on every run.
  vorna::srand(1234);
  auto value = [] { return float(vorna::rand()) / float(vorna::kRandMax) * 2 - 1; };
  for (int round = 0; round < 50; ++round) {
    Matrix4 m;
    for (float& v : m.m) v = value();
    // Each diagonal entry ends up between 3 and 5, while the other three entries of its row total
    // at most 3 in size.
    for (int i = 0; i < 4; ++i) m(i, i) += 4;  // diagonally dominant
    const Matrix4 product = vorna::math::multiply(m, vorna::math::inverse(m));
    expect_near(product, Matrix4(), 1e-5f);
  }
}

TEST(TransformTest, LuSolveSolvesColumnForm) {
  // Element 0 is zero, so the first elimination step can only go on after a row exchange.
  const Matrix4 a({0, 2, 1, 0, 1, 0, 0, 3, 4, 1, 0, 0, 0, 0, 5, 1});
  Matrix4 lu = a;
  int permutation[4];
  float parity;
  vorna::math::lu_decompose(lu, permutation, parity);
  const float x[4] = {1, -2, 3, 0.5f};
  float b[4];
  for (int i = 0; i < 4; ++i)
    b[i] = a(i, 0) * x[0] + a(i, 1) * x[1] + a(i, 2) * x[2] + a(i, 3) * x[3];
  // lu_solve overwrites b = A·x with the solution. It must get back the x that b was built from.
  vorna::math::lu_solve(lu, permutation, b);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(b[i], x[i], 1e-5f) << i;
  // The parity is the sign of the row permutation, so it is ±1 whatever exchanges took place.
  EXPECT_EQ(std::fabs(parity), 1.0f);
}

TEST(TransformTest, Perpendicular) {
  struct Case {
    V3 v, expected;
  };
  // For (3, 4, 0) the result is (4, -3, 0)/5. That vector has unit length and a dot product of 2.4
  // − 2.4 = 0 with the input. The zero vector stays zero.
  for (const Case& c : {Case{V3(0, 0, 0), V3(0, 0, 0)}, Case{V3(3, 4, 0), V3(0.8f, -0.6f, 0)},
                        Case{V3(0, 0, 2), V3(0, 1, 0)}}) {
    const V3 p = vorna::math::perpendicular(c.v);
    EXPECT_NEAR(p.x, c.expected.x, 1e-7f);
    EXPECT_NEAR(p.y, c.expected.y, 1e-7f);
    EXPECT_NEAR(p.z, c.expected.z, 1e-7f);
  }
}

TEST(TransformTest, LookAt) {
  // The eye looks along +z with +y up, so the axes stay unchanged and only the translation by −eye
  // is left.
  const Matrix4 screen = vorna::math::look_at(V3(512, -384, -10000), V3(512, -384, 0), V3(0, 1, 0));
  EXPECT_TRUE(screen == Matrix4({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -512, 384, 10000, 1}));
  // An up along the view direction is replaced.
  const Matrix4 along = vorna::math::look_at(V3(0, 0, 0), V3(0, 0, 5), V3(0, 0, 1));
  EXPECT_TRUE(along == Matrix4());
}

TEST(TransformTest, Projections) {
  // With near 1, far 101 and a 90° field of view, 1/tan(45°) = 1. Depth scales by 101/100 = 1.01
  // and shifts by −1·101/100 = −1.01. p(2,3) = 1 copies z into w.
  const Matrix4 p = vorna::math::perspective(1, 101, std::numbers::pi_v<float> / 2, 1);
  EXPECT_FLOAT_EQ(p(0, 0), 1);
  EXPECT_FLOAT_EQ(p(1, 1), 1);
  EXPECT_FLOAT_EQ(p(2, 2), 1.01f);
  EXPECT_EQ(p(2, 3), 1);
  EXPECT_FLOAT_EQ(p(3, 2), -1.01f);
  EXPECT_EQ(p(3, 3), 0);

  const Matrix4 wide =
      vorna::math::perspective(1, 101, std::numbers::pi_v<float> / 2, 800.0f / 600);
  // An aspect of 800/600 multiplies the vertical scale, so the horizontal scale stays
  // 1/tan(fov/2).
  EXPECT_FLOAT_EQ(wide(1, 1), wide(0, 0) * 800.0f / 600) << "the fov is the horizontal one";

  // 2/1024 = 0.001953125 and 2/768 come from the width and height. The depth scale is 1/(1000000 −
  // 0), and a near plane of 0 gives a zero depth offset.
  const Matrix4 o = vorna::math::orthographic(0, 1000000, 1024, 768);
  EXPECT_EQ(o(0, 0), 0.001953125f);
  EXPECT_EQ(o(1, 1), 2.0f / 768);
  EXPECT_EQ(o(2, 2), 1e-6f);
  EXPECT_EQ(o(3, 2), 0);
  EXPECT_EQ(o(3, 3), 1);

  // The scale and offset are both half the size: 400 and 300. The depth range 0 to 1 gives a scale
  // of 1 and an offset of 0.
  const Matrix4 v = vorna::math::viewport_matrix(0, 0, 800, 600, 0, 1);
  EXPECT_TRUE(v == Matrix4({400, 0, 0, 0, 0, 300, 0, 0, 0, 0, 1, 0, 400, 300, 0, 1}));
}

// Length of all four components, used to check whether slerp keeps unit quaternions.
float length(const Q& q) { return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w); }

TEST(TransformTest, Slerp) {
  const Q a(0, 0, 0, 1);
  const Q quarter(0, 0, 0.7071068f, 0.7071068f);
  for (float f : {0.0f, 0.3f, 1.0f}) {
    EXPECT_EQ(vorna::math::slerp(quarter, quarter, f), quarter) << f;
    // −quarter is the same rotation with a dot product of −1. Its sign is flipped, so every blend
    // stays at quarter.
    const Q back = vorna::math::slerp(quarter, quarter.negated(), f);
    EXPECT_NEAR(back.z, quarter.z, 1e-6f) << "the short way: " << f;
    EXPECT_NEAR(back.w, quarter.w, 1e-6f) << f;
  }
  const Q end = vorna::math::slerp(a, quarter, 1);
  EXPECT_NEAR(end.z, quarter.z, 1e-6f);
  const Q negated_end = vorna::math::slerp(a, Q(0, 0, -0.7071068f, -0.7071068f), 1);
  EXPECT_NEAR(negated_end.z, 0.7071068f, 1e-6f) << "b is negated when a · b < 0";

  const Q half = vorna::math::slerp(a, quarter, 0.5f);
  EXPECT_NEAR(length(half), 1, 1e-6f);
  // Half of a 90° turn about z is 45°, and the quaternion holds half of that angle, so z =
  // sin(22.5°) = sin(π/8).
  EXPECT_NEAR(half.z, std::sin(std::numbers::pi_v<float> / 8), 1e-6f);

  // Within 0.01 of each other: a straight blend, shorter than 1 in between.
  const float s = std::sqrt(1 - 0.995f * 0.995f);
  // The dot product with a is 0.995, close enough for the straight blend: w = (1 + 0.995)/2 =
  // 0.9975, with no renormalising.
  const Q near(0, 0, s, 0.995f);
  const Q mid = vorna::math::slerp(a, near, 0.5f);
  EXPECT_FLOAT_EQ(mid.w, 0.5f * 1 + 0.5f * 0.995f);
  EXPECT_FLOAT_EQ(mid.z, 0.5f * s);
  EXPECT_LT(length(mid), 1);
}

TEST(TransformTest, RotationsFromQuaternionsAndVectors) {
  const Matrix3 quarter = vorna::math::rotation_from_quaternion(Q(0, 0, 0.7071068f, 0.7071068f));
  const V3 turned = apply3(V3(1, 0, 0), quarter);
  EXPECT_NEAR(turned.x, 0, 1e-6f);
  EXPECT_NEAR(turned.y, 1, 1e-6f);
  EXPECT_NEAR(turned.z, 0, 1e-6f);

  // A zero quaternion and a zero rotation vector have no axis to turn about, and both must give
  // the identity Matrix3.
  const Matrix3 zero = vorna::math::rotation_from_quaternion(Q(0, 0, 0, 0));
  for (int i = 0; i < 9; ++i) EXPECT_EQ(zero.m[i], Matrix3().m[i]);
  const Matrix3 none = vorna::math::rotation_from_vector(V3(0, 0, 0));
  for (int i = 0; i < 9; ++i) EXPECT_EQ(none.m[i], Matrix3().m[i]);

  // A turn of π/2 about x maps y to z and z to −y. −4.371139e-8 is the float cosine of π/2.
  const Matrix3 sprite = vorna::math::rotation_from_vector(V3(1.5707964f, 0, 0));
  const V3 y = apply3(V3(0, 1, 0), sprite);
  EXPECT_FLOAT_EQ(y.z, 1);
  EXPECT_FLOAT_EQ(y.y, -4.371139e-8f);
  const V3 z = apply3(V3(0, 0, 1), sprite);
  EXPECT_FLOAT_EQ(z.y, -1);
}

TEST(TransformTest, QuaternionAndVectorHelpers) {
  const Q q(1, 2, 3, 4);
  EXPECT_EQ(q.negated(), Q(-1, -2, -3, -4));
  EXPECT_EQ(q.conjugate(), Q(-1, -2, -3, 4));
  // 3-4-5 inputs make the normalised values exact, so EXPECT_EQ can compare them without
  // tolerance.
  Q n = Q(0, 0, 3, 4);
  n.normalize();
  EXPECT_EQ(n, Q(0, 0, 0.6f, 0.8f));
  V3 v(3, 0, 4);
  v.normalize();
  EXPECT_EQ(v, V3(0.6f, 0, 0.8f));
}

}  // namespace

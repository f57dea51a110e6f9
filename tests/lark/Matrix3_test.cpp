#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "lark/Matrix3.h"

namespace Lark {
namespace {

void ExpectMaps(const Matrix3& m, float x, float y, float ex, float ey) {
  float ox, oy;
  m.TransformPoint(x, y, ox, oy);
  EXPECT_NEAR(ox, ex, 1e-5f) << "x of (" << x << ", " << y << ")";
  EXPECT_NEAR(oy, ey, 1e-5f) << "y of (" << x << ", " << y << ")";
}

void ExpectMatrix(const Matrix3& m, std::initializer_list<float> values) {
  const float* v = values.begin();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.mM[r][c], v[r * 3 + c], 1e-6f) << r << "," << c;
}

TEST(Matrix3, OperationsApplyAfterThoseAlreadyHeld) {
  Matrix3 m;
  m.SetIdentity();
  m.RotateRadians(std::numbers::pi_v<float> / 2);
  ExpectMaps(m, 1, 0, 0, -1);  // counter-clockwise on a y-down screen

  m.SetIdentity();
  m.Translate(3, 4);
  m.Scale(2, 10);  // the scale applies to the translated point
  ExpectMaps(m, 1, 1, 8, 50);

  Matrix3 a, b, out;
  a.SetIdentity();
  a.Scale(2, 3);
  b.SetIdentity();
  b.Translate(5, 7);
  a.Multiply(b, out);  // a * b: translate first, then scale
  ExpectMaps(out, 0, 0, 10, 21);

  float x, y, z;
  out.TransformVector3(1, 1, 2, x, y, z);
  EXPECT_EQ(x, 2 + 20);
  EXPECT_EQ(y, 3 + 42);
  EXPECT_EQ(z, 2);
}

TEST(Transform2D, SimpleDescriptionMatchesCallOrder) {
  Transform2D fresh;
  ExpectMatrix(fresh.GetMatrix(), {1, 0, 0, 0, 1, 0, 0, 0, 1});

  Transform2D t;
  t.Translate(5, 0);
  t.RotateRadians(std::numbers::pi_v<float> / 2);
  EXPECT_FALSE(t.mComplex);
  ExpectMaps(t.GetMatrix(), 0, 0, 0, -5);

  Transform2D s;
  s.Scale(2, 2);
  s.Translate(3, 4);
  EXPECT_FALSE(s.mComplex);
  ExpectMaps(s.GetMatrix(), 1, 1, 5, 6);
  // Translations after the rotation or scale go to the post-translation and still compose.
  s.Translate(1, 1);
  ExpectMaps(s.GetMatrix(), 1, 1, 6, 7);
}

TEST(Transform2D, MirrorsAndMixedOperationsTurnComplex) {
  Transform2D mirror;
  mirror.Scale(-1, 1);
  EXPECT_FALSE(mirror.mComplex);
  ExpectMatrix(mirror.GetMatrix(), {-1, 0, 0, 0, 1, 0, 0, 0, 1});
  mirror.Scale(-1, 1);  // the product of the factors is +1: not a single mirror any more
  EXPECT_TRUE(mirror.mComplex);
  ExpectMatrix(mirror.GetMatrix(), {1, 0, 0, 0, 1, 0, 0, 0, 1});

  Transform2D stretchedMirror;
  stretchedMirror.Scale(-2, 1);
  EXPECT_TRUE(stretchedMirror.mComplex);
  ExpectMatrix(stretchedMirror.GetMatrix(), {-2, 0, 0, 0, 1, 0, 0, 0, 1});

  Transform2D scaledThenRotated;
  scaledThenRotated.Scale(2, 3);
  scaledThenRotated.RotateRadians(std::numbers::pi_v<float> / 2);
  EXPECT_TRUE(scaledThenRotated.mComplex);
  Matrix3 expected, rotation, scale;
  rotation.SetIdentity();
  rotation.RotateRadians(std::numbers::pi_v<float> / 2);
  scale.SetIdentity();
  scale.Scale(2, 3);
  rotation.Multiply(scale, expected);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      EXPECT_FLOAT_EQ(scaledThenRotated.GetMatrix().mM[r][c], expected.mM[r][c]);

  // A scale after a translation turns complex and composes on the matrix.
  Transform2D translatedThenScaled;
  translatedThenScaled.Translate(1, 2);
  translatedThenScaled.Scale(3, 3);
  EXPECT_TRUE(translatedThenScaled.mComplex);
  ExpectMaps(translatedThenScaled.GetMatrix(), 0, 0, 3, 6);
  // A rotation after a post-translation turns complex too.
  Transform2D rotatedTwice;
  rotatedTwice.RotateRadians(0.5f);
  rotatedTwice.Translate(10, 0);
  rotatedTwice.RotateRadians(std::numbers::pi_v<float> / 2);
  EXPECT_TRUE(rotatedTwice.mComplex);
  float x, y;
  rotatedTwice.GetMatrix().TransformPoint(0, 0, x, y);
  EXPECT_NEAR(x, 0, 1e-5f);
  EXPECT_NEAR(y, -10, 1e-5f);
}

}  // namespace
}  // namespace Lark

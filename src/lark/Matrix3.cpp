/*
 * Implements row-major 3 by 3 matrices and a 2D transform that composes operations lazily.
 * Matrix3's Translate, Scale and RotateRadians each build an operation matrix and left-multiply it
 * through ApplyBefore, so the latest call applies last to points. Transform2D keeps a translation,
 * one rotation or scale, and a post-translation as plain fields, marking the matrix dirty, and
 * GetMatrix rebuilds it on demand. Once a call cannot be expressed that way, MakeComplex builds
 * the matrix and later calls work on it directly.
 */
#include "lark/Matrix3.h"

#include <cmath>

namespace Lark {

void Matrix3::SetIdentity() {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) mM[r][c] = r == c ? 1.0f : 0.0f;
}

void Matrix3::Multiply(const Matrix3& other, Matrix3& out) const {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      float sum = mM[r][0] * other.mM[0][c];
      sum = sum + mM[r][1] * other.mM[1][c];
      sum = sum + mM[r][2] * other.mM[2][c];
      out.mM[r][c] = sum;
    }
  }
}

void Matrix3::TransformPoint(float x, float y, float& outX, float& outY) const {
  outX = mM[0][0] * x + mM[0][1] * y + mM[0][2];
  outY = mM[1][0] * x + mM[1][1] * y + mM[1][2];
}

void Matrix3::TransformVector3(float x, float y, float z, float& outX, float& outY,
                               float& outZ) const {
  outX = mM[0][0] * x + mM[0][1] * y + mM[0][2] * z;
  outY = mM[1][0] * x + mM[1][1] * y + mM[1][2] * z;
  outZ = mM[2][0] * x + mM[2][1] * y + mM[2][2] * z;
}

void Matrix3::ApplyBefore(const Matrix3& op) {
  Matrix3 result;
  // Multiply needs an output distinct from both inputs, hence the temporary. Example: from
  // identity, Translate(5, 0) then Scale(2, 2) maps (1, 0) first to (6, 0) and then to (12, 0).
  op.Multiply(*this, result);
  *this = result;
}

void Matrix3::Translate(float tx, float ty) {
  Matrix3 op;
  op.SetIdentity();
  op.mM[0][2] = tx;
  op.mM[1][2] = ty;
  ApplyBefore(op);
}

void Matrix3::Scale(float sx, float sy) {
  Matrix3 op;
  op.SetIdentity();
  op.mM[0][0] = sx;
  op.mM[1][1] = sy;
  ApplyBefore(op);
}

void Matrix3::RotateRadians(float angle) {
  float c = std::cos(angle);
  float s = std::sin(angle);
  Matrix3 op;
  op.SetIdentity();
  op.mM[0][0] = c;
  op.mM[0][1] = s;
  op.mM[1][0] = -s;
  op.mM[1][1] = c;
  ApplyBefore(op);
}

void Transform2D::BuildMatrix() {
  mDirty = false;
  mMatrix.SetIdentity();
  mMatrix.mM[0][2] = mTransX;
  mMatrix.mM[1][2] = mTransY;
  if (mHasScale) {
    // A scale is only kept simple without a translation before it.
    mMatrix.mM[0][0] = mScaleX;
    mMatrix.mM[1][1] = mScaleY;
  } else if (mHasRotation) {
    mMatrix.RotateRadians(mAngle);
  }
  // The post-translation is left-multiplied onto the matrix, so it applies after the rotation or
  // scale.
  if (mPostTransX != 0 || mPostTransY != 0) mMatrix.Translate(mPostTransX, mPostTransY);
}

void Transform2D::MakeComplex() {
  mComplex = true;
  // The matrix must reflect the simple fields before complex calls start changing it directly.
  if (mDirty) BuildMatrix();
}

void Transform2D::Translate(float x, float y) {
  if (mComplex) {
    mMatrix.Translate(x, y);
    return;
  }
  mDirty = true;
  // A translation that follows a rotation or scale cannot go into mTransX/mTransY, because those
  // apply first.
  if (mHasRotation || mHasScale) {
    mPostTransX += x;
    mPostTransY += y;
  } else {
    mTransX += x;
    mTransY += y;
  }
}

void Transform2D::RotateRadians(float angle) {
  if (!mComplex && (mHasScale || mPostTransX != 0 || mPostTransY != 0)) MakeComplex();
  if (mComplex) {
    mMatrix.RotateRadians(angle);
    return;
  }
  mAngle += angle;
  mHasRotation = true;
  mDirty = true;
}

void Transform2D::Scale(float sx, float sy) {
  if (!mComplex) {
    bool staysSimple = !mHasRotation && mTransX == 0 && mTransY == 0 && mPostTransX == 0 &&
                       mPostTransY == 0 && sy >= 0 && (sx >= 0 || sx * mScaleX == -1.0f);
    if (staysSimple) {
      mScaleX *= sx;
      mScaleY *= sy;
      mHasScale = true;
      mDirty = true;
      return;
    }
    MakeComplex();
  }
  mMatrix.Scale(sx, sy);
}

const Matrix3& Transform2D::GetMatrix() {
  if (mDirty && !mComplex) BuildMatrix();
  return mMatrix;
}

}  // namespace Lark

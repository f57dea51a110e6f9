#pragma once
// A 3 by 3 float matrix, row-major. Points are column vectors (x, y, 1) multiplied from the left.

namespace Lark {

class Matrix3 {
 public:
  // mM[row][column]; not initialised by the constructor.
  float mM[3][3];

  void SetIdentity();
  void Assign(const Matrix3& other) { *this = other; }
  // out = this * other; out must be another matrix than this and other.
  void Multiply(const Matrix3& other, Matrix3& out) const;
  // The first two rows applied to (x, y, 1); nothing is divided.
  void TransformPoint(float x, float y, float& outX, float& outY) const;
  // The full product with the vector (x, y, z).
  void TransformVector3(float x, float y, float z, float& outX, float& outY, float& outZ) const;

  // Each replaces M by Op * M, so the new operation applies after those that M already holds.
  void Translate(float tx, float ty);
  void Scale(float sx, float sy);
  // On the screen (y down) a positive angle turns points counter-clockwise.
  void RotateRadians(float angle);

 private:
  void ApplyBefore(const Matrix3& op);
};

// Composes translations, rotations and scales in call order into a matrix built on demand. While
// the operations allow it, the transform keeps a simple description (a translation, then one
// rotation or one scale, then a post-translation); otherwise it turns complex and works on the
// matrix directly.
class Transform2D {
 public:
  Matrix3 mMatrix;
  bool mDirty = true;
  bool mComplex = false;
  bool mHasRotation = false;
  bool mHasScale = false;
  float mTransX = 0, mTransY = 0;          // applied first
  float mPostTransX = 0, mPostTransY = 0;  // applied after the rotation or scale
  float mScaleX = 1, mScaleY = 1;
  float mAngle = 0;  // radians

  void Translate(float x, float y);
  void RotateRadians(float angle);
  void Scale(float sx, float sy);
  const Matrix3& GetMatrix();

 private:
  void BuildMatrix();
  void MakeComplex();
};

}  // namespace Lark

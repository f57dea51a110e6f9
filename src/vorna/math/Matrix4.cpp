#include "vorna/math/Matrix4.h"

#include <cmath>

#include "vorna/math/Trig.h"

namespace vorna::math {

// Every sum below is written out left to right, so each partial sum is rounded to float in
// the same order on every build.

void Vector4::transform(const Matrix4& matrix) {
  const float* m = matrix.m;
  const float nx = x * m[0] + y * m[4] + z * m[8] + w * m[12];
  const float ny = x * m[1] + y * m[5] + z * m[9] + w * m[13];
  const float nz = x * m[2] + y * m[6] + z * m[10] + w * m[14];
  const float nw = x * m[3] + y * m[7] + z * m[11] + w * m[15];
  x = nx;
  y = ny;
  z = nz;
  w = nw;
}

void Matrix4::translate(const Vector3<float>& t) {
  for (int r = 0; r < 4; ++r) {
    float* row = m + 4 * r;
    row[0] += t.x * row[3];
    row[1] += t.y * row[3];
    row[2] += t.z * row[3];
  }
}

void Matrix4::scale(const Vector4& s) {
  for (int r = 0; r < 4; ++r) {
    float* row = m + 4 * r;
    row[0] *= s.x;
    row[1] *= s.y;
    row[2] *= s.z;
    row[3] *= s.w;
  }
}

void Matrix4::multiply_3x3(const Matrix3& rotation) {
  const float* q = rotation.m;
  for (int r = 0; r < 4; ++r) {
    float* row = m + 4 * r;
    const float c0 = row[0] * q[0] + row[1] * q[3] + row[2] * q[6];
    const float c1 = row[0] * q[1] + row[1] * q[4] + row[2] * q[7];
    const float c2 = row[0] * q[2] + row[1] * q[5] + row[2] * q[8];
    row[0] = c0;
    row[1] = c1;
    row[2] = c2;
  }
}

bool Matrix4::is_identity() const {
  for (int i = 0; i < 16; ++i) {
    const float expected = (i % 5 == 0) ? 1.0f : 0.0f;
    if (!(m[i] == expected)) return false;
  }
  return true;
}

Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 product;
  for (int r = 0; r < 4; ++r) {
    const float* row = a.m + 4 * r;
    for (int c = 0; c < 4; ++c) {
      product.m[4 * r + c] =
          row[0] * b.m[c] + row[1] * b.m[4 + c] + row[2] * b.m[8 + c] + row[3] * b.m[12 + c];
    }
  }
  return product;
}

void transform_point(const Vector3<float>& v, const Matrix4& matrix, Vector3<float>& out) {
  const float* m = matrix.m;
  const float nx = v.x * m[0] + v.y * m[4] + v.z * m[8] + m[12];
  const float ny = v.x * m[1] + v.y * m[5] + v.z * m[9] + m[13];
  const float nz = v.x * m[2] + v.y * m[6] + v.z * m[10] + m[14];
  out = Vector3<float>(nx, ny, nz);
}

void transform_point(Vector3<float>& v, const Matrix4& matrix) { transform_point(v, matrix, v); }

Matrix3 rotation_matrix(const Vector3<float>& axis, float radians) {
  const float n = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
  if (n == 0) return Matrix3();
  const float x = axis.x / n;
  const float y = axis.y / n;
  const float z = axis.z / n;
  const float c = cos_f(radians);
  const float s = sin_f(radians);
  const float o = 1 - c;
  return Matrix3({c + o * x * x, o * x * y + s * z, o * x * z - s * y,  //
                  o * x * y - s * z, c + o * y * y, o * y * z + s * x,  //
                  o * x * z + s * y, o * y * z - s * x, c + o * z * z});
}

}  // namespace vorna::math

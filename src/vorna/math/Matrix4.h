#pragma once
// 4-by-4 float matrices for 3-D transforms, with the four-component vector and the 3-by-3
// rotation matrix that go with them.
//
// Conventions: a matrix is 16 float32 values stored row by row, element (r, c) at 4r + c.
// Vectors are rows multiplied on the left (v × M), so a point (x, y, z) is transformed as
// (x, y, z, 1) × M and a translation sits in row 3 (elements 12, 13, 14). In a product A × B,
// A acts first, then B; the in-place operations below append their transform after the one the
// matrix already holds (M becomes M × X).
#include <array>
#include <type_traits>

#include "vorna/math/Vector3.h"

namespace vorna::math {

class Matrix4;

// A 3-by-3 float matrix, nine values row by row, acting on row vectors; the default is the
// identity.
class Matrix3 {
 public:
  constexpr Matrix3() : m{1, 0, 0, 0, 1, 0, 0, 0, 1} {}
  constexpr explicit Matrix3(const std::array<float, 9>& rows) {
    for (int i = 0; i < 9; ++i) m[i] = rows[i];
  }

  constexpr float& operator()(int row, int column) { return m[3 * row + column]; }
  constexpr float operator()(int row, int column) const { return m[3 * row + column]; }

  float m[9];
};

// Four floats x, y, z, w; the forms made from a point have w = 1.
struct Vector4 {
  float x = 0;
  float y = 0;
  float z = 0;
  float w = 0;

  constexpr Vector4() = default;
  constexpr Vector4(float x_, float y_, float z_) : x(x_), y(y_), z(z_), w(1) {}
  constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr explicit Vector4(const Vector3<float>& v) : x(v.x), y(v.y), z(v.z), w(1) {}

  // v becomes v × M, all four components; nothing is divided by w.
  void transform(const Matrix4& matrix);

  constexpr bool operator==(const Vector4&) const = default;
};

// The default matrix is the identity.
class Matrix4 {
 public:
  constexpr Matrix4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
  constexpr explicit Matrix4(const std::array<float, 16>& rows) {
    for (int i = 0; i < 16; ++i) m[i] = rows[i];
  }

  constexpr float& operator()(int row, int column) { return m[4 * row + column]; }
  constexpr float operator()(int row, int column) const { return m[4 * row + column]; }

  // M becomes M × T, T the translation by t: for every row r,
  // M(r, c) += t[c] · M(r, 3) for c = 0, 1, 2.
  void translate(const Vector3<float>& t);
  // M becomes M × diag(s.x, s.y, s.z, s.w): column c of every row times the c-th component.
  void scale(const Vector4& s);
  // M becomes M × [R 0; 0 1]: columns 0 to 2 of every row are multiplied by R; column 3 stays.
  void multiply_3x3(const Matrix3& rotation);
  // True only when every element equals the identity's exactly.
  bool is_identity() const;

  float m[16];
};

static_assert(sizeof(Matrix4) == 64 && std::is_trivially_copyable_v<Matrix4> &&
              std::is_standard_layout_v<Matrix4>);
static_assert(sizeof(Matrix3) == 36 && std::is_trivially_copyable_v<Matrix3>);
static_assert(sizeof(Vector4) == 16 && std::is_trivially_copyable_v<Vector4>);

// The product A × B: element (r, c) = Σk A(r, k) · B(k, c), summed in increasing k.
Matrix4 multiply(const Matrix4& a, const Matrix4& b);

// v becomes (v, 1) × M, without dividing by the fourth component.
void transform_point(Vector3<float>& v, const Matrix4& matrix);
// The same, written into out; v and out may be the same vector.
void transform_point(const Vector3<float>& v, const Matrix4& matrix, Vector3<float>& out);

// The rotation by an angle in radians about an axis of any length, for row vectors: a positive
// angle turns counter-clockwise about the axis when looking against it (right-handed). An axis
// of length 0 gives the identity.
Matrix3 rotation_matrix(const Vector3<float>& axis, float radians);

}  // namespace vorna::math

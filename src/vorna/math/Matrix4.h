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

#include "vorna/math/Quaternion.h"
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
  // M becomes M × n; every new element is computed from the old M.
  void post_multiply(const Matrix4& n);
  // M becomes M × diag(a, b, c, d), the ints taken as floats.
  void scale_columns(int a, int b, int c, int d);

  // Element by element as floats: 0 equals -0 and a NaN equals nothing.
  bool operator==(const Matrix4& other) const;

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

// diag(s.x, s.y, s.z, s.w).
Matrix4 make_scaling(const Vector4& s);
// [R 0; 0 1] × M: rows 0 to 2 become R's rows times M's first three rows; row 3 is M's.
Matrix4 rotated(const Matrix3& r, const Matrix4& m);
// T(v) × M: rows 0 to 2 are M's; row 3 = v.x · row 0 + v.y · row 1 + v.z · row 2 + row 3.
Matrix4 translated(const Vector3<float>& v, const Matrix4& m);

// LU decomposition in place (Crout's method, implicit partial pivoting; of equal pivot
// candidates the lowest row wins). A zero pivot is replaced by 1e-20, so a singular matrix
// decomposes without error into something that solves to very large or non-finite values.
void lu_decompose(Matrix4& m, int permutation[4], float& parity);
// b becomes x with A · x = b (column vectors), A the matrix that was decomposed.
void lu_solve(const Matrix4& decomposed, const int permutation[4], float b[4]);
// The full inverse by LU decomposition, column by column; m is not changed.
Matrix4 inverse(const Matrix4& m);

// A unit vector perpendicular to v: v × (0, 0, 1) normalised, or v × (1, 0, 0) normalised
// when v lies on the z axis; (0, 0, 0) for the zero vector.
Vector3<float> perpendicular(const Vector3<float>& v);
// The left-handed view of a camera at eye looking at target (along +z of view space). An up
// of unit length along the view direction is replaced by a perpendicular one.
Matrix4 look_at(const Vector3<float>& eye, const Vector3<float>& target, const Vector3<float>& up);
// Perspective projection with the horizontal field of view fov (radians) when aspect is
// width / height: m00 = 1 / tan(fov / 2), m11 = m00 · aspect, m23 = 1.
Matrix4 perspective(float near_z, float far_z, float fov, float aspect);
Matrix4 orthographic(float near_z, float far_z, float width, float height);
// Maps (-1..1, -1..1, 0..1) to the rectangle (x, y, w, h) and depths min_z..max_z; y is not
// flipped.
Matrix4 viewport_matrix(float x, float y, float w, float h, float min_z, float max_z);

// Spherical blend from a (f = 0) to b (f = 1) the shorter way; rotations within 0.01 of each
// other (1 - |a · b| <= 0.01) blend linearly. The result is not normalised.
Quaternion<float> slerp(const Quaternion<float>& a, const Quaternion<float>& b, float f);
// The rotation of a unit quaternion for row vectors (p becomes p × R); not normalised first,
// so the zero quaternion gives the identity.
Matrix3 rotation_from_quaternion(const Quaternion<float>& q);
// The rotation about the direction of v by |v| radians; the identity for the zero vector.
Matrix3 rotation_from_vector(const Vector3<float>& v);

// The rotation by an angle in radians about an axis of any length, for row vectors: a positive
// angle turns counter-clockwise about the axis when looking against it (right-handed). An axis
// of length 0 gives the identity.
Matrix3 rotation_matrix(const Vector3<float>& axis, float radians);

}  // namespace vorna::math

/*
 * Implements the header's row-vector matrix operations, the LU-based inverse, the camera and
 * projection builders and the quaternion and axis-angle rotations. inverse copies the matrix and
 * has lu_decompose factor the copy. It then calls lu_solve once per unit vector to get each
 * column. look_at relies on perpendicular and the local cross and dot. rotation_from_vector passes
 * its direction and length on to rotation_matrix.
 */
#include "vorna/math/Matrix4.h"

#include <cmath>
#include <utility>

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
  // Every new component is computed from the old x, y, z and w, so none is written until all four
  // sums are done.
  x = nx;
  y = ny;
  z = nz;
  w = nw;
}

void Matrix4::translate(const Vector3<float>& t) {
  for (int r = 0; r < 4; ++r) {
    float* row = m + 4 * r;
    // Each row gains t scaled by its fourth column; with the identity, row 3 (0, 0, 0, 1) becomes
    // (t.x, t.y, t.z, 1) and rows 0 to 2 stay unchanged.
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
    // c1 and c2 still need the old row[0], so the row is written back only after all three sums.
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

void Matrix4::post_multiply(const Matrix4& n) { *this = multiply(*this, n); }

void Matrix4::scale_columns(int a, int b, int c, int d) {
  scale(Vector4(float(a), float(b), float(c), float(d)));
}

bool Matrix4::operator==(const Matrix4& other) const {
  for (int i = 0; i < 16; ++i)
    if (!(m[i] == other.m[i])) return false;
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

Matrix4 make_scaling(const Vector4& s) {
  return Matrix4({s.x, 0, 0, 0, 0, s.y, 0, 0, 0, 0, s.z, 0, 0, 0, 0, s.w});
}

Matrix4 rotated(const Matrix3& r, const Matrix4& m) {
  Matrix4 out = m;
  // out starts as a copy of m, so row 3 carries over; every new element reads only m, never out.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j)
      out.m[4 * i + j] =
          r.m[3 * i] * m.m[j] + r.m[3 * i + 1] * m.m[4 + j] + r.m[3 * i + 2] * m.m[8 + j];
  return out;
}

Matrix4 translated(const Vector3<float>& v, const Matrix4& m) {
  Matrix4 out = m;
  for (int j = 0; j < 4; ++j)
    out.m[12 + j] = v.x * m.m[j] + v.y * m.m[4 + j] + v.z * m.m[8 + j] + m.m[12 + j];
  return out;
}

void lu_decompose(Matrix4& matrix, int permutation[4], float& parity) {
  auto a = [&matrix](int i, int j) -> float& { return matrix.m[4 * i + j]; };
  // Per-row weights are one over the row's largest magnitude, so each pivot candidate is judged
  // relative to its own row.
  float scale[4];
  parity = 1;
  for (int i = 0; i < 4; ++i) {
    float big = 0;
    for (int j = 0; j < 4; ++j) {
      const float v = std::fabs(a(i, j));
      if (v > big) big = v;
    }
    scale[i] = 1.0f / big;  // a row of zeros scales by infinity; the pivot test then fails
  }
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < j; ++i) {
      float sum = a(i, j);
      for (int k = 0; k < i; ++k) sum -= a(i, k) * a(k, j);
      a(i, j) = sum;
    }
    float big = 0;
    int p = j;
    for (int i = j; i < 4; ++i) {
      float sum = a(i, j);
      for (int k = 0; k < j; ++k) sum -= a(i, k) * a(k, j);
      a(i, j) = sum;
      const float t = scale[i] * std::fabs(sum);
      if (t >= big) {
        big = t;
        p = i;
      }
    }
    if (p != j) {
      for (int k = 0; k < 4; ++k) std::swap(a(p, k), a(j, k));
      // Each row swap flips the sign, so parity ends as the sign the permutation gives the
      // determinant.
      parity = -parity;
      // The row that was at j now sits at p, so its weight moves with it; row j's old weight is no
      // longer needed.
      scale[p] = scale[j];
    }
    permutation[j] = p;
    if (a(j, j) == 0) a(j, j) = 1e-20f;
    if (j < 3) {
      const float inv = 1.0f / a(j, j);
      // The entries below the diagonal become L's, divided by the pivot. L's unit diagonal is
      // implied, and U keeps the diagonal and everything above it.
      for (int i = j + 1; i < 4; ++i) a(i, j) *= inv;
    }
  }
}

void lu_solve(const Matrix4& matrix, const int permutation[4], float b[4]) {
  auto a = [&matrix](int i, int j) { return matrix.m[4 * i + j]; };
  // first is the index of the first nonzero entry of the permuted b. Earlier entries are zero and
  // add nothing, so the forward sums start from it.
  int first = -1;
  for (int i = 0; i < 4; ++i) {
    const int p = permutation[i];
    float sum = b[p];
    b[p] = b[i];
    if (first >= 0) {
      for (int k = first; k < i; ++k) sum -= a(i, k) * b[k];
    } else if (sum != 0) {
      first = i;
    }
    b[i] = sum;
  }
  for (int i = 3; i >= 0; --i) {
    float sum = b[i];
    for (int k = i + 1; k < 4; ++k) sum -= a(i, k) * b[k];
    b[i] = sum / a(i, i);
  }
}

Matrix4 inverse(const Matrix4& m) {
  Matrix4 lu = m;
  int permutation[4];
  float parity;
  lu_decompose(lu, permutation, parity);
  Matrix4 out;
  for (int j = 0; j < 4; ++j) {
    float b[4] = {0, 0, 0, 0};
    b[j] = 1;
    lu_solve(lu, permutation, b);
    // Solving against the unit vector e_j yields column j of the inverse, which is written down
    // column j of out.
    for (int k = 0; k < 4; ++k) out.m[4 * k + j] = b[k];
  }
  return out;
}

namespace {

Vector3<float> cross(const Vector3<float>& a, const Vector3<float>& b) {
  return Vector3<float>(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float dot(const Vector3<float>& a, const Vector3<float>& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

}  // namespace

Vector3<float> perpendicular(const Vector3<float>& v) {
  Vector3<float> out;
  // Off the z axis, v × (0, 0, 1) = (v.y, -v.x, 0); for example, v = (1, 0, 0) gives (0, -1, 0).
  if (v.x != 0 || v.y != 0) {
    out = cross(v, Vector3<float>(0, 0, 1));
  } else if (v.z == 0) {
    return Vector3<float>();
  } else {
    out = cross(v, Vector3<float>(1, 0, 0));
  }
  out.normalize();
  return out;
}

Matrix4 look_at(const Vector3<float>& eye, const Vector3<float>& target, const Vector3<float>& up) {
  Vector3<float> z = target - eye;
  z.normalize();
  Vector3<float> u = up;
  if (std::fabs(std::fabs(dot(u, z)) - 1.0f) < 1.1920929e-7f) u = perpendicular(u);
  Vector3<float> x = cross(u, z);
  x.normalize();
  Vector3<float> y = cross(z, x);
  y.normalize();
  // For eye (0, 0, -5), target at the origin and up (0, 1, 0), the axes come out as unit x, y and
  // z, and row 3 is (0, 0, 5), which sends the eye to the origin.
  return Matrix4({x.x, y.x, z.x, 0,  //
                  x.y, y.y, z.y, 0,  //
                  x.z, y.z, z.z, 0,  //
                  -dot(x, eye), -dot(y, eye), -dot(z, eye), 1});
}

Matrix4 perspective(float near_z, float far_z, float fov, float aspect) {
  const float s = 1.0f / float(std::tan(double(fov * 0.5f)));
  // Depth z gives q(z - near) over w = z, so near maps to 0 and far to 1; for example, near 1 and
  // far 101 give q = 1.01.
  const float q = far_z / (far_z - near_z);
  return Matrix4({s, 0, 0, 0, 0, s * aspect, 0, 0, 0, 0, q, 1, 0, 0, -near_z * q, 0});
}

Matrix4 orthographic(float near_z, float far_z, float width, float height) {
  const float q = 1.0f / (far_z - near_z);
  return Matrix4({2 / width, 0, 0, 0, 0, 2 / height, 0, 0, 0, 0, q, 0, 0, 0, -near_z * q, 1});
}

Matrix4 viewport_matrix(float x, float y, float w, float h, float min_z, float max_z) {
  // x' = X·w/2 + x + w/2, so X = -1 lands on x and X = 1 lands on x + w.
  return Matrix4({w * 0.5f, 0, 0, 0, 0, h * 0.5f, 0, 0, 0, 0, max_z - min_z, 0,  //
                  x + w * 0.5f, y + h * 0.5f, min_z, 1});
}

Quaternion<float> slerp(const Quaternion<float>& a, const Quaternion<float>& b, float f) {
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  Quaternion<float> to = b;
  // q and -q are the same rotation, so flipping b when the dot is negative makes the blend take
  // the shorter arc.
  if (d < 0) {
    d = -d;
    to = b.negated();
  }
  float k0, k1;
  if (1.0f - d > 0.01f) {
    const float omega = float(std::acos(double(d)));
    const float sin_omega = sin_f(omega);
    // At f = 0 the weights are 1 and 0, giving a; at f = 1 they are 0 and 1, giving the possibly
    // negated b.
    k0 = sin_f((1.0f - f) * omega) / sin_omega;
    k1 = sin_f(f * omega) / sin_omega;
  } else {
    k0 = 1.0f - f;
    k1 = f;
  }
  return Quaternion<float>(k0 * a.x + k1 * to.x, k0 * a.y + k1 * to.y, k0 * a.z + k1 * to.z,
                           k0 * a.w + k1 * to.w);
}

Matrix3 rotation_from_quaternion(const Quaternion<float>& q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  return Matrix3({1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w),  //
                  2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w),  //
                  2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)});
}

Matrix3 rotation_from_vector(const Vector3<float>& v) {
  const float length = std::sqrt(dot(v, v));
  if (length == 0) return Matrix3();
  return rotation_matrix(Vector3<float>(v.x / length, v.y / length, v.z / length), length);
}

Matrix3 rotation_matrix(const Vector3<float>& axis, float radians) {
  const float n = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
  if (n == 0) return Matrix3();
  const float x = axis.x / n;
  const float y = axis.y / n;
  const float z = axis.z / n;
  const float c = cos_f(radians);
  const float s = sin_f(radians);
  const float o = 1 - c;
  // These are the axis-angle rows for row vectors, with o = 1 - c. A quarter turn about (0, 0, 1)
  // (c = 0, s = 1) gives rows (0, 1, 0), (-1, 0, 0), (0, 0, 1), which sends (1, 0, 0) to (0, 1,
  // 0).
  return Matrix3({c + o * x * x, o * x * y + s * z, o * x * z - s * y,  //
                  o * x * y - s * z, c + o * y * y, o * y * z + s * x,  //
                  o * x * z + s * y, o * y * z - s * x, c + o * z * z});
}

}  // namespace vorna::math

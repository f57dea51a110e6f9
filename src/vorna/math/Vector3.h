#pragma once
// Three-dimensional points and vectors, instanced for int and float. The float forms are three
// packed float32 values x, y, z, which is how the animation files store them.
#include <cmath>
#include <concepts>
#include <type_traits>

namespace vorna::math {

template <class T>
struct Vector3 {
  T x = 0;
  T y = 0;
  T z = 0;

  constexpr Vector3() = default;
  constexpr Vector3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}

  // Divides each component by the length (non-finite for the zero vector).
  void normalize() requires std::floating_point<T> {
    const T length = std::sqrt(x * x + y * y + z * z);
    x /= length;
    y /= length;
    z /= length;
  }

  constexpr bool operator==(const Vector3&) const = default;
};

template <class T>
constexpr Vector3<T> operator+(const Vector3<T>& a, const Vector3<T>& b) {
  return Vector3<T>(a.x + b.x, a.y + b.y, a.z + b.z);
}
template <class T>
constexpr Vector3<T> operator-(const Vector3<T>& a, const Vector3<T>& b) {
  return Vector3<T>(a.x - b.x, a.y - b.y, a.z - b.z);
}
template <class T>
constexpr Vector3<T> operator-(const Vector3<T>& v) {
  return Vector3<T>(-v.x, -v.y, -v.z);
}
template <class T>
constexpr Vector3<T> operator*(const Vector3<T>& v, std::type_identity_t<T> s) {
  return Vector3<T>(v.x * s, v.y * s, v.z * s);
}

template <class T>
struct Point3 {
  T x = 0;
  T y = 0;
  T z = 0;

  constexpr Point3() = default;
  constexpr Point3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}

  constexpr bool operator==(const Point3&) const = default;
};

template <class T>
constexpr Vector3<T> operator-(const Point3<T>& a, const Point3<T>& b) {
  return Vector3<T>(a.x - b.x, a.y - b.y, a.z - b.z);
}
template <class T>
constexpr Point3<T> operator+(const Point3<T>& p, const Vector3<T>& v) {
  return Point3<T>(p.x + v.x, p.y + v.y, p.z + v.z);
}

static_assert(sizeof(Vector3<float>) == 12 && std::is_trivially_copyable_v<Vector3<float>> &&
              std::is_standard_layout_v<Vector3<float>>);
static_assert(sizeof(Point3<float>) == 12 && std::is_trivially_copyable_v<Point3<float>>);
static_assert(sizeof(Vector3<int>) == 12 && sizeof(Point3<int>) == 12);

}  // namespace vorna::math

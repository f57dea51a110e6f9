#pragma once
// Two-dimensional value types: a point is a position, a vector an offset between positions and
// a Dimensions2 a size. Each is instanced for int (screen and layout coordinates) and float
// (positions while animating). The int forms are two packed int32 values, x (or width) first,
// which is how streams store them.
#include <cmath>
#include <concepts>
#include <cstddef>
#include <type_traits>

#include "vorna/math/Trig.h"

namespace vorna::math {

template <class T>
struct Point2;

template <class T>
struct Vector2 {
  T x = 0;
  T y = 0;

  constexpr Vector2() = default;
  constexpr Vector2(T x_, T y_) : x(x_), y(y_) {}

  // The offset that leads from one point to another: to - from.
  static constexpr Vector2 between(const Point2<T>& from, const Point2<T>& to) {
    return Vector2(to.x - from.x, to.y - from.y);
  }

  constexpr Vector2& operator+=(const Vector2& v) {
    x += v.x;
    y += v.y;
    return *this;
  }
  constexpr Vector2& operator-=(const Vector2& v) {
    x -= v.x;
    y -= v.y;
    return *this;
  }

  // Scales each axis by its own factor, in place.
  constexpr void scale(T sx, T sy) {
    x *= sx;
    y *= sy;
  }
  constexpr Vector2 scaled(T sx, T sy) const { return Vector2(x * sx, y * sy); }

  // Turns the vector by an angle in radians; positive angles turn from +x towards +y.
  void rotate(float radians) requires std::same_as<T, float> {
    const float c = cos_f(radians);
    const float s = sin_f(radians);
    const float nx = x * c - y * s;
    const float ny = y * c + x * s;
    x = nx;
    y = ny;
  }

  float length() const { return std::sqrt(float(x) * float(x) + float(y) * float(y)); }

  constexpr bool operator==(const Vector2&) const = default;
};

template <class T>
constexpr Vector2<T> operator+(const Vector2<T>& a, const Vector2<T>& b) {
  return Vector2<T>(a.x + b.x, a.y + b.y);
}
template <class T>
constexpr Vector2<T> operator-(const Vector2<T>& a, const Vector2<T>& b) {
  return Vector2<T>(a.x - b.x, a.y - b.y);
}
template <class T>
constexpr Vector2<T> operator-(const Vector2<T>& v) {
  return Vector2<T>(-v.x, -v.y);
}
template <class T>
constexpr Vector2<T> operator*(const Vector2<T>& v, std::type_identity_t<T> s) {
  return Vector2<T>(v.x * s, v.y * s);
}

template <class T>
struct Point2 {
  T x = 0;
  T y = 0;

  constexpr Point2() = default;
  constexpr Point2(T x_, T y_) : x(x_), y(y_) {}
  // Converts between the int and the float form; float to int truncates toward zero.
  template <class U>
  requires(!std::same_as<T, U>) constexpr explicit Point2(const Point2<U>& p)
      : x(T(p.x)), y(T(p.y)) {}

  // The nearest int point, halves rounded up: each coordinate + 0.5, truncated toward zero.
  // The sum is taken in double, so a float just below a half never rounds up.
  static constexpr Point2 from_float(const Point2<float>& p) requires std::same_as<T, int> {
    return Point2(int(double(p.x) + 0.5), int(double(p.y) + 0.5));
  }

  static constexpr Point2 from_int(const Point2<int>& p) requires std::same_as<T, float> {
    return Point2(float(p.x), float(p.y));
  }

  constexpr bool operator==(const Point2&) const = default;
};

template <class T>
constexpr Vector2<T> operator-(const Point2<T>& a, const Point2<T>& b) {
  return Vector2<T>(a.x - b.x, a.y - b.y);
}
template <class T>
constexpr Point2<T> operator+(const Point2<T>& p, const Vector2<T>& v) {
  return Point2<T>(p.x + v.x, p.y + v.y);
}
template <class T>
constexpr Point2<T> operator-(const Point2<T>& p, const Vector2<T>& v) {
  return Point2<T>(p.x - v.x, p.y - v.y);
}

// The distance between two int points, truncated. The differences and squares are taken in
// double, which holds them exactly for points up to 2^26 apart and cannot overflow.
inline int distance(const Point2<int>& a, const Point2<int>& b) {
  const double dx = double(b.x) - double(a.x);
  const double dy = double(b.y) - double(a.y);
  return int(std::sqrt(dx * dx + dy * dy));
}

template <class T>
struct Dimensions2 {
  T width = 0;
  T height = 0;

  constexpr Dimensions2() = default;
  constexpr Dimensions2(T width_, T height_) : width(width_), height(height_) {}

  constexpr bool operator==(const Dimensions2&) const = default;
};

// Streams and property files move the int forms as two raw int32 values.
static_assert(sizeof(Point2<int>) == 8 && std::is_trivially_copyable_v<Point2<int>> &&
              std::is_standard_layout_v<Point2<int>>);
static_assert(sizeof(Vector2<int>) == 8 && std::is_trivially_copyable_v<Vector2<int>>);
static_assert(sizeof(Dimensions2<int>) == 8 && std::is_trivially_copyable_v<Dimensions2<int>> &&
              offsetof(Dimensions2<int>, height) == offsetof(Point2<int>, y));

}  // namespace vorna::math

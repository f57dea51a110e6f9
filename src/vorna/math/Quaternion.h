#pragma once
// A rotation as a quaternion (x, y, z, w), w the scalar part; the default is no rotation.
// Stored as four packed values in that order, which is how the animation files hold them.
#include <cmath>
#include <type_traits>

namespace vorna::math {

template <class T>
struct Quaternion {
  T x = 0;
  T y = 0;
  T z = 0;
  T w = 1;

  constexpr Quaternion() = default;
  constexpr Quaternion(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}

  constexpr Quaternion negated() const { return Quaternion(-x, -y, -z, -w); }
  constexpr Quaternion conjugate() const { return Quaternion(-x, -y, -z, w); }
  // Every component divided by the four-component length (non-finite for the zero quaternion).
  void normalize() {
    const T length = std::sqrt(x * x + y * y + z * z + w * w);
    x /= length;
    y /= length;
    z /= length;
    w /= length;
  }

  constexpr bool operator==(const Quaternion&) const = default;
};

static_assert(sizeof(Quaternion<float>) == 16 && std::is_trivially_copyable_v<Quaternion<float>> &&
              std::is_standard_layout_v<Quaternion<float>>);

}  // namespace vorna::math

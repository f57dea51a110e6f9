#pragma once
// A float rectangle given by its edges, grown to take in further rectangles and points.
#include <algorithm>

namespace vorna::math {

struct BoundsF {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;

  constexpr BoundsF() = default;
  constexpr BoundsF(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}

  constexpr void include(float l, float t, float r, float b) {
    left = std::min(left, l);
    top = std::min(top, t);
    right = std::max(right, r);
    bottom = std::max(bottom, b);
  }
  constexpr void include(float x, float y) { include(x, y, x, y); }

  constexpr bool operator==(const BoundsF&) const = default;
};

}  // namespace vorna::math

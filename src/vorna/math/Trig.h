#pragma once
// Single-precision sine and cosine: the double-precision functions, rounded to float once.
#include <cmath>

namespace vorna::math {

inline float sin_f(float radians) { return float(std::sin(double(radians))); }
inline float cos_f(float radians) { return float(std::cos(double(radians))); }

}  // namespace vorna::math

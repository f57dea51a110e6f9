#pragma once
// A colour of four floats (red, green, blue, alpha), nominally 0 to 1: the value of colour
// tracks. Stored as its four float32 values in that order.
#include <type_traits>

#include "vorna/stream_operators.h"

namespace vorna::tindra::a3d {

struct RgbaF {
  float red = 0;
  float green = 0;
  float blue = 0;
  float alpha = 0;

  constexpr RgbaF() = default;
  constexpr RgbaF(float r, float g, float b, float a) : red(r), green(g), blue(b), alpha(a) {}

  constexpr bool operator==(const RgbaF&) const = default;
};

static_assert(sizeof(RgbaF) == 16 && std::is_trivially_copyable_v<RgbaF>);

}  // namespace vorna::tindra::a3d

template <>
struct vorna::io::is_plain_value<vorna::tindra::a3d::RgbaF> : std::true_type {};

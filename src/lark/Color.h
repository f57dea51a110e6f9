#pragma once
// A colour of four ints, passed by value through every layer of the framework.
#include <cstdint>

namespace Lark {

class Color {
 public:
  int mRed = 0;
  int mGreen = 0;
  int mBlue = 0;
  int mAlpha = 255;

  Color() = default;
  // 0xAARRGGBB.
  Color(int packed)  // NOLINT(google-explicit-constructor): packed colours convert implicitly
      : mRed((packed >> 16) & 0xFF),
        mGreen((packed >> 8) & 0xFF),
        mBlue(packed & 0xFF),
        mAlpha(int((uint32_t(packed) >> 24) & 0xFF)) {}
  Color(int red, int green, int blue) : mRed(red), mGreen(green), mBlue(blue), mAlpha(255) {}
  Color(int red, int green, int blue, int alpha)
      : mRed(red), mGreen(green), mBlue(blue), mAlpha(alpha) {}
  // Another colour's red, green and blue, made opaque.
  static Color Opaque(const Color& rgb) { return Color(rgb.mRed, rgb.mGreen, rgb.mBlue, 255); }

  int GetRed() const { return mRed; }
  int GetGreen() const { return mGreen; }
  int GetBlue() const { return mBlue; }
  int GetAlpha() const { return mAlpha; }

  // Alpha in bits 24-31, red 16-23, green 8-15, blue 0-7; out-of-range components spill.
  int ToInt() const {
    return int((uint32_t(mAlpha) << 24) | (uint32_t(mRed) << 16) | (uint32_t(mGreen) << 8) |
               uint32_t(mBlue));
  }

  bool operator==(const Color& o) const {
    return mRed == o.mRed && mGreen == o.mGreen && mBlue == o.mBlue && mAlpha == o.mAlpha;
  }
  bool operator!=(const Color& o) const { return !(*this == o); }
};

}  // namespace Lark

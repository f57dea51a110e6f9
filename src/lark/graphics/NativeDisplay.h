#pragma once
// The screen's pixel format, which the software drawing converts pixels into.
#include <cstdint>

namespace Lark {

class NativeDisplay {
 public:
  virtual ~NativeDisplay() = default;

  int mPixelBits = 0;  // 16 or 32
  uint32_t mRedMask = 0, mGreenMask = 0, mBlueMask = 0;
  int mRedBits = 0, mGreenBits = 0, mBlueBits = 0;  // bits from the lowest to the highest set bit
  int mRedShift = 0, mGreenShift = 0, mBlueShift = 0;  // position of the lowest set bit
};

}  // namespace Lark

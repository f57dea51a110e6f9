#pragma once
// What the software drawing into a locked surface reads: the lock's pixels and masks, and the
// display's channel shifts, widths and saturation tables; the packed 16-bit helpers.
#include <cstdint>
#include <cstring>

#include "platform/MemoryDisplay.h"

namespace Lark {

class DDImage;
class Image;
class Rect;

// A sub-image source resolved one level: the rectangle moves into the parent, which is returned.
Image* ResolveSubImage(Image* source, Rect& rect);

// The pixel-writer code of the triangle and matrix paths for a surface format; 0 when none
// matches (a 16-bit order other than 5-6-5 and 5-5-5), and nothing is drawn.
int SurfaceFormatCode(const platform::dd::PixelFormat& format);

// Red and blue stay in the low half-word, green moves to the high one, with guard bits between.
inline uint32_t Spread(uint32_t d, uint32_t k) { return (d | (d << 16)) & k; }
inline uint32_t Fold(uint32_t t) { return (t | (t >> 16)) & 0xFFFF; }
inline constexpr uint32_t kSpread565 = 0x07E0F81F;
inline constexpr uint32_t kSpread555 = 0x03E07C1F;

struct SurfaceTarget {
  enum Kind { k565, k555, kOther16, k32, kNone };

  explicit SurfaceTarget(const DDImage& image);

  uint32_t Get(int x, int y) const {
    const uint8_t* p = mBits + size_t(y) * size_t(mPitch);
    if (mBitCount == 16) {
      uint16_t v;
      std::memcpy(&v, p + size_t(x) * 2, 2);
      return v;
    }
    uint32_t v;
    std::memcpy(&v, p + size_t(x) * 4, 4);
    return v;
  }
  void Put(int x, int y, uint32_t value) {
    uint8_t* p = mBits + size_t(y) * size_t(mPitch);
    if (mBitCount == 16) {
      const uint16_t v = uint16_t(value);
      std::memcpy(p + size_t(x) * 2, &v, 2);
    } else {
      std::memcpy(p + size_t(x) * 4, &value, 4);
    }
  }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < mWidth && y < mHeight; }

  uint8_t* mBits = nullptr;  // null when the lock's format cannot be drawn
  int mPitch = 0;
  int mBitCount = 0;
  int mWidth = 0, mHeight = 0;
  Kind mKind = kNone;
  uint32_t mMask[3] = {};  // red, green, blue
  int mShift[3] = {};
  int mBitsPer[3] = {};
  const int* mSaturate[3] = {};
  bool mStandardOrder = false;
};

}  // namespace Lark

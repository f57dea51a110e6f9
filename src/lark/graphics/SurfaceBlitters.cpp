// The surface image's software drawing: image blits in the three draw modes, forward and
// mirrored; rectangle fills and lines; and the rotated and stretched blits. Every routine writes
// the surface's own 16- or 32-bit pixels into the locked surface.
#include "lark/graphics/SurfaceBlitters.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "lark/graphics/DDImage.h"
#include "lark/graphics/Display3D.h"
#include "lark/graphics/SoftwareBlend.h"

namespace Lark {

namespace dd = platform::dd;

// Sorts a pixel format by bit count and channel masks. Any 32-bit format gives 0x888, whatever its
// masks. A 16-bit format gives 0x565 or 0x555 only when all three masks match exactly, and every
// other format gives 0.
int SurfaceFormatCode(const dd::PixelFormat& f) {
  if (f.bits == 32) return 0x888;
  if (f.bits == 16 && f.red_mask == 0xF800 && f.green_mask == 0x7E0 && f.blue_mask == 0x1F)
    return 0x565;
  if (f.bits == 16 && f.red_mask == 0x7C00 && f.green_mask == 0x3E0 && f.blue_mask == 0x1F)
    return 0x555;
  return 0;
}

// Fills in the target only for a locked 16- or 32-bit surface that has a display. When any early
// return is taken, this constructor never sets mBits, and every caller draws only when mBits is
// not null.
SurfaceTarget::SurfaceTarget(const DDImage& image) {
  const dd::SurfaceDesc& lock = image.mLockDesc;
  if (image.mLockCount <= 0 || lock.bits == nullptr || image.mDisplay == nullptr) return;
  if (lock.format.bits != 16 && lock.format.bits != 32) return;
  const DDInterface& d = *image.mDisplay;
  mBits = static_cast<uint8_t*>(lock.bits);
  mPitch = lock.pitch;
  mBitCount = lock.format.bits;
  mWidth = lock.width;
  mHeight = lock.height;
  mMask[0] = lock.format.red_mask;
  mMask[1] = lock.format.green_mask;
  mMask[2] = lock.format.blue_mask;
  // The shifts, channel widths and saturation tables come from the display, not from the lock
  // description, so they describe the display's pixel layout.
  mShift[0] = d.mRedShift, mShift[1] = d.mGreenShift, mShift[2] = d.mBlueShift;
  mBitsPer[0] = d.mRedBits, mBitsPer[1] = d.mGreenBits, mBitsPer[2] = d.mBlueBits;
  mSaturate[0] = d.mRedSaturate, mSaturate[1] = d.mGreenSaturate, mSaturate[2] = d.mBlueSaturate;
  mStandardOrder = IsStandardColorOrder();
  // A 16-bit kind is told apart by the green mask alone: 0x07E0 gives k565 and 0x03E0 gives k555.
  // The red and blue masks are not looked at here.
  if (mBitCount == 32)
    mKind = k32;
  else if (mMask[1] == 0x07E0)
    mKind = k565;
  else if (mMask[1] == 0x03E0)
    mKind = k555;
  else
    mKind = kOther16;
  // The additive routines index these three tables. When any of them is missing, mBits is cleared,
  // so the target reads as unusable and every drawing routine leaves the surface untouched.
  if (mSaturate[0] == nullptr || mSaturate[1] == nullptr || mSaturate[2] == nullptr)
    mBits = nullptr;
}

// Moves the rectangle by the sub-image's offset and returns the parent, keeping width and height.
// Only one level is followed: the parent is returned without looking at its own parent.
Image* ResolveSubImage(Image* source, Rect& rect) {
  if (source->mParent == nullptr) return source;
  rect.mX += source->mSubRect.mX;
  rect.mY += source->mSubRect.mY;
  return source->mParent;
}

namespace {

// Only exact opaque white counts. For example, (255, 255, 255, 254) is treated as a tint.
bool IsWhite(const Color& c) { return c == Color(255, 255, 255, 255); }

// The source of a blit resolved to its root image, with the rectangle moved into it. Null when
// the source is no memory image or the rectangle does not lie inside the root image.
MemoryImage* SurfaceBlittersResolveSource(Image* source, Rect& srcRect) {
  // This works on the caller's rectangle, which comes in by reference, so the caller sees the
  // rectangle moved into the root image.
  if (source == nullptr) return nullptr;
  source = ResolveSubImage(source, srcRect);
  // The root is marked as drawn even when the checks below then reject it.
  source->mDrawn = true;
  auto* memory = dynamic_cast<MemoryImage*>(source);
  if (memory == nullptr) return nullptr;
  // A zero width or height passes, and then the blit draws nothing. A negative size, or a
  // rectangle reaching past the root's edge, rejects the source.
  if (srcRect.mX < 0 || srcRect.mY < 0 || srcRect.mWidth < 0 || srcRect.mHeight < 0 ||
      srcRect.mX + srcRect.mWidth > memory->mWidth ||
      srcRect.mY + srcRect.mHeight > memory->mHeight)
    return nullptr;
  return memory;
}

// c = 0 gives red (bits 16 to 23), 1 gives green and 2 gives blue. For example, 0xFF123456 with c
// = 0 gives 0x12.
uint32_t ChannelOf(uint32_t argb, int c) { return (argb >> (16 - 8 * c)) & 0xFF; }
// Uses the same channel order as ChannelOf. Any c other than 0 or 1 gives blue.
int ColorChannel(const Color& color, int c) {
  return c == 0 ? color.mRed : c == 1 ? color.mGreen : color.mBlue;
}

// One pixel of the premultiplied blend with a white colour and a source alpha of 1 to 254.
uint32_t BlendPremultiplied(const SurfaceTarget& t, uint32_t d, uint32_t p, uint32_t alpha) {
  // p is premultiplied, so over-blending only scales the destination by 256 - alpha and adds p.
  switch (t.mKind) {
    case SurfaceTarget::k565:
    case SurfaceTarget::k555: {
      const uint32_t k = t.mKind == SurfaceTarget::k565 ? kSpread565 : kSpread555;
      // This is a 5-bit weight to match the shift by 5. Alpha 128 gives 16, so half of the
      // destination is kept. Alpha 1 gives 31 and alpha 254 gives 0.
      const uint32_t f = (256 - alpha) >> 3;
      const uint32_t m = ((Spread(d, k) * f) >> 5) & k;
      return (Fold(m) + p) & 0xFFFF;
    }
    // Scales each channel field in place by (256 - alpha) / 256, so this works for any mask
    // layout. The mask after the shift drops the bits that fall below the field.
    case SurfaceTarget::kOther16: {
      uint32_t sum = p;
      for (int c = 0; c < 3; ++c) sum += (((d & t.mMask[c]) * (256 - alpha)) >> 8) & t.mMask[c];
      return sum & 0xFFFF;
    }
    // Red and blue share one multiplication in 0xFF00FF, and green has its own. The largest
    // product, 0xFF00FF * 255, still fits in 32 bits, and the masks after the shift keep the
    // channels apart.
    default:
      return p + ((((d & 0xFF00FF) * (256 - alpha)) >> 8) & 0xFF00FF) +
             ((((d & 0xFF00) * (256 - alpha)) >> 8) & 0xFF00);
  }
}

// Holds the colour's alpha and its three channels already scaled by that alpha. For example, (255,
// 128, 0, 128) gives mK = 128, 64 and 0. mGrey holds when the three scaled values are equal, which
// includes any colour with alpha 0.
struct Tint {
  uint32_t mK[3];  // a * channel / 255
  uint32_t mAlpha;
  bool mGrey;
  explicit Tint(const Color& color) : mAlpha(uint32_t(color.mAlpha)) {
    for (int c = 0; c < 3; ++c) mK[c] = uint32_t(color.mAlpha * ColorChannel(color, c) / 255);
    mGrey = mK[0] == mK[1] && mK[1] == mK[2];
  }
};

// One pixel of the premultiplied blend with a colour; alpha is the source alpha (not 0).
uint32_t BlendTinted(const SurfaceTarget& t, uint32_t d, uint32_t p, uint32_t alpha,
                     const Tint& tint) {
  // Only when both the pixel and the colour are fully opaque does the destination drop out
  // altogether.
  const bool copy = alpha == 255 && tint.mAlpha == 255;
  // e is the combined opacity. For example, source alpha 128 with colour alpha 128 gives 64.
  const uint32_t e = alpha * tint.mAlpha / 255;
  // A grey tint on 5-6-5 or 5-5-5 scales every channel by the same 5-bit factor g5. For example,
  // mK 128 gives g5 = 16, which halves the source.
  if (tint.mGrey && (t.mKind == SurfaceTarget::k565 || t.mKind == SurfaceTarget::k555)) {
    const uint32_t k = t.mKind == SurfaceTarget::k565 ? kSpread565 : kSpread555;
    const uint32_t g5 = tint.mK[0] >> 3;
    const uint32_t sp = Spread(p & 0xFFFF, k);
    if (copy) return Fold(((sp * g5) >> 5) & k);
    return Fold(((sp * g5 + Spread(d, k) * ((256 - e) >> 3)) >> 5) & k);
  }
  // A grey tint on a 32-bit surface scales red and blue together and green alone, by g / 256.
  if (tint.mGrey && t.mKind == SurfaceTarget::k32) {
    const uint32_t g = tint.mK[0];
    if (copy)
      return ((((p & 0xFF00FF) * g) >> 8) & 0xFF00FF) | ((((p & 0xFF00) * g) >> 8) & 0xFF00);
    return (((((d & 0xFF00FF) * (256 - e)) + (p & 0xFF00FF) * g) >> 8) & 0xFF00FF) |
           (((((d & 0xFF00) * (256 - e)) + (p & 0xFF00) * g) >> 8) & 0xFF00);
  }
  // Covers coloured tints and 16-bit layouts other than 5-6-5 and 5-5-5. Each channel is weighted
  // by its own mK value.
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    const uint32_t m = t.mMask[c];
    if (copy)
      out += (((p & m) * tint.mK[c]) >> 8) & m;
    else
      out += ((((d & m) * (256 - e)) + (p & m) * tint.mK[c]) >> 8) & m;
  }
  return out;
}

// One pixel of the direct blend from a 32-bit source pixel.
uint32_t BlendDirect(const SurfaceTarget& t, uint32_t d, uint32_t s) {
  // s is a 32-bit ARGB word from the source's own bits, not the premultiplied display word, so the
  // blend is a straight interpolation toward the source by alpha.
  const uint32_t alpha = s >> 24;
  if (t.mBitCount == 16 && t.mStandardOrder &&
      (t.mKind == SurfaceTarget::k565 || t.mKind == SurfaceTarget::k555)) {
    // a gathers the top bits of the source channels so they can be blended against the destination
    // in one step. For 5-6-5, the top six bits of green go to bits 21 to 26, the top five of red
    // to 11 to 15, and the top five of blue to 0 to 4.
    uint32_t a, k;
    if (t.mKind == SurfaceTarget::k565) {
      a = ((s & 0xFC00) << 11) | ((s >> 3) & 0x1F) | ((s >> 8) & 0xF800);
      k = kSpread565;
    } else {
      // Does the same for 5-5-5: blue to bits 0 to 4, the top five bits of red to 10 to 14, and
      // the top five of green to 21 to 25.
      a = ((s >> 3) & 0x1F) | ((s >> 9) & 0x7C00) | ((s & 0xF800) << 10);
      k = kSpread555;
    }
    const uint32_t dd = Spread(d, k);
    // Moves the destination toward the source by alpha >> 3 thirty-seconds. For example, alpha 255
    // gives 31, and alpha 7 or less gives 0, which leaves the destination as it is.
    return Fold(((((a - dd) * (alpha >> 3)) >> 5) + dd) & k);
  }
  if (t.mBitCount == 32 && t.mStandardOrder) {
    // Adds (source - destination) * alpha / 256 to each channel, with red and blue again sharing
    // one multiplication.
    const uint32_t rb = d & 0xFF00FF, g = d & 0xFF00;
    return ((rb + ((((s & 0xFF00FF) - rb) * alpha) >> 8)) & 0xFF00FF) |
           ((g + ((((s & 0xFF00) - g) * alpha) >> 8)) & 0xFF00);
  }
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    const uint32_t m = t.mMask[c], v = ChannelOf(s, c);
    if (t.mBitCount == 16)
      out += ((((d & m) * (256 - alpha)) + (m * v * alpha) / 256 + m / 2) >> 8) & m;
    else
      out += ((((d & m) * (256 - alpha)) + m * ((v * alpha) / 256) + m / 2) >> 8) & m;
  }
  return out;
}

// Without a tint, the two channel fields are added while still in place and then shifted down.
// With a tint, the source field is scaled by mK / 256 first; for example, mK 128 halves it. In
// both cases the sum is looked up in the channel's saturation table, which must have an entry for
// every index the sum can reach, up to twice the largest field value.
uint32_t AddPixel(const SurfaceTarget& t, uint32_t d, uint32_t p, const Tint* tint) {
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    const uint32_t m = t.mMask[c];
    const int s = t.mShift[c];
    uint32_t index;
    if (tint == nullptr)
      index = ((d & m) + (p & m)) >> s;
    else
      index = ((d & m) >> s) + (tint->mK[c] * ((p & m) >> s)) / 256;
    out |= uint32_t(t.mSaturate[c][index]) << s;
  }
  return out;
}

uint32_t MultiplyPixel(const SurfaceTarget& t, uint32_t d, uint32_t p) {
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    const uint32_t m = t.mMask[c];
    const int s = t.mShift[c];
    // The product of two n-bit fields shifted right by n always fits back into n bits. For
    // example, 5-bit white on white gives 31 * 31 >> 5 = 30.
    out |= ((((d & m) >> s) * ((p & m) >> s)) >> t.mBitsPer[c]) << s;
  }
  return out;
}

// Walks the rows of a blit in runs of the source's run table: body(x, y, sourceIndex) for each
// pixel of a run whose class is drawn (skip(word) false). Mirrored blits write leftwards from
// x + width - 1.
template <class Skip, class Body>
void WalkRuns(MemoryImage* source, const uint32_t* native, const uint8_t* runs, int x, int y,
              const Rect& src, bool mirror, Skip skip, Body body) {
  // With a palette, each pixel is read through mColorIndices into native. Without one, native is
  // indexed by the pixel's position in the root image.
  const bool palette = source->mColorTable && source->mColorIndices;
  const size_t stride = size_t(source->mWidth);
  for (int row = 0; row < src.mHeight; ++row) {
    const size_t base = size_t(src.mY + row) * stride + size_t(src.mX);
    int i = 0;
    while (i < src.mWidth) {
      const size_t at = base + size_t(i);
      // The run length comes from the run table at the run's first pixel. It is at least 1, so a
      // zero entry still moves on, and it is cut at the rectangle's right edge. For example, an
      // entry of 10 at i = 95 with a width of 100 gives a run of 5.
      const int run = std::min<int>(src.mWidth - i, std::max<int>(runs[at], 1));
      const uint32_t first = palette ? native[source->mColorIndices[at]] : native[at];
      // Only the run's first word decides whether the whole run is skipped. Each drawn pixel is
      // passed along with that first word, so callers can treat every pixel of a run alike.
      if (!skip(first)) {
        for (int k = 0; k < run; ++k) {
          const size_t idx = at + size_t(k);
          const uint32_t word = palette ? native[source->mColorIndices[idx]] : native[idx];
          // When mirrored, source column 0 lands at x + width - 1, and the last column lands at x.
          const int dx = mirror ? x + src.mWidth - 1 - (i + k) : x + i + k;
          body(dx, y + row, word, first);
        }
      }
      i += run;
    }
  }
}

// The white premultiplied blit of a source without a palette onto a 32-bit, 5-6-5 or 5-5-5
// surface, a row at a time. The runs of the source's run table whose first pixel is
// transparent are skipped, as the pixel walk skips them; the runs between them make one span,
// copied when every run of it is opaque and else blended whole. Blending an opaque pixel gives
// the pixel itself (its weight 256 - 255 leaves nothing of the destination, on either width), so
// the span gives what the walk gives run by run, while the blend goes through whole registers.
void OverRows(const SurfaceTarget& t, const MemoryImage& source, const uint32_t* native,
              const uint8_t* runs, int x, int y, const Rect& src) {
  const size_t stride = size_t(source.mWidth);
  // The 16-bit kernel needs the red and green masks of 5-6-5 or 5-5-5. The 32-bit kernel needs
  // none.
  const bool wide = t.mKind == SurfaceTarget::k32;
  const uint16_t red = t.mKind == SurfaceTarget::k565 ? 0xF800 : 0x7C00;
  const uint16_t green = t.mKind == SurfaceTarget::k565 ? 0x07E0 : 0x03E0;
  for (int row = 0; row < src.mHeight; ++row) {
    const size_t base = size_t(src.mY + row) * stride + size_t(src.mX);
    const uint32_t* from = native + base;
    const uint8_t* run = runs + base;
    // to is the first destination byte of the row, at column x. Pixels are 4 bytes wide on 32-bit
    // surfaces and 2 bytes on 16-bit ones.
    uint8_t* to = t.mBits + size_t(y + row) * size_t(t.mPitch) + size_t(x) * (wide ? 4 : 2);
    const auto runLength = [&](int i) {
      return std::min<int>(src.mWidth - i, std::max<int>(run[i], 1));
    };
    int i = 0;
    while (i < src.mWidth) {
      // A run whose first pixel has alpha 0 is stepped over whole, as WalkRuns would skip it.
      if ((from[i] >> 24) == 0) {
        i += runLength(i);
        continue;
      }
      const int start = i;
      bool opaque = true;
      // The span grows run by run until a run begins with alpha 0 or the row ends. opaque looks
      // only at the alpha of each run's first pixel.
      while (i < src.mWidth && (from[i] >> 24) != 0) {
        opaque = opaque && (from[i] >> 24) == 255;
        i += runLength(i);
      }
      const int n = i - start;
      const uint32_t* s = from + start;
      if (wide) {
        auto* d = reinterpret_cast<uint32_t*>(to) + start;
        if (opaque) {
          // An opaque span is the source words themselves, so it is copied in one call.
          std::memcpy(d, s, size_t(n) * 4);
          continue;
        }
        // SurfaceOver32 returns how many pixels its vector kernels blended, and the loop blends
        // the rest one by one. The copies through memcpy read and write pixels whatever their
        // alignment.
        for (int k = blend::SurfaceOver32(d, s, n); k < n; ++k) {
          uint32_t v;
          std::memcpy(&v, d + k, 4);
          v = BlendPremultiplied(t, v, s[k], s[k] >> 24);
          std::memcpy(d + k, &v, 4);
        }
      } else {
        auto* d = reinterpret_cast<uint16_t*>(to) + start;
        if (opaque) {
          for (int k = 0; k < n; ++k) {
            // The low 16 bits of each display-format word are the surface pixel.
            const uint16_t v = uint16_t(s[k]);
            std::memcpy(d + k, &v, 2);
          }
          continue;
        }
        // SurfaceOver16 works the same way for 16-bit pixels. The pixels it did not reach are
        // finished with BlendPremultiplied.
        for (int k = blend::SurfaceOver16(d, s, n, red, green); k < n; ++k) {
          uint16_t v;
          std::memcpy(&v, d + k, 2);
          v = uint16_t(BlendPremultiplied(t, v, s[k], s[k] >> 24));
          std::memcpy(d + k, &v, 2);
        }
      }
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Image blitters

template <class Body>
void DDImage::WithSource(Image* source, Rect srcRect, Body body) {
  // srcRect is a copy, so resolving it into the root image leaves the caller's rectangle as it
  // was. The surface is unlocked only after a lock has succeeded.
  MemoryImage* memory = SurfaceBlittersResolveSource(source, srcRect);
  if (memory == nullptr || mNoColorKey) return;
  if (!LockSurface()) return;
  SurfaceTarget t(*this);
  if (t.mBits != nullptr) body(memory, srcRect, t);
  UnlockSurface();
}

void DDImage::NormalBlt(Image* source, int x, int y, const Rect& srcRectIn, const Color& color) {
  Rect srcRect = srcRectIn;
  // Three ways to draw are chosen below: a straight per-pixel blend of the source's own ARGB bits
  // (direct), a premultiplied blend with optional tint, or a plain copy, done by the display when
  // both images are surfaces.
  MemoryImage* memory = SurfaceBlittersResolveSource(source, srcRect);
  if (memory == nullptr) return;
  memory->UpdateAlphaFlags();
  const bool white = IsWhite(color);
  auto* surfaceSource = dynamic_cast<DDImage*>(memory);
  const bool sourceHasSurface = surfaceSource != nullptr && surfaceSource->mSurface != nullptr;
  // The direct blend needs mDrawFlag, a source with no surface of its own, a target without
  // mNoColorKey, and an untinted colour.
  const bool direct = memory->mDrawFlag && !sourceHasSurface && !mNoColorKey && white;
  const bool premultiplied = !direct && (memory->mHasTranslucency || !white);
  // The display copy is used when neither blend is needed and the source has a surface. It is not
  // used when this surface is outside video memory while the source's is inside it.
  if (!direct && !premultiplied && sourceHasSurface &&
      !(!mVideoMemory && surfaceSource->mVideoMemory) && GetSurface() != nullptr) {
    // Both pictures live in surfaces: the display copies them.
    if (mLockCount > 0) mSurface->unlock();
    const dd::Rect d{x, y, x + srcRect.mWidth, y + srcRect.mHeight};
    const dd::Rect s{srcRect.mX, srcRect.mY, srcRect.mX + srcRect.mWidth,
                     srcRect.mY + srcRect.mHeight};
    mSurface->blt(&d, surfaceSource->mSurface.get(), &s,
                  dd::kBltWait | (memory->mHasTransparency ? dd::kBltKeySrc : 0));
    if (mLockCount > 0) mSurface->lock(&mLockDesc, dd::kLockWait);
    return;
  }
  if (mNoColorKey || !LockSurface()) return;
  SurfaceTarget t(*this);
  if (t.mBits != nullptr) {
    if (direct) {
      // A palette source's colours come from its colour table through the indices. Otherwise the
      // source's ARGB bits are used.
      const bool palette = memory->mColorTable && memory->mColorIndices;
      const uint32_t* bits = palette ? nullptr : memory->GetBits();
      for (int row = 0; row < srcRect.mHeight; ++row) {
        const size_t base = size_t(srcRect.mY + row) * size_t(memory->mWidth) + size_t(srcRect.mX);
        for (int i = 0; i < srcRect.mWidth; ++i) {
          const uint32_t s = palette ? memory->mColorTable[memory->mColorIndices[base + size_t(i)]]
                                     : bits[base + size_t(i)];
          t.Put(x + i, y + row, BlendDirect(t, t.Get(x + i, y + row), s));
        }
      }
    } else {
      const uint32_t* native = memory->GetPremultipliedNativeBits(mDisplay);
      if (premultiplied) {
        const uint8_t* runs = memory->GetAlphaRunLengths();
        const bool palette = memory->mColorTable && memory->mColorIndices;
        // An untinted blit from a source without a palette onto a 32-bit, 5-6-5 or 5-5-5 surface
        // goes through OverRows a row at a time. Other layouts and palettes take the per-pixel
        // walk below.
        if (white && !palette &&
            (t.mKind == SurfaceTarget::k32 || t.mKind == SurfaceTarget::k565 ||
             t.mKind == SurfaceTarget::k555)) {
          OverRows(t, *memory, native, runs, x, y, srcRect);
          UnlockSurface();
          return;
        }
        const Tint tint(color);
        WalkRuns(
            memory, native, runs, x, y, srcRect, false, [](uint32_t w) { return (w >> 24) == 0; },
            [&](int dx, int dy, uint32_t p, uint32_t first) {
              const uint32_t alpha = p >> 24;
              if (white) {
                // When the run's first pixel is opaque, the word is written unblended. The run
                // table groups the pixels so that the first one stands for the whole run.
                if ((first >> 24) == 255)
                  t.Put(dx, dy, p);
                else
                  t.Put(dx, dy, BlendPremultiplied(t, t.Get(dx, dy), p, alpha));
              } else {
                t.Put(dx, dy, BlendTinted(t, t.Get(dx, dy), p, alpha, tint));
              }
            });
      } else {
        const bool palette = memory->mColorTable && memory->mColorIndices;
        const bool keyed = memory->mHasTransparency;
        // With neither a palette nor transparency, no word needs a test, so rows are copied whole.
        if (!palette && !keyed) {
          // Every word is stored as it is: whole rows at once.
          for (int row = 0; row < srcRect.mHeight; ++row) {
            const uint32_t* from =
                native + size_t(srcRect.mY + row) * size_t(memory->mWidth) + size_t(srcRect.mX);
            uint8_t* to = t.mBits + size_t(y + row) * size_t(t.mPitch);
            if (t.mBitCount == 32) {
              std::memcpy(to + size_t(x) * 4, from, size_t(srcRect.mWidth) * 4);
            } else {
              auto* out = reinterpret_cast<uint16_t*>(to) + x;
              // 16-bit surfaces take the low half of each display-format word.
              for (int i = 0; i < srcRect.mWidth; ++i) out[i] = uint16_t(from[i]);
            }
          }
          UnlockSurface();
          return;
        }
        for (int row = 0; row < srcRect.mHeight; ++row) {
          const size_t base =
              size_t(srcRect.mY + row) * size_t(memory->mWidth) + size_t(srcRect.mX);
          for (int i = 0; i < srcRect.mWidth; ++i) {
            const size_t at = base + size_t(i);
            const uint32_t p = palette ? native[memory->mColorIndices[at]] : native[at];
            // Words whose top byte is zero are left out. For example, 0x00FF00FF is skipped and
            // 0x01000000 is written.
            if (keyed && p <= 0x00FFFFFF) continue;
            t.Put(x + i, y + row, p);
          }
        }
      }
    }
  }
  UnlockSurface();
}

void DDImage::NormalBltMirror(Image* source, int x, int y, const Rect& srcRect,
                              const Color& color) {
  // The premultiplied walk of NormalBlt, run right to left. There is no OverRows path, no direct
  // blend and no display copy here.
  WithSource(source, srcRect, [&](MemoryImage* memory, const Rect& src, SurfaceTarget& t) {
    memory->UpdateAlphaFlags();
    const uint32_t* native = memory->GetPremultipliedNativeBits(mDisplay);
    const uint8_t* runs = memory->GetAlphaRunLengths();
    const bool white = IsWhite(color);
    const Tint tint(color);
    WalkRuns(
        memory, native, runs, x, y, src, true, [](uint32_t w) { return (w >> 24) == 0; },
        [&](int dx, int dy, uint32_t p, uint32_t first) {
          if (white) {
            if ((first >> 24) == 255)
              t.Put(dx, dy, p);
            else
              t.Put(dx, dy, BlendPremultiplied(t, t.Get(dx, dy), p, p >> 24));
          } else {
            t.Put(dx, dy, BlendTinted(t, t.Get(dx, dy), p, p >> 24, tint));
          }
        });
  });
}

namespace {
template <class Pixel>
void AdditiveFamily(DDImage& dest, MemoryImage* memory, const Rect& src, SurfaceTarget& t, int x,
                    int y, bool mirror, Pixel pixel) {
  // Uses the additive run table, not the alpha one. It is built for the display, like the native
  // words.
  memory->UpdateAlphaFlags();
  const uint32_t* native = memory->GetPremultipliedNativeBits(dest.mDisplay);
  const uint8_t* runs = memory->GetAdditiveRunLengths(dest.mDisplay);
  if (native == nullptr || runs == nullptr) return;
  // A run is skipped when its first word has no colour in its low 24 bits. The alpha byte plays no
  // part in this test.
  WalkRuns(
      memory, native, runs, x, y, src, mirror, [](uint32_t w) { return (w & 0xFFFFFF) == 0; },
      [&](int dx, int dy, uint32_t p, uint32_t) { t.Put(dx, dy, pixel(t.Get(dx, dy), p)); });
}
}  // namespace

void DDImage::AdditiveBlt(Image* source, int x, int y, const Rect& srcRect, const Color& color) {
  WithSource(source, srcRect, [&](MemoryImage* memory, const Rect& src, SurfaceTarget& t) {
    const Tint tint(color);
    // An untinted blit passes no Tint, so AddPixel adds the source fields unscaled.
    const Tint* tinted = IsWhite(color) ? nullptr : &tint;
    AdditiveFamily(*this, memory, src, t, x, y, false,
                   [&](uint32_t d, uint32_t p) { return AddPixel(t, d, p, tinted); });
  });
}

void DDImage::AdditiveBltMirror(Image* source, int x, int y, const Rect& srcRect,
                                const Color& color) {
  WithSource(source, srcRect, [&](MemoryImage* memory, const Rect& src, SurfaceTarget& t) {
    const Tint tint(color);
    const Tint* tinted = IsWhite(color) ? nullptr : &tint;
    AdditiveFamily(*this, memory, src, t, x, y, true,
                   [&](uint32_t d, uint32_t p) { return AddPixel(t, d, p, tinted); });
  });
}

void DDImage::MultiplyBlt(Image* source, int x, int y, const Rect& srcRect, const Color&) {
  WithSource(source, srcRect, [&](MemoryImage* memory, const Rect& src, SurfaceTarget& t) {
    // The colour is not used: the product depends on the destination and source pixels alone.
    AdditiveFamily(*this, memory, src, t, x, y, false,
                   [&](uint32_t d, uint32_t p) { return MultiplyPixel(t, d, p); });
  });
}

void DDImage::MultiplyBltMirror(Image* source, int x, int y, const Rect& srcRect, const Color&) {
  WithSource(source, srcRect, [&](MemoryImage* memory, const Rect& src, SurfaceTarget& t) {
    AdditiveFamily(*this, memory, src, t, x, y, true,
                   [&](uint32_t d, uint32_t p) { return MultiplyPixel(t, d, p); });
  });
}

// ---------------------------------------------------------------------------------------------
// Fills and lines

namespace {

// The constant part and the per-pixel rule of a normal fill or line.
struct SolidColor {
  bool mOpaque;
  // mInverse is 256 - alpha, the destination's share. mRound holds the rounding term added to each
  // channel before the shift.
  uint32_t mValue;  // written as is when opaque, else added
  uint32_t mInverse;
  uint32_t mRound[3];
  // Translucent colours add mValue, the colour already scaled by its alpha, to each destination
  // field scaled by mInverse / 256. 16-bit results are cut to 16 bits.
  uint32_t Apply(const SurfaceTarget& t, uint32_t d) const {
    if (mOpaque) return mValue;
    uint32_t out = mValue;
    for (int c = 0; c < 3; ++c)
      out += (((d & t.mMask[c]) * mInverse + mRound[c]) >> 8) & t.mMask[c];
    return t.mBitCount == 16 ? out & 0xFFFF : out;
  }
};

SolidColor FillColor(const SurfaceTarget& t, const Color& color) {
  // Starts from an all-zero value and no rounding. The loop then adds each channel's field to
  // mValue.
  SolidColor s{color.mAlpha == 255, 0, uint32_t(256 - color.mAlpha), {0, 0, 0}};
  const uint32_t a = uint32_t(color.mAlpha);
  for (int c = 0; c < 3; ++c) {
    const uint32_t m = t.mMask[c], v = uint32_t(ColorChannel(color, c));
    if (s.mOpaque) {
      // On 16-bit surfaces an opaque channel v is scaled by (v + 1) / 256 into the field. For
      // example, the red mask 0xF800 with v = 255 gives the full 0xF800, and with v = 0 it gives
      // 0.
      s.mValue += t.mBitCount == 16 ? ((m * (v + 1)) >> 8) & m : ((m * v) >> 8) & m;
    } else if (t.mBitCount == 16) {
      // A translucent channel is premultiplied by alpha, rounded, and then placed like the opaque
      // case. mRound = m rounds the destination term upward.
      s.mValue += ((m * (((a * v + 128) >> 8) + 1)) >> 8) & m;
      s.mRound[c] = m;
    } else {
      // On 32-bit surfaces the premultiplication rounds with 127 rather than 128, and the
      // destination term gets no rounding.
      s.mValue += ((m * (((a * v + 127) >> 8) + 1)) >> 8) & m;
    }
  }
  return s;
}

SolidColor LineColor(const SurfaceTarget& t, const Color& color) {
  SolidColor s{color.mAlpha == 255, 0, uint32_t(256 - color.mAlpha), {0, 0, 0}};
  const uint32_t a = uint32_t(color.mAlpha);
  for (int c = 0; c < 3; ++c) {
    const uint32_t m = t.mMask[c], v = uint32_t(ColorChannel(color, c));
    if (s.mOpaque) {
      // Lines scale the channel into its field with m / 2 rounding, rather than the (v + 1) form
      // used by fills.
      s.mValue += ((m * v + m / 2) >> 8) & m;
    } else {
      s.mValue += ((m * ((a * v + 128) >> 8) + m / 2) >> 8) & m;
      // The destination term rounds with half the mask, matching the colour term.
      s.mRound[c] = m / 2;
    }
  }
  return s;
}

// Additive colour: the channel's share of the colour in the channel's width.
void AdditiveOffsets(const SurfaceTarget& t, const Color& color, uint32_t out[3]) {
  for (int c = 0; c < 3; ++c) {
    // k is the channel premultiplied by alpha, on a 0 to 255 scale. It is then moved to the
    // channel's width. For example, for a 5-bit channel, k = 200 becomes 25. Widths above 8 bits
    // shift it left.
    const uint32_t k = uint32_t(color.mAlpha * ColorChannel(color, c) / 255);
    out[c] = t.mBitsPer[c] <= 8 ? k >> (8 - t.mBitsPer[c]) : k << (t.mBitsPer[c] - 8);
  }
}

uint32_t AddOffsets(const SurfaceTarget& t, uint32_t d, const uint32_t o[3]) {
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c)
    out |= uint32_t(t.mSaturate[c][o[c] + ((d & t.mMask[c]) >> t.mShift[c])]) << t.mShift[c];
  return out;
}

// The line walk: plot(x, y) for each pixel from the start to the end.
template <class Plot>
void WalkLine(double x1, double y1, double x2, double y2, Plot plot) {
  const double minX = std::min(x1, x2), maxX = std::max(x1, x2);
  const double minY = std::min(y1, y2), maxY = std::max(y1, y2);
  double dx = x2 - x1, dy = y2 - y1;
  // Walks along the axis with the larger change. When the changes are equal, it walks along y.
  const bool alongX = std::fabs(dx) > std::fabs(dy);
  double startMajor = alongX ? x1 : y1, startMinor = alongX ? y1 : x1;
  double endMajor = alongX ? x2 : y2;
  double major = alongX ? dx : dy, minor = alongX ? dy : dx;
  // The walk always runs toward a larger major coordinate, so a backward line is started from its
  // other end. The minor start and direction switch to match.
  if (major < 0) {
    std::swap(startMajor, endMajor);
    startMinor = alongX ? y2 : x2;
    major = -major;
    minor = -minor;
  }
  const int minorStep = minor < 0 ? -1 : 1;
  minor = std::fabs(minor);
  // Coordinates are truncated toward zero to get the first pixel.
  int a = int(startMajor), b = int(startMinor);
  auto emit = [&](int ma, int mi) {
    if (alongX)
      plot(ma, mi);
    else
      plot(mi, ma);
  };
  auto outside = [&](int ma, int mi) {
    const double px = alongX ? ma : mi, py = alongX ? mi : ma;
    // Stops the walk once a minor step leaves the line's bounding box. The lower edges are
    // truncated like the start pixel.
    return px < std::trunc(minX) || px > maxX || py < std::trunc(minY) || py > maxY;
  };
  emit(a, b);
  // These are the integer error terms of the stepping: i1 is added when the walk stays on its
  // minor row, and i2 when it steps to the next one. The starting error takes in the fraction of
  // the start's minor coordinate.
  const int i1 = int(2 * minor);
  const int i2 = int(2 * (minor - major));
  const int e = int(2 * minor - major);
  int error = int((startMinor - std::trunc(startMinor)) * i1 + e);
  // Guards against endless walks on huge coordinates: a line never has more pixels than this.
  for (int steps = 0; double(a + 1) <= endMajor && steps < (1 << 24); ++steps) {
    ++a;
    if (error < 1) {
      error += i1;
    } else {
      b += minorStep;
      if (outside(a, b)) return;
      error += i2;
    }
    emit(a, b);
  }
}

}  // namespace

void DDImage::NormalFillRect(const Rect& rect, const Color& color) {
  if (mNoColorKey || !LockSurface()) return;
  SurfaceTarget t(*this);
  if (t.mBits != nullptr) {
    // The rectangle is clipped to the surface first. An empty intersection draws nothing.
    const Rect r = rect.Intersection(Rect(0, 0, t.mWidth, t.mHeight));
    const SolidColor s = FillColor(t, color);
    for (int y = r.mY; y < r.mY + r.mHeight; ++y)
      for (int x = r.mX; x < r.mX + r.mWidth; ++x) t.Put(x, y, s.Apply(t, t.Get(x, y)));
  }
  UnlockSurface();
}

void DDImage::AdditiveFillRect(const Rect& rect, const Color& color) {
  if (mNoColorKey || !LockSurface()) return;
  SurfaceTarget t(*this);
  if (t.mBits != nullptr) {
    const Rect r = rect.Intersection(Rect(0, 0, t.mWidth, t.mHeight));
    uint32_t o[3];
    // The additive colour is worked out once. Each pixel is then the saturated sum of its fields
    // and the offsets.
    AdditiveOffsets(t, color, o);
    for (int y = r.mY; y < r.mY + r.mHeight; ++y)
      for (int x = r.mX; x < r.mX + r.mWidth; ++x) t.Put(x, y, AddOffsets(t, t.Get(x, y), o));
  }
  UnlockSurface();
}

void DDImage::NormalDrawLine(double x1, double y1, double x2, double y2, const Color& color) {
  if (mNoColorKey || !LockSurface()) return;
  SurfaceTarget t(*this);
  if (t.mBits != nullptr) {
    const SolidColor s = LineColor(t, color);
    // The walk itself is unclipped, so each plotted pixel is tested against the surface before it
    // is read or written.
    WalkLine(x1, y1, x2, y2, [&](int x, int y) {
      if (t.Inside(x, y)) t.Put(x, y, s.Apply(t, t.Get(x, y)));
    });
  }
  UnlockSurface();
}

void DDImage::AdditiveDrawLine(double x1, double y1, double x2, double y2, const Color& color) {
  if (mNoColorKey || !LockSurface()) return;
  SurfaceTarget t(*this);
  if (t.mBits != nullptr) {
    uint32_t o[3];
    AdditiveOffsets(t, color, o);
    WalkLine(x1, y1, x2, y2, [&](int x, int y) {
      if (t.Inside(x, y)) t.Put(x, y, AddOffsets(t, t.Get(x, y), o));
    });
  }
  UnlockSurface();
}

void DDImage::DrawSmoothLine(double x1, double y1, double x2, double y2, const Color& color) {
  if (!LockSurface()) return;
  SurfaceTarget t(*this);
  if (t.mBits != nullptr) {
    uint32_t col[3];
    // col holds each channel of the colour scaled into its field. The colour's alpha is applied
    // through the weights in mix, not here.
    for (int c = 0; c < 3; ++c)
      col[c] = ((t.mMask[c] * uint32_t(ColorChannel(color, c))) >> 8) & t.mMask[c];
    const uint32_t a = uint32_t(color.mAlpha);
    const bool opaque = a == 255;
    // Writes (colour * colourWeight + destination * destWeight) / 256 for each field. Pixels off
    // the surface are ignored.
    auto mix = [&](int x, int y, uint32_t colourWeight, uint32_t destWeight) {
      if (!t.Inside(x, y)) return;
      const uint32_t d = t.Get(x, y);
      uint32_t out = 0;
      for (int c = 0; c < 3; ++c)
        out |= ((col[c] * colourWeight + (d & t.mMask[c]) * destWeight) >> 8) & t.mMask[c];
      t.Put(x, y, out);
    };
    // A walked pixel of weight f takes 255 - f parts of the colour; its neighbour f parts.
    auto drawPixel = [&](int x, int y, uint32_t f) {
      if (opaque) {
        // In the opaque case the weights 255 - f and f + 1 always add up to 256.
        mix(x, y, 255 - f, f + 1);
      } else {
        // A translucent colour scales the colour's weight by (a + 1) / 256. For example, a = 127
        // and f = 0 give w = 127, so the destination keeps 129.
        const uint32_t w = ((255 - f) * (a + 1)) >> 8;
        mix(x, y, w, 256 - w);
      }
    };
    auto drawNeighbour = [&](int x, int y, uint32_t f) {
      if (opaque) {
        // The neighbour gets f parts of the colour, the share the walked pixel gave up.
        mix(x, y, f, 256 - f);
      } else {
        const uint32_t w = (f * (a + 1)) >> 8;
        mix(x, y, w, 256 - w);
      }
    };
    double sx = x1, sy = y1, ex = x2, ey = y2;
    // The endpoints are ordered so that the truncated y never decreases along the walk. Only x may
    // run in either direction.
    if (int(y2) < int(y1)) std::swap(sx, ex), std::swap(sy, ey);
    int x = int(sx), y = int(sy);
    const int dy = int(ey) - int(sy);
    const int dxAbs = std::abs(int(ex) - int(sx));
    const int xDir = int(ex) >= int(sx) ? 1 : -1;
    const double slopeX = std::fabs(ex - sx), slopeY = std::fabs(ey - sy);
    // fraction is a 16.16 position along the minor axis. It starts from the product of the start
    // point's fractional parts.
    uint32_t fraction =
        uint32_t(std::fabs(sy - std::trunc(sy)) * std::fabs(sx - std::trunc(sx)) * 65536.0);
    drawPixel(x, y, (fraction >> 8) & 255);
    // A line that changes more in y than in x steps one row at a time. x follows the slope, and
    // the neighbour lies in the direction x moves.
    if (dxAbs < dy) {
      // The slope is kept in 16.16. For example, a change of 1 in x over 4 rows gives 16384, so x
      // moves once every four rows.
      const uint32_t step = slopeY > 0 ? uint32_t(slopeX / slopeY * 65536.0) : 0;
      // Only the dy - 1 rows between the ends are walked. The end pixel is drawn after the loop.
      for (int i = 0; i < dy - 1; ++i) {
        fraction += step;
        if (fraction >= 65536) {
          fraction -= 65536;
          x += xDir;
        }
        ++y;
        const uint32_t f = (fraction >> 8) & 255;
        drawPixel(x, y, f);
        drawNeighbour(x + xDir, y, f);
      }
    } else {
      // Otherwise the walk steps one column at a time. y only grows, and the neighbour is the
      // pixel below.
      const uint32_t step = slopeX > 0 ? uint32_t(slopeY / slopeX * 65536.0) : 0;
      for (int i = 0; i < dxAbs - 1; ++i) {
        fraction += step;
        if (fraction >= 65536) {
          fraction -= 65536;
          ++y;
        }
        x += xDir;
        const uint32_t f = (fraction >> 8) & 255;
        drawPixel(x, y, f);
        drawNeighbour(x, y + 1, f);
      }
    }
    // The end pixel is drawn with the last fraction, unless the start and end fall in the same
    // pixel.
    if (int(ex) != int(sx) || int(ey) != int(sy))
      drawPixel(int(ex), int(ey), (fraction >> 8) & 255);
  }
  UnlockSurface();
}

// ---------------------------------------------------------------------------------------------
// Rotated and stretched blits

namespace {

// One pixel of the nearest stretch from a display-format cache word.
uint32_t StretchPixel(const SurfaceTarget& t, uint32_t d, uint32_t e, bool white, const Tint& tint,
                      int drawMode, bool& write) {
  // write goes false when the pixel would leave the destination as it is. The caller then skips
  // the write.
  write = true;
  if (drawMode == 0) {
    // An untinted word is premultiplied, so its colour is added to the destination fields scaled
    // by 256 - alpha.
    if (white) {
      const uint32_t a = e >> 24;
      if (a == 0) return write = false, d;
      uint32_t out = e;
      for (int c = 0; c < 3; ++c) out += (((d & t.mMask[c]) * (256 - a)) >> 8) & t.mMask[c];
      return t.mBitCount == 16 ? out & 0xFFFF : out;
    }
    // A tint first scales the word's alpha by the colour's alpha. Each field is then weighted by
    // mK / 256.
    const uint32_t a = (e >> 24) * tint.mAlpha / 255;
    if (a == 0) return write = false, d;
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
      const uint32_t m = t.mMask[c];
      out |= ((((d & m) * (256 - a)) + (e & m) * tint.mK[c]) >> 8) & m;
    }
    return out;
  }
  // Any drawMode other than 0 adds the word through AddPixel. A zero word adds nothing, so it is
  // not written.
  if (e == 0) return write = false, d;
  return AddPixel(t, d, e, white ? nullptr : &tint);
}

}  // namespace

void DDImage::BltWithRotation(Image* source, float x, float y, const Rect& srcRectIn,
                              const Rect& clipIn, const Color& color, int drawMode, double angle,
                              float centerX, float centerY) {
  // On a 3D screen the Direct3D interface draws the rotation, and nothing is drawn here when it is
  // absent.
  if (Is3DScreen()) {
    if (mDisplay->mD3DInterface != nullptr)
      mDisplay->mD3DInterface->BltRotated(source, x, y, srcRectIn, clipIn, color, drawMode, angle,
                                          centerX, centerY, mLastContext);
    return;
  }
  Rect srcRect = srcRectIn;
  Image* root = ResolveSubImage(source, srcRect);
  root->mDrawn = true;
  UpdateAlphaFlags();
  if (mNoColorKey) return;
  if (DrawsInMemory()) {
    MemoryImage::BltWithRotation(source, x, y, srcRectIn, clipIn, color, drawMode, angle, centerX,
                                 centerY);
    return;
  }
  const Rect clip = clipIn.Intersection(Rect(0, 0, mWidth, mHeight));
  RectD box;
  // box is the destination area the rotated rectangle covers within the clip. Nothing is drawn
  // when there is none or when it has no height.
  if (!GetRotatedBounds(x, y, srcRect, clip, angle, box, centerX, centerY)) return;
  if (box.mHeight <= 0) return;
  // srcRect has already been moved into the root image, so the source is resolved again from the
  // caller's rectangle. Resolving srcRect a second time would add the offset twice.
  Rect resolved = srcRectIn;
  MemoryImage* memory = SurfaceBlittersResolveSource(source, resolved);
  if (memory == nullptr) {
    // A source without memory pixels draws nothing, but DropMemoryPixels still runs, as it does at
    // the end of a drawn blit.
    DropMemoryPixels();
    return;
  }
  memory->UpdateAlphaFlags();
  const bool palette = memory->mColorTable && memory->mColorIndices;
  const uint32_t* bits = palette ? nullptr : memory->GetBits();
  const uint32_t* table = palette ? memory->mColorTable.get() : nullptr;
  const uint8_t* indices = palette ? memory->mColorIndices.get() : nullptr;
  const size_t stride = size_t(memory->mWidth);
  // Source texels are straight ARGB words, from the colour table or the source's own bits, not the
  // premultiplied display words.
  auto texel = [&](size_t i) { return palette ? table[indices[i]] : bits[i]; };

  const double c = std::cos(angle), s = std::sin(angle);
  // Moving one column to the right in the destination moves the sample by (cos, sin) in 16.16. For
  // example, angle 0 gives du = 65536 and dv = 0.
  const int du = int(c * 65536), dv = int(s * 65536);
  if (!LockSurface()) return;
  SurfaceTarget t(*this);
  if (t.mBits != nullptr) {
    const int W = resolved.mWidth, H = resolved.mHeight;
    const bool white = IsWhite(color);
    const int alphaTint = color.mAlpha;
    int tintK[3];
    // Each channel of the colour is premultiplied by its alpha. The additive rule scales the
    // sampled sum by these values.
    for (int ch = 0; ch < 3; ++ch) tintK[ch] = ColorChannel(color, ch) * color.mAlpha / 255;
    const int lastColumn = int(box.mWidth - 1);
    // The pixel rule is chosen once per blit; each rule gets its own loop.
    enum { kAdditive, k565, k555, k32, kGeneric, kTinted565 };
    // A tinted blit onto a surface laid out exactly as 5-6-5 (masks, shifts and widths).
    const bool tinted565 = !white && t.mBitCount == 16 && t.mMask[0] == 0xF800 &&
                           t.mMask[1] == 0x07E0 && t.mMask[2] == 0x001F && t.mShift[0] == 11 &&
                           t.mShift[1] == 5 && t.mShift[2] == 0 && t.mBitsPer[0] == 5 &&
                           t.mBitsPer[1] == 6 && t.mBitsPer[2] == 5;
    // drawMode other than 0 always adds. Among normal blits, a tint on an exact 5-6-5 layout gets
    // its own rule, other tints and layouts not in standard order take the generic rule, and
    // untinted blits on standard layouts get the packed rule of their kind.
    const int rule = drawMode != 0                    ? kAdditive
                     : tinted565                      ? kTinted565
                     : !white || !t.mStandardOrder    ? kGeneric
                     : t.mKind == SurfaceTarget::k565 ? k565
                     : t.mKind == SurfaceTarget::k555 ? k555
                     : t.mKind == SurfaceTarget::k32  ? k32
                                                      : kGeneric;
    auto rows = [&](auto ruleConstant) {
      // kRule is a compile-time constant, so the if constexpr branches below are compiled into
      // each rule's loop and not tested per pixel.
      constexpr int kRule = decltype(ruleConstant)::value;
      for (int row = 0; double(row) < box.mHeight; ++row) {
        const int destY = int(box.mY) + row;
        const int destX = int(box.mX);
        // X and Y place the row's first destination pixel relative to the rotation centre. The
        // rotation back into the source gives u0 and v0 in 16.16. For example, at angle 0, u0 is
        // (box.mX - x) * 65536.
        const float X = float(int(box.mX)) - x - centerX;
        const float Y = float(destY) - centerY - y;
        const int u0 = int((X * c - Y * s + centerX) * 65536);
        const int v0 = int((X * s + Y * c + centerY) * 65536);
        int start = 0, end = lastColumn;
        bool skip = false;
        // Narrows [start, end] to the columns whose sample on this axis falls inside the source. A
        // row whose sample has already left the source in the direction of travel is skipped
        // whole. With no movement along the axis, the whole row is either kept or skipped.
        auto clipAxis = [&](int p0, int dp, int size, bool isV) {
          if (dp <= -1) {
            if ((p0 >> 16) < 0) return skip = true, void();
            start = std::max(start, ((size << 16) - p0 - 0x27FFF) / dp);
            end = std::min(end, isV ? -(p0 / dp) : (0x7FFF - p0) / dp);
          } else if (dp >= 1) {
            if ((p0 >> 16) >= size - 1) return skip = true, void();
            start = std::max(start, (0x10000 - p0) / dp);
            end = std::min(end, ((size << 16) - p0 - 0x17FFF) / dp);
          } else if (p0 < 0 || p0 >= (size << 16) - 0x10000) {
            skip = true;
          }
        };
        clipAxis(u0, du, W, false);
        clipAxis(v0, dv, H, true);
        if (skip) continue;
        // The 2x2 footprint of every sample stays inside the source rectangle; the divisions above
        // round toward zero, so the ends are checked once more.
        auto inside = [&](int col) {
          // The arithmetic is done in 64 bits so that col * du cannot overflow for wide rows.
          const int64_t u = int64_t(u0) + int64_t(col) * du, v = int64_t(v0) + int64_t(col) * dv;
          // The upper bounds are W - 1 and H - 1 because the sample also reads one texel to the
          // right and one below.
          return u >= 0 && v >= 0 && (u >> 16) < W - 1 && (v >> 16) < H - 1;
        };
        while (start <= end && !inside(start)) ++start;
        while (end >= start && !inside(end)) --end;
        // The column range is then cut to the surface's columns. A row above or below the surface
        // draws nothing.
        start = std::max(start, -destX);
        end = std::min(end, t.mWidth - 1 - destX);
        if (start > end || destY < 0 || destY >= t.mHeight) continue;
        int u = u0 + start * du, v = v0 + start * dv;
        for (int col = start; col <= end; ++col, u += du, v += dv) {
          const size_t base =
              size_t(resolved.mY + (v >> 16)) * stride + size_t(resolved.mX + (u >> 16));
          const uint32_t t00 = texel(base), t10 = texel(base + 1), t01 = texel(base + stride),
                         t11 = texel(base + stride + 1);
          // Four clear texels leave the destination as it is in every rule.
          if (((t00 | t10 | t01 | t11) >> 24) == 0) continue;
          // The fractions are forced odd, so they run from 1 to 0xFFFF and no weight is ever
          // exactly 0 or the full 0x10000.
          const uint32_t fx = (uint32_t(u) & 0xFFFE) + 1, fy = (uint32_t(v) & 0xFFFE) + 1;
          const uint32_t w00 = ((0x10000 - fx) * (0x10000 - fy)) >> 16;
          const uint32_t w10 = (fx * (0x10000 - fy)) >> 16;
          const uint32_t w01 = ((0x10000 - fx) * fy) >> 16;
          const uint32_t w11 = (fx * fy) >> 16;
          // Each share is a texel's alpha weighted by its bilinear weight. For example, with every
          // alpha 255 and the sample halfway along both axes (fractions 0x8001), each share is 63,
          // so alpha is 252.
          uint32_t A[4] = {(w00 * (t00 >> 24)) >> 16, (w10 * (t10 >> 24)) >> 16,
                           (w01 * (t01 >> 24)) >> 16, (w11 * (t11 >> 24)) >> 16};
          const uint32_t tex[4] = {t00, t10, t01, t11};
          if (!white && drawMode == 0)
            for (uint32_t& a : A) a = uint32_t((int(a) * alphaTint) >> 8);
          const uint32_t alpha = A[0] + A[1] + A[2] + A[3];
          uint32_t sumB = 0, sumG = 0, sumR = 0, rb = 0;
          // Weighting each channel by its texel's alpha share premultiplies the sums. Green's sum
          // peaks below bit 24, red's below bit 32 and blue's below bit 16, which are the from
          // values used by reduce.
          for (int k = 0; k < 4; ++k) {
            sumG += (tex[k] & 0xFF00) * A[k];
            if constexpr (kRule == kAdditive || kRule == kGeneric || kRule == kTinted565) {
              sumB += (tex[k] & 0xFF) * A[k];
              sumR += (tex[k] & 0xFF0000) * A[k];
            } else {
              // Red and blue share one multiplication in the packed rules.
              rb += (tex[k] & 0xFF00FF) * A[k];
            }
          }
          const int dx = destX + col;
          const uint32_t d = t.Get(dx, destY);
          const uint32_t sums[3] = {sumR, sumG, sumB};
          const int from[3] = {32, 24, 16};
          auto reduce = [&](int ch, uint32_t sum) {
            // Brings a channel's sum down to the surface's channel width. For example, red on a
            // 5-bit channel shifts right by 27.
            const int down = from[ch] - t.mBitsPer[ch];
            return down >= 0 ? sum >> down : sum << -down;
          };
          uint32_t out;
          if constexpr (kRule == kAdditive) {
            out = 0;
            for (int ch = 0; ch < 3; ++ch) {
              const uint32_t m = t.mMask[ch];
              // The sum is scaled by the channel's premultiplied tint, which is 255 for white. The
              // table index is capped at twice the channel's largest value; for a 5-bit channel
              // that is 62.
              const uint32_t add = (reduce(ch, sums[ch]) * uint32_t(tintK[ch])) >> 8;
              const uint32_t index = add + ((d & m) >> t.mShift[ch]);
              const int max = (1 << t.mBitsPer[ch]) - 1;
              out |= uint32_t(t.mSaturate[ch][std::min<uint32_t>(index, uint32_t(2 * max))])
                     << t.mShift[ch];
            }
          } else if constexpr (kRule == k565) {
            // C holds the premultiplied colour, with each channel in its 8-bit place. It is then
            // blended like BlendDirect's packed form, with a 5-bit weight for the destination.
            const uint32_t C = ((rb >> 8) & 0xFF00FF) | ((sumG >> 8) & 0xFF00);
            const uint32_t f = (256 - alpha) >> 3;
            uint32_t w = ((Spread(d, kSpread565) * f) >> 5) & kSpread565;
            w += ((C & 0xFC00) << 11) + ((C >> 3) & 0x1F) + ((C >> 8) & 0xF800);
            out = Fold(w);
          } else if constexpr (kRule == k555) {
            const uint32_t C = ((rb >> 8) & 0xFF00FF) | ((sumG >> 8) & 0xFF00);
            const uint32_t f = (256 - alpha) >> 3;
            uint32_t w = ((Spread(d, kSpread555) * f) >> 5) & kSpread555;
            w += ((C & 0xF800) << 10) + ((C >> 3) & 0x1F) + ((C >> 9) & 0x7C00);
            out = Fold(w);
          } else if constexpr (kRule == k32) {
            // The premultiplied sums already carry the factor of 256, so adding the destination
            // scaled by 256 - alpha and shifting by 8 gives the blend.
            out = ((rb + (d & 0xFF00FF) * (256 - alpha)) >> 8 & 0xFF00FF) |
                  ((sumG + (d & 0xFF00) * (256 - alpha)) >> 8 & 0xFF00);
          } else {
            // Channel by channel, for any layout; the tinted 5-6-5 one has its fields known here.
            constexpr bool kKnown = kRule == kTinted565;
            constexpr uint32_t kMask565[3] = {0xF800, 0x07E0, 0x001F};
            constexpr int kShift565[3] = {11, 5, 0};
            constexpr int kBits565[3] = {5, 6, 5};
            out = 0;
            for (int ch = 0; ch < 3; ++ch) {
              const uint32_t m = kKnown ? kMask565[ch] : t.mMask[ch];
              const int down = from[ch] - (kKnown ? kBits565[ch] : t.mBitsPer[ch]);
              // A tint scales the sum by (channel + 1) / 256, keeping its scale. For example,
              // channel 255 leaves it as it is, and channel 127 halves it.
              const uint32_t sum = kKnown || !white
                                       ? (sums[ch] >> 8) * uint32_t(ColorChannel(color, ch) + 1)
                                       : sums[ch];
              const uint32_t value = down >= 0 ? sum >> down : sum << -down;
              // The reduced colour is moved into its field, and the destination field scaled by
              // 256 - alpha is added to it.
              out += ((value << (kKnown ? kShift565[ch] : t.mShift[ch])) & m) +
                     ((((d & m) * (256 - alpha)) >> 8) & m);
            }
          }
          t.Put(dx, destY, out);
        }
      }
    };
    switch (rule) {
      case kAdditive: rows(std::integral_constant<int, kAdditive>()); break;
      case k565: rows(std::integral_constant<int, k565>()); break;
      case k555: rows(std::integral_constant<int, k555>()); break;
      case k32: rows(std::integral_constant<int, k32>()); break;
      case kTinted565: rows(std::integral_constant<int, kTinted565>()); break;
      default: rows(std::integral_constant<int, kGeneric>()); break;
    }
  }
  UnlockSurface();
  DropMemoryPixels();
}

void DDImage::StretchBlt(Image* source, const Rect& destRect, const Rect& srcRectIn,
                         const Rect& clipIn, const Color& color, int drawMode, bool nearest) {
  if (Is3DScreen()) {
    if (mDisplay->mD3DInterface != nullptr)
      mDisplay->mD3DInterface->StretchBlt(source, destRect, srcRectIn, clipIn, color, drawMode,
                                          nearest, false, mLastContext);
    return;
  }
  Rect srcRect = srcRectIn;
  Image* root = ResolveSubImage(source, srcRect);
  root->mDrawn = true;
  UpdateAlphaFlags();
  const Rect clip = clipIn.Intersection(Rect(0, 0, mWidth, mHeight));
  RectD srcD;
  Rect clipped;
  // A smooth stretch is done in memory whenever this image has memory-only pixels, transparency or
  // translucency, or no usable 2D display.
  if (!nearest) {
    if (mMemoryOnly || mHasTranslucency || mHasTransparency || mDisplay == nullptr ||
        mDisplay->mIs3D) {
      MemoryImage::StretchBlt(source, destRect, srcRectIn, clipIn, color, drawMode, nearest);
      return;
    }
    if (!GetStretchRects(srcRect, clip, destRect, srcD, clipped)) return;
    auto* memory = dynamic_cast<MemoryImage*>(root);
    if (memory == nullptr) return;
    // The colour acts once: in the final blit, not in the smoothing.
    MemoryImage temp(mApp);
    temp.Create(clipped.mWidth, clipped.mHeight);
    // The smoothing is done untinted into a temporary image the size of the clipped area. The tint
    // and draw mode then act once, in the Blt that follows.
    temp.SmoothStretch(memory, Rect(0, 0, clipped.mWidth, clipped.mHeight), srcD,
                       Color(255, 255, 255, 255), 0);
    temp.UpdateAlphaFlags();
    Blt(&temp, clipped.mX, clipped.mY, Rect(0, 0, clipped.mWidth, clipped.mHeight), color,
        drawMode);
    return;
  }
  if (DrawsInMemory()) {
    // A picture the surface cannot hold is stretched in memory, as every other draw is.
    MemoryImage::StretchBlt(source, destRect, srcRectIn, clipIn, color, drawMode, nearest);
    return;
  }
  if (!GetStretchRects(srcRect, clip, destRect, srcD, clipped)) return;
  auto* surfaceSource = dynamic_cast<DDImage*>(root);
  // An untinted normal stretch between two surfaces is left to the display, as long as the source
  // has no translucency.
  if (surfaceSource != nullptr && IsWhite(color) && drawMode == 0) {
    surfaceSource->UpdateAlphaFlags();
    if (!surfaceSource->mHasTranslucency && surfaceSource->GetSurface() != nullptr &&
        GetSurface() != nullptr) {
      const bool locked = mLockCount > 0;
      if (locked) mSurface->unlock();
      const dd::Rect d{clipped.mX, clipped.mY, clipped.mX + clipped.mWidth,
                       clipped.mY + clipped.mHeight};
      // The display's rectangle takes the source rectangle truncated to whole pixels.
      const dd::Rect s{int(srcD.mX), int(srcD.mY), int(srcD.mX + srcD.mWidth),
                       int(srcD.mY + srcD.mHeight)};
      mSurface->blt(&d, surfaceSource->mSurface.get(), &s,
                    dd::kBltWait | (surfaceSource->mHasTransparency ? dd::kBltKeySrc : 0));
      // DropMemoryPixels runs only when no lock was held or the surface was locked again.
      const bool relocked = !locked || mSurface->lock(&mLockDesc, dd::kLockWait) >= 0;
      if (relocked) DropMemoryPixels();
      return;
    }
  }
  StretchNearest(source, srcRect, srcD, clipped, color, drawMode, false);
}

void DDImage::StretchBltFlipped(Image* source, const Rect& destRect, const Rect& srcRectIn,
                                const Rect& clipIn, const Color& color, int drawMode, bool) {
  if (Is3DScreen()) {
    if (mDisplay->mD3DInterface != nullptr)
      mDisplay->mD3DInterface->StretchBlt(source, destRect, srcRectIn, clipIn, color, drawMode,
                                          true, true, mLastContext);
    return;
  }
  Rect srcRect = srcRectIn;
  // Only the offset into the root image is wanted here, and the root that ResolveSubImage returns
  // is not used.
  ResolveSubImage(source, srcRect);
  UpdateAlphaFlags();
  if (DrawsInMemory()) {
    MemoryImage::StretchBltFlipped(source, destRect, srcRectIn, clipIn, color, drawMode, true);
    return;
  }
  const Rect clip = clipIn.Intersection(Rect(0, 0, mWidth, mHeight));
  RectD srcD;
  Rect clipped;
  if (!GetStretchRectsMirrored(srcRect, clip, destRect, srcD, clipped)) return;
  StretchNearest(source, srcRect, srcD, clipped, color, drawMode, true);
}

void DDImage::StretchNearest(Image* source, const Rect& srcRect, const RectD& srcD,
                             const Rect& clipped, const Color& color, int drawMode, bool mirror) {
  // srcRect arrives already moved into the root image, so it is only checked against the root's
  // bounds.
  Rect resolved = srcRect;
  Image* root = source->mParent != nullptr ? source->mParent : source;
  root->mDrawn = true;
  auto* memory = dynamic_cast<MemoryImage*>(root);
  if (memory == nullptr) return;
  if (resolved.mX < 0 || resolved.mY < 0 || resolved.mX + resolved.mWidth > memory->mWidth ||
      resolved.mY + resolved.mHeight > memory->mHeight)
    return;
  memory->UpdateAlphaFlags();
  const uint32_t* native = memory->GetPremultipliedNativeBits(mDisplay);
  if (native == nullptr || !LockSurface()) return;
  SurfaceTarget t(*this);
  if (t.mBits != nullptr) {
    const bool palette = memory->mColorTable && memory->mColorIndices;
    const bool white = IsWhite(color);
    const Tint tint(color);
    // u0 and v are 16.16 positions in the root image, and du and dv are the steps per destination
    // pixel. For example, a source 50 wide stretched over 100 columns gives du = 32768, half a
    // source pixel per column.
    const int u0 = int(srcD.mX * 65536);
    int v = int(srcD.mY * 65536);
    const int du = int(srcD.mWidth * 65536 / clipped.mWidth);
    const int dv = int(srcD.mHeight * 65536 / clipped.mHeight);
    const int lastColumn = resolved.mX + resolved.mWidth - 1;
    const int lastRow = resolved.mY + resolved.mHeight - 1;
    for (int row = 0; row < clipped.mHeight; ++row, v += dv) {
      // Clamping keeps rounding at the far edge inside the source rectangle.
      const int sy = std::clamp(v >> 16, resolved.mY, lastRow);
      const size_t base = size_t(sy) * size_t(memory->mWidth);
      int u = u0;
      for (int i = 0; i < clipped.mWidth; ++i, u += du) {
        const int sx = std::clamp(u >> 16, resolved.mX, lastColumn);
        const size_t at = base + size_t(sx);
        const uint32_t e = palette ? native[memory->mColorIndices[at]] : native[at];
        // A mirrored stretch fills the clipped area from its right edge leftwards.
        const int dx = mirror ? clipped.mX + clipped.mWidth - 1 - i : clipped.mX + i;
        const int dy = clipped.mY + row;
        bool write;
        const uint32_t out = StretchPixel(t, t.Get(dx, dy), e, white, tint, drawMode, write);
        if (write) t.Put(dx, dy, out);
      }
    }
  }
  UnlockSurface();
  DropMemoryPixels();
}

}  // namespace Lark

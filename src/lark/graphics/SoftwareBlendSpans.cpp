// Row kernels of the blits: the compositing formulas of SoftwareBlend.h over whole runs of
// pixels, in 16-bit lanes (SoftwareBlendLanes.h) over opaque destination pixels: eight pixels at
// a time where the processor has AVX2, four with SSE2 (part of every x86-64 processor), and the
// per-pixel formulas for the rest and for destination pixels that are not opaque.
#include <cstring>
#include <type_traits>

#include "lark/LarkAppBase.h"
#include "lark/graphics/SoftwareBlend.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "lark/graphics/SoftwareBlendLanes.h"
#endif

namespace Lark::blend {

namespace {

#if defined(__SSE2__)

struct Sse2Register {
  using Reg = __m128i;
};

// Four pixels in a register; in 16-bit lanes, two pixels (blue, green, red, alpha, blue, ...).
struct Sse2 : lanes::LaneOps<Sse2Register> {
  static Reg Low(Reg v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
  static Reg High(Reg v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
  static Reg Pack(Reg lo, Reg hi) { return _mm_packus_epi16(lo, hi); }
  // Each pixel's alpha lane copied to its four lanes.
  static Reg SpreadAlpha(Reg v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); }
  // The lanes of kLanes (bit k for lane k of each pixel pair) from a, the others from b.
  template <int kLanes>
  static Reg Pick(Reg a, Reg b) {
    auto on = [](int lane) { return short((kLanes >> lane) & 1 ? -1 : 0); };
    const Reg mask = _mm_set_epi16(on(7), on(6), on(5), on(4), on(3), on(2), on(1), on(0));
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
  }
  static Reg MulHigh(Reg a, Reg b) { return _mm_mulhi_epu16(a, b); }
  static bool AllEqual32(Reg a, Reg b) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(a, b)) == 0xFFFF;
  }
  static Reg AddSaturate8(Reg a, Reg b) { return _mm_adds_epu8(a, b); }
  // The 32-bit lanes of a, then of b, narrowed to 16 bits (they fit as signed numbers).
  static Reg PackSigned32(Reg a, Reg b) { return _mm_packs_epi32(a, b); }
};

using Narrow = lanes::Kernels<Sse2>;

lanes::OverParams OverParamsOf(const Color& c) {
  const int tint = IsWhite(c)                                  ? lanes::kWhite
                   : c.mRed == c.mGreen && c.mGreen == c.mBlue ? lanes::kGrey
                                                               : lanes::kColor;
  return {tint, uint16_t(c.mRed), uint16_t(c.mGreen), uint16_t(c.mBlue), uint16_t(c.mAlpha)};
}

const bool kWide = lanes::HaveWide();

// The wide kernel where the processor has it, then the narrow one over what is left: how many
// pixels the two did together.
template <class T, class... A>
int WideThenNarrow(int (*wide)(T*, const uint32_t*, int, A...),
                   int (*narrow)(T*, const uint32_t*, int, A...), T* d, const uint32_t* s, int n,
                   std::type_identity_t<A>... a) {
  const int k = kWide ? wide(d, s, n, a...) : 0;
  return k + narrow(d + k, s + k, n - k, a...);
}

}  // namespace

namespace lanes {

bool HaveWide() {
#if defined(__x86_64__) && defined(__GNUC__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace lanes

namespace {

#endif

}  // namespace

void OverOpaqueRun(uint32_t* d, const uint32_t* s, int n) {
  int k = 0;
#if defined(__SSE2__)
  k = WideThenNarrow(lanes::OverOpaqueWide, Narrow::OverOpaque, d, s, n);
#endif
  for (; k < n; ++k) d[k] = OverWhite(d[k] | 0xFF000000u, s[k], s[k] >> 24);
}

void OverRun(uint32_t* d, const uint32_t* s, int n, const Color& color) {
  int k = 0;
#if defined(__SSE2__)
  const lanes::OverParams params = OverParamsOf(color);
  while (k < n) {
    k += WideThenNarrow(lanes::OverWide, Narrow::Over, d + k, s + k, n - k, params);
    // Up to the next group of four that may be opaque.
    for (const int end = k + 4 < n ? k + 4 : n; k < end; ++k) d[k] = OverColored(d[k], s[k], color);
  }
#endif
  for (; k < n; ++k) d[k] = OverColored(d[k], s[k], color);
}

int SurfaceOver32(uint32_t* d, const uint32_t* s, int n) {
  int k = 0;
#if defined(__SSE2__)
  k = WideThenNarrow(lanes::SurfaceOver32Wide, Narrow::SurfaceOver32, d, s, n);
#endif
  return k;
}

int SurfaceOver16(uint16_t* d, const uint32_t* s, int n, uint16_t red, uint16_t green) {
  int k = 0;
#if defined(__SSE2__)
  k = WideThenNarrow(lanes::SurfaceOver16Wide, Narrow::SurfaceOver16, d, s, n, red, green);
#endif
  return k;
}

bool IsSaturating(const uint8_t* sat) {
  return std::memcmp(sat, LarkAppBase::DefaultSaturationTable(), 512) == 0;
}

void AddRun(uint32_t* d, const uint32_t* s, int n, const Color& color, bool translucent,
            const uint8_t* sat, bool saturating) {
  int k = 0;
#if defined(__SSE2__)
  // The lanes add with saturation.
  if (saturating) {
    const uint32_t ca = uint32_t(color.mAlpha);
    const lanes::AddParams params{IsWhite(color), translucent,
                                  uint16_t((ca * uint32_t(color.mRed)) / 255),
                                  uint16_t((uint32_t(color.mGreen) * ca) / 255),
                                  uint16_t((ca * uint32_t(color.mBlue)) / 255)};
    k = WideThenNarrow(lanes::AddWide, Narrow::Add, d, s, n, params);
  }
#endif
  for (; k < n; ++k) d[k] = Add(d[k], s[k], color, translucent, sat);
}

}  // namespace Lark::blend

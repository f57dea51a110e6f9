#pragma once
// The row kernels of the blits in 16-bit lanes, written once for any register width. A file
// defines its register type V (the SSE2 one in SoftwareBlendSpans.cpp, the AVX2 one in
// SoftwareBlendWide.cpp) and instantiates the kernels with it. Everything here is local to the
// including file, so the same kernels compiled for different processors never mix.
//
// Over an opaque destination pixel the source-over weights are f = sa and i = 256 - sa, and
// every formula of SoftwareBlend.h then reduces to products and sums below 65536. The bit
// patterns are the ones the per-pixel formulas give, rounding and carries between channels
// included:
//   white  red, green  (d i + s f) >> 8                 blue  (d i >> 8) + (s f >> 8)
//   grey   red         (d i + ((s k >> 8) f)) >> 8      blue  (d i >> 8) + ((s k >> 8) f >> 8)
//          green       (d i + (s f k >> 8)) >> 8
//   colour red, green  (d i + (s f c >> 8)) >> 8         blue  (d i >> 8) + (s f c >> 16)
// (The colour formula for red is (256 d i + s f c) >> 16, which is the same number: the low
// byte of s f c cannot carry past the multiple of 256 that 256 d i + 256 (s f c >> 8) is.)
// with sa the source alpha, scaled as (sa × colour alpha) / 255 unless the colour is white.
#include <cstdint>
#include <cstring>

namespace Lark::blend::lanes {

// The tint of an over blit.
enum Tint : int { kWhite = 0, kGrey = 1, kColor = 2 };

struct OverParams {
  int tint;                   // Tint
  uint16_t red, green, blue;  // the colour's channels
  uint16_t alpha;             // the colour's alpha
};

struct AddParams {
  bool white, translucent;
  uint16_t red, green, blue;  // the colour's channels scaled by its alpha (c a / 255)
};

// The kernels for the wider registers, when the processor has them; each handles whole groups
// of eight pixels and returns how many pixels it did.
bool HaveWide();
int OverOpaqueWide(uint32_t* d, const uint32_t* s, int n);
int OverWide(uint32_t* d, const uint32_t* s, int n, const OverParams& p);  // stops at a
                                                                           // non-opaque pixel
int AddWide(uint32_t* d, const uint32_t* s, int n, const AddParams& p);
int SurfaceOver32Wide(uint32_t* d, const uint32_t* s, int n);
int SurfaceOver16Wide(uint16_t* d, const uint32_t* s, int n, uint16_t red, uint16_t green);

namespace {

// The 16-bit lanes of one channel in each pair of pixels (bit k for lane k of the pair).
constexpr int kBlueLanes = 0x11;
constexpr int kRedLanes = 0x44;

// The operations that treat every lane alike, for a register of any width (R::Reg, the
// intrinsics' register type): written once in the compiler's vector types, which give the same
// instructions as the intrinsics of each width. A register type derives from this and adds the
// operations that move data across lanes or that the vector types lack (unpacking, packing,
// shuffles, high products, saturation, comparisons).
template <class R>
struct LaneOps {
  using Reg = typename R::Reg;
  static constexpr int kPixels = int(sizeof(Reg) / sizeof(uint32_t));

  typedef uint16_t U16 __attribute__((vector_size(sizeof(Reg))));
  typedef uint32_t U32 __attribute__((vector_size(sizeof(Reg))));
  typedef int32_t I32 __attribute__((vector_size(sizeof(Reg))));
  typedef uint64_t U64 __attribute__((vector_size(sizeof(Reg))));

  template <class T>
  static T As(Reg v) {
    return __builtin_bit_cast(T, v);
  }
  template <class T>
  static Reg Of(T v) {
    return __builtin_bit_cast(Reg, v);
  }

  static Reg Load(const uint32_t* p) {
    Reg v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static void Store(uint32_t* p, Reg v) { std::memcpy(p, &v, sizeof v); }
  static Reg Load16(const uint16_t* p) {
    Reg v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static void Store16(uint16_t* p, Reg v) { std::memcpy(p, &v, sizeof v); }

  static Reg Set16(uint16_t v) { return Of(U16{} + v); }
  static Reg Set32(uint32_t v) { return Of(U32{} + v); }
  // The four 16-bit lanes b, g, r, a repeated over the register.
  static Reg Pattern(uint16_t b, uint16_t g, uint16_t r, uint16_t a) {
    return Of(U64{} + (uint64_t(a) << 48 | uint64_t(r) << 32 | uint64_t(g) << 16 | uint64_t(b)));
  }

  // 16-bit lanes.
  static Reg MulLow(Reg a, Reg b) { return Of(As<U16>(a) * As<U16>(b)); }
  static Reg Add(Reg a, Reg b) { return Of(As<U16>(a) + As<U16>(b)); }
  static Reg Sub(Reg a, Reg b) { return Of(As<U16>(a) - As<U16>(b)); }
  static Reg Right8(Reg a) { return Of(As<U16>(a) >> 8); }
  static Reg Left8(Reg a) { return Of(As<U16>(a) << 8); }
  template <int kBits>
  static Reg Right16(Reg a) {
    return Of(As<U16>(a) >> kBits);
  }

  // 32-bit lanes.
  static Reg Add32(Reg a, Reg b) { return Of(As<U32>(a) + As<U32>(b)); }
  template <int kBits>
  static Reg Right32(Reg a) {
    return Of(As<U32>(a) >> kBits);
  }
  template <int kBits>
  static Reg Left32(Reg a) {
    return Of(As<U32>(a) << kBits);
  }
  template <int kBits>
  static Reg ShiftRightSigned32(Reg a) {
    return Of(As<I32>(a) >> kBits);
  }

  // Bits.
  static Reg And(Reg a, Reg b) { return Of(As<U64>(a) & As<U64>(b)); }
  static Reg Or(Reg a, Reg b) { return Of(As<U64>(a) | As<U64>(b)); }
  // b without the bits of a.
  static Reg AndNot(Reg a, Reg b) { return Of(~As<U64>(a) & As<U64>(b)); }
};

template <class V>
struct Kernels {
  using R = typename V::Reg;

  static R SpreadAlpha(R v) { return V::SpreadAlpha(v); }

  // Pixels of source s (16-bit lanes) over opaque destination pixels d.
  template <int kTint>
  static R Blend(R d, R s, const OverParams& p) {
    R sa = SpreadAlpha(s);
    if constexpr (kTint != kWhite) {
      // (a c) / 255 exactly, for products up to 255 x 255.
      const R x = V::MulLow(sa, V::Set16(p.alpha));
      sa = V::Right8(V::Add(V::Add(x, V::Set16(1)), V::Right8(x)));
    }
    const R f = sa;
    const R i = V::Sub(V::Set16(256), sa);
    const R di = V::MulLow(d, i);
    const R diHigh = V::Right8(di);
    const R sf = V::MulLow(s, f);
    if constexpr (kTint == kWhite) {
      const R joint = V::Right8(V::Add(di, sf));
      const R apart = V::Add(diHigh, V::Right8(sf));
      return V::template Pick<kBlueLanes>(apart, joint);
    } else {
      const R factors = V::Pattern(p.blue, p.green, p.red, 0);
      const R high = V::MulHigh(sf, factors), low = V::MulLow(sf, factors);
      const R sfc8 = V::Or(V::Left8(high), V::Right8(low));  // (s f c) >> 8
      const R joint = V::Right8(V::Add(di, sfc8));
      if constexpr (kTint == kGrey) {
        const R skf = V::MulLow(V::Right8(V::MulLow(s, factors)), f);
        const R red = V::Right8(V::Add(di, skf));
        const R blue = V::Add(diHigh, V::Right8(skf));
        return V::template Pick<kBlueLanes>(blue, V::template Pick<kRedLanes>(red, joint));
      } else {
        return V::template Pick<kBlueLanes>(V::Add(diHigh, high), joint);
      }
    }
  }

  // A register of pixels over opaque destination pixels; the results are opaque.
  template <int kTint>
  static R OverPixels(R d, R s, const OverParams& p) {
    const R lo = Blend<kTint>(V::Low(d), V::Low(s), p);
    const R hi = Blend<kTint>(V::High(d), V::High(s), p);
    return V::Or(V::Pack(lo, hi), V::Set32(0xFF000000u));
  }

  static bool AllOpaque(R d) {
    const R alpha = V::Set32(0xFF000000u);
    return V::AllEqual32(V::And(d, alpha), alpha);
  }

  // The destination taken as opaque; whole registers only.
  static int OverOpaque(uint32_t* d, const uint32_t* s, int n) {
    const OverParams white{kWhite, 255, 255, 255, 255};
    int k = 0;
    for (; k + V::kPixels <= n; k += V::kPixels)
      V::Store(d + k, OverPixels<kWhite>(V::Load(d + k), V::Load(s + k), white));
    return k;
  }

  // Whole registers up to the first one with a destination pixel that is not opaque.
  template <int kTint>
  static int OverTinted(uint32_t* d, const uint32_t* s, int n, const OverParams& p) {
    int k = 0;
    for (; k + V::kPixels <= n; k += V::kPixels) {
      const R dest = V::Load(d + k);
      if (!AllOpaque(dest)) break;
      V::Store(d + k, OverPixels<kTint>(dest, V::Load(s + k), p));
    }
    return k;
  }

  static int Over(uint32_t* d, const uint32_t* s, int n, const OverParams& p) {
    switch (p.tint) {
      case kWhite: return OverTinted<kWhite>(d, s, n, p);
      case kGrey: return OverTinted<kGrey>(d, s, n, p);
      default: return OverTinted<kColor>(d, s, n, p);
    }
  }

  // The terms the additive blit adds to the destination's channels.
  template <bool kWhiteColor, bool kTranslucent>
  static R AddTerms(R s, R factors) {
    if constexpr (kWhiteColor) {
      if constexpr (!kTranslucent) return s;
      return V::Right8(V::MulLow(s, SpreadAlpha(s)));
    } else {
      const R sk = V::MulLow(s, factors);
      if constexpr (!kTranslucent) return V::Right8(sk);
      const R sa = SpreadAlpha(s);
      // Red and green ((s k) sa) >> 16; blue (((s k) >> 8) sa) >> 8.
      const R redGreen = V::MulHigh(sk, sa);
      const R blue_ = V::Right8(V::MulLow(V::Right8(sk), sa));
      return V::template Pick<kBlueLanes>(blue_, redGreen);
    }
  }

  // Whole registers; the sums saturate at 255, and the destination keeps its alpha.
  template <bool kWhiteColor, bool kTranslucent>
  static int AddWith(uint32_t* d, const uint32_t* s, int n, const AddParams& p) {
    const R factors = V::Pattern(p.blue, p.green, p.red, 0);
    const R alpha = V::Set32(0xFF000000u);
    int k = 0;
    for (; k + V::kPixels <= n; k += V::kPixels) {
      const R px = V::Load(s + k);
      const R t = V::Pack(AddTerms<kWhiteColor, kTranslucent>(V::Low(px), factors),
                          AddTerms<kWhiteColor, kTranslucent>(V::High(px), factors));
      V::Store(d + k, V::AddSaturate8(V::Load(d + k), V::AndNot(alpha, t)));
    }
    return k;
  }

  // Premultiplied display words s (the alpha in the top byte) over the pixels d of a 32-bit
  // surface: s + ((d c (256 - a)) >> 8) for each channel c, added as one 32-bit word. Whole
  // registers only.
  static int SurfaceOver32(uint32_t* d, const uint32_t* s, int n) {
    const R channels = V::Set32(0x00FFFFFFu);
    const R full = V::Set16(256);
    int k = 0;
    for (; k + V::kPixels <= n; k += V::kPixels) {
      const R src = V::Load(s + k), dest = V::Load(d + k);
      const R lo = V::Right8(V::MulLow(V::Low(dest), V::Sub(full, SpreadAlpha(V::Low(src)))));
      const R hi = V::Right8(V::MulLow(V::High(dest), V::Sub(full, SpreadAlpha(V::High(src)))));
      V::Store(d + k, V::Add32(src, V::And(V::Pack(lo, hi), channels)));
    }
    return k;
  }

  // The same over the pixels of a 16-bit surface whose red and green fields are `red` and
  // `green` (blue the low five bits): with f = (256 - a) >> 3, each field becomes
  // ((d field f) >> 5) within the field, and the low half of s is added. The red field's low
  // bits are zero, so (field f) >> 5 = (field >> 5) f, and every product fits 16 bits. Two
  // registers of source words make one register of destination pixels.
  static int SurfaceOver16(uint16_t* d, const uint32_t* s, int n, uint16_t red, uint16_t green) {
    const R redMask = V::Set16(red), greenMask = V::Set16(green), blueMask = V::Set16(0x1F);
    const R full = V::Set16(256);
    int k = 0;
    for (; k + 2 * V::kPixels <= n; k += 2 * V::kPixels) {
      const R s0 = V::Load(s + k), s1 = V::Load(s + k + V::kPixels);
      // The low halves of the words, and their alphas, in 16-bit lanes.
      const R low = V::PackSigned32(V::template ShiftRightSigned32<16>(V::template Left32<16>(s0)),
                                    V::template ShiftRightSigned32<16>(V::template Left32<16>(s1)));
      const R alpha = V::PackSigned32(V::template Right32<24>(s0), V::template Right32<24>(s1));
      const R f = V::template Right16<3>(V::Sub(full, alpha));
      const R dest = V::Load16(d + k);
      const R r = V::And(V::MulLow(V::template Right16<5>(V::And(dest, redMask)), f), redMask);
      const R g = V::And(V::template Right16<5>(V::MulLow(V::And(dest, greenMask), f)), greenMask);
      const R b = V::And(V::template Right16<5>(V::MulLow(V::And(dest, blueMask), f)), blueMask);
      V::Store16(d + k, V::Add(V::Or(V::Or(r, g), b), low));
    }
    return k;
  }

  static int Add(uint32_t* d, const uint32_t* s, int n, const AddParams& p) {
    if (p.white)
      return p.translucent ? AddWith<true, true>(d, s, n, p) : AddWith<true, false>(d, s, n, p);
    return p.translucent ? AddWith<false, true>(d, s, n, p) : AddWith<false, false>(d, s, n, p);
  }
};

}  // namespace
}  // namespace Lark::blend::lanes

// The row kernels of SoftwareBlendLanes.h in the 256-bit registers of AVX2, chosen while the
// program runs when the processor has them. Only the functions of this file are compiled for
// AVX2 (a target attribute on each, given by the region below; the file itself takes the
// program's flags), and nothing here is shared with the rest of the program but the entry points:
// the kernels have internal linkage, and every other header is included first.
#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#define LARK_BLEND_WIDE 1
#else
#define LARK_BLEND_WIDE 0
#endif

#if LARK_BLEND_WIDE
// The intrinsics carry their own target; they are usable in the AVX2 functions below.
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

// Included here so that the kernels are compiled for AVX2.
#include "lark/graphics/SoftwareBlendLanes.h"

namespace Lark::blend::lanes {
namespace {

struct Avx2Register {
  using Reg = __m256i;
};

// Eight pixels in a register. The unpacking and packing work within each 128-bit half, so the
// pixels come back in their order.
struct Avx2 : LaneOps<Avx2Register> {
  static Reg Low(Reg v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
  static Reg High(Reg v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
  static Reg Pack(Reg lo, Reg hi) { return _mm256_packus_epi16(lo, hi); }
  // Each pixel's alpha lane (bytes 6, 7 and 14, 15 of each half) copied to its four lanes.
  static Reg SpreadAlpha(Reg v) {
    const Reg spread = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6,
                                        7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    return _mm256_shuffle_epi8(v, spread);
  }
  // The lanes of kLanes (bit k for lane k of each pixel pair) from a, the others from b.
  template <int kLanes>
  static Reg Pick(Reg a, Reg b) {
    return _mm256_blend_epi16(b, a, kLanes);
  }
  static Reg MulHigh(Reg a, Reg b) { return _mm256_mulhi_epu16(a, b); }
  static bool AllEqual32(Reg a, Reg b) {
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, b)) == -1;
  }
  static Reg AddSaturate8(Reg a, Reg b) { return _mm256_adds_epu8(a, b); }
  // The 32-bit lanes of a, then of b, narrowed to 16 bits (they fit as signed numbers). The
  // packing works within each 128-bit half; the permutation puts the quarters back in order.
  static Reg PackSigned32(Reg a, Reg b) {
    return _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8);
  }
};

using Wide = Kernels<Avx2>;

}  // namespace

int OverOpaqueWide(uint32_t* d, const uint32_t* s, int n) { return Wide::OverOpaque(d, s, n); }
int OverWide(uint32_t* d, const uint32_t* s, int n, const OverParams& p) {
  return Wide::Over(d, s, n, p);
}
int AddWide(uint32_t* d, const uint32_t* s, int n, const AddParams& p) {
  return Wide::Add(d, s, n, p);
}
int SurfaceOver32Wide(uint32_t* d, const uint32_t* s, int n) {
  return Wide::SurfaceOver32(d, s, n);
}
int SurfaceOver16Wide(uint16_t* d, const uint32_t* s, int n, uint16_t red, uint16_t green) {
  return Wide::SurfaceOver16(d, s, n, red, green);
}

}  // namespace Lark::blend::lanes

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#else

#include "lark/graphics/SoftwareBlendLanes.h"

namespace Lark::blend::lanes {
int OverOpaqueWide(uint32_t*, const uint32_t*, int) { return 0; }
int OverWide(uint32_t*, const uint32_t*, int, const OverParams&) { return 0; }
int AddWide(uint32_t*, const uint32_t*, int, const AddParams&) { return 0; }
int SurfaceOver32Wide(uint32_t*, const uint32_t*, int) { return 0; }
int SurfaceOver16Wide(uint16_t*, const uint32_t*, int, uint16_t, uint16_t) { return 0; }
}  // namespace Lark::blend::lanes

#endif

// The wide textured-alpha span of WideSpans.h. Only the functions of this file are compiled for
// AVX2 (a target attribute on each, given by the region below; the file takes the program's
// flags), and they run only where the processor has it.
#include "lark/raster/WideSpans.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define LARK_RASTER_WIDE 1
#else
#define LARK_RASTER_WIDE 0
#endif

#if LARK_RASTER_WIDE
#include <immintrin.h>

namespace Lark::TriangleRasteriser::detail {

bool HaveWideSpans() { return __builtin_cpu_supports("avx2"); }

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace {

// Over a destination pixel of alpha da (its coverage with the source is 256) each channel is
// (((d da) >> 8) (256 - sa)) >> 8 plus (c sa) >> 8, in 16-bit lanes.
__m256i Blended(__m256i d, __m256i c) {
  const __m256i dAlpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(d, 0xFF), 0xFF);
  const __m256i sAlpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(c, 0xFF), 0xFF);
  const __m256i kept = _mm256_srli_epi16(_mm256_mullo_epi16(d, dAlpha), 8);
  const __m256i under = _mm256_srli_epi16(
      _mm256_mullo_epi16(kept, _mm256_sub_epi16(_mm256_set1_epi16(256), sAlpha)), 8);
  return _mm256_add_epi16(under, _mm256_srli_epi16(_mm256_mullo_epi16(c, sAlpha), 8));
}

// Blended over a destination pixel that is opaque: the coverage is 256, and the destination
// weighted by its own alpha, (d 255) >> 8, is d less one (0 staying 0). `alpha8` holds the
// source alpha times 256 in each lane: (x a) >> 8 is then the high half of x (a 256), and
// (256 - a) 256 is 0 - a 256 in 16 bits, as a is at least 1.
__m256i BlendedOverOpaque(__m256i d, __m256i c, __m256i alpha8) {
  const __m256i kept = _mm256_subs_epu16(d, _mm256_set1_epi16(1));
  const __m256i under = _mm256_mulhi_epu16(kept, _mm256_sub_epi16(_mm256_setzero_si256(), alpha8));
  return _mm256_add_epi16(under, _mm256_mulhi_epu16(c, alpha8));
}

// The groups of eight of the wide span. kAlongRow: no step in v (as across an axis-aligned
// quad), so the texels are fetched from one row of the texture by column alone.
template <bool kAlongRow>
int32_t TexturedAlphaGroups(uint8_t* p, int32_t count, const uint32_t* texels, int32_t width,
                            uint32_t u, uint32_t v, uint32_t du, uint32_t dv) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alphaMask = _mm256_set1_epi32(int(0xFF000000u));
  const __m256i c256 = _mm256_set1_epi32(256);
  [[maybe_unused]] const uint32_t* row = nullptr;
  [[maybe_unused]] uint32_t column = u;
  [[maybe_unused]] __m256i us, vs, stepU, stepV, rowLength;
  if constexpr (kAlongRow) {
    row = texels + size_t(v >> 16) * uint32_t(width);
  } else {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    us = _mm256_add_epi32(_mm256_set1_epi32(int(u)),
                          _mm256_mullo_epi32(_mm256_set1_epi32(int(du)), lanes));
    vs = _mm256_add_epi32(_mm256_set1_epi32(int(v)),
                          _mm256_mullo_epi32(_mm256_set1_epi32(int(dv)), lanes));
    stepU = _mm256_set1_epi32(int(du * 8));
    stepV = _mm256_set1_epi32(int(dv * 8));
    rowLength = _mm256_set1_epi32(width);
  }
  int32_t done = 0;
  for (; done + 8 <= count; done += 8, p += 32) {
    // Eight loads: the gather instruction is slower on processors that guard it.
    __m256i source;
    if constexpr (kAlongRow) {
      // Each column from the group's first, so the eight loads do not wait on one another.
      uint32_t at[8];
      for (uint32_t k = 0; k < 8; ++k) at[k] = row[(column + k * du) >> 16];
      column += 8 * du;
      source = _mm256_setr_epi32(int(at[0]), int(at[1]), int(at[2]), int(at[3]), int(at[4]),
                                 int(at[5]), int(at[6]), int(at[7]));
    } else {
      const __m256i index = _mm256_add_epi32(
          _mm256_mullo_epi32(_mm256_srli_epi32(vs, 16), rowLength), _mm256_srli_epi32(us, 16));
      alignas(32) uint32_t at[8];
      _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
      source = _mm256_setr_epi32(int(texels[at[0]]), int(texels[at[1]]), int(texels[at[2]]),
                                 int(texels[at[3]]), int(texels[at[4]]), int(texels[at[5]]),
                                 int(texels[at[6]]), int(texels[at[7]]));
      us = _mm256_add_epi32(us, stepU);
      vs = _mm256_add_epi32(vs, stepV);
    }
    const __m256i sa = _mm256_srli_epi32(source, 24);
    const __m256i skip = _mm256_cmpgt_epi32(_mm256_set1_epi32(9), sa);
    const __m256i opaque = _mm256_cmpgt_epi32(sa, _mm256_set1_epi32(239));
    // The inside of a picture and the space around it: eight opaque texels are stored as they
    // are, eight that are skipped leave the destination alone.
    if (_mm256_movemask_epi8(opaque) == -1) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_or_si256(source, alphaMask));
      continue;
    }
    if (_mm256_movemask_epi8(skip) == -1) continue;
    const __m256i dest = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i sourceLow = _mm256_unpacklo_epi8(source, zero);
    const __m256i sourceHigh = _mm256_unpackhi_epi8(source, zero);
    __m256i blended;
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(dest, alphaMask), alphaMask)) ==
        -1) {
      // Eight opaque destination pixels, as a picture drawn on the screen has. Each 16-bit lane
      // of a half gets its pixel's alpha in its high byte.
      const __m256i alphaLow = _mm256_shuffle_epi8(
          source, _mm256_setr_epi8(-1, 3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1, 3,
                                   -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7));
      const __m256i alphaHigh = _mm256_shuffle_epi8(
          source, _mm256_setr_epi8(-1, 11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15,
                                   -1, 11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15));
      blended = _mm256_packus_epi16(
          BlendedOverOpaque(_mm256_unpacklo_epi8(dest, zero), sourceLow, alphaLow),
          BlendedOverOpaque(_mm256_unpackhi_epi8(dest, zero), sourceHigh, alphaHigh));
    } else {
      const __m256i da = _mm256_srli_epi32(dest, 24);
      const __m256i blend =
          _mm256_andnot_si256(_mm256_or_si256(skip, opaque), _mm256_set1_epi32(-1));
      // The coverage is 256 where ((256 - da) (256 - sa)) >> 8 is 0.
      const __m256i product =
          _mm256_mullo_epi16(_mm256_sub_epi32(c256, da), _mm256_sub_epi32(c256, sa));
      const __m256i full = _mm256_cmpeq_epi32(_mm256_srli_epi32(product, 8), zero);
      if (_mm256_movemask_epi8(_mm256_andnot_si256(full, blend)) != 0) break;
      blended = _mm256_packus_epi16(Blended(_mm256_unpacklo_epi8(dest, zero), sourceLow),
                                    Blended(_mm256_unpackhi_epi8(dest, zero), sourceHigh));
    }
    // Skipped pixels keep the destination, opaque ones take the texel, the rest the blend.
    const __m256i shown = _mm256_blendv_epi8(_mm256_or_si256(blended, alphaMask),
                                             _mm256_or_si256(source, alphaMask), opaque);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_blendv_epi8(shown, dest, skip));
  }
  return done;
}

}  // namespace

int32_t TexturedAlphaSpanWide(uint8_t* p, int32_t count, const uint32_t* texels, int32_t width,
                              uint32_t u, uint32_t v, uint32_t du, uint32_t dv) {
  if (dv == 0) return TexturedAlphaGroups<true>(p, count, texels, width, u, v, du, dv);
  return TexturedAlphaGroups<false>(p, count, texels, width, u, v, du, dv);
}

namespace {

// The bilinear samples of eight pixels into colour and alpha lanes; false (nothing set) when a
// pixel's square reaches past fastLimit.
bool SampleEight(const uint32_t* texels, int32_t width, uint32_t fastLimit, uint32_t u, uint32_t v,
                 uint32_t du, uint32_t dv, __m256i& colorOut, __m256i& alphaOut) {
  if (fastLimit == 0) return false;
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i half = _mm256_set1_epi32(0x8000);
  // Half a texel up and left, as the single sample does.
  const __m256i su =
      _mm256_sub_epi32(_mm256_add_epi32(_mm256_set1_epi32(int(u)),
                                        _mm256_mullo_epi32(_mm256_set1_epi32(int(du)), lanes)),
                       half);
  const __m256i sv =
      _mm256_sub_epi32(_mm256_add_epi32(_mm256_set1_epi32(int(v)),
                                        _mm256_mullo_epi32(_mm256_set1_epi32(int(dv)), lanes)),
                       half);
  const __m256i index =
      _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(sv, 16), _mm256_set1_epi32(width)),
                       _mm256_srai_epi32(su, 16));
  // Every index below fastLimit, as unsigned numbers: then all four texels of each lie inside.
  const __m256i last = _mm256_set1_epi32(int(fastLimit - 1));
  if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_min_epu32(index, last), index)) != -1)
    return false;
  alignas(32) uint32_t at[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
  // Each pixel's square as (top left, top right, bottom left, bottom right): pixel k in the low
  // half of register k and pixel k + 4 in its high half; then transposed into one register of
  // each corner.
  __m256i square[4];
  for (int k = 0; k < 4; ++k) {
    auto corners = [&](uint32_t i) {
      const __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + i));
      const __m128i bottom =
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + i + uint32_t(width)));
      return _mm_unpacklo_epi64(top, bottom);
    };
    square[k] = _mm256_setr_m128i(corners(at[k]), corners(at[k + 4]));
  }
  const __m256i a = _mm256_unpacklo_epi32(square[0], square[1]);
  const __m256i b = _mm256_unpackhi_epi32(square[0], square[1]);
  const __m256i c = _mm256_unpacklo_epi32(square[2], square[3]);
  const __m256i d = _mm256_unpackhi_epi32(square[2], square[3]);
  const __m256i texel[4] = {_mm256_unpacklo_epi64(a, c), _mm256_unpackhi_epi64(a, c),
                            _mm256_unpacklo_epi64(b, d), _mm256_unpackhi_epi64(b, d)};
  // Eight squares of transparent texels: every sample is transparent black, as below.
  const __m256i alphas = _mm256_set1_epi32(int(0xFF000000u));
  if (_mm256_testz_si256(_mm256_or_si256(_mm256_or_si256(square[0], square[1]),
                                         _mm256_or_si256(square[2], square[3])),
                         alphas)) {
    colorOut = alphaOut = _mm256_setzero_si256();
    return true;
  }

  // Distance weights in the low 16 bits of each lane (the high ones stay 0), each scaled by its
  // texel's alpha: (w a) >> 16.
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i fraction = _mm256_set1_epi32(0xFFFE);
  const __m256i whole = _mm256_set1_epi32(0x10000);
  const __m256i fu = _mm256_add_epi32(_mm256_and_si256(su, fraction), one);
  const __m256i fv = _mm256_add_epi32(_mm256_and_si256(sv, fraction), one);
  const __m256i restU = _mm256_sub_epi32(whole, fu);
  const __m256i restV = _mm256_sub_epi32(whole, fv);
  const __m256i distance[4] = {_mm256_mulhi_epu16(restU, restV), _mm256_mulhi_epu16(fu, restV),
                               _mm256_mulhi_epu16(restU, fv), _mm256_mulhi_epu16(fu, fv)};
  __m256i sumAlpha = _mm256_setzero_si256();
  __m256i sumRedBlue = _mm256_setzero_si256();
  __m256i sumGreen = _mm256_setzero_si256();
  const __m256i redBlue = _mm256_set1_epi32(0xFF00FF);
  const __m256i low = _mm256_set1_epi32(0xFF);
  for (int k = 0; k < 4; ++k) {
    const __m256i w = _mm256_mulhi_epu16(distance[k], _mm256_srli_epi32(texel[k], 24));
    sumAlpha = _mm256_add_epi32(sumAlpha, w);
    // Red times w in the high half, blue times w in the low one: each below 65536.
    sumRedBlue =
        _mm256_add_epi32(sumRedBlue, _mm256_mullo_epi32(_mm256_and_si256(texel[k], redBlue), w));
    sumGreen = _mm256_add_epi32(
        sumGreen, _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(texel[k], 8), low), w));
  }
  const __m256i red = _mm256_slli_epi32(_mm256_srli_epi32(sumRedBlue, 24), 16);
  const __m256i green = _mm256_slli_epi32(_mm256_srli_epi32(sumGreen, 8), 8);
  const __m256i blue = _mm256_and_si256(_mm256_srli_epi32(sumRedBlue, 8), low);
  colorOut = _mm256_or_si256(_mm256_or_si256(red, green), blue);
  alphaOut = sumAlpha;
  return true;
}

}  // namespace

int BilinearEightWide(const uint32_t* texels, int32_t width, uint32_t fastLimit, uint32_t u,
                      uint32_t v, uint32_t du, uint32_t dv, uint32_t* color, uint32_t* alpha) {
  __m256i c, a;
  if (!SampleEight(texels, width, fastLimit, u, v, du, dv, c, a)) return -1;
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(color), c);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(alpha), a);
  return _mm256_movemask_epi8(_mm256_cmpgt_epi32(a, _mm256_set1_epi32(8))) != 0 ? 1 : 0;
}

int32_t FilteredSpan565Wide(uint8_t* p, int32_t count, const uint32_t* texels, int32_t width,
                            uint32_t fastLimit, uint32_t u, uint32_t v, uint32_t du, uint32_t dv) {
  const __m256i redBlue = _mm256_set1_epi32(0xF81F);
  const __m256i green = _mm256_set1_epi32(0x07E0);
  int32_t done = 0;
  for (; done + 8 <= count; done += 8, p += 16, u += 8 * du, v += 8 * dv) {
    __m256i c, a;
    if (!SampleEight(texels, width, fastLimit, u, v, du, dv, c, a)) break;
    // Alpha 8 or less leaves the pixel, 240 or more stores the packed colour, the rest blend.
    const __m256i skip = _mm256_cmpgt_epi32(_mm256_set1_epi32(9), a);
    if (_mm256_movemask_epi8(skip) == -1) continue;
    const __m256i opaque = _mm256_cmpgt_epi32(a, _mm256_set1_epi32(239));
    const __m256i packed = _mm256_or_si256(
        _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(c, 8), _mm256_set1_epi32(0xF800)),
                        _mm256_and_si256(_mm256_srli_epi32(c, 5), green)),
        _mm256_and_si256(_mm256_srli_epi32(c, 3), _mm256_set1_epi32(0x001F)));
    const __m256i d = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    const __m256i k = _mm256_srli_epi32(_mm256_sub_epi32(_mm256_set1_epi32(255), a), 3);
    const __m256i rb = _mm256_and_si256(
        _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_and_si256(d, redBlue), k), 5), redBlue);
    const __m256i g = _mm256_and_si256(
        _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_and_si256(d, green), k), 5), green);
    const __m256i blended = _mm256_add_epi32(_mm256_or_si256(rb, g), packed);
    const __m256i shown = _mm256_blendv_epi8(blended, packed, opaque);
    const __m256i out = _mm256_blendv_epi8(shown, d, skip);
    // Back to sixteen bits: the packing works within each half, the permutation restores order.
    const __m256i narrow = _mm256_permute4x64_epi64(_mm256_packus_epi32(out, out), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(narrow));
  }
  return done;
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

}  // namespace Lark::TriangleRasteriser::detail

#else

namespace Lark::TriangleRasteriser::detail {
bool HaveWideSpans() { return false; }
int32_t TexturedAlphaSpanWide(uint8_t*, int32_t, const uint32_t*, int32_t, uint32_t, uint32_t,
                              uint32_t, uint32_t) {
  return 0;
}
int BilinearEightWide(const uint32_t*, int32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                      uint32_t*, uint32_t*) {
  return -1;
}
int32_t FilteredSpan565Wide(uint8_t*, int32_t, const uint32_t*, int32_t, uint32_t, uint32_t,
                            uint32_t, uint32_t, uint32_t) {
  return 0;
}
}  // namespace Lark::TriangleRasteriser::detail

#endif

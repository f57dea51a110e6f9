#pragma once
// Reading the texture at a pixel's 16.16 texel coordinates: the point-sampled fetch and the
// bilinear sample. Every index is checked against the texel count; a texel outside the
// texture reads as 0 (transparent black) and the texture is not touched there.
//
// The bilinear sample works on 16-bit lanes of SSE2 (part of every x86-64 processor); every
// lane's product and sum stays below 65536, so the results are the exact integer ones.
#if !defined(__SSE2__)
#error "the rasteriser's bilinear sample needs SSE2"
#endif
#include <emmintrin.h>

#include <cstdint>

#include "lark/raster/PixelStores.h"
#include "lark/raster/TriangleRasteriser.h"

namespace Lark::TriangleRasteriser::detail {

LARK_RASTER_PIXEL uint32_t TexelAt(const TextureInfo& t, uint32_t index) {
  return index < t.texelCount ? t.texels[index] : 0;
}

// Point sampling: column u >> 16 and row v >> 16 taken as unsigned, so a negative coordinate
// lands far out of range; a column past the last one addresses the following row.
LARK_RASTER_PIXEL uint32_t FetchPoint(const TextureInfo& t, uint32_t u, uint32_t v) {
  return TexelAt(t, (v >> 16) * uint32_t(t.width) + (u >> 16));
}

struct Filtered {
  uint32_t color;  // 0x00RRGGBB, premultiplied by alpha
  uint32_t alpha;  // 0 to 254
};

// The four texels around the sample point, half a texel up and left of (u, v), weighted by
// their distances and by their own alphas. The sample starts at the texel under the floor of
// the shifted point, so a sample exactly on a texel's centre takes (all but 1/65536 of) that
// texel. fastLimit is texelCount - width - 1 (0 when that is not positive): below it all four
// indices lie inside the texture.
LARK_RASTER_PIXEL Filtered FetchBilinear(const TextureInfo& t, uint32_t fastLimit, uint32_t u,
                                         uint32_t v) {
  const uint32_t su = u - 0x8000;
  const uint32_t sv = v - 0x8000;
  const uint32_t fu = (su & 0xFFFE) + 1;
  const uint32_t fv = (sv & 0xFFFE) + 1;
  const uint32_t column = uint32_t(int32_t(su) >> 16);
  const uint32_t row = uint32_t(int32_t(sv) >> 16);
  const uint32_t i = row * uint32_t(t.width) + column;

  // The four texels as 32-bit lanes: (column, row), one right, one down, both.
  __m128i texels;
  if (i < fastLimit) {
    const uint32_t* p = t.texels + i;
    texels = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + t.width)));
  } else {
    texels = _mm_set_epi32(int(TexelAt(t, i + uint32_t(t.width) + 1)),
                           int(TexelAt(t, i + uint32_t(t.width))), int(TexelAt(t, i + 1)),
                           int(TexelAt(t, i)));
  }
  // Four transparent texels weigh nothing: the sample is transparent black, as the weighting
  // below would give. Sparse sprites (stars, sparkles) are mostly such texels.
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphaBytes = _mm_srli_epi32(texels, 24);
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphaBytes, zero)) == 0xFFFF) return {0, 0};
  // Distance weights ((1 - fu)(1 - fv), fu (1 - fv), (1 - fu) fv, fu fv) in 16 bits, each
  // scaled by its texel's alpha: (w a) >> 16, 0 to 254, adding up to at most 254.
  const __m128i across = _mm_shuffle_epi32(_mm_cvtsi32_si128(int((0x10000 - fu) | fu << 16)), 0);
  const __m128i down = _mm_cvtsi32_si128(int((0x10000 - fv) | fv << 16));
  const __m128i distance = _mm_mulhi_epu16(across, _mm_unpacklo_epi16(down, down));
  const __m128i alphas = _mm_packs_epi32(alphaBytes, zero);
  const __m128i w = _mm_mulhi_epu16(distance, alphas);
  // Sum of the four weights.
  const __m128i pairs = _mm_madd_epi16(w, _mm_set1_epi16(1));
  const uint32_t alpha =
      uint32_t(_mm_cvtsi128_si32(_mm_add_epi32(pairs, _mm_srli_epi64(pairs, 32))));
  // Each channel of each texel times its weight, summed over the four texels; the alpha lane
  // of the result is not used.
  const __m128i w2 = _mm_unpacklo_epi16(w, w);
  const __m128i products =
      _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(texels, zero), _mm_unpacklo_epi32(w2, w2)),
                    _mm_mullo_epi16(_mm_unpackhi_epi8(texels, zero), _mm_unpackhi_epi32(w2, w2)));
  const __m128i sums = _mm_add_epi16(products, _mm_srli_si128(products, 8));
  const uint32_t color =
      uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_srli_epi16(sums, 8), zero))) & 0xFFFFFF;
  return {color, alpha};
}

}  // namespace Lark::TriangleRasteriser::detail

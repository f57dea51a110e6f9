#pragma once
// Reading the texture at a pixel's 16.16 texel coordinates: the point-sampled fetch and the
// bilinear sample. Every index is checked against the texel count; a texel outside the
// texture reads as 0 (transparent black) and the texture is not touched there.
#include <cstdint>

#include "lark/raster/TriangleRasteriser.h"

namespace Lark::TriangleRasteriser::detail {

inline uint32_t TexelAt(const TextureInfo& t, uint32_t index) {
  return index < t.texelCount ? t.texels[index] : 0;
}

// Point sampling: column u >> 16 and row v >> 16 taken as unsigned, so a negative coordinate
// lands far out of range; a column past the last one addresses the following row.
inline uint32_t FetchPoint(const TextureInfo& t, uint32_t u, uint32_t v) {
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
inline Filtered FetchBilinear(const TextureInfo& t, uint32_t fastLimit, uint32_t u, uint32_t v) {
  const uint32_t su = u - 0x8000;
  const uint32_t sv = v - 0x8000;
  const uint32_t fu = (su & 0xFFFE) + 1;
  const uint32_t fv = (sv & 0xFFFE) + 1;
  const uint32_t column = uint32_t(int32_t(su) >> 16);
  const uint32_t row = uint32_t(int32_t(sv) >> 16);
  const uint32_t i = row * uint32_t(t.width) + column;

  uint32_t t00, t10, t01, t11;
  if (i < fastLimit) {
    const uint32_t* p = t.texels + i;
    t00 = p[0];
    t10 = p[1];
    t01 = p[t.width];
    t11 = p[t.width + 1];
  } else {
    t00 = TexelAt(t, i);
    t10 = TexelAt(t, i + 1);
    t01 = TexelAt(t, i + uint32_t(t.width));
    t11 = TexelAt(t, i + uint32_t(t.width) + 1);
  }

  const uint32_t w00 = ((0x10000 - fu) * (0x10000 - fv)) >> 16;
  const uint32_t w10 = (fu * (0x10000 - fv)) >> 16;
  const uint32_t w01 = ((0x10000 - fu) * fv) >> 16;
  const uint32_t w11 = (fu * fv) >> 16;
  const uint32_t a00 = (w00 * (t00 >> 24)) >> 16;
  const uint32_t a10 = (w10 * (t10 >> 24)) >> 16;
  const uint32_t a01 = (w01 * (t01 >> 24)) >> 16;
  const uint32_t a11 = (w11 * (t11 >> 24)) >> 16;

  // The weights add up to at most 254, so each channel sum fits 16 bits and red and blue can
  // share one product.
  const uint32_t rb = (t00 & 0xFF00FF) * a00 + (t10 & 0xFF00FF) * a10 +
                      (t01 & 0xFF00FF) * a01 + (t11 & 0xFF00FF) * a11;
  const uint32_t g = (t00 & 0x00FF00) * a00 + (t10 & 0x00FF00) * a10 +
                     (t01 & 0x00FF00) * a01 + (t11 & 0x00FF00) * a11;
  return {((rb >> 8) & 0xFF00FF) | ((g >> 8) & 0x00FF00), a00 + a10 + a01 + a11};
}

}  // namespace Lark::TriangleRasteriser::detail

#pragma once
// The point-sampled, unmodulated textured-alpha span into 0x8888 in the 256-bit registers of
// AVX2, eight pixels at a time, for processors that have them (WideSpans.cpp). It gives what
// the members' four-at-a-time span gives, pixel for pixel.
#include <cstdint>

namespace Lark::TriangleRasteriser::detail {

// Whether the processor runs the wide span.
bool HaveWideSpans();

// Draws whole groups of eight of the `count` pixels from p on, the texel of pixel k at column
// (u + k du) >> 16 and row (v + k dv) >> 16 (arithmetic modulo 2^32), each known to lie inside
// the texture, whose texel indices fit 31 bits. Stops before the first group with a pixel to
// blend over a destination pixel that is not (nearly) opaque, which the pixel formulas draw.
// Returns the pixels drawn.
int32_t TexturedAlphaSpanWide(uint8_t* p, int32_t count, const uint32_t* texels, int32_t width,
                              uint32_t u, uint32_t v, uint32_t du, uint32_t dv);

// The bilinear samples (FetchBilinear of TexelFetch.h, bit for bit) of eight pixels, the
// sample of pixel k at (u + k du, v + k dv) (arithmetic modulo 2^32), into color[k] and
// alpha[k]. `fastLimit` is FetchBilinear's: when a pixel's first texel index is not below it
// (its square reaches past the texture), nothing is written and -1 is returned, and the caller
// takes the pixel formulas. Otherwise returns 1 when some sample's alpha is above 8, else 0.
// The texture's texel count fits 31 bits.
int BilinearEightWide(const uint32_t* texels, int32_t width, uint32_t fastLimit, uint32_t u,
                      uint32_t v, uint32_t du, uint32_t dv, uint32_t* color, uint32_t* alpha);

// The bilinear, unmodulated textured-alpha span into 5-6-5, whole groups of eight of the `count`
// pixels from p on, with the samples of BilinearEightWide and the pixel formulas of that member
// (the stores of PixelStores.h). Stops before the first group with a pixel whose square reaches
// past fastLimit. Returns the pixels drawn.
int32_t FilteredSpan565Wide(uint8_t* p, int32_t count, const uint32_t* texels, int32_t width,
                            uint32_t fastLimit, uint32_t u, uint32_t v, uint32_t du, uint32_t dv);

}  // namespace Lark::TriangleRasteriser::detail

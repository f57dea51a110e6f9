// The packed stores against their per-field definitions over their whole input range.
#include <gtest/gtest.h>

#include <cstring>

#include "lark/raster/PixelStores.h"

namespace {

using namespace Lark::TriangleRasteriser::detail;

template <Format F>
uint32_t Blended(uint32_t dest, uint32_t sc, uint32_t sa) {
  uint8_t pixel[4] = {};
  std::memcpy(pixel, &dest, sizeof dest);
  Store<F>::Blend(pixel, sc, sa);
  uint32_t out = 0;
  std::memcpy(&out, pixel, sizeof(typename Store<F>::Pixel));
  return out;
}

// Every destination word, every blend alpha, and the largest source a blend can receive
// (each channel equal to sa): each field is its own attenuated value plus the source's.
TEST(RasteriserStores, SixteenBitBlendsNeverCarryBetweenFields) {
  for (uint32_t sa = 0; sa <= 240; ++sa) {
    const uint32_t sc = sa << 16 | sa << 8 | sa;
    const uint32_t k = (255 - sa) >> 3;
    for (uint32_t d = 0; d < 0x10000; ++d) {
      const uint32_t r565 = (((d >> 11) & 31) * k >> 5) + (sa >> 3);
      const uint32_t g565 = (((d >> 5) & 63) * k >> 5) + (sa >> 2);
      const uint32_t b565 = ((d & 31) * k >> 5) + (sa >> 3);
      ASSERT_EQ(Blended<Format::k565>(d, sc, sa), r565 << 11 | g565 << 5 | b565)
          << "d " << d << ", sa " << sa;
      const uint32_t r555 = (((d >> 10) & 31) * k >> 5) + (sa >> 3);
      const uint32_t g555 = (((d >> 5) & 31) * k >> 5) + (sa >> 3);
      const uint32_t b555 = ((d & 31) * k >> 5) + (sa >> 3);
      ASSERT_EQ(Blended<Format::k555>(d, sc, sa), r555 << 10 | g555 << 5 | b555)
          << "d " << d << ", sa " << sa;
    }
  }
}

TEST(RasteriserStores, PackedThirtyTwoBitBlendMatchesEachChannel) {
  for (uint32_t sa = 0; sa <= 240; ++sa)
    for (uint32_t d = 0; d < 256; ++d)
      for (uint32_t s : {0u, sa / 2, sa}) {
        const uint32_t channel = ((d * (255 - sa)) >> 8) + s;
        // Different values in the three channels, so a carry would show.
        const uint32_t dest = d << 16 | (255 - d) << 8 | d;
        const uint32_t other = (((255 - d) * (255 - sa)) >> 8) + s;
        ASSERT_EQ(Blended<Format::k888>(0x12000000 | dest, s << 16 | s << 8 | s, sa),
                  0xFF000000 | channel << 16 | other << 8 | channel)
            << "d " << d << ", sa " << sa << ", sc " << s;
      }
}

// n / k through the reciprocal, at every quotient step for every divisor the 0x8888 blend
// can have, over the numerators it can form (below 2^17).
TEST(RasteriserStores, ReciprocalDivisionIsExact) {
  for (uint64_t k = 1; k <= 256; ++k)
    for (uint64_t q = 0; q * k < (1u << 17); ++q)
      for (uint64_t n : {q * k, q * k + k - 1}) {
        if (n >= (1u << 17)) continue;
        ASSERT_EQ((n * kReciprocal[k]) >> 32, n / k) << n << " / " << k;
      }
}

}  // namespace

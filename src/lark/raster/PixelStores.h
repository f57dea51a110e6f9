#pragma once
// The last step of every member: how a source colour meets a destination pixel in each of the
// four destination formats. Colours are packed 0x00RRGGBB with 8-bit channels; sa is the
// source alpha and sc the source colour premultiplied by it (no channel of sc above sa, except
// where the 0x8888 quotient is capped).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Per-pixel helpers are always inlined into the members' pixel loops.
#define LARK_RASTER_PIXEL [[gnu::always_inline]] inline

namespace Lark::TriangleRasteriser::detail {

enum class Format { k8888, k888, k565, k555 };

// (x * s) >> 8 for each channel of a packed colour, s from 0 to 256.
LARK_RASTER_PIXEL uint32_t ScaleRgb(uint32_t c, uint32_t s) {
  const uint32_t rb = (((c & 0xFF00FF) * s) >> 8) & 0xFF00FF;
  const uint32_t g = (((c & 0x00FF00) * s) >> 8) & 0x00FF00;
  return rb | g;
}

// (x * f) >> 8 per channel with a factor per channel, each 0 to 255 (f packed like c).
LARK_RASTER_PIXEL uint32_t ModulateRgb(uint32_t c, uint32_t f) {
  const uint32_t r = ((((c >> 16) & 0xFF) * ((f >> 16) & 0xFF)) >> 8) << 16;
  const uint32_t g = ((((c >> 8) & 0xFF) * ((f >> 8) & 0xFF)) >> 8) << 8;
  const uint32_t b = ((c & 0xFF) * (f & 0xFF)) >> 8;
  return r | g | b;
}

// Exact n / k for n < 2^17 and k from 1 to 256, as (n * kReciprocal[k]) >> 32.
inline constexpr std::array<uint64_t, 257> kReciprocal = [] {
  std::array<uint64_t, 257> r{};
  for (uint64_t k = 1; k <= 256; ++k) r[k] = (0xFFFFFFFFull / k) + 1;
  return r;
}();

template <Format F>
struct Store;

template <Format F>
requires(F == Format::k8888 || F == Format::k888) struct Store<F> {
  using Pixel = uint32_t;

  LARK_RASTER_PIXEL static uint32_t Load(const uint8_t* p) {
    uint32_t d;
    std::memcpy(&d, p, sizeof d);
    return d;
  }
  LARK_RASTER_PIXEL static void Put(uint8_t* p, uint32_t d) { std::memcpy(p, &d, sizeof d); }

  LARK_RASTER_PIXEL static void Opaque(uint8_t* p, uint32_t rgb) { Put(p, 0xFF000000u | rgb); }

  LARK_RASTER_PIXEL static void Blend(uint8_t* p, uint32_t sc, uint32_t sa) {
    const uint32_t d = Load(p);
    if constexpr (F == Format::k888) {
      // Each channel ((d * (255 - sa)) >> 8) + sc; no sum exceeds 255, so red and blue share
      // one product.
      Put(p, 0xFF000000u | (ScaleRgb(d, 255 - sa) + sc));
    } else {
      // Source over a non-premultiplied destination: the destination colour weighted by its
      // own alpha and by 256 - sa, the premultiplied source added, over the composite
      // coverage K, which is also the new alpha plus one.
      const uint32_t da = d >> 24;
      const uint32_t k = 256 - (((256 - da) * (256 - sa)) >> 8);
      if (k == 0) {
        Put(p, 0);
        return;
      }
      if (k == 256) {
        // A (nearly) opaque destination under a visible source: the quotient is a shift, and
        // each channel sc + ((((d * da) >> 8) * (256 - sa)) >> 8) stays within 255 since no
        // channel of sc exceeds sa, so the channels can share products.
        Put(p, 0xFF000000u | (ScaleRgb(ScaleRgb(d, da), 256 - sa) + sc));
        return;
      }
      const uint64_t inverse = kReciprocal[k];
      auto channel = [&](int shift) {
        const uint32_t n =
            (((d >> shift) & 0xFF) * da >> 8) * (256 - sa) + ((sc >> shift) & 0xFF) * 256;
        const uint32_t q = uint32_t((n * inverse) >> 32);
        return (q > 255 ? 255u : q) << shift;
      };
      Put(p, ((k - 1) << 24) | channel(16) | channel(8) | channel(0));
    }
  }
};

template <Format F>
requires(F == Format::k565 || F == Format::k555) struct Store<F> {
  using Pixel = uint16_t;
  static constexpr bool k565 = F == Format::k565;
  static constexpr uint32_t kRedBlue = k565 ? 0xF81F : 0x7C1F;
  static constexpr uint32_t kGreen = k565 ? 0x07E0 : 0x03E0;

  // Truncating pack of a 0x00RRGGBB colour; bit 15 of 0x555 stays 0.
  LARK_RASTER_PIXEL static uint32_t Pack(uint32_t c) {
    if constexpr (k565) return ((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F);
    return ((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) | ((c >> 3) & 0x001F);
  }
  LARK_RASTER_PIXEL static uint32_t Load(const uint8_t* p) {
    uint16_t d;
    std::memcpy(&d, p, sizeof d);
    return d;
  }
  LARK_RASTER_PIXEL static void Put(uint8_t* p, uint32_t d) {
    const uint16_t w = uint16_t(d);
    std::memcpy(p, &w, sizeof w);
  }

  LARK_RASTER_PIXEL static void Opaque(uint8_t* p, uint32_t rgb) { Put(p, Pack(rgb)); }

  // Every field attenuated in its own precision by (255 - sa) >> 3 over 32, then the packed
  // source added in one addition: since no channel of sc exceeds sa, no field carries.
  LARK_RASTER_PIXEL static void Blend(uint8_t* p, uint32_t sc, uint32_t sa) {
    const uint32_t k = (255 - sa) >> 3;
    const uint32_t d = Load(p);
    const uint32_t rb = (((d & kRedBlue) * k) >> 5) & kRedBlue;
    const uint32_t g = (((d & kGreen) * k) >> 5) & kGreen;
    Put(p, (rb | g) + Pack(sc));
  }
};

}  // namespace Lark::TriangleRasteriser::detail

// The member routines of DrawTable. Every member is one instance of Member<format, flags>: the
// shared scan conversion with the per-pixel work of its flags and the stores of its format,
// all decided when the member is compiled, so no pixel loop tests a feature.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <emmintrin.h>

#include "lark/raster/PixelStores.h"
#include "lark/raster/ScanConvert.h"
#include "lark/raster/TexelFetch.h"
#include "lark/raster/TriangleRasteriser.h"
#include "lark/raster/WideSpans.h"

namespace Lark::TriangleRasteriser {

namespace detail {
namespace {

const bool kWideSpans = HaveWideSpans();

// An interpolated 8.16 colour channel, held to 0 .. 255.99. Rounding in the span stepping can
// leave a channel a fraction below 0 near an edge; read as unsigned that would be a huge
// value and turn a fading edge pixel into an opaque one of a wrong colour.
LARK_RASTER_PIXEL uint32_t Channel816(uint32_t value) {
  const int32_t v = int32_t(value);
  return v < 0 ? 0u : v > 0xFFFFFF ? 0xFFFFFFu : uint32_t(v);
}

// The integer parts of three 8.16 channels (already held to range), packed 0x00RRGGBB.
LARK_RASTER_PIXEL uint32_t PackRgb816(uint32_t r, uint32_t g, uint32_t b) {
  return (r & 0xFF0000) | ((g >> 8) & 0xFF00) | (b >> 16);
}

// Draw-colour scaling of the vertex colours, once per triangle: (field * k) >> 8.
void ScaleVertexColors(FixedVertex* v, const ColorInfo& k) {
  for (int i = 0; i < 3; ++i) {
    v[i].alpha = int32_t((uint32_t(v[i].alpha) * uint32_t(k.alpha)) >> 8);
    v[i].red = int32_t((uint32_t(v[i].red) * uint32_t(k.red)) >> 8);
    v[i].green = int32_t((uint32_t(v[i].green) * uint32_t(k.green)) >> 8);
    v[i].blue = int32_t((uint32_t(v[i].blue) * uint32_t(k.blue)) >> 8);
  }
}

constexpr int BaseOf(int32_t formatCode) {
  switch (formatCode) {
    case kFormat888: return 32;
    case kFormat565: return 64;
    case kFormat555: return 96;
    default: return 0;
  }
}

constexpr uint32_t ParseFlags(const char* letters) {
  uint32_t flags = 0;
  for (; *letters != 0; ++letters) {
    switch (*letters) {
      case 'T': flags |= kFlagTextured; break;
      case 'A': flags |= kFlagAlpha; break;
      case 'V': flags |= kFlagVertexColors; break;
      case 'M': flags |= kFlagModulate; break;
      case 'B': flags |= kFlagBilinear; break;
      default: break;
    }
  }
  return flags;
}

// Per-pixel work of one member. Point-sampled members without A store every texel (black
// outside the texture); members with A leave a pixel alone when the texel's (or filtered)
// alpha is 8 or less. A source alpha of 240 or more is stored opaquely, anything below is
// blended.
template <Format F, uint32_t kFlags>
struct Shader {
  static constexpr bool kT = (kFlags & kFlagTextured) != 0;
  static constexpr bool kA = (kFlags & kFlagAlpha) != 0;
  static constexpr bool kV = (kFlags & kFlagVertexColors) != 0;
  static constexpr bool kM = (kFlags & kFlagModulate) != 0;
  static constexpr bool kB = (kFlags & kFlagBilinear) != 0;
  // Textured members modulate by the vertex colours when they have them (the draw colour is
  // then already inside them), otherwise by the draw colour.
  static constexpr bool kModulated = kV || kM;
  using S = Store<F>;
  using Fields = Carried<kT, kV>;
  using Vals = Values<Fields::kCount>;

  TextureInfo texture{};
  uint32_t fastLimit = 0;
  uint32_t drawRgb = 0;    // ColorInfo red, green, blue packed
  uint32_t drawAlpha = 0;  // ColorInfo alpha

  // One pixel. kInside: the span's texels are known to lie inside the texture, so the
  // point-sampled fetch reads without checking the index.
  template <bool kInside>
  LARK_RASTER_PIXEL void Shade(uint8_t* p, const Vals& v) const {
    if constexpr (!kT) {
      ShadeVertexColor(p, v);
    } else if constexpr (kB) {
      ShadeBilinear(p, v);
    } else {
      ShadePoint<kInside>(p, v);
    }
  }

  // The point-sampled texel at (u, v).
  template <bool kInside>
  LARK_RASTER_PIXEL uint32_t Fetch(uint32_t u, uint32_t v) const {
    if constexpr (kInside) {
      return texture.texels[(v >> 16) * uint32_t(texture.width) + (u >> 16)];
    } else {
      return FetchPoint(texture, u, v);
    }
  }

  // Whether every point-sampled texel of a span of `count` pixels lies inside the texture.
  // When u and v run from the first pixel to the last without wrapping around, each moves one
  // way only, so no texel index exceeds the one of the largest row and the largest column
  // reached at either end.
  bool SpanInside(int32_t count, const Vals& value, const Vals& step) const {
    uint64_t largest[2];
    for (int f : {Fields::kU, Fields::kV}) {
      const int64_t first = int64_t(value[size_t(f)]);
      const int64_t last = first + int64_t(int32_t(step[size_t(f)])) * int64_t(count - 1);
      if (last < 0 || last > int64_t(UINT32_MAX)) return false;
      largest[f == Fields::kU ? 0 : 1] = uint64_t(std::max(first, last)) >> 16;
    }
    return largest[1] * uint64_t(uint32_t(texture.width)) + largest[0] <
           uint64_t(texture.texelCount);
  }

  // The pixels of one span, left to right.
  template <bool kInside>
  void Span(uint8_t* p, int32_t count, Vals value, const Vals& step) const {
    if constexpr (kFourAtOnce) count = SpanOfFours<kInside>(p, count, value, step);
    if constexpr (kT && kB) count = FilteredEights(p, count, value, step);
    for (; count > 0; --count, p += sizeof(typename S::Pixel)) {
      Shade<kInside>(p, value);
      for (size_t c = 0; c < value.size(); ++c) value[c] += step[c];
    }
  }

  // Untextured: the interpolated colour itself. Alpha above 240.0 is opaque, above 8.0 blends.
  LARK_RASTER_PIXEL void ShadeVertexColor(uint8_t* p, const Vals& v) const {
    const uint32_t a = Channel816(v[Fields::kAlpha]);
    if (a <= 0x80000) return;
    const uint32_t r = Channel816(v[Fields::kRed]);
    const uint32_t g = Channel816(v[Fields::kGreen]);
    const uint32_t b = Channel816(v[Fields::kBlue]);
    if (a > 0xF00000) {
      S::Opaque(p, PackRgb816(r, g, b));
      return;
    }
    const uint32_t sa = a >> 16;
    uint32_t sc;
    if constexpr (F == Format::k8888) {
      // Red keeps all sixteen fraction bits, green eight, blue none.
      sc = (((r * sa) >> 24) << 16) | (((((g >> 8) * sa) >> 16) & 0xFF) << 8) |
           (((b >> 16) * sa) >> 8);
    } else {
      sc = ScaleRgb(PackRgb816(r, g, b), sa);
    }
    S::Blend(p, sc, sa);
  }

  // The factors of a textured pixel: per-channel colour factors and the alpha factor.
  LARK_RASTER_PIXEL void Factors(const Vals& v, uint32_t& rgb, uint32_t& alpha) const {
    if constexpr (kV) {
      rgb = PackRgb816(Channel816(v[Fields::kRed]), Channel816(v[Fields::kGreen]),
                       Channel816(v[Fields::kBlue]));
      alpha = Channel816(v[Fields::kAlpha]) >> 16;
    } else {
      rgb = drawRgb;
      alpha = drawAlpha;
    }
  }

  template <bool kInside>
  LARK_RASTER_PIXEL void ShadePoint(uint8_t* p, const Vals& v) const {
    const uint32_t texel = Fetch<kInside>(v[Fields::kU], v[Fields::kV]);
    if constexpr (kA) {
      if ((texel >> 24) <= 8) return;
    }
    if constexpr (!kModulated && !kA) {
      S::Opaque(p, texel & 0xFFFFFF);
    } else if constexpr (!kModulated) {
      Finish(p, texel & 0xFFFFFF, texel >> 24);
    } else {
      uint32_t factors, alpha;
      Factors(v, factors, alpha);
      const uint32_t c = ModulateRgb(texel, factors);
      Finish(p, c, kA ? ((texel >> 24) * alpha) >> 8 : (alpha * 255) >> 8);
    }
  }

  // Point-sampled: the colour itself is stored opaquely; a blend premultiplies it by sa.
  LARK_RASTER_PIXEL void Finish(uint8_t* p, uint32_t c, uint32_t sa) const {
    if (sa >= 240) {
      S::Opaque(p, c);
    } else {
      S::Blend(p, ScaleRgb(c, sa), sa);
    }
  }

  // Point-sampled, unmodulated, with alpha, into 0x8888: groups of four pixels at a time. Over a
  // destination whose coverage K is 256 (an opaque pixel, or nearly), the blend is
  // ((((d da) >> 8) (256 - sa)) >> 8) + ((c sa) >> 8) per channel with alpha 255, products that
  // fit 16-bit lanes; a group with a pixel to blend over any other destination takes the pixel
  // formulas. Returns the pixels left for them.
  static constexpr bool kFourAtOnce = F == Format::k8888 && kT && kA && !kB && !kModulated;

  template <bool kInside>
  int32_t SpanOfFours(uint8_t*& p, int32_t count, Vals& value, const Vals& step) const {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
    const __m128i c256 = _mm_set1_epi16(256);
    // With AVX2 and every texel inside the texture, eight at a time; a group the wide span
    // leaves (a blend over a destination that is not opaque) and the next one come here.
    int32_t wideFrom =
        kInside && kWideSpans && texture.texelCount <= uint32_t(INT32_MAX) ? count : -1;
    for (; count >= 4; count -= 4, p += 16) {
      if (count >= 8 && count <= wideFrom) {
        const int32_t done =
            TexturedAlphaSpanWide(p, count, texture.texels, texture.width, value[Fields::kU],
                                  value[Fields::kV], step[Fields::kU], step[Fields::kV]);
        p += 4 * done;
        count -= done;
        for (size_t c = 0; c < value.size(); ++c) value[c] += step[c] * uint32_t(done);
        wideFrom = count - (done == 0 ? 64 : 8);
        if (count < 4) break;
      }
      uint32_t fetched[4];
      for (uint32_t& t : fetched) {
        t = Fetch<kInside>(value[Fields::kU], value[Fields::kV]);
        for (size_t c = 0; c < value.size(); ++c) value[c] += step[c];
      }
      // Put together in registers: four stores read back as one load would stall.
      const __m128i texels =
          _mm_unpacklo_epi64(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(fetched[0])),
                                                _mm_cvtsi32_si128(int(fetched[1]))),
                             _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(fetched[2])),
                                                _mm_cvtsi32_si128(int(fetched[3]))));
      const __m128i dest = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i sa = _mm_srli_epi32(texels, 24);
      const __m128i da = _mm_srli_epi32(dest, 24);
      const __m128i skip = _mm_cmplt_epi32(sa, _mm_set1_epi32(9));
      const __m128i opaque = _mm_cmpgt_epi32(sa, _mm_set1_epi32(239));
      // The inside of a picture: four opaque texels are stored as they are, four that are
      // skipped leave the destination alone; neither needs the blend.
      if (_mm_movemask_epi8(opaque) == 0xFFFF) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_or_si128(texels, alphaMask));
        continue;
      }
      if (_mm_movemask_epi8(skip) == 0xFFFF) continue;
      // K = 256 - (((256 - da) (256 - sa)) >> 8) is 256 where the product is below 256; the
      // product fits the low 16 bits of each 32-bit lane.
      const __m128i product = _mm_mullo_epi16(_mm_sub_epi32(_mm_set1_epi32(256), da),
                                              _mm_sub_epi32(_mm_set1_epi32(256), sa));
      const __m128i full = _mm_cmpeq_epi32(_mm_srli_epi32(product, 8), zero);
      const __m128i blend = _mm_andnot_si128(_mm_or_si128(skip, opaque), _mm_set1_epi32(-1));
      if (_mm_movemask_epi8(_mm_andnot_si128(full, blend)) != 0) {
        for (int k = 0; k < 4; ++k) {
          const uint32_t t = fetched[k];
          if ((t >> 24) > 8) Finish(p + 4 * k, t & 0xFFFFFF, t >> 24);
        }
        continue;
      }
      auto blended = [&](__m128i d, __m128i c) {
        const __m128i dAlpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(d, 0xFF), 0xFF);
        const __m128i sAlpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, 0xFF), 0xFF);
        const __m128i kept = _mm_srli_epi16(_mm_mullo_epi16(d, dAlpha), 8);
        const __m128i under = _mm_srli_epi16(_mm_mullo_epi16(kept, _mm_sub_epi16(c256, sAlpha)), 8);
        return _mm_add_epi16(under, _mm_srli_epi16(_mm_mullo_epi16(c, sAlpha), 8));
      };
      const __m128i mixed = _mm_or_si128(
          _mm_packus_epi16(blended(_mm_unpacklo_epi8(dest, zero), _mm_unpacklo_epi8(texels, zero)),
                           blended(_mm_unpackhi_epi8(dest, zero), _mm_unpackhi_epi8(texels, zero))),
          alphaMask);
      const __m128i shown = _mm_or_si128(_mm_and_si128(opaque, _mm_or_si128(texels, alphaMask)),
                                         _mm_andnot_si128(opaque, mixed));
      const __m128i out = _mm_or_si128(_mm_and_si128(skip, dest), _mm_andnot_si128(skip, shown));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out);
    }
    return count;
  }

  // Bilinear: the filtered colour is premultiplied by the filtered alpha, and the modulated
  // colour by the draw or vertex alpha itself; both the opaque store and the blend take that
  // premultiplied colour.
  LARK_RASTER_PIXEL void ShadeBilinear(uint8_t* p, const Vals& v) const {
    ShadeFiltered(p, v, FetchBilinear(texture, fastLimit, v[Fields::kU], v[Fields::kV]));
  }

  // Bilinear with AVX2: the samples of eight pixels at a time while their squares lie inside
  // the texture, each then shaded as above; eight that all leave the destination alone are
  // passed over. Returns the pixels left for the pixel loop.
  int32_t FilteredEights(uint8_t*& p, int32_t count, Vals& value, const Vals& step) const {
    if (!kWideSpans || texture.texelCount > uint32_t(INT32_MAX)) return count;
    if constexpr (F == Format::k565 && kA && !kModulated) {
      // Shaded and stored in the wide registers too.
      const int32_t done =
          FilteredSpan565Wide(p, count, texture.texels, texture.width, fastLimit, value[Fields::kU],
                              value[Fields::kV], step[Fields::kU], step[Fields::kV]);
      p += done * int32_t(sizeof(typename S::Pixel));
      for (size_t c = 0; c < value.size(); ++c) value[c] += step[c] * uint32_t(done);
      count -= done;
    }
    alignas(32) uint32_t color[8];
    alignas(32) uint32_t alpha[8];
    for (; count >= 8; count -= 8) {
      const int shown =
          BilinearEightWide(texture.texels, texture.width, fastLimit, value[Fields::kU],
                            value[Fields::kV], step[Fields::kU], step[Fields::kV], color, alpha);
      if (shown < 0) break;
      if (kA && shown == 0) {
        p += 8 * sizeof(typename S::Pixel);
        for (size_t c = 0; c < value.size(); ++c) value[c] += step[c] * 8;
        continue;
      }
      for (int k = 0; k < 8; ++k, p += sizeof(typename S::Pixel)) {
        ShadeFiltered(p, value, Filtered{color[k], alpha[k]});
        for (size_t c = 0; c < value.size(); ++c) value[c] += step[c];
      }
    }
    return count;
  }

  LARK_RASTER_PIXEL void ShadeFiltered(uint8_t* p, const Vals& v, const Filtered& s) const {
    if constexpr (kA) {
      if (s.alpha <= 8) return;
    }
    uint32_t sc, sa;
    if constexpr (!kModulated) {
      if constexpr (!kA) {
        S::Opaque(p, s.color);
        return;
      }
      sc = s.color;
      sa = s.alpha;
    } else {
      uint32_t factors, alpha;
      Factors(v, factors, alpha);
      sc = ScaleRgb(ModulateRgb(s.color, factors), alpha);
      sa = kA ? (s.alpha * alpha) >> 8 : (alpha * 255) >> 8;
    }
    if (sa >= 240) {
      S::Opaque(p, sc);
    } else {
      S::Blend(p, sc, sa);
    }
  }
};

// A member: one triangle (kTriangles 1) or two walked together row by row (kTriangles 2, the
// two halves of a quad; see WalkPair).
template <Format F, uint32_t kFlags, int kTriangles = 1>
void Member(FixedVertex* vertices, void* destBits, uint32_t destPitch, const TextureInfo* texture,
            const ColorInfo* color) {
  using Sh = Shader<F, kFlags>;
  static_assert(Sh::kT || Sh::kV, "members without texture and vertex colours are DrawEmpty");
  if constexpr (Sh::kV && Sh::kM)
    for (int t = 0; t < kTriangles; ++t) ScaleVertexColors(vertices + 3 * t, *color);

  Sh shader;
  if constexpr (Sh::kT) {
    shader.texture = *texture;
    const uint64_t rowAndOne = uint64_t(uint32_t(texture->width)) + 1;
    shader.fastLimit =
        texture->texelCount > rowAndOne ? uint32_t(texture->texelCount - rowAndOne) : 0;
  }
  if constexpr (Sh::kM && !Sh::kV) {
    shader.drawRgb = (uint32_t(color->red & 0xFF) << 16) | (uint32_t(color->green & 0xFF) << 8) |
                     uint32_t(color->blue & 0xFF);
    shader.drawAlpha = uint32_t(color->alpha & 0xFF);
  }

  // Rows start at multiples of the pixel size; the pitch is read as the signed value the
  // caller passed, so a bottom-up destination steps backwards.
  constexpr size_t kPixelBytes = sizeof(typename Sh::S::Pixel);
  const ptrdiff_t rowStep = ptrdiff_t(int32_t(destPitch & ~uint32_t(kPixelBytes - 1)));
  using Vals = typename Sh::Vals;
  const auto span = [&shader](uint8_t* p, int32_t count, const Vals& value, const Vals& step) {
    if constexpr (Sh::kT && !Sh::kB) {
      if (shader.SpanInside(count, value, step)) {
        shader.template Span<true>(p, count, value, step);
        return;
      }
    }
    shader.template Span<false>(p, count, value, step);
  };
  if constexpr (kTriangles == 2) {
    WalkPair<typename Sh::Fields, kPixelBytes>(vertices, static_cast<uint8_t*>(destBits), rowStep,
                                               span);
  } else {
    Walk<typename Sh::Fields, kPixelBytes>(vertices, static_cast<uint8_t*>(destBits), rowStep,
                                           span);
  }
}

}  // namespace
}  // namespace detail

// Every member but the two shared ones and DrawEmpty, by format and flag letters.
// clang-format off
#define LARK_RASTER_FORMAT_MEMBERS(X, FORMAT)                                             \
  X(FORMAT, V) X(FORMAT, VM) X(FORMAT, TM) X(FORMAT, TMB)                                 \
  X(FORMAT, TV) X(FORMAT, TVB) X(FORMAT, TVM) X(FORMAT, TVMB)                             \
  X(FORMAT, TA) X(FORMAT, TAB) X(FORMAT, TAM) X(FORMAT, TAMB)                             \
  X(FORMAT, TAV) X(FORMAT, TAVB) X(FORMAT, TAVM) X(FORMAT, TAVMB)
#define LARK_RASTER_MEMBERS(X)                                                            \
  LARK_RASTER_FORMAT_MEMBERS(X, 8888) X(8888, TB)                                         \
  LARK_RASTER_FORMAT_MEMBERS(X, 888)                                                      \
  LARK_RASTER_FORMAT_MEMBERS(X, 565) X(565, T) X(565, TB)                                 \
  LARK_RASTER_FORMAT_MEMBERS(X, 555) X(555, T) X(555, TB)
// clang-format on

#define LARK_RASTER_DEFINE(FORMAT, LETTERS)                                                 \
  void DrawTriangle_##FORMAT##_##LETTERS(FixedVertex* v, void* d, uint32_t p,               \
                                         const TextureInfo* t, const ColorInfo* c) {        \
    detail::Member<detail::Format::k##FORMAT, detail::ParseFlags(#LETTERS)>(v, d, p, t, c); \
  }
LARK_RASTER_MEMBERS(LARK_RASTER_DEFINE)
#undef LARK_RASTER_DEFINE

namespace {

// The quad forms of the members: the same per-pixel work, two triangles walked together.
#define LARK_RASTER_DEFINE_QUAD(FORMAT, LETTERS)                                                \
  void DrawQuad_##FORMAT##_##LETTERS(FixedVertex* v, void* d, uint32_t p, const TextureInfo* t, \
                                     const ColorInfo* c) {                                      \
    detail::Member<detail::Format::k##FORMAT, detail::ParseFlags(#LETTERS), 2>(v, d, p, t, c);  \
  }
LARK_RASTER_MEMBERS(LARK_RASTER_DEFINE_QUAD)
#undef LARK_RASTER_DEFINE_QUAD

void DrawQuadTexturedARGB(FixedVertex* v, void* d, uint32_t p, const TextureInfo* t,
                          const ColorInfo* c) {
  detail::Member<detail::Format::k8888, kFlagTextured, 2>(v, d, p, t, c);
}

void DrawQuadEmpty(FixedVertex*, void*, uint32_t, const TextureInfo*, const ColorInfo*) {}

}  // namespace

void DrawEmpty(FixedVertex*, void*, uint32_t, const TextureInfo*, const ColorInfo*) {}

void DrawTexturedARGB(FixedVertex* v, void* d, uint32_t p, const TextureInfo* t,
                      const ColorInfo* c) {
  detail::Member<detail::Format::k8888, kFlagTextured>(v, d, p, t, c);
}

DrawFn DrawTable[kTableSize] = {};
DrawFn QuadTable[kTableSize] = {};

int FormatBase(int32_t formatCode) { return detail::BaseOf(formatCode); }

namespace {

struct Entry {
  int base;
  uint32_t flags;
  DrawFn fn;
  DrawFn quad;
};

#define LARK_RASTER_ENTRY(FORMAT, LETTERS)                                                       \
  {detail::BaseOf(0x##FORMAT), detail::ParseFlags(#LETTERS), &DrawTriangle_##FORMAT##_##LETTERS, \
   &DrawQuad_##FORMAT##_##LETTERS},
constexpr Entry kMembers[] = {LARK_RASTER_MEMBERS(LARK_RASTER_ENTRY){
    0, kFlagTextured, &DrawTexturedARGB, &DrawQuadTexturedARGB}};
#undef LARK_RASTER_ENTRY

const Entry* Find(int base, uint32_t flags) {
  for (const Entry& e : kMembers)
    if (e.base == base && e.flags == flags) return &e;
  return nullptr;
}

}  // namespace

void FillTable() {
  static constexpr Entry kEmpty{0, 0, &DrawEmpty, &DrawQuadEmpty};
  for (int base = 0; base < kTableSize; base += 32) {
    for (uint32_t flags = 0; flags < 32; ++flags) {
      const Entry* entry;
      if ((flags & kFlagTextured) == 0) {
        // Untextured members ignore A and B.
        entry = (flags & kFlagVertexColors) == 0
                    ? &kEmpty
                    : Find(base, kFlagVertexColors | (flags & kFlagModulate));
      } else if (base == 32 &&
                 (flags == kFlagTextured || flags == (kFlagTextured | kFlagBilinear))) {
        // Opaque-only members never read the destination: one serves both 32-bit formats.
        entry = Find(0, flags);
      } else {
        entry = Find(base, flags);
      }
      DrawTable[base + int(flags)] = entry != nullptr ? entry->fn : nullptr;
      QuadTable[base + int(flags)] = entry != nullptr ? entry->quad : nullptr;
    }
  }
}

}  // namespace Lark::TriangleRasteriser

/*
 * Provides a canvas that holds pixels in four formats with guard bands around the drawing area, a
 * texture holder, a one-pixel drawing helper and a reference model of triangle drawing.
 * ModelTriangle scan-converts a triangle with the same wrapping 32-bit values and 64-bit products
 * the model section defines, works out six attributes for each covered pixel and hands each pixel
 * to ShadePixel. ShadePixel chooses among untextured, point-sampled and bilinear paths by five
 * flag bits, then stores an opaque or blended value through OpaquePixel or BlendedPixel. Every
 * Canvas read and write goes through Offset, which throws for coordinates beyond the guard bands,
 * so a stray model write fails loudly.
 */
#include "raster_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace raster_test {

const char* FormatName(Fmt f) {
  switch (f) {
    case Fmt::k8888: return "8888";
    case Fmt::k888: return "888";
    case Fmt::k565: return "565";
    default: return "555";
  }
}

Canvas::Canvas(Fmt fmt, int width, int height, int guard, int extraPitch)
    : fmt_(fmt), width_(width), height_(height), guard_(guard) {
  // The guard columns on both sides count toward the pitch, e.g. width 3, guard 2 in a two-byte
  // format gives (3 + 4) * 2 = 14 bytes plus extraPitch; the zeroed bytes make a fresh canvas read
  // 0 everywhere.
  pitch_ = (width + 2 * guard) * BytesPerPixel(fmt) + extraPitch;
  bytes_.assign(size_t(pitch_) * size_t(height + 2 * guard), 0);
}

size_t Canvas::Offset(int x, int y) const {
  // Coordinates run from -guard to width + guard - 1 (and likewise for height) and are shifted by
  // guard into the buffer.
  if (x < -guard_ || y < -guard_ || x >= width_ + guard_ || y >= height_ + guard_)
    throw std::out_of_range("canvas coordinate");
  return size_t(y + guard_) * size_t(pitch_) + size_t(x + guard_) * size_t(BytesPerPixel(fmt_));
}

uint32_t Canvas::Get(int x, int y) const {
  const size_t at = Offset(x, y);
  // Two-byte formats read a little-endian 16-bit word; any other format reads four bytes,
  // little-endian.
  if (BytesPerPixel(fmt_) == 2) return uint32_t(bytes_[at]) | uint32_t(bytes_[at + 1]) << 8;
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | bytes_[at + size_t(i)];
  return v;
}

void Canvas::Set(int x, int y, uint32_t value) {
  const size_t at = Offset(x, y);
  // Only the low BytesPerPixel bytes of value are stored, so on a two-byte canvas Set(x, y,
  // 0x80402010) keeps 0x2010.
  for (int i = 0; i < BytesPerPixel(fmt_); ++i) bytes_[at + size_t(i)] = uint8_t(value >> (8 * i));
}

void Canvas::Fill(uint32_t value) {
  for (int y = -guard_; y < height_ + guard_; ++y)
    for (int x = -guard_; x < width_ + guard_; ++x) Set(x, y, value);
}

Texture::Texture(int width, int height, std::vector<uint32_t> t)
    : texels(std::move(t)), info{texels.data(), width, uint32_t(width * height)} {
  if (texels.size() != size_t(width * height)) throw std::invalid_argument("texture size");
}

Texture::Texture(int width, int height, uint32_t fill)
    : Texture(width, height, std::vector<uint32_t>(size_t(width * height), fill)) {}

uint32_t DrawOnePixel(Lark::TriangleRasteriser::DrawFn member, Fmt fmt, uint32_t dest,
                      const TextureInfo* texture, double u, double v, uint32_t vertexColor,
                      ColorInfo color) {
  // A 3 x 3 canvas with a guard of 2; the triangle (1,1), (2,1), (1,2) covers rows ceil(1) to
  // ceil(2), exclusive, and the same columns, so only pixel (1,1). All three corners share u, v
  // and colour, so the attributes are constant there.
  Canvas canvas(fmt, 3, 3, 2);
  canvas.Fill(dest);
  const Canvas before = canvas;
  FixedVertex corner{};
  corner.u = int32_t(u * 65536);
  corner.v = int32_t(v * 65536);
  corner.alpha = int32_t((vertexColor >> 24) << 16);
  corner.red = int32_t(((vertexColor >> 16) & 0xFF) << 16);
  corner.green = int32_t(((vertexColor >> 8) & 0xFF) << 16);
  corner.blue = int32_t((vertexColor & 0xFF) << 16);
  FixedVertex records[3] = {corner, corner, corner};
  records[0].x = 1 << 16, records[0].y = 1 << 16;
  records[1].x = 2 << 16, records[1].y = 1 << 16;
  records[2].x = 1 << 16, records[2].y = 2 << 16;
  // A null texture becomes an empty one, so the member never receives a null texture pointer.
  const TextureInfo none{nullptr, 0, 0};
  member(records, canvas.origin(), uint32_t(canvas.pitch()), texture ? texture : &none, &color);
  // Every other pixel, guard bands included, must keep its fill value.
  for (int y = -2; y < 5; ++y)
    for (int x = -2; x < 5; ++x)
      if ((x != 1 || y != 1) && canvas.Get(x, y) != before.Get(x, y))
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") changed";
  return canvas.Get(1, 1);
}

namespace {

// ---- Arithmetic as the rasteriser defines it: 32-bit values that wrap, 64-bit products.

int32_t Lo32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }
// Multiplying as unsigned 64-bit values wraps instead of overflowing a signed type.
int64_t Product(int64_t a, int64_t b) { return int64_t(uint64_t(a) * uint64_t(b)); }
// Ceiling of a 16.16 value, e.g. 0x18000 (1.5) gives 2 and 0x10000 gives 1; the 64-bit sum avoids
// overflow near INT32_MAX.
int32_t CeilPixel(int32_t v) { return int32_t((int64_t(v) + 65535) >> 16); }
// 2^48 / d, so Product(x, Reciprocal(d)) >> 32 is x / d in 16.16: Reciprocal(0x20000) is 2^31, and
// 0x40000 times that, shifted by 32, is 0x20000 (4 / 2 = 2). A zero d divides by zero;
// ModelTriangle only calls it where the divisor cannot be zero.
int64_t Reciprocal(int32_t d) { return (int64_t(1) << 48) / int64_t(d); }

struct RasterFixtureRgb {
  uint32_t r, g, b;
};

RasterFixtureRgb Channels(uint32_t argb) {
  return {(argb >> 16) & 255, (argb >> 8) & 255, argb & 255};
}
RasterFixtureRgb Times(RasterFixtureRgb c, RasterFixtureRgb f) {
  // The shift by 8 makes a full factor slightly lossy: 255 * 255 >> 8 is 254.
  return {(c.r * f.r) >> 8, (c.g * f.g) >> 8, (c.b * f.b) >> 8};
}
RasterFixtureRgb Times(RasterFixtureRgb c, uint32_t s) {
  return {(c.r * s) >> 8, (c.g * s) >> 8, (c.b * s) >> 8};
}

// ---- What a destination pixel becomes.

uint32_t OpaquePixel(Fmt fmt, RasterFixtureRgb c) {
  // Channels are truncated to the field widths; the 32-bit formats always store alpha 0xFF.
  switch (fmt) {
    case Fmt::k565: return (c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3);
    case Fmt::k555: return (c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3);
    default: return 0xFF000000u | c.r << 16 | c.g << 8 | c.b;
  }
}

uint32_t BlendedPixel(Fmt fmt, uint32_t d, RasterFixtureRgb sc, uint32_t sa) {
  // The source colour arrives already multiplied by sa; the destination is scaled by 255 - sa and
  // the two added.
  if (fmt == Fmt::k888) {
    const RasterFixtureRgb dc = Channels(d);
    const uint32_t f = 255 - sa;
    return 0xFF000000u | (((dc.r * f) >> 8) + sc.r) << 16 | (((dc.g * f) >> 8) + sc.g) << 8 |
           (((dc.b * f) >> 8) + sc.b);
  }
  if (fmt == Fmt::k8888) {
    const uint32_t da = d >> 24;
    const RasterFixtureRgb dc = Channels(d);
    // k is the combined coverage: with da = 0 and sa = 0 it is 0 and the pixel becomes 0; with da
    // = 255 and sa = 128 it is 256, stored as alpha 255. The colour is the coverage-weighted sum
    // divided by k and held to 255.
    const uint32_t k = 256 - (((256 - da) * (256 - sa)) >> 8);
    if (k == 0) return 0;
    auto mix = [&](uint32_t dch, uint32_t sch) {
      return std::min<uint32_t>((((dch * da) >> 8) * (256 - sa) + sch * 256) / k, 255);
    };
    return (k - 1) << 24 | mix(dc.r, sc.r) << 16 | mix(dc.g, sc.g) << 8 | mix(dc.b, sc.b);
  }
  // A five-bit attenuation, e.g. sa = 0 gives 31, so even a full field shrinks slightly (31 * 31
  // >> 5 = 30). The throws turn a field that would carry into its neighbour into a test failure.
  const uint32_t k = (255 - sa) >> 3;
  if (fmt == Fmt::k565) {
    const uint32_t r = (((d >> 11) & 31) * k >> 5) + (sc.r >> 3);
    const uint32_t g = (((d >> 5) & 63) * k >> 5) + (sc.g >> 2);
    const uint32_t b = ((d & 31) * k >> 5) + (sc.b >> 3);
    if (r > 31 || g > 63 || b > 31) throw std::logic_error("565 field overflow");
    return r << 11 | g << 5 | b;
  }
  const uint32_t r = (((d >> 10) & 31) * k >> 5) + (sc.r >> 3);
  const uint32_t g = (((d >> 5) & 31) * k >> 5) + (sc.g >> 3);
  const uint32_t b = ((d & 31) * k >> 5) + (sc.b >> 3);
  if (r > 31 || g > 31 || b > 31) throw std::logic_error("555 field overflow");
  return r << 10 | g << 5 | b;
}

// ---- Texture reads.

uint32_t Texel(const TextureInfo& t, uint32_t index) {
  // Indexes at or past texelCount read 0, so coordinates off the texture give transparent black.
  return index < t.texelCount ? t.texels[index] : 0;
}

uint32_t PointTexel(const TextureInfo& t, int32_t u, int32_t v) {
  // Negative coordinates become large unsigned columns or rows, and the index arithmetic wraps in
  // 32 bits.
  const uint32_t column = uint32_t(u) >> 16;
  const uint32_t row = uint32_t(v) >> 16;
  return Texel(t, row * uint32_t(t.width) + column);
}

// The bilinear sample, from the texel under the floor of the point half a texel up-left.
void Bilinear(const TextureInfo& t, int32_t u, int32_t v, RasterFixtureRgb& color,
              uint32_t& alpha) {
  // Moving half a texel up-left puts texel centres on whole values; the arithmetic shift floors
  // negative values too. E.g. u = 0x18000 gives su = 0x10000, column 1 and fu = 0 | 1 = 1, so
  // nearly all weight falls on column 1.
  const int64_t su = int64_t(u) - 32768;
  const int64_t sv = int64_t(v) - 32768;
  const int64_t column = su >> 16;  // floor
  const int64_t row = sv >> 16;
  // Forcing the fractions odd keeps them from ever being 0.
  const uint32_t fu = uint32_t(su - column * 65536) | 1;
  const uint32_t fv = uint32_t(sv - row * 65536) | 1;
  const uint32_t base = uint32_t(row) * uint32_t(t.width) + uint32_t(column);
  const uint32_t texel[4] = {Texel(t, base), Texel(t, base + 1), Texel(t, base + uint32_t(t.width)),
                             Texel(t, base + uint32_t(t.width) + 1)};
  const uint32_t distance[4] = {((65536 - fu) * (65536 - fv)) >> 16, (fu * (65536 - fv)) >> 16,
                                ((65536 - fu) * fv) >> 16, (fu * fv) >> 16};
  alpha = 0;
  uint32_t r = 0, g = 0, b = 0;
  for (int i = 0; i < 4; ++i) {
    // Each weight is scaled by its texel's alpha, so the colour comes out multiplied by alpha and
    // alpha is the summed coverage, at most about 255.
    const uint32_t w = (distance[i] * (texel[i] >> 24)) >> 16;
    alpha += w;
    const RasterFixtureRgb c = Channels(texel[i]);
    r += c.r * w;
    g += c.g * w;
    b += c.b * w;
  }
  color = {r >> 8, g >> 8, b >> 8};
}

// An interpolated 8.16 channel read as a signed value and held to 0 .. 255.99.
uint32_t Held(int32_t v) { return uint32_t(std::clamp<int32_t>(v, 0, 0xFFFFFF)); }

struct Attributes {
  int32_t alpha, red, green, blue, u, v;
};

void ShadePixel(uint32_t flags, const Attributes& at, const TextureInfo& tex,
                const ColorInfo& color, Canvas& canvas, int x, int y) {
  const bool textured = flags & 16, alphaFlag = flags & 8, vertex = flags & 4, modulate = flags & 2,
             bilinear = flags & 1;
  const Fmt fmt = canvas.fmt();
  auto opaque = [&](RasterFixtureRgb c) { canvas.Set(x, y, OpaquePixel(fmt, c)); };
  auto blend = [&](RasterFixtureRgb sc, uint32_t sa) {
    canvas.Set(x, y, BlendedPixel(fmt, canvas.Get(x, y), sc, sa));
  };

  if (!textured) {
    if (!vertex) return;
    const uint32_t a = Held(at.alpha), r = Held(at.red), g = Held(at.green), b = Held(at.blue);
    // Above 240.0 the pixel is stored opaque, above 8.0 it is blended, and at 8.0 or less it is
    // left alone.
    if (a > 0xF00000) {
      opaque({r >> 16, g >> 16, b >> 16});
    } else if (a > 0x80000) {
      const uint32_t sa = a >> 16;
      // For 0x8888 each channel truncates differently: red uses the full 8.16 value, green drops 8
      // fraction bits and blue uses the integer part before multiplying by sa.
      if (fmt == Fmt::k8888)
        blend({(r * sa) >> 24, (((g >> 8) * sa) >> 16) & 0xFF, ((b >> 16) * sa) >> 8}, sa);
      else
        blend(Times(RasterFixtureRgb{r >> 16, g >> 16, b >> 16}, sa), sa);
    }
    return;
  }

  // Modulation factors: the interpolated vertex colour, else the draw colour.
  const bool modulated = vertex || modulate;
  RasterFixtureRgb factor{255, 255, 255};
  uint32_t factorAlpha = 255;
  // The vertex colour takes precedence; when the modulate flag is also set, ModelTriangle has
  // already multiplied the vertex channels by the draw colour.
  if (vertex) {
    factor = {Held(at.red) >> 16, Held(at.green) >> 16, Held(at.blue) >> 16};
    factorAlpha = Held(at.alpha) >> 16;
  } else if (modulate) {
    factor = {uint32_t(color.red), uint32_t(color.green), uint32_t(color.blue)};
    factorAlpha = uint32_t(color.alpha);
  }

  if (!bilinear) {
    const uint32_t texel = PointTexel(tex, at.u, at.v);
    const uint32_t ta = texel >> 24;
    // With the alpha flag, texels of alpha 8 or less leave the pixel unchanged.
    if (alphaFlag && ta <= 8) return;
    RasterFixtureRgb c = Channels(texel);
    if (modulated) c = Times(c, factor);
    if (!alphaFlag && !modulated) return opaque(c);
    uint32_t sa;
    if (alphaFlag)
      sa = modulated ? (ta * factorAlpha) >> 8 : ta;
    else
      sa = (factorAlpha * 255) >> 8;
    if (sa >= 240) return opaque(c);
    return blend(Times(c, sa), sa);
  }

  RasterFixtureRgb cf;
  uint32_t af;
  Bilinear(tex, at.u, at.v, cf, af);
  if (alphaFlag && af <= 8) return;
  RasterFixtureRgb sc;
  uint32_t sa;
  if (!modulated) {
    if (!alphaFlag) return opaque(cf);
    sc = cf;
    sa = af;
  } else {
    // The modulated colour is multiplied by the factor colour, then by the factor alpha.
    sc = Times(Times(cf, factor), factorAlpha);
    sa = alphaFlag ? (af * factorAlpha) >> 8 : (factorAlpha * 255) >> 8;
  }
  if (sa >= 240) return opaque(sc);
  blend(sc, sa);
}

int32_t Field(const FixedVertex& v, int i) {
  const int32_t f[6] = {v.alpha, v.red, v.green, v.blue, v.u, v.v};
  return f[i];
}

}  // namespace

void ModelTriangle(uint32_t flags, FixedVertex v0, FixedVertex v1, FixedVertex v2,
                   const TextureInfo& texture, const ColorInfo& color, Canvas& canvas) {
  // With neither the textured nor the vertex flag, nothing is drawn.
  if ((flags & 16) == 0 && (flags & 4) == 0) return;
  FixedVertex e[3] = {v0, v1, v2};
  if ((flags & 4) && (flags & 2)) {
    for (FixedVertex& v : e) {
      // The products are taken as unsigned 32-bit values, so negative or large channels wrap.
      v.alpha = int32_t((uint32_t(v.alpha) * uint32_t(color.alpha)) >> 8);
      v.red = int32_t((uint32_t(v.red) * uint32_t(color.red)) >> 8);
      v.green = int32_t((uint32_t(v.green) * uint32_t(color.green)) >> 8);
      v.blue = int32_t((uint32_t(v.blue) * uint32_t(color.blue)) >> 8);
    }
  }

  // Roles by height; equal heights keep the given order.
  int top = 0, mid = 1, bottom = 2;
  if (e[0].y > e[1].y) std::swap(top, mid);
  if (e[mid].y > e[bottom].y) std::swap(mid, bottom);
  if (e[top].y > e[mid].y) std::swap(top, mid);
  const FixedVertex& T = e[top];
  const FixedVertex& M = e[mid];
  const FixedVertex& B = e[bottom];

  const int32_t row0 = CeilPixel(T.y), row1 = CeilPixel(M.y), row2 = CeilPixel(B.y);
  // No pixel row lies between top and bottom; this also guarantees B.y differs from T.y, so
  // invLong never divides by zero.
  if (row0 == row2) return;

  const int64_t invLong = Reciprocal(Lo32(int64_t(B.y) - T.y));
  const int32_t slopeLong = Lo32(Product(Lo32(int64_t(B.x) - T.x), invLong) >> 32);
  int32_t rowStep[6];
  for (int c = 0; c < 6; ++c)
    rowStep[c] = Lo32(Product(Lo32(int64_t(Field(B, c)) - Field(T, c)), invLong) >> 32);
  const int32_t dyMid = Lo32(int64_t(M.y) - T.y);
  // The long edge's x at the middle vertex's height; equal x means zero width and keeps invWidth
  // from dividing by zero.
  const int32_t longAtMid = Lo32(int64_t(T.x) + (Product(slopeLong, dyMid) >> 16));
  if (longAtMid == M.x) return;
  const int64_t invWidth = Reciprocal(Lo32(int64_t(M.x) - longAtMid));
  int32_t pixelStep[6];
  for (int c = 0; c < 6; ++c) {
    // The horizontal gradient is the attribute at M minus the long edge's value at M's height,
    // divided by the width there.
    const int64_t onLong = Product(rowStep[c], dyMid) >> 16;
    const int64_t diff =
        int64_t(uint64_t(int64_t(Field(M, c))) - uint64_t(onLong) - uint64_t(int64_t(Field(T, c))));
    pixelStep[c] = Lo32(Product(diff, invWidth) >> 32);
  }
  const bool longOnLeft = longAtMid < M.x;
  // Distance from T.y down to the first row's line, e.g. T.y = 0x8000 (0.5) gives row0 1 and pre
  // 0x8000.
  const int32_t pre = Lo32(int64_t(row0) * 65536 - T.y);

  for (int32_t y = row0; y < row2; ++y) {
    const int64_t k = y - row0;
    // The long edge's x is computed afresh from T for each row k.
    const int32_t longX = Lo32(int64_t(T.x) + (Product(slopeLong, pre) >> 16) + k * slopeLong);
    int32_t shortX;
    // Rows above row1 follow the edge from T to M; the rest follow M to B from row1. dyMid or B.y
    // - M.y is only used as a divisor in rows where it is nonzero.
    if (y < row1) {
      const int32_t s = Lo32(Product(Lo32(int64_t(M.x) - T.x), Reciprocal(dyMid)) >> 32);
      shortX = Lo32(int64_t(T.x) + (Product(s, pre) >> 16) + k * s);
    } else {
      const int32_t s =
          Lo32(Product(Lo32(int64_t(B.x) - M.x), Reciprocal(Lo32(int64_t(B.y) - M.y))) >> 32);
      const int32_t pre2 = Lo32(int64_t(row1) * 65536 - M.y);
      shortX = Lo32(int64_t(M.x) + (Product(s, pre2) >> 16) + int64_t(y - row1) * s);
    }
    // A span covers centres from the ceiling of its left end up to, but not including, the ceiling
    // of its right end, e.g. 3.25 to 7.25 gives pixels 4 to 7.
    const int32_t first = CeilPixel(longOnLeft ? longX : shortX);
    const int32_t end = CeilPixel(longOnLeft ? shortX : longX);
    for (int32_t x = first; x < end; ++x) {
      int32_t value[6];
      for (int c = 0; c < 6; ++c) {
        const int32_t onLongEdge =
            Lo32(int64_t(Field(T, c)) + (Product(rowStep[c], pre) >> 16) + k * rowStep[c]);
        // The first pixel's value is the long edge's value plus the gradient times the 16.16
        // distance from longX to that column, a negative distance when the long edge is on the
        // right.
        const int32_t atFirst =
            Lo32(onLongEdge + (Product(pixelStep[c], int64_t(first) * 65536 - longX) >> 16));
        value[c] = Lo32(int64_t(atFirst) + int64_t(x - first) * pixelStep[c]);
      }
      const Attributes at{value[0], value[1], value[2], value[3], value[4], value[5]};
      ShadePixel(flags, at, texture, color, canvas, x, y);
    }
  }
}

}  // namespace raster_test

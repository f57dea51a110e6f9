// An axis-aligned quad drawn as one strip (its rows as single spans where the two triangles'
// spans join) gives, byte for byte, what its two triangles give drawn one after the other, for
// every member: sizes, fractional edges, texel steps, texels outside the texture, mirrored
// corners and clip rectangles.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "lark/graphics/MemoryImage.h"
#include "lark/raster/TriangleRasteriser.h"
#include "raster_fixture.h"

namespace raster_test {
namespace {

using namespace Lark::TriangleRasteriser;
using Lark::Color;
using Lark::MemoryImage;
using Lark::Rect;

constexpr int kQuadWidth = 96;
constexpr int kQuadHeight = 72;
constexpr int kTexWidth = 37;
constexpr int kTexHeight = 23;

// The texture: every alpha class (transparent, faint, translucent, opaque) in a pattern that
// changes from texel to texel; `opaque` makes every texel opaque.
void QuadTexture(MemoryImage& image, bool opaque) {
  image.Create(kTexWidth, kTexHeight);
  uint32_t* bits = image.GetBits();
  static constexpr uint32_t kAlphas[] = {0, 5, 9, 100, 239, 240, 255};
  for (int y = 0; y < kTexHeight; ++y)
    for (int x = 0; x < kTexWidth; ++x) {
      const uint32_t alpha = opaque ? 255 : kAlphas[(x * 3 + y * 5) % 7];
      bits[y * kTexWidth + x] =
          alpha << 24 | uint32_t(x * 7) << 16 | uint32_t(y * 11) << 8 | uint32_t((x ^ y) * 9);
    }
  image.MarkBitsChanged();
}

struct QuadCase {
  const char* what;
  float x0, y0, x1, y1;  // the first and the last corner
  float u0, v0, u1, v1;  // in texels
};

const QuadCase kQuads[] = {
    {"whole pixels, one texel a pixel", 8, 4, 45, 27, 0, 0, 37, 23},
    {"half pixels, a quarter texel a pixel", 10.5f, 5.5f, 58.5f, 41.5f, 0, 0, 12, 9},
    {"four texels a pixel, past the texture", 2.5f, 3.5f, 66.5f, 67.5f, 0, 0, 256, 256},
    {"fractional edges", 3.3f, 2.7f, 50.9f, 31.1f, 0.5f, 1.25f, 30.2f, 17.9f},
    {"fractional steps", 0.25f, 0.75f, 77.75f, 60.25f, 0, 0, 37, 23},
    {"mirrored texture", 5, 6, 45, 30, 37, 23, 0, 0},
    {"texels left of and above the texture", 12, 14, 40, 50, -6, -4, 30, 20},
    {"corners right to left, bottom to top", 70.5f, 60.25f, 20.5f, 10.75f, 0, 0, 37, 23},
    {"one pixel", 20, 20, 21, 21, 3, 3, 4, 4},
    {"a column", 10.5f, 2, 11.5f, 60, 0, 0, 1, 23},
    {"a row", 2, 10.5f, 90, 11.5f, 0, 5, 37, 6},
    {"less than a pixel", 10.2f, 10.2f, 10.8f, 10.8f, 0, 0, 1, 1},
    {"the whole canvas", 0, 0, float(kQuadWidth), float(kQuadHeight), 0, 0, 37, 23},
};

struct QuadMode {
  const char* name;
  bool texture, opaque, filter, vertexColors, modulate;
};

const QuadMode kModes[] = {
    {"T", true, true, false, false, false},        {"TM", true, true, false, false, true},
    {"TV", true, true, false, true, false},        {"TA", true, false, false, false, false},
    {"TAB", true, false, true, false, false},      {"TAM", true, false, false, false, true},
    {"TAV", true, false, false, true, false},      {"TAVMB", true, false, true, true, true},
    {"V", false, false, false, true, false},       {"VM", false, false, false, true, true},
    {"TB opaque", true, true, true, false, false},
};

const Rect kClips[] = {
    Rect(0, 0, kQuadWidth, kQuadHeight), Rect(8, 4, 37, 23),  // the first quad's own rectangle
    Rect(15, 9, 30, 40),  // cuts most quads: their triangles are clipped
    Rect(0, 0, 21, 72),   // a left part
};

// The destination: seeded noise of every alpha, guard bands included.
void QuadNoise(Canvas& canvas, uint32_t seed) {
  std::mt19937 rng(seed);
  for (int y = -canvas.guard(); y < canvas.height() + canvas.guard(); ++y)
    for (int x = -canvas.guard(); x < canvas.width() + canvas.guard(); ++x)
      canvas.Set(x, y, uint32_t(rng()));
}

TEST(RasteriserQuads, OneStripGivesTheTwoTrianglesPixels) {
  FillTable();
  MemoryImage translucent, opaque;
  QuadTexture(translucent, false);
  QuadTexture(opaque, true);
  for (Fmt fmt : {Fmt::k8888, Fmt::k888, Fmt::k565, Fmt::k555}) {
    Canvas noise(fmt, kQuadWidth, kQuadHeight);
    QuadNoise(noise, uint32_t(fmt) + 1);
    for (const QuadMode& mode : kModes) {
      MemoryImage* texture = !mode.texture ? nullptr : mode.opaque ? &opaque : &translucent;
      const Color color = mode.modulate ? Color(250, 128, 64, 200) : Color(255, 255, 255, 255);
      for (const QuadCase& q : kQuads) {
        const auto corner = [&](float x, float y, float u, float v, uint32_t argb) {
          return Vertex{x, y, u / kTexWidth, v / kTexHeight, argb};
        };
        const Vertex quad[4] = {
            corner(q.x0, q.y0, q.u0, q.v0, 0xFFFF0000), corner(q.x1, q.y0, q.u1, q.v0, 0x8000FF00),
            corner(q.x0, q.y1, q.u0, q.v1, 0xC00000FF), corner(q.x1, q.y1, q.u1, q.v1, 0x40FFFFFF)};
        // The strip's triangles (0, 1, 2) and (1, 3, 2), each drawn alone.
        const Vertex first[3] = {quad[0], quad[1], quad[2]};
        const Vertex second[3] = {quad[1], quad[3], quad[2]};
        for (const Rect& clip : kClips) {
          SCOPED_TRACE(std::string(FormatName(fmt)) + " " + mode.name + ", " + q.what + ", clip " +
                       std::to_string(clip.mX) + "," + std::to_string(clip.mY) + " " +
                       std::to_string(clip.mWidth) + "x" + std::to_string(clip.mHeight));
          Canvas strip = noise, halves = noise;
          DrawTriangles(quad, 4, texture, color, 0, clip, strip.origin(), strip.pitch(),
                        FormatCode(fmt), mode.filter, mode.vertexColors);
          for (const Vertex* triangle : {first, second})
            DrawTriangles(triangle, 3, texture, color, 0, clip, halves.origin(), halves.pitch(),
                          FormatCode(fmt), mode.filter, mode.vertexColors);
          ASSERT_TRUE(strip == halves);
        }
      }
    }
  }
}

}  // namespace
}  // namespace raster_test

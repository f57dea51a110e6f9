// The scan conversion shared by all members: which pixels a triangle covers and how the
// attributes reach them, observed through whole members.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "lark/raster/TriangleRasteriser.h"
#include "raster_fixture.h"

namespace raster_test {
namespace {

using namespace Lark::TriangleRasteriser;
using Pixels = std::set<std::pair<int, int>>;

constexpr ColorInfo kScanWhite{255, 255, 255, 255};

FixedVertex FixedAt(double x, double y, uint32_t color = 0xFFFFFFFF) {
  FixedVertex f{};
  f.x = int32_t(x * 65536);
  f.y = int32_t(y * 65536);
  f.alpha = int32_t((color >> 24) << 16);
  f.red = int32_t(((color >> 16) & 0xFF) << 16);
  f.green = int32_t(((color >> 8) & 0xFF) << 16);
  f.blue = int32_t((color & 0xFF) << 16);
  return f;
}

// The pixels an opaque white triangle writes into a cleared 0x888 canvas.
Pixels Covered(const FixedVertex (&tri)[3], int width = 24, int height = 24) {
  Canvas canvas(Fmt::k888, width, height);
  FixedVertex records[3] = {tri[0], tri[1], tri[2]};
  DrawTriangle_888_V(records, canvas.origin(), uint32_t(canvas.pitch()), nullptr, &kScanWhite);
  Pixels covered;
  for (int y = -canvas.guard(); y < height + canvas.guard(); ++y)
    for (int x = -canvas.guard(); x < width + canvas.guard(); ++x)
      if (canvas.Get(x, y) != 0) covered.insert({x, y});
  return covered;
}

std::set<int> ScanConvertRows(const Pixels& p) {
  std::set<int> rows;
  for (const auto& [x, y] : p) rows.insert(y);
  return rows;
}

TEST(RasteriserScan, RowsBetweenTopAndBottomUnderTheTopLeftRule) {
  const struct {
    double top, bottom;
    std::set<int> rows;
  } cases[] = {
      {0.5, 1.5, {1}}, {1.0, 2.0, {1}},          {2.25, 2.75, {}},
      {3.0, 3.0, {}},  {0.0, 4.0, {0, 1, 2, 3}}, {0.999, 3.001, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    const FixedVertex tri[3] = {FixedAt(0, c.top), FixedAt(20, c.top), FixedAt(0, c.bottom)};
    EXPECT_EQ(ScanConvertRows(Covered(tri)), c.rows) << c.top << " to " << c.bottom;
  }
}

TEST(RasteriserScan, SpansFromTheFirstCentreAtOrRightOfTheLeftEdge) {
  const struct {
    double left, right;
    int first, last;
  } cases[] = {
      {3.0, 7.0, 3, 6}, {3.25, 7.25, 4, 7}, {2.999, 3.0, 3, 2},  // no centre inside
  };
  for (const auto& c : cases) {
    // A rectangle from two triangles sharing the diagonal.
    const FixedVertex upper[3] = {FixedAt(c.left, 1), FixedAt(c.right, 1), FixedAt(c.left, 5)};
    const FixedVertex lower[3] = {FixedAt(c.right, 1), FixedAt(c.right, 5), FixedAt(c.left, 5)};
    Pixels covered = Covered(upper);
    const Pixels more = Covered(lower);
    covered.insert(more.begin(), more.end());
    Pixels expected;
    for (int y = 1; y < 5; ++y)
      for (int x = c.first; x <= c.last; ++x) expected.insert({x, y});
    EXPECT_EQ(covered, expected) << c.left << " to " << c.right;
  }
}

TEST(RasteriserScan, DegenerateTrianglesDrawNothing) {
  const FixedVertex cases[][3] = {
      {FixedAt(1, 2), FixedAt(9, 2), FixedAt(5, 2)},   // one row height
      {FixedAt(1, 1), FixedAt(5, 5), FixedAt(9, 9)},   // collinear, middle on the long edge
      {FixedAt(4, 1), FixedAt(4, 6), FixedAt(4, 12)},  // vertical line
      {FixedAt(3, 3), FixedAt(3, 3), FixedAt(3, 3)},   // a point
  };
  for (const auto& tri : cases) EXPECT_TRUE(Covered(tri).empty());
}

// Random triangles with distinct heights, in a 24 x 24 canvas.
std::vector<std::array<FixedVertex, 3>> RandomTriangles(int count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> coord(0, 24 << 16);
  std::uniform_int_distribution<uint32_t> channel(0, 255);
  std::vector<std::array<FixedVertex, 3>> out;
  while (int(out.size()) < count) {
    std::array<FixedVertex, 3> t{};
    for (FixedVertex& f : t) {
      f = FixedAt(0, 0, channel(rng) << 24 | channel(rng) << 16 | channel(rng) << 8 | channel(rng));
      f.x = (rng() % 4 == 0) ? coord(rng) & ~0xFFFF : coord(rng);
      f.y = coord(rng);
      f.u = coord(rng) / 3;
      f.v = coord(rng) / 3;
    }
    if (t[0].y != t[1].y && t[1].y != t[2].y && t[0].y != t[2].y) out.push_back(t);
  }
  return out;
}

TEST(RasteriserScan, VertexOrderAndWindingDoNotMatter) {
  const Texture texture(8, 8, [] {
    std::vector<uint32_t> t(64);
    for (size_t i = 0; i < t.size(); ++i)
      t[i] = uint32_t(i * 0x04030201u) | (i % 3 ? 0x80000000 : 0);
    return t;
  }());
  const ColorInfo color{200, 150, 100, 50};
  for (const auto& tri : RandomTriangles(200, 7)) {
    int order[3] = {0, 1, 2};
    std::vector<Canvas> results;
    do {
      for (DrawFn member : {DrawTriangle_8888_TAVMB, DrawTriangle_565_TAV}) {
        const Fmt fmt = member == DrawTriangle_565_TAV ? Fmt::k565 : Fmt::k8888;
        Canvas canvas(fmt, 24, 24);
        canvas.Fill(0x80402010);
        FixedVertex records[3] = {tri[size_t(order[0])], tri[size_t(order[1])],
                                  tri[size_t(order[2])]};
        member(records, canvas.origin(), uint32_t(canvas.pitch()), &texture.info, &color);
        results.push_back(canvas);
      }
    } while (std::next_permutation(order, order + 3));
    for (size_t i = 2; i < results.size(); ++i) ASSERT_TRUE(results[i] == results[i % 2]);
  }
}

TEST(RasteriserScan, TrianglesSharingAnEdgeCoverEachPixelOnce) {
  for (const auto& t : RandomTriangles(300, 11)) {
    // Two triangles on either side of the edge t[0]-t[1].
    FixedVertex opposite = t[2];
    opposite.x = t[0].x + t[1].x - t[2].x;
    opposite.y = t[0].y + t[1].y - t[2].y;
    if (opposite.x < 0 || opposite.x > 24 << 16 || opposite.y < 0 || opposite.y > 24 << 16)
      continue;
    const FixedVertex one[3] = {t[0], t[1], t[2]};
    const FixedVertex two[3] = {t[1], t[0], opposite};
    const Pixels a = Covered(one), b = Covered(two);
    for (const auto& p : a) ASSERT_EQ(b.count(p), 0u) << p.first << ", " << p.second;
  }
}

TEST(RasteriserScan, SixteenBitRowsAdvanceByTheEvenPartOfAnOddPitch) {
  const uint32_t pitch = 21;  // ten pixels and one spare byte
  std::vector<uint8_t> bytes(pitch * 3 + 2, 0);
  FixedVertex upper[3] = {FixedAt(0, 0), FixedAt(10, 0), FixedAt(0, 3)};
  FixedVertex lower[3] = {FixedAt(10, 0), FixedAt(10, 3), FixedAt(0, 3)};
  DrawTriangle_565_V(upper, bytes.data(), pitch, nullptr, &kScanWhite);
  DrawTriangle_565_V(lower, bytes.data(), pitch, nullptr, &kScanWhite);
  for (size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], i < 60 ? 0xFF : 0) << "byte " << i;
}

TEST(RasteriserScan, AttributesInterpolateLinearlyAcrossTheTriangle) {
  // Red rises by one level per pixel to the right, green by two per row down.
  FixedVertex tri[3] = {FixedAt(0, 0, 0xFF000000), FixedAt(16, 0, 0xFF000000),
                        FixedAt(0, 16, 0xFF000000)};
  tri[1].red = 16 << 16;
  tri[2].green = 32 << 16;
  Canvas canvas(Fmt::k8888, 16, 16);
  DrawTriangle_8888_V(tri, canvas.origin(), uint32_t(canvas.pitch()), nullptr, &kScanWhite);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x + y < 16; ++x) {
      const uint32_t p = canvas.Get(x, y);
      EXPECT_NEAR(int((p >> 16) & 0xFF), x, 1) << x << ", " << y;
      EXPECT_NEAR(int((p >> 8) & 0xFF), 2 * y, 1) << x << ", " << y;
    }
}

// Slivers whose set-up overflows (an edge crossing many pixels in a tiny fraction of a row,
// attributes changing by thousands of levels per pixel) may draw any values, but only inside
// the columns and rows their vertices span.
TEST(RasteriserScan, ExtremeSliversStayWithinTheirVertices) {
  FillTable();
  std::mt19937 rng(5);
  std::uniform_int_distribution<int32_t> coord(0, 32 << 16);
  std::uniform_int_distribution<int32_t> tiny(-3, 3);
  std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
  for (int slot = 0; slot < kTableSize; ++slot) {
    const Fmt fmt = Fmt(slot / 32);
    const Texture texture(5, 3, 0x80FFFFFF);
    for (int i = 0; i < 40; ++i) {
      FixedVertex tri[3];
      for (FixedVertex& f : tri) {
        f = FixedVertex{coord(rng), coord(rng), any(rng), any(rng),
                        any(rng),   any(rng),   any(rng), any(rng)};
      }
      // Two or three vertices a few units either side of a row's centre line, so that the
      // sliver covers that row; sometimes two of them also nearly share a column.
      const int32_t row = int32_t(rng() % 31 + 1) << 16;
      tri[0].y = row - int32_t(rng() % 4);
      tri[1].y = row + 1 + int32_t(rng() % 3);
      if (i % 3 == 0) tri[2].y = row + tiny(rng);
      if (i % 2) tri[2].x = std::clamp(tri[0].x + tiny(rng), 0, 32 << 16);
      const ColorInfo color{int(rng() % 256), int(rng() % 256), int(rng() % 256), int(rng() % 256)};

      Canvas canvas(fmt, 32, 32, 8);
      canvas.Fill(0x5A5A5A5A);
      const Canvas before = canvas;
      FixedVertex records[3] = {tri[0], tri[1], tri[2]};
      DrawTable[slot](records, canvas.origin(), uint32_t(canvas.pitch()), &texture.info, &color);

      auto ceil16 = [](int32_t v) { return (v + 0xFFFF) >> 16; };
      const int x0 = ceil16(std::min({tri[0].x, tri[1].x, tri[2].x}));
      const int x1 = ceil16(std::max({tri[0].x, tri[1].x, tri[2].x}));
      const int y0 = ceil16(std::min({tri[0].y, tri[1].y, tri[2].y}));
      const int y1 = ceil16(std::max({tri[0].y, tri[1].y, tri[2].y}));
      for (int y = -8; y < 40; ++y)
        for (int x = -8; x < 40; ++x)
          if (x < x0 || x >= x1 || y < y0 || y >= y1) {
            ASSERT_EQ(canvas.Get(x, y), before.Get(x, y))
                << "slot " << slot << ", sliver " << i << ", pixel " << x << ", " << y;
          }
    }
  }
}

}  // namespace
}  // namespace raster_test

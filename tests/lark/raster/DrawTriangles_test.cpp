/*
 * Tests DrawTriangles, which turns a strip of float vertices into 16.16 fixed-point records. It
 * hands each triangle to a member chosen from DrawTable, or an axis-aligned quad's two triangles
 * together to the matching QuadTable slot. RasteriserTable checks which member FillTable puts in
 * each slot. RasteriserDispatch replaces every slot of both global tables with recorders that log
 * the slot and the records they receive, then restores the saved tables. That lets slot choice,
 * strip winding, clipping into fans, fixed-point conversion and the dropping of bad vertices be
 * checked without drawing anything. RasteriserDraw refills the real table and checks pixels:
 * coverage of the clip rectangle, a quad's diagonal drawn once, the blit path, and random wild
 * input never writing outside the clip.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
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

// A draw colour with full alpha; the dispatch cases show that alpha 254 already selects the M
// members.
const Color kOpaqueWhite(255, 255, 255, 255);
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The argument order is x, y, u, v, colour, with opaque white as the default vertex colour.
Vertex DrawTrianglesAt(float x, float y, float u = 0, float v = 0, uint32_t color = 0xFFFFFFFF) {
  return Vertex{x, y, u, v, color};
}

// A texture whose pixels all hold `fill`.
void DrawTrianglesMakeImage(MemoryImage& image, int w, int h, uint32_t fill) {
  // MarkBitsChanged follows the fill, so the alpha flags are scanned again; the rescan test below
  // shows that drawing depends on this.
  image.Create(w, h);
  std::fill_n(image.GetBits(), size_t(w * h), fill);
  image.MarkBitsChanged();
}

// Every case fits slot = format * 32 + 16 (T) + 8 (A) + 4 (V) + 2 (M) + 1 (B), with the formats
// 8888, 888, 565 and 555 as 0 to 3. For example 113 = 96 + 16 + 1 is the 555 TB member, and 76 =
// 64 + 8 + 4 gets the plain 565 V member because A is ignored without T.
TEST(RasteriserTable, EachSlotHoldsTheMemberOfItsFormatAndFlags) {
  FillTable();
  // Filling twice must leave the same table, so FillTable can run in every SetUp.
  FillTable();  // a second fill writes the same
  const struct {
    int slot;
    DrawFn member;
  } cases[] = {
      {0, DrawEmpty},
      {11, DrawEmpty},  // A and B without T or V
      {97, DrawEmpty},
      {5, DrawTriangle_8888_V},
      {13, DrawTriangle_8888_V},
      {47, DrawTriangle_888_VM},
      {76, DrawTriangle_565_V},
      {111, DrawTriangle_555_VM},
      {16, DrawTexturedARGB},
      {48, DrawTexturedARGB},  // shared by the two 32-bit formats
      {17, DrawTriangle_8888_TB},
      {49, DrawTriangle_8888_TB},
      {50, DrawTriangle_888_TM},
      {80, DrawTriangle_565_T},
      {113, DrawTriangle_555_TB},
      {23, DrawTriangle_8888_TVMB},
      {56, DrawTriangle_888_TA},
      {90, DrawTriangle_565_TAM},
      {62, DrawTriangle_888_TAVM},
      {125, DrawTriangle_555_TAVB},
      {127, DrawTriangle_555_TAVMB},
  };
  for (const auto& c : cases) EXPECT_EQ(DrawTable[c.slot], c.member) << "slot " << c.slot;
}

// ---- Dispatch, observed through a table of recording members.

struct Call {
  int slot;
  // The records are copied at call time, before the recorder scribbles on them.
  std::array<FixedVertex, 3> v;
  TextureInfo texture;
  ColorInfo color;
  void* dest;
  uint32_t pitch;
  bool quad;  // one of the two triangles given to the quad member
};

// A global, because the table entries are plain function pointers that carry no context.
std::vector<Call> gCalls;

// Instantiating one function per slot gives every slot a distinct address, so the recorded slot
// shows which entry dispatch used.
template <int kSlot>
void Record(FixedVertex* v, void* dest, uint32_t pitch, const TextureInfo* t, const ColorInfo* c) {
  gCalls.push_back({kSlot, {v[0], v[1], v[2]}, *t, *c, dest, pitch, false});
  // Writing -1 into red after the copy makes any reuse of stale records show up; the fan test
  // checks that red is always fresh.
  for (int i = 0; i < 3; ++i) v[i].red = -1;  // a member may change its records
}

// A quad member's call is recorded as its two triangles.
template <int kSlot>
void RecordQuad(FixedVertex* v, void* dest, uint32_t pitch, const TextureInfo* t,
                const ColorInfo* c) {
  // The quad member receives six records, the strip's two triangles, and logs them as two calls.
  gCalls.push_back({kSlot, {v[0], v[1], v[2]}, *t, *c, dest, pitch, true});
  gCalls.push_back({kSlot, {v[3], v[4], v[5]}, *t, *c, dest, pitch, true});
  for (int i = 0; i < 6; ++i) v[i].red = -1;
}

// The fold expressions assign one recorder to every index from the integer sequence, in both
// tables.
template <int... kSlots>
void InstallRecorders(std::integer_sequence<int, kSlots...>) {
  ((DrawTable[kSlots] = &Record<kSlots>), ...);
  ((QuadTable[kSlots] = &RecordQuad<kSlots>), ...);
}

class RasteriserDispatch : public testing::Test {
 protected:
  // Both tables are saved before the recorders go in, so TearDown can hand later tests the tables
  // as they were.
  void SetUp() override {
    std::copy(std::begin(DrawTable), std::end(DrawTable), saved_);
    std::copy(std::begin(QuadTable), std::end(QuadTable), savedQuads_);
    InstallRecorders(std::make_integer_sequence<int, kTableSize>());
    gCalls.clear();
  }
  void TearDown() override {
    std::copy(std::begin(saved_), std::end(saved_), DrawTable);
    std::copy(std::begin(savedQuads_), std::end(savedQuads_), QuadTable);
  }

  void Draw(const std::vector<Vertex>& v, MemoryImage* texture = nullptr,
            const Color& color = kOpaqueWhite, int format = 0x8888, bool filter = false,
            bool vertexColors = false, int drawMode = 0, Rect clip = Rect(0, 0, 100, 100)) {
    // The recorders never write through dest_, so the four-element buffer and a pitch of 400 are
    // only values to compare.
    DrawTriangles(v.data(), int32_t(v.size()), texture, color, drawMode, clip, dest_, 400, format,
                  filter, vertexColors);
  }

  uint32_t dest_[4] = {};

 private:
  DrawFn saved_[kTableSize];
  DrawFn savedQuads_[kTableSize];
};

const std::vector<Vertex> kTriangle = {DrawTrianglesAt(10, 10), DrawTrianglesAt(30, 10),
                                       DrawTrianglesAt(10, 30)};

TEST_F(RasteriserDispatch, SlotFromFormatAndFlags) {
  MemoryImage opaque, transparent, translucent, byHand;
  DrawTrianglesMakeImage(opaque, 4, 4, 0xFF808080);
  DrawTrianglesMakeImage(transparent, 4, 4, 0xFF808080);
  transparent.GetBits()[5] = 0x00808080;
  transparent.MarkBitsChanged();
  DrawTrianglesMakeImage(translucent, 4, 4, 0x80808080);
  DrawTrianglesMakeImage(byHand, 4, 4, 0x00000000);
  byHand.SetAlphaFlags(false, false);
  const Color almostWhite(255, 255, 255, 254);
  const struct {
    const char* what;
    MemoryImage* texture;
    bool filter, vertexColors;
    Color color;
    // By the slot rule: 33 = 32 + 1 sets only B, 25 = 16 + 8 + 1 shows filtering adds A, 94 = 64 +
    // 16 + 8 + 4 + 2, and format 0, format 1 and unknown formats land in the 8888 range.
    int format, slot;
  } cases[] = {
      {"nothing", nullptr, false, false, kOpaqueWhite, 0x8888, 0},
      {"filter without texture sets only B", nullptr, true, false, kOpaqueWhite, 0x888, 33},
      {"vertex colours", nullptr, false, true, kOpaqueWhite, 0x565, 68},
      {"alpha 254 sets M", nullptr, true, true, almostWhite, 0x555, 103},
      {"opaque texture", &opaque, false, false, kOpaqueWhite, 0x8888, 16},
      {"filter sets A as well", &opaque, true, false, kOpaqueWhite, 0x8888, 25},
      {"transparent texel sets A", &transparent, false, false, kOpaqueWhite, 0x888, 56},
      {"translucent texels", &translucent, false, true, almostWhite, 0x565, 94},
      {"flags set by hand win over the pixels", &byHand, false, false, kOpaqueWhite, 0x8888, 16},
      {"draw colour", &opaque, false, false, almostWhite, 0x8888, 18},
      {"format 0 draws as 0x8888", &opaque, false, true, kOpaqueWhite, 0, 20},
      {"format 1 draws as 0x8888", &opaque, false, true, kOpaqueWhite, 1, 20},
      {"unknown format draws as 0x8888", nullptr, false, true, kOpaqueWhite, 0x1234, 4},
  };
  for (const auto& c : cases) {
    gCalls.clear();
    Draw(kTriangle, c.texture, c.color, c.format, c.filter, c.vertexColors);
    ASSERT_EQ(gCalls.size(), 1u) << c.what;
    EXPECT_EQ(gCalls[0].slot, c.slot) << c.what;
  }
}

TEST_F(RasteriserDispatch, AlphaFlagsAreRescannedWhenThePixelsChange) {
  MemoryImage image;
  DrawTrianglesMakeImage(image, 4, 4, 0xFFFFFFFF);
  Draw(kTriangle, &image);
  image.GetBits()[3] = 0x00FFFFFF;
  image.MarkBitsChanged();
  // One transparent texel plus MarkBitsChanged turns slot 16 into 24, which adds A.
  Draw(kTriangle, &image);
  ASSERT_EQ(gCalls.size(), 2u);
  EXPECT_EQ(gCalls[0].slot, 16);
  EXPECT_EQ(gCalls[1].slot, 24);
}

TEST_F(RasteriserDispatch, StripGivesTrianglesOfOneWinding) {
  // Vertex i lies at x = i + 10; the recorded x values name the corners.
  std::vector<Vertex> strip;
  // x = 10 + i names each corner. The zigzag y of 10, 18, 12, 20 and 14 keeps every triangle
  // non-degenerate and keeps four corners from forming an axis-aligned rectangle.
  for (int i = 0; i < 5; ++i)
    strip.push_back(DrawTrianglesAt(float(10 + i), float(10 + 7 * (i % 2) + i)));
  // Odd triangles swap their last two corners, giving (1, 3, 2) rather than (1, 2, 3), so all
  // triangles keep one winding; fewer than three vertices give no call.
  const std::vector<std::vector<std::array<int, 3>>> expected = {
      {}, {}, {}, {{0, 1, 2}}, {{0, 1, 2}, {1, 3, 2}}, {{0, 1, 2}, {1, 3, 2}, {2, 3, 4}}};
  for (size_t count = 0; count <= 5; ++count) {
    gCalls.clear();
    Draw(std::vector<Vertex>(strip.begin(), strip.begin() + long(count)));
    ASSERT_EQ(gCalls.size(), expected[count].size()) << count << " vertices";
    for (size_t t = 0; t < gCalls.size(); ++t)
      for (int i = 0; i < 3; ++i)
        EXPECT_EQ(gCalls[t].v[size_t(i)].x, (10 + expected[count][t][size_t(i)]) << 16)
            << count << " vertices, triangle " << t;
  }
}

// Strips of four corners on an axis-aligned rectangle inside the clip rectangle go to the quad
// member (slot for slot the triangle member's), their two triangles as the strip gives them;
// anything else goes triangle by triangle.
TEST_F(RasteriserDispatch, AxisAlignedQuadsInsideTheClipGoToTheQuadMember) {
  MemoryImage image;
  DrawTrianglesMakeImage(image, 4, 4, 0x80FFFFFF);
  const auto quad = [](float x0, float y0, float x1, float y1) {
    return std::vector<Vertex>{DrawTrianglesAt(x0, y0, 0, 0), DrawTrianglesAt(x1, y0, 1, 0),
                               DrawTrianglesAt(x0, y1, 0, 1), DrawTrianglesAt(x1, y1, 1, 1)};
  };
  std::vector<Vertex> rotated = quad(10, 10, 30, 30);
  // Moving one corner half a pixel breaks the shared edge, so the strip no longer describes an
  // axis-aligned rectangle.
  rotated[1].y += 0.5f;
  std::vector<Vertex> skewed = quad(10, 10, 30, 30);
  skewed[2].x += 0.25f;
  std::vector<Vertex> five = quad(10, 10, 30, 30);
  five.push_back(DrawTrianglesAt(40, 10));
  const struct {
    const char* what;
    std::vector<Vertex> v;
    bool quad;
  } cases[] = {
      {"inside", quad(10.5f, 10.25f, 30.75f, 29.5f), true},
      {"on the clip rectangle's edges", quad(0, 0, 100, 100), true},
      {"mirrored", quad(30, 30, 10, 10), true},
      {"one corner moved down", rotated, false},
      {"one corner moved across", skewed, false},
      {"over the clip rectangle's edge", quad(10, 10, 100.5f, 30), false},
      {"five corners", five, false},
  };
  for (const auto& c : cases) {
    gCalls.clear();
    Draw(c.v, &image);
    // A clipped triangle may come as a fan of several.
    ASSERT_GE(gCalls.size(), c.v.size() - 2) << c.what;
    if (c.quad) {
      ASSERT_EQ(gCalls.size(), 2u) << c.what;
    }
    for (const Call& call : gCalls) {
      EXPECT_EQ(call.quad, c.quad) << c.what;
      // Slot 24 is T + A on 8888, because every texel has alpha 0x80.
      EXPECT_EQ(call.slot, 24) << c.what;
    }
    if (!c.quad) continue;
    // The strip's triangles (0, 1, 2) and (1, 3, 2), in fixed point.
    const int corners[2][3] = {{0, 1, 2}, {1, 3, 2}};
    for (int t = 0; t < 2; ++t)
      for (int i = 0; i < 3; ++i) {
        // u is scaled by 4 because the texture is 4 texels wide: u = 1 becomes 4 << 16.
        EXPECT_EQ(gCalls[size_t(t)].v[size_t(i)].x, int32_t(c.v[size_t(corners[t][i])].x * 65536))
            << c.what;
        EXPECT_EQ(gCalls[size_t(t)].v[size_t(i)].u,
                  int32_t(c.v[size_t(corners[t][i])].u * 4 * 65536))
            << c.what;
      }
  }
}

TEST_F(RasteriserDispatch, OnlyTheNormalDrawModeDraws) {
  MemoryImage image;
  DrawTrianglesMakeImage(image, 4, 4, 0xFFFFFFFF);
  for (int mode : {1, 2, -1}) {
    // Modes 1, 2 and -1 are each tried with and without a texture, and none may reach a member.
    Draw(kTriangle, nullptr, kOpaqueWhite, 0x8888, false, true, mode);
    Draw(kTriangle, &image, kOpaqueWhite, 0x8888, false, false, mode);
  }
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(RasteriserDispatch, VerticesReachTheMemberInFixedPoint) {
  MemoryImage image;
  DrawTrianglesMakeImage(image, 16, 8, 0xFFFFFFFF);
  Draw({DrawTrianglesAt(2.75f, 3.5f, 0.25f, 0.5f, 0x80FF4020),
        DrawTrianglesAt(20.1f, 3.5f, 1, 0.5f), DrawTrianglesAt(2.75f, 9, 0.25f, 1)},
       &image, Color(10, 20, 30, 40), 0x8888, false, true);
  ASSERT_EQ(gCalls.size(), 1u);
  const Call& c = gCalls[0];
  const FixedVertex& f = c.v[0];
  // 2.75 * 65536 = 180224 and 3.5 * 65536 = 229376.
  EXPECT_EQ(f.x, 180224);  // 2.75 x 65536
  EXPECT_EQ(f.y, 229376);
  // The texture is 16 x 8, so u = 0.25 and v = 0.5 are both 4 texels.
  EXPECT_EQ(f.u, 4 << 16);  // 0.25 of 16 texels
  EXPECT_EQ(f.v, 4 << 16);
  // Each colour channel becomes 8.16 fixed point: 0x80 << 16 = 0x800000.
  EXPECT_EQ(f.alpha, 0x800000);
  EXPECT_EQ(f.red, 0xFF0000);
  EXPECT_EQ(f.green, 0x400000);
  EXPECT_EQ(f.blue, 0x200000);
  // 20.1 has no exact float, so it is compared with the same truncated product.
  EXPECT_EQ(c.v[1].x, int32_t(20.1f * 65536.0f));
  EXPECT_EQ(c.texture.texels, image.GetBits());
  EXPECT_EQ(c.texture.width, 16);
  // The texel count is 16 * 8 = 128.
  EXPECT_EQ(c.texture.texelCount, 128u);
  EXPECT_EQ(c.color.alpha, 40);
  EXPECT_EQ(c.color.red, 10);
  EXPECT_EQ(c.color.green, 20);
  EXPECT_EQ(c.color.blue, 30);
  EXPECT_EQ(c.dest, dest_);
  EXPECT_EQ(c.pitch, 400u);
}

TEST_F(RasteriserDispatch, ClippedPolygonIsDrawnAsAFanOfFreshRecords) {
  // Beyond all four sides of the rectangle (10, 20) - (50, 40): seven corners, five triangles.
  Draw({DrawTrianglesAt(30, 8, 0, 0, 0xFF808080), DrawTrianglesAt(62, 42, 0, 0, 0xFF808080),
        DrawTrianglesAt(-2, 38, 0, 0, 0xFF808080)},
       nullptr, Color(255, 255, 255, 128), 0x8888, false, true, 0, Rect(10, 20, 40, 20));
  // Clipping gives seven corners, drawn as a fan of 7 - 2 = 5 triangles.
  ASSERT_EQ(gCalls.size(), 5u);
  for (const Call& c : gCalls) {
    // Slot 6 is V + M on 8888, with M coming from the draw colour's alpha of 128.
    EXPECT_EQ(c.slot, 6);
    EXPECT_EQ(c.v[0].x, gCalls[0].v[0].x);
    EXPECT_EQ(c.v[0].y, gCalls[0].v[0].y);
    for (const FixedVertex& f : c.v) {
      // Each recorder writes -1 into red after logging, so every fan triangle must be built from
      // new records rather than from the previous call's.
      EXPECT_EQ(f.red, 0x800000);  // never the value the previous member left
      EXPECT_GE(f.x, 10 << 16);
      EXPECT_LE(f.x, 50 << 16);
      EXPECT_GE(f.y, 20 << 16);
      EXPECT_LE(f.y, 40 << 16);
    }
  }
  // Consecutive fan triangles share an edge: each one starts where the last ended.
  for (size_t i = 1; i < gCalls.size(); ++i) {
    EXPECT_EQ(gCalls[i].v[1].x, gCalls[i - 1].v[2].x);
    EXPECT_EQ(gCalls[i].v[1].y, gCalls[i - 1].v[2].y);
  }
}

TEST_F(RasteriserDispatch, NothingToDrawMakesNoCall) {
  const struct {
    const char* what;
    std::vector<Vertex> v;
    Rect clip;
  } cases[] = {
      {"zero width", kTriangle, Rect(0, 0, 0, 100)},
      {"zero height", kTriangle, Rect(0, 0, 100, 0)},
      {"negative width", kTriangle, Rect(50, 0, -20, 100)},
      {"left of the rectangle", kTriangle, Rect(31, 0, 50, 50)},
      {"below the rectangle", kTriangle, Rect(0, 0, 50, 9)},
      {"clip rectangle entirely at negative coordinates", kTriangle, Rect(-50, -50, 40, 40)},
  };
  for (const auto& c : cases) {
    Draw(c.v, nullptr, kOpaqueWhite, 0x8888, false, true, 0, c.clip);
    EXPECT_TRUE(gCalls.empty()) << c.what;
  }
}

TEST_F(RasteriserDispatch, TrianglesWithNonFiniteCoordinatesAreDropped) {
  MemoryImage image;
  DrawTrianglesMakeImage(image, 4, 4, 0xFFFFFFFF);
  const struct {
    const char* what;
    Vertex fourth;
    bool textured;
    size_t calls;
  } cases[] = {
      {"finite", DrawTrianglesAt(30, 30), false, 2},
      {"x NaN", DrawTrianglesAt(kNaN, 30), false, 1},
      {"y infinite", DrawTrianglesAt(30, -kInf), false, 1},
      {"u NaN with a texture", DrawTrianglesAt(30, 30, kNaN, 0), true, 1},
      {"v infinite with a texture", DrawTrianglesAt(30, 30, 0, kInf), true, 1},
      {"u NaN without a texture is not read", DrawTrianglesAt(30, 30, kNaN, 0), false, 2},
  };
  for (const auto& c : cases) {
    gCalls.clear();
    // With four finite corners the strip is an axis-aligned quad and logs two calls through the
    // quad member. A bad fourth corner breaks the quad, and only the triangle (1, 3, 2) that uses
    // it is dropped.
    Draw({DrawTrianglesAt(10, 10), DrawTrianglesAt(30, 10), DrawTrianglesAt(10, 30), c.fourth},
         c.textured ? &image : nullptr, kOpaqueWhite, 0x8888, false, true);
    EXPECT_EQ(gCalls.size(), c.calls) << c.what;
  }
}

TEST_F(RasteriserDispatch, HugeTextureCoordinatesAreHeldToTheFixedPointRange) {
  MemoryImage image;
  DrawTrianglesMakeImage(image, 64, 64, 0xFFFFFFFF);
  Draw({DrawTrianglesAt(10, 10, 1e30f, -1e30f), DrawTrianglesAt(30, 10, 3e38f, 0),
        DrawTrianglesAt(10, 30, -3e38f, 1e9f)},
       &image);
  ASSERT_EQ(gCalls.size(), 1u);
  for (const FixedVertex& f : gCalls[0].v) {
    // Coordinates of up to ±1e30 texels must be held to ±16383 texels in 16.16.
    EXPECT_LE(std::abs(int64_t(f.u)), int64_t(16383) << 16);
    EXPECT_LE(std::abs(int64_t(f.v)), int64_t(16383) << 16);
  }
}

// ---- Real drawing through the filled table.

class RasteriserDraw : public testing::Test {
 protected:
  // The dispatch fixture restored the tables it replaced; this fills the real members again for
  // pixel tests.
  void SetUp() override { FillTable(); }
};

uint32_t OpaqueWhite(Fmt fmt) {
  // Full white as the canvas reads it back: all bits for 565, the low 15 for 555, and the whole
  // word for both 32-bit formats.
  return fmt == Fmt::k565 ? 0xFFFF : fmt == Fmt::k555 ? 0x7FFF : 0xFFFFFFFF;
}

TEST_F(RasteriserDraw, QuadOverTheClipRectangleCoversEveryPixelOnce) {
  const Rect rects[] = {Rect(0, 0, 20, 12), Rect(3, 2, 10, 7), Rect(19, 11, 1, 1)};
  for (Fmt fmt : {Fmt::k8888, Fmt::k888, Fmt::k565, Fmt::k555})
    for (const Rect& r : rects)
      for (int quad = 0; quad < 2; ++quad) {
        // The transformed blit's corners for the rectangle, or a quad far beyond it.
        const float x0 = quad == 0 ? float(r.mX) - 0.5f : -100.0f;
        const float y0 = quad == 0 ? float(r.mY) - 0.5f : -100.0f;
        const float x1 = quad == 0 ? float(r.mX + r.mWidth) - 0.5f : 200.0f;
        const float y1 = quad == 0 ? float(r.mY + r.mHeight) - 0.5f : 200.0f;
        const std::vector<Vertex> strip = {DrawTrianglesAt(x0, y0), DrawTrianglesAt(x1, y0),
                                           DrawTrianglesAt(x0, y1), DrawTrianglesAt(x1, y1)};
        // A 6-pixel guard band surrounds the 20 x 12 canvas, and the loop checks it as well.
        Canvas canvas(fmt, 20, 12, 6);
        DrawTriangles(strip.data(), 4, nullptr, kOpaqueWhite, 0, r, canvas.origin(), canvas.pitch(),
                      FormatCode(fmt), false, true);
        for (int y = -6; y < 18; ++y)
          for (int x = -6; x < 26; ++x) {
            const bool inside =
                x >= r.mX && x < r.mX + r.mWidth && y >= r.mY && y < r.mY + r.mHeight;
            ASSERT_EQ(canvas.Get(x, y), inside ? OpaqueWhite(fmt) : 0u)
                << FormatName(fmt) << " rect " << r.mX << "," << r.mY << " quad " << quad
                << " pixel " << x << ", " << y;
          }
      }
}

TEST_F(RasteriserDraw, QuadDiagonalIsDrawnOnce) {
  // Half-transparent white over black: a pixel blended twice would come out brighter.
  const std::vector<Vertex> strip = {DrawTrianglesAt(-0.5f, -0.5f, 0, 0, 0x80FFFFFF),
                                     DrawTrianglesAt(16.2f, 1.3f, 0, 0, 0x80FFFFFF),
                                     DrawTrianglesAt(1.7f, 13.9f, 0, 0, 0x80FFFFFF),
                                     DrawTrianglesAt(17.5f, 15.5f, 0, 0, 0x80FFFFFF)};
  Canvas canvas(Fmt::k888, 18, 16);
  canvas.Fill(0xFF000000);
  DrawTriangles(strip.data(), 4, nullptr, kOpaqueWhite, 0, Rect(0, 0, 18, 16), canvas.origin(),
                canvas.pitch(), 0x888, false, true);
  int blended = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 18; ++x) {
      const uint32_t p = canvas.Get(x, y);
      if (p == 0xFF000000) continue;
      // Alpha 0x80 over black gives 0x7F per channel once; a pixel blended twice would read
      // brighter.
      EXPECT_EQ(p, 0xFF7F7F7Fu) << x << ", " << y;
      ++blended;
    }
  // The quad spans roughly 17 x 15 pixels, so more than 200 changed pixels shows it was drawn and
  // that much of the diagonal was checked.
  EXPECT_GT(blended, 200);
}

TEST_F(RasteriserDraw, DrawColourScalesEveryFanTriangleOnce) {
  Canvas canvas(Fmt::k8888, 64, 48);
  canvas.Fill(0xFF000000);
  const std::vector<Vertex> tri = {DrawTrianglesAt(30, 8), DrawTrianglesAt(62, 42),
                                   DrawTrianglesAt(-2, 38)};
  // This is the same triangle and clip as the fan test, five triangles. If any of them applied the
  // grey draw colour twice, its pixels would differ from the first.
  DrawTriangles(tri.data(), 3, nullptr, Color(128, 128, 128, 128), 0, Rect(10, 20, 40, 20),
                canvas.origin(), canvas.pitch(), 0x8888, false, true);
  const uint32_t first = canvas.Get(30, 30);
  EXPECT_NE(first, 0xFF000000u);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint32_t p = canvas.Get(x, y);
      EXPECT_TRUE(p == 0xFF000000u || p == first) << x << ", " << y;
    }
}

// An image drawn by the transformed blit at its own size, unrotated, lands texel for pixel.
TEST_F(RasteriserDraw, UnrotatedBlitReproducesTheImage) {
  MemoryImage image;
  image.Create(5, 4);
  for (int i = 0; i < 20; ++i) image.GetBits()[i] = 0xFF000000u | uint32_t(i * 0x0B0D11);
  image.MarkBitsChanged();
  const float px = 3, py = 2;
  // Corners half a pixel outside put each pixel centre on a texel centre, with u and v running
  // from 0 to 1.
  const std::vector<Vertex> quad = {
      DrawTrianglesAt(px - 0.5f, py - 0.5f, 0, 0), DrawTrianglesAt(px + 4.5f, py - 0.5f, 1, 0),
      DrawTrianglesAt(px - 0.5f, py + 3.5f, 0, 1), DrawTrianglesAt(px + 4.5f, py + 3.5f, 1, 1)};
  for (bool filter : {false, true}) {
    Canvas canvas(Fmt::k8888, 12, 8);
    DrawTriangles(quad.data(), 4, &image, kOpaqueWhite, 0, Rect(0, 0, 12, 8), canvas.origin(),
                  canvas.pitch(), 0x8888, filter, false);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        uint32_t texel = image.GetBits()[y * 5 + x];
        if (filter) {
          // DrawTrianglesAt a texel's centre the filter takes (all but 1/65536 of) that texel:
          // 254/256 of it.
          auto channel = [&](int s) { return (((texel >> s) & 0xFF) * 254 >> 8) << s; };
          texel = 0xFF000000u | channel(16) | channel(8) | channel(0);
        }
        EXPECT_EQ(canvas.Get(int(px) + x, int(py) + y), texel)
            << (filter ? "filtered" : "point") << " texel " << x << ", " << y;
      }
  }
}

// Whatever the coordinates, nothing is written outside the clip rectangle.
TEST_F(RasteriserDraw, WildCoordinatesNeverWriteOutsideTheClipRectangle) {
  std::mt19937 rng(99);
  auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
  const float wild[] = {kNaN, kInf,  -kInf,    1e30f,    -1e30f, 3e38f,  -3e38f,
                        1e9f, -1e9f, 16384.5f, 40000.0f, -0.0f,  1e-30f, 0.49999997f};
  auto coordinate = [&](float span) {
    if (pick(3) == 0) return wild[pick(int(std::size(wild)))];
    return std::uniform_real_distribution<float>(-span, 2 * span)(rng);
  };
  MemoryImage texture;
  DrawTrianglesMakeImage(texture, 7, 5, 0x80FF8040);
  MemoryImage opaque;
  DrawTrianglesMakeImage(opaque, 3, 3, 0xFF102030);
  // There are 3000 seeded draws, so any failure repeats with the same input.
  for (int i = 0; i < 3000; ++i) {
    const Fmt fmt = Fmt(pick(4));
    Canvas canvas(fmt, 24, 20, 6);
    canvas.Fill(0x5A5A5A5A);
    const Canvas before = canvas;
    const int cx = pick(24), cy = pick(20);
    // The width pick(25 - cx) is between 0 and 24 - cx, so the clip stays inside the 24 columns
    // and can be empty.
    const Rect clip(cx, cy, pick(25 - cx), pick(21 - cy));
    std::vector<Vertex> strip(size_t(3 + pick(4)));
    for (Vertex& v : strip)
      v = Vertex{coordinate(30), coordinate(30), coordinate(2), coordinate(2), uint32_t(rng())};
    // A third of the draws have no texture; the rest use either the translucent texture or the
    // opaque one.
    MemoryImage* tex = pick(3) == 0 ? nullptr : pick(2) == 0 ? &texture : &opaque;
    const Color color =
        pick(2) == 0 ? kOpaqueWhite : Color(pick(256), pick(256), pick(256), pick(256));
    DrawTriangles(strip.data(), int32_t(strip.size()), tex, color, 0, clip, canvas.origin(),
                  canvas.pitch(), FormatCode(fmt), pick(2) == 0, pick(2) == 0);
    // The ranges reach 6 pixels past every side, covering the guard band around the canvas.
    for (int y = -6; y < 26; ++y)
      for (int x = -6; x < 30; ++x) {
        const bool inside =
            x >= clip.mX && x < clip.mX + clip.mWidth && y >= clip.mY && y < clip.mY + clip.mHeight;
        if (!inside) {
          ASSERT_EQ(canvas.Get(x, y), before.Get(x, y))
              << "draw " << i << ", pixel " << x << ", " << y;
        }
      }
  }
}

}  // namespace
}  // namespace raster_test

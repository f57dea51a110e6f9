/*
 * Tests ClipPolygon, which cuts a triangle against an axis-aligned rectangle and returns how many
 * corners the clipped polygon has, with pointers to them in the caller's list. Corners that
 * survive uncut come back as pointers to the caller's own vertices. Cut corners point at storage
 * the clipper supplies, which Clip copies out because a later call may overwrite it. The cases
 * cover corners inside, on and just past the planes, triangles wholly outside, cuts through all
 * four sides, interpolation of position, texture coordinates and colour, a shared edge cut from
 * both directions, and huge coordinates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lark/raster/ClipPolygon.h"

namespace {

using namespace Lark::TriangleRasteriser;

// The rectangle 10 <= x <= 50, 20 <= y <= 40.
constexpr float kLeft = 10, kRight = 50, kTop = 20, kBottom = 40;

// list is zero-filled, so the slots past count read as null, which the first test checks.
struct Clipped {
  int count = 0;
  const Vertex* list[kClipListSize] = {};
  std::vector<Vertex> vertices;  // copies, valid after the next clip
};

// The returned pointers to uncut corners refer to a, b and c themselves, so they stay valid only
// while the caller's vertices do.
Clipped Clip(const Vertex& a, const Vertex& b, const Vertex& c) {
  Clipped r;
  r.count = ClipPolygon(&a, &b, &c, r.list, kLeft, kRight, kTop, kBottom);
  for (int i = 0; i < r.count; ++i) r.vertices.push_back(*r.list[i]);
  return r;
}

// The argument order is x, y, colour, u, v, while Vertex itself is built as x, y, u, v, colour.
Vertex ClipAt(float x, float y, uint32_t color = 0, float u = 0, float v = 0) {
  return Vertex{x, y, u, v, color};
}

TEST(ClipPolygon, TriangleInsideComesBackAsItsOwnVertices) {
  const Vertex a = ClipAt(15, 25), b = ClipAt(45, 25), c = ClipAt(30, 35);
  const Clipped r = Clip(a, b, c);
  ASSERT_EQ(r.count, 3);
  // An uncut triangle is given back as the very same addresses, not copies.
  EXPECT_EQ(r.list[0], &a);
  EXPECT_EQ(r.list[1], &b);
  EXPECT_EQ(r.list[2], &c);
  EXPECT_EQ(r.list[3], nullptr);
}

TEST(ClipPolygon, OneCornerOutsideIsCutFromThatCorner) {
  // P left of the rectangle: the polygon is (cut P-Q, Q, R, cut R-P).
  const Vertex p = ClipAt(0, 30, 0x00000000, 0.0f, 1.0f);
  const Vertex q = ClipAt(40, 22, 0xFFFFFFFF, 1.0f, 0.0f);
  const Vertex r = ClipAt(40, 38, 0x80402010, 0.5f, 0.5f);
  const Clipped c = Clip(p, q, r);
  ASSERT_EQ(c.count, 4);
  EXPECT_EQ(c.list[1], &q);
  EXPECT_EQ(c.list[2], &r);
  // From P at x 0 to Q at x 40, the plane x = 10 lies at t = 0.25. This gives y = 30 + 0.25 * (22
  // - 30) = 28, u = 0.25 and v = 0.75, and each colour channel 0.25 * 255 = 63.75, kept as 0x3F.
  const Vertex& pq = c.vertices[0];
  const Vertex& rp = c.vertices[3];
  EXPECT_EQ(pq.x, kLeft);
  EXPECT_EQ(rp.x, kLeft);
  // A quarter of the way from P.
  EXPECT_FLOAT_EQ(pq.y, 28.0f);
  EXPECT_FLOAT_EQ(pq.u, 0.25f);
  EXPECT_FLOAT_EQ(pq.v, 0.75f);
  EXPECT_EQ(pq.color, 0x3F3F3F3Fu);  // 63.75 truncated
  // This cut also lies a quarter of the way from P: y = 30 + 0.25 * 8 = 32, and R's channels 0x80,
  // 0x40, 0x20 and 0x10 are quartered to 0x20, 0x10, 0x08 and 0x04.
  EXPECT_FLOAT_EQ(rp.y, 32.0f);
  EXPECT_EQ(rp.color, 0x20100804u);
}

TEST(ClipPolygon, TriangleWhollyOutsideOnePlaneGivesNothing) {
  const struct {
    const char* side;
    Vertex a, b, c;
  } cases[] = {
      {"left", ClipAt(0, 25), ClipAt(9, 30), ClipAt(5, 35)},
      {"right", ClipAt(51, 25), ClipAt(60, 30), ClipAt(55, 35)},
      {"above", ClipAt(15, 0), ClipAt(45, 10), ClipAt(30, 19.5f)},
      {"below", ClipAt(15, 41), ClipAt(45, 45), ClipAt(30, 50)},
      {"outside two planes at once", ClipAt(0, 0), ClipAt(9, 0), ClipAt(0, 19)},
  };
  // The last case's corners are all left of x = 10 and above y = 20 at once, and it must still
  // give nothing.
  for (const auto& c : cases) EXPECT_EQ(Clip(c.a, c.b, c.c).count, 0) << c.side;
}

TEST(ClipPolygon, VerticesOnThePlanesAreInside) {
  const struct {
    Vertex a, b, c;
    int count;
  } cases[] = {
      {ClipAt(kLeft, kTop), ClipAt(kRight, kTop), ClipAt(kRight, kBottom), 3},
      {ClipAt(kLeft, 30), ClipAt(30, 25), ClipAt(30, 35), 3},
      {ClipAt(kRight, 30), ClipAt(30, 25), ClipAt(30, 35), 3},
      {ClipAt(30, kBottom), ClipAt(20, 30), ClipAt(40, 30), 3},
      {ClipAt(std::nextafter(kRight, 100.0f), 30), ClipAt(30, 25), ClipAt(30, 35), 4},
      {ClipAt(30, std::nextafter(kBottom, 100.0f)), ClipAt(20, 30), ClipAt(40, 30), 4},
  };
  // A corner exactly on a plane counts as inside. One float step beyond the plane, the corner is
  // cut into two points, so 3 corners become 4.
  for (const auto& c : cases)
    EXPECT_EQ(Clip(c.a, c.b, c.c).count, c.count) << c.a.x << ", " << c.a.y;
}

TEST(ClipPolygon, EdgeFromOutsideIntoAVertexOnThePlaneRepeatsThatPoint) {
  const Vertex outside = ClipAt(0, 30), onPlane = ClipAt(kLeft, 25), inside = ClipAt(30, 35);
  const Clipped r = Clip(outside, onPlane, inside);
  // The cut of the edge from outside lands exactly on onPlane, so (10, 25) appears twice and the
  // count is 4, not 3.
  ASSERT_EQ(r.count, 4);
  EXPECT_EQ(r.vertices[0].x, kLeft);
  EXPECT_EQ(r.vertices[0].y, 25.0f);
  EXPECT_EQ(r.list[1], &onPlane);
}

TEST(ClipPolygon, TriangleBeyondAllFourSidesGivesAHeptagonInsideTheRectangle) {
  const Vertex a = ClipAt(30, 8), b = ClipAt(62, 42), c = ClipAt(-2, 38);
  const Clipped r = Clip(a, b, c);
  // Each plane cuts off one corner region of this triangle, and the test expects 3 + 4 = 7
  // corners.
  ASSERT_EQ(r.count, 7);
  for (const Vertex& v : r.vertices) {
    EXPECT_GE(v.x, kLeft);
    EXPECT_LE(v.x, kRight);
    EXPECT_GE(v.y, kTop);
    EXPECT_LE(v.y, kBottom);
  }
}

TEST(ClipPolygon, AlphaHalfwayAlongAnEdgeTruncates) {
  const Clipped r =
      Clip(ClipAt(-30, 30, 0x00000000), ClipAt(50, 25, 0xFF000000), ClipAt(50, 35, 0xFF000000));
  ASSERT_EQ(r.count, 4);
  // The plane x = 10 lies halfway from x = -30 to x = 50, so the alpha is 0.5 * 255 = 127.5, which
  // is truncated to 127.
  EXPECT_EQ(r.vertices[0].color >> 24, 127u);
}

TEST(ClipPolygon, SharedEdgeIsCutAtTheSamePointFromEitherTriangle) {
  const Vertex outside = ClipAt(-7.3f, 23.1f, 0x12345678, 0.3f, 0.9f);
  const Vertex inside = ClipAt(33.7f, 36.9f, 0xFEDCBA98, 0.7f, 0.1f);
  const Vertex left = ClipAt(20, 39), right = ClipAt(15, 21);
  // This cut is copied out before the second Clip, since the clipper's own storage may be reused
  // by that call.
  const Vertex first = Clip(outside, inside, right).vertices[0];
  const Clipped other = Clip(inside, outside, left);
  ASSERT_EQ(other.count, 4);
  const Vertex& second = other.vertices[1];
  // Exact equality is required: the edge must be cut identically whichever end it is walked from,
  // or two triangles sharing it would not meet.
  EXPECT_EQ(first.x, second.x);
  EXPECT_EQ(first.y, second.y);
  EXPECT_EQ(first.u, second.u);
  EXPECT_EQ(first.v, second.v);
  EXPECT_EQ(first.color, second.color);
}

TEST(ClipPolygon, HugeCoordinatesAreCutOnThePlanes) {
  // The triangle covers the whole rectangle.
  const Vertex a = ClipAt(1e30f, 30), b = ClipAt(30, -1e30f), c = ClipAt(-3e38f, 3e38f);
  const Clipped r = Clip(a, b, c);
  ASSERT_EQ(r.count, 4);
  for (const Vertex& v : r.vertices) {
    // Even with coordinates near the float limit, the cut points must stay finite and on the
    // rectangle.
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
    EXPECT_GE(v.x, kLeft);
    EXPECT_LE(v.x, kRight);
    EXPECT_GE(v.y, kTop);
    EXPECT_LE(v.y, kBottom);
  }
}

}  // namespace

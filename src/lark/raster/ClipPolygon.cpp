#include "lark/raster/ClipPolygon.h"

#include <cmath>

namespace Lark::TriangleRasteriser {

namespace {

ClipVertexPool gPool;

// Packs a + t (b - a) per 8-bit channel of two ARGB words, truncated toward zero.
uint32_t LerpColor(uint32_t a, uint32_t b, double t) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const double ca = double((a >> shift) & 0xFF);
    const double cb = double((b >> shift) & 0xFF);
    out |= uint32_t(std::trunc(ca + t * (cb - ca))) << shift;
  }
  return out;
}

float Lerp(float a, float b, double t) { return float(double(a) + t * (double(b) - double(a))); }

// The point where the edge from the outside vertex a to the inside vertex b meets the plane
// x = c (kOnX) or y = c. The coordinate across the plane is set to c exactly, so the polygon
// never pokes out of the rectangle by a rounding step. The fraction t stays in double
// precision: rounded to float it would misplace cuts of edges with huge coordinates (between
// 1e30 and 3e38, say) by far more than the rectangle's size.
template <bool kOnX>
Vertex* Intersect(const Vertex& a, const Vertex& b, float c) {
  const double da = kOnX ? a.x : a.y;
  const double db = kOnX ? b.x : b.y;
  const double t = (double(c) - da) / (db - da);
  Vertex& n = gPool.records[gPool.count++];
  n.x = kOnX ? c : Lerp(a.x, b.x, t);
  n.y = kOnX ? Lerp(a.y, b.y, t) : c;
  n.u = Lerp(a.u, b.u, t);
  n.v = Lerp(a.v, b.v, t);
  n.color = LerpColor(a.color, b.color, t);
  return &n;
}

const Vertex* IntersectAtX(const Vertex& a, const Vertex& b, float c) {
  return Intersect<true>(a, b, c);
}
const Vertex* IntersectAtY(const Vertex& a, const Vertex& b, float c) {
  return Intersect<false>(a, b, c);
}

// One plane of the clipper: copies the null-terminated polygon `in` into `out`, keeping the
// vertices on the inside and adding the cuts of edges that cross the plane.
template <typename Outside, typename Cut>
int ClipPlane(const Vertex** out, const Vertex* const* in, Outside outside, Cut cut) {
  int n = 0;
  for (int i = 0; in[i] != nullptr; ++i) {
    const Vertex* s = in[i];
    const Vertex* next = in[i + 1] != nullptr ? in[i + 1] : in[0];
    const bool sOut = outside(*s);
    const bool nextOut = outside(*next);
    if (!sOut) out[n++] = s;
    if (sOut && !nextOut) out[n++] = cut(*s, *next);
    if (!sOut && nextOut) out[n++] = cut(*next, *s);
  }
  out[n] = nullptr;
  return n;
}

int ClipLeft(const Vertex** out, const Vertex* const* in, float left) {
  return ClipPlane(
      out, in, [left](const Vertex& p) { return p.x < left; },
      [left](const Vertex& a, const Vertex& b) { return IntersectAtX(a, b, left); });
}

int ClipRight(const Vertex** out, const Vertex* const* in, float right) {
  return ClipPlane(
      out, in, [right](const Vertex& p) { return p.x > right; },
      [right](const Vertex& a, const Vertex& b) { return IntersectAtX(a, b, right); });
}

int ClipTop(const Vertex** out, const Vertex* const* in, float top) {
  return ClipPlane(
      out, in, [top](const Vertex& p) { return p.y < top; },
      [top](const Vertex& a, const Vertex& b) { return IntersectAtY(a, b, top); });
}

int ClipBottom(const Vertex** out, const Vertex* const* in, float bottom) {
  return ClipPlane(
      out, in, [bottom](const Vertex& p) { return p.y > bottom; },
      [bottom](const Vertex& a, const Vertex& b) { return IntersectAtY(a, b, bottom); });
}

}  // namespace

int ClipPolygon(const Vertex* a, const Vertex* b, const Vertex* c, const Vertex** out, float left,
                float right, float top, float bottom) {
  gPool.count = 0;
  const Vertex* triangle[4] = {a, b, c, nullptr};
  const Vertex* scratch[kClipListSize];
  if (ClipLeft(scratch, triangle, left) < 3) return 0;
  if (ClipRight(out, scratch, right) < 3) return 0;
  if (ClipTop(scratch, out, top) < 3) return 0;
  const int n = ClipBottom(out, scratch, bottom);
  return n < 3 ? 0 : n;
}

}  // namespace Lark::TriangleRasteriser

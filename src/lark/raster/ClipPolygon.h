#pragma once
// Cutting one triangle to an axis-aligned rectangle (left, right, top and bottom planes, in
// that order). New vertices come from a process-wide pool that every call starts afresh;
// they stay valid until the next call. Not for use on two threads at once.
#include "lark/raster/TriangleRasteriser.h"

namespace Lark::TriangleRasteriser {

inline constexpr int kClipListSize = 64;

// The records clipping creates on cut edges, and how many are in use.
struct ClipVertexPool {
  Vertex records[kClipListSize];
  int32_t count;
};

// Clips the triangle (a, b, c) to left <= x <= right, top <= y <= bottom. Fills out (room for
// kClipListSize pointers) with the polygon's vertices in the triangle's winding, followed by a
// null pointer, and returns their number: 0 when nothing lies inside, otherwise 3 to 7. A
// vertex exactly on a plane is inside. Every cut is computed from the outside vertex towards
// the inside one, so an edge shared by two triangles is cut at the same point; the new
// vertex lies exactly on the plane, and its other coordinate, u, v and colour channels are
// interpolated (channels truncated toward zero).
int ClipPolygon(const Vertex* a, const Vertex* b, const Vertex* c, const Vertex** out, float left,
                float right, float top, float bottom);

}  // namespace Lark::TriangleRasteriser

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "lark/DrawStats.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/raster/ClipPolygon.h"
#include "lark/raster/TriangleRasteriser.h"

namespace Lark::TriangleRasteriser {

namespace {

// Positions are kept within 0 .. kMaxExtent pixels, so that every 16.16 position and every
// difference of two fits 32 bits; no destination comes near it.
constexpr int64_t kMaxExtent = 16384;
// Texel coordinates are held to +-16383 texels before conversion, for the same reason.
constexpr double kMaxTexel16 = 16383.0 * 65536.0;

bool Finite(const Vertex& v, bool textured) {
  return std::isfinite(v.x) && std::isfinite(v.y) &&
         (!textured || (std::isfinite(v.u) && std::isfinite(v.v)));
}

int32_t ClampChannel(int c) { return std::clamp(c, 0, 255); }

// 16.16 of a position, truncated toward zero, held inside the clip rectangle's bounds.
int32_t FixedPosition(float p, float low, float high) {
  return int32_t(std::clamp(p, low, high) * 65536.0f);
}

// A texture coordinate times the texture's size, in 16.16 texels, truncated toward zero.
int32_t FixedTexel(float t, float size) {
  const double texel16 = double(t * size) * 65536.0;
  return int32_t(std::clamp(texel16, -kMaxTexel16, kMaxTexel16));
}

// Whether the strip is a quad whose corners form an axis-aligned rectangle (first and second
// corners on one row, third and fourth on another, first and third in one column, second and
// fourth in another) inside the clip rectangle, so that clipping leaves both its triangles as
// they are.
bool AxisAlignedQuadInside(const Vertex* v, int32_t count, bool textured, float left, float right,
                           float top, float bottom) {
  if (count != 4) return false;
  for (int i = 0; i < 4; ++i)
    if (!Finite(v[i], textured) ||
        !(v[i].x >= left && v[i].x <= right && v[i].y >= top && v[i].y <= bottom))
      return false;
  return v[0].y == v[1].y && v[2].y == v[3].y && v[0].x == v[2].x && v[1].x == v[3].x;
}

}  // namespace

void DrawTriangles(const Vertex* vertices, int32_t vertexCount, MemoryImage* texture,
                   const Color& color, int32_t drawMode, const Rect& clipRect, void* destBits,
                   int32_t destPitch, int32_t formatCode, bool filter, bool vertexColors) {
  // Additive and multiplying draw modes have no software path.
  if (drawMode != 0) return;

  // The clip planes are the rectangle's outer edges: with the fill rule a pixel centre on the
  // right or bottom plane is not drawn, so the last column and row are covered and nothing
  // beyond them is.
  const int64_t x0 = std::clamp<int64_t>(clipRect.mX, 0, kMaxExtent);
  const int64_t y0 = std::clamp<int64_t>(clipRect.mY, 0, kMaxExtent);
  const int64_t x1 = std::clamp<int64_t>(int64_t(clipRect.mX) + clipRect.mWidth, 0, kMaxExtent);
  const int64_t y1 = std::clamp<int64_t>(int64_t(clipRect.mY) + clipRect.mHeight, 0, kMaxExtent);
  const float left = float(x0), right = float(x1), top = float(y0), bottom = float(y1);

  static const Color kOpaqueWhite(255, 255, 255, 255);
  const bool modulate = color != kOpaqueWhite;

  bool alpha = false;
  if (texture != nullptr) {
    texture->UpdateAlphaFlags();
    alpha = texture->mHasTransparency || texture->mHasTranslucency || filter;
  }

  if (vertexCount < 3 || destBits == nullptr || x1 <= x0 || y1 <= y0) return;

  const uint32_t flags = (texture != nullptr ? kFlagTextured : 0) | (alpha ? kFlagAlpha : 0) |
                         (vertexColors ? kFlagVertexColors : 0) | (modulate ? kFlagModulate : 0) |
                         (filter ? kFlagBilinear : 0);
  const DrawFn draw = DrawTable[FormatBase(formatCode) + int(flags)];
  if (draw == nullptr) return;
  const DrawFn drawQuad = QuadTable[FormatBase(formatCode) + int(flags)];
  const bool quad =
      drawQuad != nullptr &&
      AxisAlignedQuadInside(vertices, vertexCount, texture != nullptr, left, right, top, bottom);

  const ColorInfo colorInfo{ClampChannel(color.mAlpha), ClampChannel(color.mRed),
                            ClampChannel(color.mGreen), ClampChannel(color.mBlue)};
  TextureInfo textureInfo{nullptr, 0, 0};
  bool haveTexels = false;
  const float textureWidth = texture != nullptr ? float(texture->GetWidth()) : 0.0f;
  const float textureHeight = texture != nullptr ? float(texture->GetHeight()) : 0.0f;

  // The drawing statistics: the fan triangles and the area they cover, counted only for a
  // running application (the area of a polygon cut at pixel edges is its pixel count).
  const bool counting = gAppBase != nullptr;
  int64_t triangles = 0;
  double area = 0;
  FixedVertex quadRecords[6];
  for (int32_t k = 0; k + 2 < vertexCount; ++k) {
    // Odd triangles swap their last two corners so the whole strip keeps one winding.
    const Vertex* a = &vertices[k];
    const Vertex* b = &vertices[(k & 1) == 0 ? k + 1 : k + 2];
    const Vertex* c = &vertices[(k & 1) == 0 ? k + 2 : k + 1];
    if (!Finite(*a, texture != nullptr) || !Finite(*b, texture != nullptr) ||
        !Finite(*c, texture != nullptr))
      continue;

    const Vertex* polygon[kClipListSize];
    const int n = ClipPolygon(a, b, c, polygon, left, right, top, bottom);
    if (n == 0) continue;
    if (counting) {
      double twice = 0;
      for (int i = 0; i < n; ++i) {
        const Vertex& p = *polygon[i];
        const Vertex& q = *polygon[(i + 1) % n];
        twice += double(p.x) * q.y - double(q.x) * p.y;
      }
      area += std::abs(twice) / 2;
      triangles += n - 2;
    }

    if (texture != nullptr && !haveTexels) {
      const int64_t w = std::max(texture->GetWidth(), 0);
      const int64_t h = std::max(texture->GetHeight(), 0);
      textureInfo.texels = texture->GetBits();
      textureInfo.width = int32_t(w);
      textureInfo.texelCount = uint32_t(std::min<int64_t>(w * h, UINT32_MAX));
      haveTexels = true;
    }

    FixedVertex fixed[kClipListSize];
    // A quad's two triangles go to the quad member together, each as clipping left it (whole).
    FixedVertex* const records = quad ? quadRecords + 3 * k : fixed;
    for (int i = 0; i < n; ++i) {
      const Vertex& p = *polygon[i];
      FixedVertex& f = records[i];
      f = FixedVertex{};
      f.x = FixedPosition(p.x, left, right);
      f.y = FixedPosition(p.y, top, bottom);
      if (texture != nullptr) {
        f.u = FixedTexel(p.u, textureWidth);
        f.v = FixedTexel(p.v, textureHeight);
      }
      if (vertexColors) {
        f.alpha = int32_t(((p.color >> 24) & 0xFF) << 16);
        f.red = int32_t(((p.color >> 16) & 0xFF) << 16);
        f.green = int32_t(((p.color >> 8) & 0xFF) << 16);
        f.blue = int32_t((p.color & 0xFF) << 16);
      }
    }

    if (quad) {
      if (k == 1) drawQuad(quadRecords, destBits, uint32_t(destPitch), &textureInfo, &colorInfo);
      continue;
    }
    // The polygon is drawn as a fan around its first vertex; every triangle gets fresh
    // records, since a member may change the ones it is given.
    for (int j = 2; j < n; ++j) {
      FixedVertex triangle[3] = {fixed[0], fixed[j - 1], fixed[j]};
      draw(triangle, destBits, uint32_t(destPitch), &textureInfo, &colorInfo);
    }
  }
  if (counting) {
    AddDrawStat(DRAWSTAT_TRIANGLES, triangles);
    AddDrawStat(DRAWSTAT_PIXELS, std::llround(area));
  }
}

}  // namespace Lark::TriangleRasteriser

// Textured triangles on the 3-D path: in screen space through the triangle batch, or in 3-D
// space through the context's matrices. A texture spread over several pieces has each triangle
// cut along the piece borders, and each piece draws its share in one call.
#include <algorithm>
#include <cmath>

#include "lark/DrawStats.h"
#include "lark/LarkAppBase.h"
#include "lark/graphics/D3DInterface.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/graphics/TextureData.h"

namespace gpu = platform::gpu;

namespace Lark {

namespace {

// Offsets 0, 0 and scales 1, 1 in the uOffset, vOffset, uScale, vScale layout. The public entry
// points pass it for a null transform, because MapVertex reads all four values unconditionally.
constexpr float kIdentityTransform[4] = {0, 0, 1, 1};
// Upper bound on the triangles in one draw. The single-piece batch opens with min(count, 100). The
// 3-D buffer flushes once it holds 300 vertices.
constexpr int kTrianglesPerDraw = 100;

// How input vertices become output vertices.
struct TriangleMapping {
  // The texture's extent measured in pieces. An input u in 0..1 times maxU gives a u whose whole
  // part is the piece column, so u = 0.5 with maxU = 2 maps to 1.0, the border between columns 0
  // and 1.
  float maxU, maxV;
  const float* transform;  // uOffset, vOffset, uScale, vScale
  const float* second;     // the same for the second texture
  uint32_t color;          // used where a vertex has colour 0
  // Added to every vertex position; coordinates are untouched by it.
  float x, y;
};

// The output vertex; `withSecond` false gives second coordinates 0, 0.
_D3DTLVERTEX MapVertex(const TexturedVertex& in, const TriangleMapping& m, bool withSecond) {
  // Zero-initialised so that u2 and v2 stay 0 when `withSecond` is false.
  _D3DTLVERTEX v{};
  v.x = in.x + m.x;
  v.y = in.y + m.y;
  v.z = in.z;
  v.rhw = in.rhw;
  v.diffuse = in.color != 0 ? in.color : m.color;
  v.specular = 0;
  const float* t = m.transform;
  v.u = (in.u * t[2] + t[0]) * m.maxU;
  v.v = (in.v * t[3] + t[1]) * m.maxV;
  if (withSecond) {
    // The second texture is not multiplied by maxU/maxV: its coordinates stay in its own 0..1
    // space and are never split by piece.
    v.u2 = in.u2 * m.second[2] + m.second[0];
    v.v2 = in.v2 * m.second[3] + m.second[1];
  }
  return v;
}

gpu::Vertex3D To3D(const _D3DTLVERTEX& v) {
  // The specular slot is written 0 and rhw is dropped, since this path positions vertices through
  // the context's matrices.
  return gpu::Vertex3D{v.x, v.y, v.z, v.diffuse, 0, v.u, v.v, v.u2, v.v2};
}

// The polygon clipped to 0 <= u < 1, 0 <= v < 1, the result back in `polygon`.
void ClipToUnitSquare(VertexList& polygon) {
  // The four passes alternate between `polygon` and the local `work` list, so the output of each
  // bound is the input of the next and the fourth pass leaves the result in `polygon`.
  VertexList work;
  ClipPolygonMin(3, 0, polygon, work);
  polygon.clear();
  ClipPolygonMin(4, 0, work, polygon);
  work.clear();
  ClipPolygonMax(3, 1, polygon, work);
  polygon.clear();
  ClipPolygonMax(4, 1, work, polygon);
}

// The process-wide per-piece lists, emptied and sized for each call; they keep their memory.
std::vector<VertexList>& PieceLists(size_t pieces) {
  // One set of lists for the whole process, shared by DrawTriangles and DrawTriangles3D. A later
  // call empties the lists an earlier caller got back, and the vector only grows, so lists beyond
  // `pieces` are cleared but kept.
  static std::vector<VertexList> lists;
  for (VertexList& list : lists) list.clear();
  if (lists.size() < pieces) lists.resize(pieces);
  return lists;
}

// Sampler addressing: a single piece follows the context's wrap flags, pieces clamp.
void SetAddressing(gpu::Device* device, Graphics* g, bool singlePiece) {
  auto mode = [&](bool wrap) {
    // Pieces clamp because their coordinates are clipped to 0..1, so filtering at a piece border
    // does not pull texels from the piece's opposite edge.
    return singlePiece && wrap ? uint32_t{gpu::kAddressWrap} : uint32_t{gpu::kAddressClamp};
  };
  // A null context counts as wrapping on all four axes.
  const bool u = g == nullptr || g->mWrapU, v = g == nullptr || g->mWrapV;
  const bool u2 = g == nullptr || g->mWrapU2, v2 = g == nullptr || g->mWrapV2;
  device->set_sampler_state(0, gpu::kSampAddressU, mode(u));
  device->set_sampler_state(0, gpu::kSampAddressV, mode(v));
  device->set_sampler_state(1, gpu::kSampAddressU, mode(u2));
  device->set_sampler_state(1, gpu::kSampAddressV, mode(v2));
}

void ApplyWireframe(gpu::Device* device) {
  if (gAppBase != nullptr && gAppBase->mWireframe) {
    device->set_render_state(gpu::kRsFillMode, gpu::kFillWireframe);
  }
}

// Cuts the triangles by piece into the per-piece lists; returns the lists.
std::vector<VertexList>& SplitByPiece(const TextureData& data, const TexturedVertex* in, int count,
                                      const TriangleMapping& mapping) {
  // Sized to the piece count so that index r * mColumns + c, row-major, always names a list.
  std::vector<VertexList>& lists = PieceLists(data.mPieces.size());
  VertexList polygon;
  for (int i = 0; i < count; ++i) {
    _D3DTLVERTEX tri[3];
    // The bounds start inverted and clamped. A triangle lying wholly at negative u keeps maxU = 0,
    // so c1 = ceil(0) - 1 = -1 is below c0 = 0 and no column is visited.
    float minU = data.mMaxU, minV = data.mMaxV, maxU = 0, maxV = 0;
    for (int k = 0; k < 3; ++k) {
      tri[k] = MapVertex(in[i * 3 + k], mapping, false);
      minU = std::min(minU, tri[k].u), maxU = std::max(maxU, tri[k].u);
      minV = std::min(minV, tri[k].v), maxV = std::max(maxV, tri[k].v);
    }
    // Non-finite coordinates select no piece.
    if (!std::isfinite(minU + maxU + minV + maxV)) continue;
    // Example: u from 0.5 to 1.5 with 3 columns gives c0 = 0 and c1 = ceil(1.5) - 1 = 1. A max of
    // exactly 2.0 gives c1 = 1, so a triangle only touching column 2's edge skips it.
    const int c0 = std::max(0, static_cast<int>(std::floor(minU)));
    const int c1 = std::min(data.mColumns - 1, static_cast<int>(std::ceil(maxU)) - 1);
    const int r0 = std::max(0, static_cast<int>(std::floor(minV)));
    const int r1 = std::min(data.mRows - 1, static_cast<int>(std::ceil(maxV)) - 1);
    for (int r = r0; r <= r1; ++r) {
      for (int c = c0; c <= c1; ++c) {
        const size_t index = static_cast<size_t>(r * data.mColumns + c);
        const TexturePiece& piece = data.mPieces[index];
        // Last-row and last-column pieces can be smaller, so their unit square is stretched by
        // first-piece size over own size. Example: 256-wide pieces with a 64-wide last one give
        // scaleU = 4, and u = 2.25 in column 2 becomes 0.25 * 4 = 1.0, that piece's right edge.
        const float scaleV = r == data.mRows - 1 ? static_cast<float>(data.mPieces[0].mHeight) /
                                                       static_cast<float>(piece.mHeight)
                                                 : 1.0f;
        const float scaleU = c == data.mColumns - 1 ? static_cast<float>(data.mPieces[0].mWidth) /
                                                          static_cast<float>(piece.mWidth)
                                                    : 1.0f;
        // A fresh copy for each piece, because shifting and clipping rewrite `polygon` in place.
        polygon.assign(tri, tri + 3);
        for (_D3DTLVERTEX& v : polygon) {
          v.u = (v.u - static_cast<float>(c)) * scaleU;
          v.v = (v.v - static_cast<float>(r)) * scaleV;
        }
        ClipToUnitSquare(polygon);
        VertexList& list = lists[index];
        // Fan triangulation of the clipped convex polygon: n vertices give n - 2 triangles, and a
        // polygon clipped below 3 vertices adds none.
        for (size_t k = 2; k < polygon.size(); ++k) {
          list.push_back(polygon[0]);
          list.push_back(polygon[k - 1]);
          list.push_back(polygon[k]);
        }
      }
    }
  }
  return lists;
}

}  // namespace

void TextureData::DrawTriangles(D3DInterface* owner, gpu::Device* device,
                                const TexturedVertex* vertices, int count, uint32_t color,
                                Graphics* g, float x, float y, const float* transform,
                                const float* second) {
  // Returns before touching any device state.
  if (device == nullptr || vertices == nullptr || count <= 0 || mPieces.empty()) return;
  PremultipliedBlend blend(device, mPremultiplied);
  ApplyWireframe(device);
  // The vertex format and stream in force before the call come back at the end.
  const uint32_t savedFormat = device->get_fvf();
  gpu::VertexBuffer* savedBuffer = nullptr;
  uint32_t savedOffset = 0, savedStride = 0;
  CheckD3DResult(device->get_stream_source(0, &savedBuffer, &savedOffset, &savedStride), "");

  // Shared by both paths. Only the single-piece path asks MapVertex for second coordinates; split
  // pieces carry 0, 0.
  const TriangleMapping mapping{mMaxU, mMaxV, transform, second, color, x, y};
  BatchRenderer<_D3DTLVERTEX> batch;
  // The whole texture fits in piece 0, so triangles go straight through without cutting.
  if (mMaxU <= 1 && mMaxV <= 1) {
    SetAddressing(device, g, true);
    CheckD3DResult(device->set_texture(0, mPieces[0].mTexture), "SetTexture gTexture");
    batch.Begin(owner, static_cast<unsigned>(std::min(count, kTrianglesPerDraw)));
    for (int i = 0; i < count; ++i) {
      // One triangle's room per step; when the batch cannot supply memory that triangle is dropped
      // and the loop goes on.
      batch.Reserve(3);
      if (batch.mVertices == nullptr) continue;  // no range: nothing to write into
      for (int k = 0; k < 3; ++k) {
        batch.mVertices[batch.mVertexCount++] = MapVertex(vertices[i * 3 + k], mapping, true);
      }
    }
  } else {
    SetAddressing(device, g, false);
    batch.Begin(owner, kTrianglesPerDraw);
    std::vector<VertexList>& lists = SplitByPiece(*this, vertices, count, mapping);
    for (size_t index = 0; index < mPieces.size(); ++index) {
      const VertexList& list = lists[index];
      if (list.empty()) continue;
      CheckD3DResult(device->set_texture(0, mPieces[index].mTexture), "SetTexture gTexture");
      const auto n = static_cast<unsigned>(list.size());
      // Reserves only when this piece's vertices do not fit in the remaining room.
      if (n > batch.mCapacity - batch.mVertexCount) batch.Reserve(n);
      if (batch.mVertices != nullptr) {
        std::copy(list.begin(), list.end(), batch.mVertices + batch.mVertexCount);
        batch.mVertexCount += n;
      }
      // Flushes after every piece because the next piece binds a different texture, and these
      // vertices must be drawn with this piece's texture.
      batch.DrawAndRelock();
    }
  }
  // The batch is closed before the saved format and stream go back.
  batch.End();
  device->set_fvf(savedFormat);
  device->set_stream_source(0, savedBuffer, savedOffset, savedStride);
}

void TextureData::DrawTriangles3D(gpu::Device* device, const TexturedVertex* vertices, int count,
                                  uint32_t color, Graphics* g, float x, float y,
                                  const float* transform, const float* second) {
  if (device == nullptr || vertices == nullptr || count <= 0 || mPieces.empty()) return;
  PremultipliedBlend blend(device, mPremultiplied);
  ApplyWireframe(device);
  // Kept across calls so its capacity is reused; it is emptied at the start and after every flush.
  static std::vector<gpu::Vertex3D> buffer;
  buffer.clear();
  // Each flush sets the vertex format, draws size / 3 triangles from client memory, counts one
  // call and its triangles in the draw statistics, and empties the buffer.
  auto draw = [&] {
    if (buffer.empty()) return;
    device->set_fvf(gpu::kVertexFormat3D);
    CheckD3DResult(
        device->draw_primitive_up(gpu::kTriangleList, static_cast<uint32_t>(buffer.size() / 3),
                                  buffer.data(), sizeof(gpu::Vertex3D)),
        "DrawPrimitive (Tri) 1");
    AddDrawStat(DRAWSTAT_CALLS, 1);
    AddDrawStat(DRAWSTAT_TRIANGLES, static_cast<int64_t>(buffer.size() / 3));
    buffer.clear();
  };
  const TriangleMapping mapping{mMaxU, mMaxV, transform, second, color, x, y};
  if (mMaxU <= 1 && mMaxV <= 1) {
    SetAddressing(device, g, true);
    CheckD3DResult(device->set_texture(0, mPieces[0].mTexture), "SetTexture gTexture");
    for (int i = 0; i < count; ++i) {
      for (int k = 0; k < 3; ++k) {
        buffer.push_back(To3D(MapVertex(vertices[i * 3 + k], mapping, true)));
      }
      if (buffer.size() >= kTrianglesPerDraw * 3) draw();
    }
    // Draws the remainder below 300 vertices.
    draw();
  } else {
    SetAddressing(device, g, false);
    std::vector<VertexList>& lists = SplitByPiece(*this, vertices, count, mapping);
    for (size_t index = 0; index < mPieces.size(); ++index) {
      if (lists[index].empty()) continue;
      CheckD3DResult(device->set_texture(0, mPieces[index].mTexture), "SetTexture gTexture");
      for (const _D3DTLVERTEX& v : lists[index]) buffer.push_back(To3D(v));
      // One draw per non-empty piece, since each piece binds its own texture.
      draw();
    }
  }
  // Leaves the transformed-vertex format in force afterwards instead of the one found on entry.
  device->set_fvf(gpu::kVertexFormatTL);
}

void D3DInterface::DrawTrianglesTex(const TexturedVertex* vertices, int triangleCount,
                                    const Color& color, int drawMode, MemoryImage* texture,
                                    Graphics* g, float x, float y, bool linear,
                                    const float* transform, const float* second) {
  // An untextured draw draws nothing.
  if (texture == nullptr || !PreDraw(g) || !PrepareImageTexture(texture)) return;
  SetBlendMode(drawMode, g);
  SetLinearFilter(mD3DDevice.get(), linear);
  // Copied on every call so the blend set up inside TextureData follows the image's current flag.
  texture->mTextureData->mPremultiplied = texture->mPremultiplied;
  texture->mTextureData->DrawTriangles(this, mD3DDevice.get(), vertices, triangleCount,
                                       static_cast<uint32_t>(color.ToInt()), g, x, y,
                                       transform != nullptr ? transform : kIdentityTransform,
                                       second != nullptr ? second : kIdentityTransform);
}

void D3DInterface::DrawTrianglesTex3D(const TexturedVertex* vertices, int triangleCount,
                                      const Color& color, int drawMode, MemoryImage* texture,
                                      Graphics* g, float x, float y, bool linear,
                                      const float* transform, const float* second) {
  if (texture == nullptr || !PreDraw(g) || !PrepareImageTexture(texture)) return;
  SetBlendMode(drawMode, g);
  SetLinearFilter(mD3DDevice.get(), linear);
  gpu::Device* d = mD3DDevice.get();
  // Without a context the device keeps whatever matrices it already has.
  if (g != nullptr) {
    d->set_transform(gpu::kTsWorld, g->mWorldMatrix.m);
    d->set_transform(gpu::kTsProjection, g->mProjectionMatrix.m);
    d->set_transform(gpu::kTsView, g->mViewMatrix.m);
    d->set_transform(gpu::kTsTexture0, g->mTextureMatrix.m);
    d->set_transform(gpu::kTsTexture1, g->mTextureMatrix2.m);
  }
  // Texture coordinate transforms are switched on for both stages so the two texture matrices
  // apply during the draw, and switched off again after it.
  for (int stage = 0; stage < 2; ++stage) {
    d->set_texture_stage_state(stage, gpu::kTssTextureTransformFlags, gpu::kTextureTransformCount3);
  }
  texture->mTextureData->mPremultiplied = texture->mPremultiplied;
  texture->mTextureData->DrawTriangles3D(d, vertices, triangleCount,
                                         static_cast<uint32_t>(color.ToInt()), g, x, y,
                                         transform != nullptr ? transform : kIdentityTransform,
                                         second != nullptr ? second : kIdentityTransform);
  for (int stage = 0; stage < 2; ++stage) {
    d->set_texture_stage_state(stage, gpu::kTssTextureTransformFlags,
                               gpu::kTextureTransformDisable);
  }
}

}  // namespace Lark

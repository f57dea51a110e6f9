// The drawing operations of the 3-D display: lines, filled rectangles and polygons, and images
// drawn from their texture pieces plainly or through a matrix.
#include <cmath>

#include "lark/graphics/D3DInterface.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/graphics/TextureData.h"

namespace gpu = platform::gpu;

namespace Lark {

namespace {

// Packs the colour through Color::ToInt into the 32-bit value that each vertex's diffuse field
// takes.
uint32_t Argb(const Color& c) { return static_cast<uint32_t>(c.ToInt()); }

// Builds a pre-transformed vertex: screen x and y, depth 0, reciprocal w 1, the colour, 0 in the
// field after the colour, and the same u and v in both texture coordinate pairs.
_D3DTLVERTEX Vertex(float x, float y, uint32_t color, float u = 0, float v = 0) {
  return _D3DTLVERTEX{x, y, 0, 1, color, 0, u, v, u, v};
}

// Reads a vertex field by index (0 x, 1 y, 2 z, 3 u, 4 v, anything else 0), so one clipper can
// serve either axis; the clippers here pass only 0 and 1.
float Component(const _D3DTLVERTEX& v, int which) {
  switch (which) {
    case 0: return v.x;
    case 1: return v.y;
    case 2: return v.z;
    case 3: return v.u;
    case 4: return v.v;
    default: return 0;
  }
}

}  // namespace

// Only for premultiplied textures: saves the device's source blend factor and sets it to one,
// because colour already multiplied by alpha must not be multiplied again. A null mDevice makes
// the object do nothing.
PremultipliedBlend::PremultipliedBlend(gpu::Device* device, bool premultiplied)
    : mDevice(premultiplied ? device : nullptr) {
  if (mDevice == nullptr) return;
  mSaved = mDevice->get_render_state(gpu::kRsSrcBlend);
  mDevice->set_render_state(gpu::kRsSrcBlend, gpu::kBlendOne);
}

// Restores the saved factor when the scope ends, so the change covers every part drawn in that
// scope and no later draw.
PremultipliedBlend::~PremultipliedBlend() {
  if (mDevice != nullptr) mDevice->set_render_state(gpu::kRsSrcBlend, mSaved);
}

// Interpolates every position and texture field by t, and the colour per 8-bit channel only when
// the two colours differ; the field after the colour always comes from a. Example: channels 0x10
// and 0x21 at t 0.5 give 24.5, which the int cast cuts to 24.
_D3DTLVERTEX LerpVertex(const _D3DTLVERTEX& a, const _D3DTLVERTEX& b, float t) {
  _D3DTLVERTEX r = a;
  auto lerp = [t](float fa, float fb) { return fa + (fb - fa) * t; };
  r.x = lerp(a.x, b.x), r.y = lerp(a.y, b.y), r.z = lerp(a.z, b.z), r.rhw = lerp(a.rhw, b.rhw);
  r.u = lerp(a.u, b.u), r.v = lerp(a.v, b.v), r.u2 = lerp(a.u2, b.u2), r.v2 = lerp(a.v2, b.v2);
  if (a.diffuse != b.diffuse) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const float ca = static_cast<float>((a.diffuse >> shift) & 0xFF);
      const float cb = static_cast<float>((b.diffuse >> shift) & 0xFF);
      out |= (static_cast<uint32_t>(static_cast<int>(lerp(ca, cb))) & 0xFF) << shift;
    }
    r.diffuse = out;
  }
  return r;
}

// One clipping pass that keeps the side where the component is at least bound. Each edge runs from
// the previous vertex to the current one, and the first edge starts at the last vertex to close
// the loop. A crossing emits the intersection at t = (bound - pc) / (cc - pc), then an inside
// current vertex follows. Example: bound 0 with x going from -10 to 10 gives t 0.5, x 0. Results
// are appended, so the caller must empty out first.
void ClipPolygonMin(int component, float bound, const VertexList& in, VertexList& out) {
  // With fewer than two vertices there is no edge, and out gets nothing.
  if (in.size() < 2) return;
  const _D3DTLVERTEX* p = &in.back();
  for (const _D3DTLVERTEX& c : in) {
    const float pc = Component(*p, component), cc = Component(c, component);
    const bool pIn = pc >= bound, cIn = cc >= bound;
    // pIn differs from cIn only when pc and cc lie on opposite sides of bound, so the divisor is
    // never zero.
    if (pIn != cIn) out.push_back(LerpVertex(*p, c, (bound - pc) / (cc - pc)));
    if (cIn) out.push_back(c);
    p = &c;
  }
}

// The same pass, keeping values strictly below bound; together with the Min pass, a clip keeps x
// in [mX, mX + mWidth).
void ClipPolygonMax(int component, float bound, const VertexList& in, VertexList& out) {
  if (in.size() < 2) return;
  const _D3DTLVERTEX* p = &in.back();
  for (const _D3DTLVERTEX& c : in) {
    const float pc = Component(*p, component), cc = Component(c, component);
    const bool pIn = pc < bound, cIn = cc < bound;
    if (pIn != cIn) out.push_back(LerpVertex(*p, c, (bound - pc) / (cc - pc)));
    // A vertex exactly on the bound is outside: it comes back as the intersection, and again as
    // the start of the next edge's intersection.
    if (cIn) out.push_back(c);
    p = &c;
  }
}

void D3DInterface::ClipAndDrawFan(gpu::Device* device, const VertexList& polygon,
                                  const Rect& clip) {
  // Copies the input, then ping-pongs between a and b, clearing the target before each pass: left,
  // top, right, bottom. The result ends up in a.
  VertexList a(polygon.begin(), polygon.end()), b;
  ClipPolygonMin(0, static_cast<float>(clip.mX), a, b);
  a.clear();
  ClipPolygonMin(1, static_cast<float>(clip.mY), b, a);
  b.clear();
  ClipPolygonMax(0, static_cast<float>(clip.mX + clip.mWidth), a, b);
  a.clear();
  ClipPolygonMax(1, static_cast<float>(clip.mY + clip.mHeight), b, a);
  // A fan over n vertices is n - 2 triangles around the first vertex. A square clipped across one
  // corner gives 5 vertices and 3 triangles; fewer than 3 vertices draw nothing. The texture the
  // caller bound stays in use.
  if (a.size() > 2) {
    device->set_fvf(gpu::kVertexFormatTL);
    CheckD3DResult(device->draw_primitive_up(gpu::kTriangleFan, static_cast<uint32_t>(a.size() - 2),
                                             a.data(), sizeof(_D3DTLVERTEX)),
                   "DrawPrimitive (Tri) 1");
  }
}

void D3DInterface::DrawLine(double x1, double y1, double x2, double y2, const Color& color,
                            int drawMode, Graphics* g) {
  if (!PreDraw(g)) return;
  SetBlendMode(drawMode, g);
  gpu::Device* d = mD3DDevice.get();
  const uint32_t c = Argb(color);
  const float fx2 = static_cast<float>(x2), fy2 = static_cast<float>(y2);
  // A two-segment strip: the line itself, then a half-pixel stub from (x2, y2) toward (+0.5,
  // +0.5), so the stroke extends past the end point.
  _D3DTLVERTEX v[3] = {Vertex(static_cast<float>(x1), static_cast<float>(y1), c),
                       Vertex(fx2, fy2, c), Vertex(fx2 + 0.5f, fy2 + 0.5f, c)};
  CheckD3DResult(d->set_texture(0, nullptr), "SetTexture NULL");
  d->set_fvf(gpu::kVertexFormatTL);
  CheckD3DResult(d->draw_primitive_up(gpu::kLineStrip, 2, v, sizeof(_D3DTLVERTEX)),
                 "DrawPrimitive (Line)");
}

void D3DInterface::FillRect(const Rect& rect, const Color& color, int drawMode, Graphics* g) {
  if (!PreDraw(g)) return;
  SetBlendMode(drawMode, g);
  gpu::Device* d = mD3DDevice.get();
  const uint32_t c = Argb(color);
  // The half-pixel shift lines the corners up with pixel boundaries. Example: rect (10, 20, 5, 5)
  // spans x 9.5 to 14.5 and y 19.5 to 24.5.
  const float x0 = static_cast<float>(rect.mX) - 0.5f, y0 = static_cast<float>(rect.mY) - 0.5f;
  const float x1 = x0 + static_cast<float>(rect.mWidth);
  const float y1 = y0 + static_cast<float>(rect.mHeight);
  _D3DTLVERTEX v[4] = {Vertex(x0, y0, c), Vertex(x1, y0, c), Vertex(x0, y1, c), Vertex(x1, y1, c)};
  CheckD3DResult(d->set_texture(0, nullptr), "SetTexture NULL");
  d->set_fvf(gpu::kVertexFormatTL);
  CheckD3DResult(d->draw_primitive_up(gpu::kTriangleStrip, 2, v, sizeof(_D3DTLVERTEX)),
                 "DrawPrimitive (Rect)");
}

void D3DInterface::FillPolygon(const Point* points, int count, const Rect* clip, const Color& color,
                               int drawMode, int offsetX, int offsetY, Graphics* g) {
  // A null array or fewer than three points draws nothing, before any device state is touched.
  if (points == nullptr || count < 3) return;
  if (!PreDraw(g)) return;
  SetBlendMode(drawMode, g);
  gpu::Device* d = mD3DDevice.get();
  const uint32_t c = Argb(color);
  VertexList polygon;
  for (int i = 0; i < count; ++i) {
    polygon.push_back(Vertex(static_cast<float>(points[i].mX + offsetX),
                             static_cast<float>(points[i].mY + offsetY), c));
  }
  CheckD3DResult(d->set_texture(0, nullptr), "SetTexture NULL");
  // Without a clip the points go straight to a fan of count - 2 triangles; with one,
  // ClipAndDrawFan cuts the polygon to the rectangle first.
  if (clip == nullptr) {
    d->set_fvf(gpu::kVertexFormatTL);
    CheckD3DResult(d->draw_primitive_up(gpu::kTriangleFan, static_cast<uint32_t>(count - 2),
                                        polygon.data(), sizeof(_D3DTLVERTEX)),
                   "DrawPrimitive (Tri) 1");
  } else {
    ClipAndDrawFan(d, polygon, *clip);
  }
}

// ---------------------------------------------------------------------------------------------
// Images

namespace {

// Walks the parts of the source rectangle piece by piece, row by row: `draw` gets each part's
// texture, its size, its texture coordinates and its offset from the rectangle's corner.
template <typename Draw>
void ForEachPart(const TextureData& data, const Rect& src, Draw draw) {
  // An empty source rectangle runs no loop. Both cursors advance by whatever pw and ph hold after
  // GetPiece, which starts them at the remaining width and height.
  const int right = src.mX + src.mWidth, bottom = src.mY + src.mHeight;
  float dy = 0;
  for (int sy = src.mY; sy < bottom;) {
    float dx = 0;
    int rowHeight = 0;
    for (int sx = src.mX; sx < right;) {
      int pw = right - sx, ph = bottom - sy;
      float u0, v0, u1, v1;
      gpu::Texture* texture = data.GetPiece(sx, sy, pw, ph, u0, v0, u1, v1);
      // A missing texture or an empty part ends the whole walk, not just the current row.
      if (texture == nullptr || pw <= 0 || ph <= 0) return;  // outside the image
      draw(texture, static_cast<float>(pw), static_cast<float>(ph), u0, v0, u1, v1, dx, dy);
      sx += pw;
      dx += static_cast<float>(pw);
      // A row's height is its last part's height, and the next row starts that far down.
      rowHeight = ph;
    }
    sy += rowHeight;
    dy += static_cast<float>(rowHeight);
  }
}

}  // namespace

void TextureData::BltPieces(gpu::Device* device, float x, float y, const Rect& src,
                            const Color& color) {
  PremultipliedBlend blend(device, mPremultiplied);
  const uint32_t c = Argb(color);
  ForEachPart(
      *this, src,
      [&](gpu::Texture* texture, float fw, float fh, float u0, float v0, float u1, float v1,
          float dx, float dy) {
        // Each part is offset from (x, y) by its place in the rectangle, shifted half a pixel as
        // in FillRect, and drawn as a two-triangle strip with its own texture.
        const float X = x + dx - 0.5f, Y = y + dy - 0.5f;
        _D3DTLVERTEX v[4] = {Vertex(X, Y, c, u0, v0), Vertex(X + fw, Y, c, u1, v0),
                             Vertex(X, Y + fh, c, u0, v1), Vertex(X + fw, Y + fh, c, u1, v1)};
        CheckD3DResult(device->set_texture(0, texture), "SetTexture gTexture");
        device->set_fvf(gpu::kVertexFormatTL);
        CheckD3DResult(device->draw_primitive_up(gpu::kTriangleStrip, 2, v, sizeof(_D3DTLVERTEX)),
                       "DrawPrimitive (Tri) 1");
      });
}

void TextureData::BltPiecesTransformed(gpu::Device* device, const Matrix3& matrix, const Rect& src,
                                       const Color& color, const Rect* clip, float x, float y,
                                       bool centred) {
  PremultipliedBlend blend(device, mPremultiplied);
  const uint32_t c = Argb(color);
  // Uncentred, the rectangle's top-left is the matrix origin and the half-pixel shift s comes
  // after the transform. Centred, the origin is the rectangle's centre, so a 100 x 50 source
  // starts at (-50, -25), and no shift is made.
  float px0 = 0, py0 = 0, s = 0.5f;
  if (centred) {
    px0 = -static_cast<float>(src.mWidth) * 0.5f;
    py0 = -static_cast<float>(src.mHeight) * 0.5f;
    s = 0;
  }
  ForEachPart(
      *this, src,
      [&](gpu::Texture* texture, float fw, float fh, float u0, float v0, float u1, float v1,
          float dx, float dy) {
        const float px = px0 + dx, py = py0 + dy;
        const float corners[4][2] = {{px, py}, {px, py + fh}, {px + fw, py}, {px + fw, py + fh}};
        const float uv[4][2] = {{u0, v0}, {u0, v1}, {u1, v0}, {u1, v1}};
        _D3DTLVERTEX v[4];
        bool needsClip = false;
        for (int i = 0; i < 4; ++i) {
          float tx, ty;
          matrix.TransformPoint(corners[i][0], corners[i][1], tx, ty);
          // (x, y) is added after the matrix, so it moves the result without being scaled or
          // rotated.
          v[i] = Vertex(tx + x - s, ty + y - s, c, uv[i][0], uv[i][1]);
          // A corner on the right or bottom edge is inside.
          if (clip != nullptr && (v[i].x < static_cast<float>(clip->mX) ||
                                  v[i].x > static_cast<float>(clip->mX + clip->mWidth) ||
                                  v[i].y < static_cast<float>(clip->mY) ||
                                  v[i].y > static_cast<float>(clip->mY + clip->mHeight))) {
            needsClip = true;
          }
        }
        CheckD3DResult(device->set_texture(0, texture), "SetTexture gTexture");
        if (!needsClip) {
          device->set_fvf(gpu::kVertexFormatTL);
          CheckD3DResult(device->draw_primitive_up(gpu::kTriangleStrip, 2, v, sizeof(_D3DTLVERTEX)),
                         "DrawPrimitive (Tri) 1");
        } else {
          // A fan needs the corners in order around the outline, so the strip's zig-zag order 0,
          // 1, 2, 3 becomes 0, 1, 3, 2.
          VertexList polygon{v[0], v[1], v[3], v[2]};
          D3DInterface::ClipAndDrawFan(device, polygon, *clip);
        }
      });
}

// Returns false before any blend change when the image is null, PreDraw fails or the texture
// cannot be prepared. PrepareImageTexture runs before mTextureData is used.
bool D3DInterface::PrepareDraw(MemoryImage* image, int drawMode, Graphics* g) {
  if (image == nullptr || !PreDraw(g) || !PrepareImageTexture(image)) return false;
  SetBlendMode(drawMode, g);
  // Hands the image's premultiplied flag to its texture data, where PremultipliedBlend reads it.
  image->mTextureData->mPremultiplied = image->mPremultiplied;
  return true;
}

void D3DInterface::Blt(MemoryImage* image, float x, float y, const Rect& src, const Color& color,
                       int drawMode, Graphics* g, bool linear) {
  if (!PrepareDraw(image, drawMode, g)) return;
  SetLinearFilter(mD3DDevice.get(), linear);
  image->mTextureData->BltPieces(mD3DDevice.get(), x, y, src, color);
}

void D3DInterface::BltTransformed(MemoryImage* image, const Rect* clip, const Color& color,
                                  int drawMode, const Rect& src, const Matrix3& matrix, bool linear,
                                  Graphics* g, float x, float y, bool centred) {
  if (!PrepareDraw(image, drawMode, g)) return;
  // Clamp addressing on both axes: coordinates past a texture's edge repeat its edge texels
  // instead of wrapping to the opposite side. The plain Blt path leaves these states as they are.
  mD3DDevice->set_sampler_state(0, gpu::kSampAddressU, gpu::kAddressClamp);
  mD3DDevice->set_sampler_state(0, gpu::kSampAddressV, gpu::kAddressClamp);
  SetLinearFilter(mD3DDevice.get(), linear);
  image->mTextureData->BltPiecesTransformed(mD3DDevice.get(), matrix, src, color, clip, x, y,
                                            centred);
}

// Pure translation, always filtered and with the clip, so a fractional position can still be cut
// to the clip.
void D3DInterface::BltTranslated(MemoryImage* image, float x, float y, const Rect& src,
                                 const Rect& clip, const Color& color, int drawMode, Graphics* g) {
  Matrix3 m;
  m.SetIdentity();
  m.Translate(x, y);
  BltTransformed(image, &clip, color, drawMode, src, m, true, g, 0, 0, false);
}

void D3DInterface::BltMirrored(MemoryImage* image, float x, float y, const Rect& src,
                               const Color& color, int drawMode, Graphics* g, bool linear) {
  Matrix3 m;
  m.SetIdentity();
  // Read in call order: a source x of 0 goes to -w, then w, then x + w, and a source x of w lands
  // on x, so the copy is flipped within the same span. No clip is passed.
  m.Translate(-static_cast<float>(src.mWidth), 0);
  m.Scale(-1, 1);
  m.Translate(x, y);
  BltTransformed(image, nullptr, color, drawMode, src, m, linear, g, 0, 0, false);
}

void D3DInterface::StretchBlt(MemoryImage* image, const Rect& dest, const Rect& src,
                              const Rect& clip, const Color& color, int drawMode, bool fast,
                              Graphics* g, bool mirrored) {
  // An empty source would make the scale a division by zero, so nothing is drawn.
  if (src.mWidth <= 0 || src.mHeight <= 0) return;
  Matrix3 m;
  m.SetIdentity();
  if (mirrored) m.Translate(-static_cast<float>(src.mWidth), 0);
  // The scale is destination size over source size: 64 wide to 128 wide gives 2. When mirrored,
  // the -w shift comes before the negative scale, so source x 0 ends at dest.mX + dest.mWidth.
  const float sx = static_cast<float>(dest.mWidth) / static_cast<float>(src.mWidth);
  m.Scale(mirrored ? -sx : sx, static_cast<float>(dest.mHeight) / static_cast<float>(src.mHeight));
  m.Translate(static_cast<float>(dest.mX), static_cast<float>(dest.mY));
  BltTransformed(image, &clip, color, drawMode, src, m, !fast, g, 0, 0, false);
}

void D3DInterface::BltRotated(MemoryImage* image, float x, float y, const Rect& clip,
                              const Color& color, int drawMode, double angle, float centerX,
                              float centerY, const Rect& src, Graphics* g) {
  Matrix3 m;
  m.SetIdentity();
  // Rotates about (centerX, centerY) in source space, then moves that point to (x + centerX, y +
  // centerY).
  m.Translate(-centerX, -centerY);
  m.RotateRadians(static_cast<float>(angle));
  m.Translate(centerX + x, centerY + y);
  BltTransformed(image, &clip, color, drawMode, src, m, true, g, 0, 0, false);
}

}  // namespace Lark

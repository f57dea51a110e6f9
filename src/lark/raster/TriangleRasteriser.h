#pragma once
// The software triangle rasteriser: draws strips of textured and coloured triangles into
// 32-bit and 16-bit pixels on the software drawing path.
//
// DrawTriangles is the single entry. It clips every triangle of the strip to the clip
// rectangle, converts the result to 16.16 fixed point and hands each triangle of the clipped
// polygon to one member routine of DrawTable, chosen by destination format and five feature
// flags. The members share one scan conversion and differ only in their per-pixel work.
#include <cstdint>

#include "lark/Color.h"
#include "lark/Rect.h"

namespace Lark {
class MemoryImage;
}

namespace Lark::TriangleRasteriser {

// The caller's vertex. Pixel centres lie at integer coordinates; u and v run from 0 to 1
// across the texture; color is ARGB.
struct Vertex {
  float x;
  float y;
  float u;
  float v;
  uint32_t color;
};

// The vertex as a member receives it: x, y in 16.16; colour channels in 8.16 (the channel in
// bits 16 to 23); u, v in 16.16 texel units. Colour fields are only meaningful for members
// with vertex colours, u and v only for textured members.
struct FixedVertex {
  int32_t x;
  int32_t y;
  int32_t alpha;
  int32_t red;
  int32_t green;
  int32_t blue;
  int32_t u;
  int32_t v;
};

struct TextureInfo {
  const uint32_t* texels;  // 32-bit ARGB, row after row
  int32_t width;
  uint32_t texelCount;  // width x height: every texel index is checked against it
};

// The draw colour, each channel 0 to 255, alpha first.
struct ColorInfo {
  int32_t alpha;
  int32_t red;
  int32_t green;
  int32_t blue;
};

// A member: draws one triangle given as three consecutive records, in any order and either
// winding. The records are the member's own for the call (members with both vertex colours
// and draw-colour modulation scale their colour fields in place).
using DrawFunction = void(FixedVertex* vertices, void* destBits, uint32_t destPitch,
                          const TextureInfo* texture, const ColorInfo* color);
using DrawFn = DrawFunction*;

// Destination format codes. Any other code draws as kFormat8888.
inline constexpr int32_t kFormat8888 = 0x8888;  // 32-bit ARGB; blends compose the alpha
inline constexpr int32_t kFormat888 = 0x888;    // 32-bit; alpha written as 0xFF, never read
inline constexpr int32_t kFormat565 = 0x565;    // 16-bit 5-6-5
inline constexpr int32_t kFormat555 = 0x555;    // 16-bit 5-5-5, bit 15 written as 0

// Feature flags; a table slot is the format's base plus the flags.
inline constexpr uint32_t kFlagTextured = 16;     // T
inline constexpr uint32_t kFlagAlpha = 8;         // A: texel alpha decides per pixel
inline constexpr uint32_t kFlagVertexColors = 4;  // V
inline constexpr uint32_t kFlagModulate = 2;      // M: draw colour is not opaque white
inline constexpr uint32_t kFlagBilinear = 1;      // B

inline constexpr int kTableSize = 128;

// Base slot of a destination format: 0 (0x8888 and unknown codes), 32, 64 or 96.
int FormatBase(int32_t formatCode);

// All entries are null until FillTable runs; a null entry draws nothing.
extern DrawFn DrawTable[kTableSize];
// The quad forms of the same members, slot for slot: six records, two triangles drawn with the
// pixels of drawing them one after the other, but walked together row by row, and a row's two
// spans drawn as one where the second takes up exactly where the first ends (the two halves of
// an axis-aligned quad with one texel step across it). DrawTriangles gives them the strips of
// four vertices that form an axis-aligned rectangle inside the clip rectangle.
extern DrawFn QuadTable[kTableSize];

// Fills every entry of DrawTable and QuadTable. Called once at start-up; calling it again is
// harmless.
void FillTable();

// Draws triangle k of the strip from vertices k, k+1, k+2 (k+1 and k+2 swapped for odd k so
// that every triangle keeps one winding). Only drawMode 0 draws. The texture may be null
// (untextured); vertexColors makes the vertices' colours take part.
//
// A pixel is drawn when its centre lies inside the triangle under the top-left rule and
// inside clipRect, whose every pixel can be covered (a quad over the whole rectangle fills
// it). Nothing outside clipRect is written, whatever the coordinates; the caller passes a
// clip rectangle that lies inside the destination. Positions are used within 0 to 16384
// pixels; a triangle with a non-finite position (or, when textured, texture coordinate) is
// skipped, and texture coordinates are held to +-16383 texels.
void DrawTriangles(const Vertex* vertices, int32_t vertexCount, MemoryImage* texture,
                   const Color& color, int32_t drawMode, const Rect& clipRect, void* destBits,
                   int32_t destPitch, int32_t formatCode, bool filter, bool vertexColors);

// The members. Names give the destination format and the flag letters in the order T A V M B.
// The two 32-bit formats share DrawTexturedARGB (T) and DrawTriangle_8888_TB (T B).
// NOLINTBEGIN(readability-identifier-naming): the members keep the names the callers look up
DrawFunction DrawEmpty;
DrawFunction DrawTexturedARGB;

DrawFunction DrawTriangle_8888_V, DrawTriangle_8888_VM;
DrawFunction DrawTriangle_8888_TB, DrawTriangle_8888_TM, DrawTriangle_8888_TMB;
DrawFunction DrawTriangle_8888_TV, DrawTriangle_8888_TVB, DrawTriangle_8888_TVM,
    DrawTriangle_8888_TVMB;
DrawFunction DrawTriangle_8888_TA, DrawTriangle_8888_TAB, DrawTriangle_8888_TAM,
    DrawTriangle_8888_TAMB;
DrawFunction DrawTriangle_8888_TAV, DrawTriangle_8888_TAVB, DrawTriangle_8888_TAVM,
    DrawTriangle_8888_TAVMB;

DrawFunction DrawTriangle_888_V, DrawTriangle_888_VM;
DrawFunction DrawTriangle_888_TM, DrawTriangle_888_TMB;
DrawFunction DrawTriangle_888_TV, DrawTriangle_888_TVB, DrawTriangle_888_TVM, DrawTriangle_888_TVMB;
DrawFunction DrawTriangle_888_TA, DrawTriangle_888_TAB, DrawTriangle_888_TAM, DrawTriangle_888_TAMB;
DrawFunction DrawTriangle_888_TAV, DrawTriangle_888_TAVB, DrawTriangle_888_TAVM,
    DrawTriangle_888_TAVMB;

DrawFunction DrawTriangle_565_V, DrawTriangle_565_VM;
DrawFunction DrawTriangle_565_T, DrawTriangle_565_TB, DrawTriangle_565_TM, DrawTriangle_565_TMB;
DrawFunction DrawTriangle_565_TV, DrawTriangle_565_TVB, DrawTriangle_565_TVM, DrawTriangle_565_TVMB;
DrawFunction DrawTriangle_565_TA, DrawTriangle_565_TAB, DrawTriangle_565_TAM, DrawTriangle_565_TAMB;
DrawFunction DrawTriangle_565_TAV, DrawTriangle_565_TAVB, DrawTriangle_565_TAVM,
    DrawTriangle_565_TAVMB;

DrawFunction DrawTriangle_555_V, DrawTriangle_555_VM;
DrawFunction DrawTriangle_555_T, DrawTriangle_555_TB, DrawTriangle_555_TM, DrawTriangle_555_TMB;
DrawFunction DrawTriangle_555_TV, DrawTriangle_555_TVB, DrawTriangle_555_TVM, DrawTriangle_555_TVMB;
DrawFunction DrawTriangle_555_TA, DrawTriangle_555_TAB, DrawTriangle_555_TAM, DrawTriangle_555_TAMB;
DrawFunction DrawTriangle_555_TAV, DrawTriangle_555_TAVB, DrawTriangle_555_TAVM,
    DrawTriangle_555_TAVMB;
// NOLINTEND(readability-identifier-naming)

}  // namespace Lark::TriangleRasteriser

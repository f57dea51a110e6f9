#pragma once
// Test helpers for the triangle rasteriser: a destination canvas with guard bands around it,
// and a slow reference model that computes every pixel of a member's triangle on its own, in
// closed form per pixel and channel by channel, without any of the production code.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lark/raster/TriangleRasteriser.h"

namespace raster_test {

using Lark::TriangleRasteriser::ColorInfo;
using Lark::TriangleRasteriser::FixedVertex;
using Lark::TriangleRasteriser::TextureInfo;

enum class Fmt { k8888, k888, k565, k555 };

inline int FormatCode(Fmt f) {
  switch (f) {
    case Fmt::k888: return 0x888;
    case Fmt::k565: return 0x565;
    case Fmt::k555: return 0x555;
    default: return 0x8888;
  }
}
inline int Base(Fmt f) { return int(f) * 32; }
inline int BytesPerPixel(Fmt f) { return f == Fmt::k565 || f == Fmt::k555 ? 2 : 4; }
const char* FormatName(Fmt f);

// width x height pixels surrounded by `guard` pixels on every side, with an optional number
// of extra pitch bytes at the end of each row. Coordinates are relative to the inner area.
class Canvas {
 public:
  Canvas(Fmt fmt, int width, int height, int guard = 4, int extraPitch = 0);

  Fmt fmt() const { return fmt_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int guard() const { return guard_; }
  int pitch() const { return pitch_; }
  void* origin() { return bytes_.data() + Offset(0, 0); }

  uint32_t Get(int x, int y) const;
  void Set(int x, int y, uint32_t value);
  void Fill(uint32_t value);  // guard bands included
  bool operator==(const Canvas& o) const { return bytes_ == o.bytes_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  size_t Offset(int x, int y) const;
  Fmt fmt_;
  int width_, height_, guard_, pitch_;
  std::vector<uint8_t> bytes_;
};

// Draws `member` with one small triangle that covers only pixel (1, 1) of a 3 x 3 canvas whose
// pixels all hold `dest`; the three vertices carry the same u, v (in texels) and colour, so the
// pixel sees exactly those values. Returns the pixel; fails the test if another pixel changed.
uint32_t DrawOnePixel(Lark::TriangleRasteriser::DrawFn member, Fmt fmt, uint32_t dest,
                      const TextureInfo* texture, double u, double v, uint32_t vertexColor,
                      ColorInfo color);

// A texture of width x height texels, row after row. Moving keeps `info` valid.
struct Texture {
  Texture(int width, int height, std::vector<uint32_t> texels);
  Texture(int width, int height, uint32_t fill);
  Texture(const Texture&) = delete;
  Texture(Texture&&) = default;
  std::vector<uint32_t> texels;
  TextureInfo info;
};

// Draws one triangle into the canvas the way the member of table slot `flags` (within its
// format block) draws it. The vertices are taken by value: the model scales its own copy.
void ModelTriangle(uint32_t flags, FixedVertex v0, FixedVertex v1, FixedVertex v2,
                   const TextureInfo& texture, const ColorInfo& color, Canvas& canvas);

}  // namespace raster_test

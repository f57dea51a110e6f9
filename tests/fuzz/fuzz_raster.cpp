// The software triangle rasteriser's entry with arbitrary vertices (any float bits), flags,
// colours, formats and clip rectangles. Nothing may be written outside the clip rectangle,
// which lies inside a destination surrounded by guard bands.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lark/Color.h"
#include "lark/Rect.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/raster/TriangleRasteriser.h"

namespace {

using namespace Lark::TriangleRasteriser;

// The 32x24 area sits inside 8-pixel guard bands on each side, so the destination is 48 pixels
// wide and 40 rows high.
constexpr int kWidth = 32, kHeight = 24, kGuard = 8;
constexpr int kStride = kWidth + 2 * kGuard;  // in 32-bit cells, also used for 16-bit pixels
// Every destination byte starts as this value, so any changed byte outside the clip shows a stray
// write.
constexpr uint8_t kFill = 0xA5;

// Takes fixed-size values in order; when fewer bytes remain than a value needs, its remaining
// bytes stay zero, so input of any length works.
struct Reader {
  const uint8_t* data;
  size_t size;
  template <typename T>
  T Take() {
    T v{};
    const size_t n = size < sizeof v ? size : sizeof v;
    std::memcpy(&v, data, n);
    data += n;
    size -= n;
    return v;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool filled = (FillTable(), true);
  (void)filled;
  Reader in{data, size};

  const uint8_t mode = in.Take<uint8_t>();
  static const int32_t kFormats[] = {kFormat8888, kFormat888, kFormat565, kFormat555};
  const int32_t format = kFormats[mode & 3];
  const bool textured = mode & 4, filter = mode & 8, vertexColors = mode & 16;
  const int32_t drawMode = (mode & 0xE0) == 0xE0 ? 1 : 0;
  const uint32_t argb = in.Take<uint32_t>();
  const Lark::Color color(int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF),
                          int(argb >> 24));
  // Width and height are taken modulo the room left, so the clip always fits: cx = 30 leaves cw in
  // 0..2.
  const uint8_t cx = in.Take<uint8_t>() % (kWidth + 1), cy = in.Take<uint8_t>() % (kHeight + 1);
  const int cw = in.Take<uint8_t>() % (kWidth + 1 - cx),
            ch = in.Take<uint8_t>() % (kHeight + 1 - cy);
  const Lark::Rect clip(cx, cy, cw, ch);

  Lark::MemoryImage texture;
  const uint8_t tw = in.Take<uint8_t>() % 9, th = in.Take<uint8_t>() % 9;
  texture.Create(tw, th);
  for (int i = 0; i < tw * th; ++i) texture.GetBits()[i] = in.Take<uint32_t>();
  texture.MarkBitsChanged();

  std::vector<Vertex> strip;
  // At most 8 vertices of 20 bytes each; a vertex cut short by the input's end is padded with
  // zeros.
  while (in.size > 0 && strip.size() < 8) {
    Vertex v{};
    v.x = in.Take<float>();
    v.y = in.Take<float>();
    v.u = in.Take<float>();
    v.v = in.Take<float>();
    v.color = in.Take<uint32_t>();
    strip.push_back(v);
  }

  // The 16-bit formats halve the pitch: 96 bytes a row instead of 192.
  const int bytesPerPixel = (format == kFormat565 || format == kFormat555) ? 2 : 4;
  const int pitch = kStride * bytesPerPixel;
  std::vector<uint8_t> dest(size_t(pitch) * (kHeight + 2 * kGuard), kFill);
  // Origin is 8 rows and 8 pixels into the buffer, so coordinates down to -8 stay inside it.
  uint8_t* origin = dest.data() + kGuard * pitch + kGuard * bytesPerPixel;
  DrawTriangles(strip.data(), int32_t(strip.size()), textured ? &texture : nullptr, color, drawMode,
                clip, origin, pitch, format, filter, vertexColors);

  // Checks every pixel of the guarded area outside the clip, guard bands included.
  for (int y = -kGuard; y < kHeight + kGuard; ++y)
    for (int x = -kGuard; x < kWidth + kGuard; ++x) {
      if (x >= cx && x < cx + cw && y >= cy && y < cy + ch) continue;
      const uint8_t* p = origin + y * pitch + x * bytesPerPixel;
      for (int b = 0; b < bytesPerPixel; ++b)
        if (p[b] != kFill) std::abort();
    }
  return 0;
}

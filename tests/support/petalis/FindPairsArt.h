#pragma once
// Pictures of a find-pairs skin set "simple" for a test skin: spots of `cell` pixels, a closed
// spot with a dark rim, each kind's opened spot in its own colour, a four-frame turning strip
// per kind (closed, closed squeezed, opened squeezed, opened) played in 0.4 s, and a small
// square decor. The decor offset is left to the test (the property "root/find_pairs/
// decor_offset").
#include <cstdint>
#include <string>
#include <vector>

#include "support/vorna/tindra/SkinSupport.h"

namespace testing_support {

struct FindPairsArt {
  static constexpr uint32_t kClosed = 0xFF4060A0u;
  static constexpr uint32_t kRim = 0xFF102040u;
  static constexpr uint32_t kDecor = 0xFFFFD800u;
  static constexpr int kFrames = 4;
  static constexpr const char* kPlayTime = "0.4";

  static uint32_t opened(int kind) {
    static const uint32_t colours[8] = {0xFFE04040u, 0xFF40C040u, 0xFFE0A030u, 0xFFA040E0u,
                                        0xFF40C0C0u, 0xFFE060A0u, 0xFF909090u, 0xFFC0C040u};
    return colours[kind];
  }

  // Paints every pixel of the image from pixel(x, y); the image's alpha flags follow the
  // pixels, so opaque ones are copied exactly.
  template <class Pixel>
  static void paint(Lark::MemoryImage& image, Pixel pixel) {
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    std::vector<uint32_t> bits(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) bits[size_t(y * width + x)] = pixel(x, y);
    image.SetBits(bits.data(), width, height);
  }

  // Declares the pictures (and the animations' play times) in the fixture's skin. Without
  // `with_closed` the closed spot is missing.
  static void add(SkinFixture& skin, int cell, int decor, bool with_closed = true) {
    const std::string base = "root/find_pairs_skin/simple";
    auto rimmed = [cell](uint32_t colour) {
      return [cell, colour](int x, int y) {
        return x == 0 || y == 0 || x == cell - 1 || y == cell - 1 ? kRim : colour;
      };
    };
    if (with_closed)
      paint(*skin.resources.add_image(base + "/closed", cell, cell), rimmed(kClosed));
    for (int kind = 0; kind < 8; ++kind) {
      const std::string n = "/n" + std::to_string(kind);
      paint(*skin.resources.add_image(base + "/opened" + n, cell, cell), rimmed(opened(kind)));
      Lark::MemoryImage* strip =
          skin.resources.add_image(base + "/rotate" + n, kFrames * cell, cell);
      strip->mNumCols = kFrames;
      const uint32_t face = opened(kind);
      paint(*strip, [cell, face](int x, int y) {
        const int frame = x / cell;
        const int column = x % cell;
        // The middle frames are squeezed to half the width: clear at the sides.
        const bool squeezed = frame == 1 || frame == 2;
        if (squeezed && (column < cell / 4 || column >= cell - cell / 4)) return 0u;
        (void)y;
        return frame < 2 ? kClosed : face;
      });
      skin.managers.put(false, base + "/rotate" + n, {{"play_time", kPlayTime}});
    }
    paint(*skin.resources.add_image("root/find_pairs/pair_decor", decor, decor),
          [](int, int) { return kDecor; });
  }
};

}  // namespace testing_support

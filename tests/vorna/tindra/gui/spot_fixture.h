#pragma once
// What the spot tests share: a canvas to draw into, images made from pixel lists, and the
// fixed-width font.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "support/lark/FixedWidthFont.h"
#include "support/lark/PngImage.h"

namespace vorna::tindra::testing {

inline constexpr uint32_t kCanvas = 0xFF203040;

// An image of w by h pixels from pixel(x, y).
template <class Pixel>
std::unique_ptr<Lark::MemoryImage> make_image(int w, int h, Pixel pixel) {
  std::vector<uint32_t> bits(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bits[size_t(y * w + x)] = pixel(x, y);
  auto image = std::make_unique<Lark::MemoryImage>();
  image->SetBits(bits.data(), w, h);
  return image;
}

// A canvas of one opaque colour and a drawing context on it.
class Canvas {
 public:
  Canvas(int w, int h)
      : image_(make_image(w, h, [](int, int) { return kCanvas; })), g(image_.get()) {}
  uint32_t pixel(int x, int y) { return image_->GetBits()[size_t(y * image_->mWidth + x)]; }
  ::testing::AssertionResult matches(const std::string& golden) {
    return testing_support::MatchesGoldenPng(golden, image_->mWidth, image_->mHeight,
                                             image_->GetBits());
  }
  Lark::MemoryImage& image() { return *image_; }

 private:
  std::unique_ptr<Lark::MemoryImage> image_;

 public:
  Lark::Graphics g;
};

}  // namespace vorna::tindra::testing

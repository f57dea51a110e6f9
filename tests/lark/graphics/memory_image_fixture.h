#pragma once
// The base of the memory-image test fixtures: an application for the images to register with,
// images made from pixel lists, and the colours the tests share.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "lark/LarkAppBase.h"
#include "lark/graphics/MemoryImage.h"

namespace Lark {

// The colours the drawing tests start from.
inline constexpr uint32_t kOpaqueBlack = 0xFF000000;
inline const Color kWhite(255, 255, 255, 255);

class ImageTest : public ::testing::Test {
 protected:
  // An image of the given pixels, alpha flags rescanned.
  static std::unique_ptr<MemoryImage> Image(int w, int h, const std::vector<uint32_t>& pixels) {
    auto image = std::make_unique<MemoryImage>();
    image->SetBits(pixels.data(), w, h);
    return image;
  }
  static std::unique_ptr<MemoryImage> Filled(int w, int h, uint32_t pixel) {
    return Image(w, h, std::vector<uint32_t>(size_t(w) * size_t(h), pixel));
  }
  static std::vector<uint32_t> Pixels(MemoryImage& image) {
    const uint32_t* bits = image.GetBits();
    return {bits, bits + size_t(image.mWidth) * size_t(image.mHeight)};
  }

  LarkAppBase app;
};

}  // namespace Lark

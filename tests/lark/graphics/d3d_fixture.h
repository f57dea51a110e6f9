#pragma once
// A headless 3-D display of 320 x 208 cleared to black, with helpers that read its back buffer
// and make pattern images it keeps until the test ends.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "lark/graphics/D3DInterface.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/graphics/TextureData.h"

namespace Lark {

class D3DFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!platform::gpu::Direct3D::headless_available()) GTEST_SKIP() << "no headless OpenGL here";
    saved = GetTextureLimits();
    gD3DLastError.clear();
    display = std::make_unique<D3DInterface>();
    ASSERT_TRUE(display->Init(nullptr, 320, 208, true));
    display->GetDevice()->clear(0xFF000000);
  }
  void TearDown() override {
    for (auto& image : images) display->ReleaseImageTexture(image.get());
    display.reset();
    platform::gpu::Direct3D::clear_hooks();
    GetTextureLimits() = saved;
  }
  platform::gpu::PresentedFrame Frame() {
    platform::gpu::PresentedFrame frame;
    display->GetDevice()->read_back_buffer(&frame);
    return frame;
  }
  // The pixels of the frame that differ from black.
  static int Lit(const platform::gpu::PresentedFrame& f) {
    int n = 0;
    for (uint32_t p : f.pixels) n += p != 0xFF000000u ? 1 : 0;
    return n;
  }
  static uint32_t At(const platform::gpu::PresentedFrame& f, int x, int y) {
    return f.pixels[static_cast<size_t>(y * f.width + x)];
  }
  // An opaque image whose every pixel is distinct; the fixture keeps it.
  MemoryImage* Pattern(int w, int h) {
    images.push_back(std::make_unique<MemoryImage>());
    MemoryImage* image = images.back().get();
    std::vector<uint32_t> bits(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        bits[static_cast<size_t>(y * w + x)] =
            0xFF000000u | static_cast<uint32_t>(x << 16) | static_cast<uint32_t>(y << 8) | 0x40;
      }
    }
    image->SetBits(bits.data(), w, h);
    image->mPurgeAfterUpload = false;
    return image;
  }
  uint64_t Draws() { return display->GetDevice()->draw_calls(); }

  std::unique_ptr<D3DInterface> display;
  std::vector<std::unique_ptr<MemoryImage>> images;
  Graphics g;  // the default context: vertex colour times texture
  TextureLimits saved;
  const Color white = Color(255, 255, 255, 255);
};

// The number of pixels whose channels differ from the software picture by more than
// `tolerance`, reporting the first few.
inline int PixelsBeyond(const std::vector<uint32_t>& here, const uint32_t* software, int width,
                        int tolerance) {
  int beyond = 0;
  for (size_t i = 0; i < here.size(); ++i) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int a = static_cast<int>((here[i] >> shift) & 0xFF);
      const int b = static_cast<int>((software[i] >> shift) & 0xFF);
      if (std::abs(a - b) > tolerance) {
        if (beyond < 6) {
          ADD_FAILURE() << "pixel " << i % static_cast<size_t>(width) << ","
                        << i / static_cast<size_t>(width) << std::hex << " here " << here[i]
                        << " software " << software[i];
        }
        ++beyond;
        break;
      }
    }
  }
  return beyond;
}

}  // namespace Lark

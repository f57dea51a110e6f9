#pragma once
// The level controls over a test skin: the game's application (800 by 600, not started), the
// fixed-width font as every font the controls ask for, solid-colour pictures the test declares by
// key, language texts set by the test, and a canvas to draw a control on.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/screens/screens_fixture.h"
#include "vorna/tindra/gui/Control.h"
#include "vorna/tindra/gui/Skin.h"

namespace controls_test {

class ControlsFixture : public screens_test::GameScreensFixture {
 public:
  explicit ControlsFixture(const std::string& skin_content = "")
      : GameScreensFixture(skin_content) {}

  // A picture of the size, every pixel the colour.
  Lark::MemoryImage* picture(const std::string& key, int width, int height, uint32_t argb) {
    auto image = std::make_unique<Lark::MemoryImage>();
    image->Create(width, height);
    uint32_t* bits = image->GetBits();
    for (int i = 0; i < width * height; ++i) bits[i] = argb;
    image->MarkBitsChanged();
    Lark::MemoryImage* raw = image.get();
    skin.resources.images[key] = raw;
    pictures_.push_back(std::move(image));
    return raw;
  }
  // The test font under the resource id.
  void font_at(const std::string& key) { skin.resources.fonts[key] = &font; }
  static void text(const std::string& key, const std::wstring& value) {
    vorna::tindra::skin()->set_text(key, value);
  }
  static void property(const std::string& path,
                       const std::vector<std::pair<std::string, std::string>>& values) {
    testing_support::StandardManagers::put(false, path, values);
  }

  // The control drawn with its corner at (0, 0) on a canvas of the size, cleared to `back`.
  std::unique_ptr<Lark::MemoryImage> draw(vorna::tindra::Control& control, int width, int height,
                                          uint32_t back = 0xFF000000u) {
    auto canvas = std::make_unique<Lark::MemoryImage>();
    canvas->Create(width, height);
    uint32_t* bits = canvas->GetBits();
    for (int i = 0; i < width * height; ++i) bits[i] = back;
    canvas->MarkBitsChanged();
    Lark::Graphics g(canvas.get());
    control.on_draw(&g);
    return canvas;
  }
  // The pixel with each colour channel rounded to a multiple of 16 (the software path may
  // blend an opaque pixel one step off).
  static uint32_t at(Lark::MemoryImage& canvas, int x, int y) {
    const uint32_t pixel = canvas.GetBits()[size_t(y * canvas.GetWidth() + x)];
    uint32_t out = pixel & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const uint32_t channel = std::min(255u, (((pixel >> shift) & 0xFFu) + 8u) / 16u * 16u);
      out |= channel << shift;
    }
    return out;
  }

 private:
  std::vector<std::unique_ptr<Lark::MemoryImage>> pictures_;
};

}  // namespace controls_test

#pragma once
// One line of text rendered once into a cached image, then drawn as that image. The cache is
// the text's width + 20 by the font's height, with a 10-pixel margin on both sides of the text;
// the spot draws as much of it as its own width allows.
#include <memory>
#include <string>

#include "lark/Color.h"
#include "vorna/tindra/gui/BasicSpot.h"

namespace Lark {
class Font;
class MemoryImage;
}  // namespace Lark

namespace vorna::tindra {

class StringSpot : public BasicSpot {
 public:
  StringSpot();
  ~StringSpot() override;
  StringSpot(const StringSpot&) = delete;
  StringSpot& operator=(const StringSpot&) = delete;

  void on_draw(Lark::Graphics* g) override;

  // Text and font changes drop the cache (nothing when unchanged); a colour change always does.
  void set_text(const std::wstring& text);
  void set_font(Lark::Font* font);
  void set_color(const Lark::Color& color);
  // The position becomes the top centre of the drawn text.
  void set_centered() { centered_ = true; }
  // Radians about the cache image's centre.
  void set_angle(float angle) { angle_ = angle; }

  const std::wstring& text() const { return text_; }
  Lark::Font* font() const { return font_; }
  const Lark::Color& color() const { return color_; }
  bool is_centered() const { return centered_; }
  float angle() const { return angle_; }
  // The cache size: (text width + 20, font height), (0, 0) without font or text.
  math::Dimensions2<int> text_dimensions() const { return cache_size_; }

 private:
  void drop_cache();

  std::wstring text_;
  Lark::Font* font_ = nullptr;
  Lark::Color color_{0, 0, 0, 255};
  bool centered_ = false;
  float angle_ = 0;
  std::unique_ptr<Lark::MemoryImage> cache_;
  math::Dimensions2<int> cache_size_;
};

}  // namespace vorna::tindra

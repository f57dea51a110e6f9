#pragma once
// Renders the "+N" image of a score in the font "root/float_points/font".
#include <string>

#include <boost/shared_ptr.hpp>

namespace Lark {
class Font;
class Image;
}  // namespace Lark

namespace vorna::petalis {

// "+" followed by the decimal points.
std::wstring float_points_text(int points);

class FloatPointsRenderer {
 public:
  // Looks the font up in the skin; a missing font raises the skin's error. Without a skin
  // there is no font and every image is empty.
  FloatPointsRenderer();
  // The font given (not owned).
  explicit FloatPointsRenderer(Lark::Font* font) : font_(font) {}
  boost::shared_ptr<Lark::Image> render(int points) const;
  Lark::Font* font() const { return font_; }

 private:
  Lark::Font* font_ = nullptr;
};

}  // namespace vorna::petalis

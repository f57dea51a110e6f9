#pragma once
// The "+N" pictures of the points a run scores, in the font "root/float_points/font" of the
// main skin: opaque white text on a transparent image just large enough for it.
#include <boost/shared_ptr.hpp>

namespace Lark {
class Font;
class MemoryImage;
}  // namespace Lark

namespace vorna::petalis {

class FloatPointsRenderer {
 public:
  // Raises the skin's "Font resource not found: root/float_points/font" without the font.
  FloatPointsRenderer();
  // The font given (not owned).
  explicit FloatPointsRenderer(Lark::Font* font) : font_(font) {}

  // A new image of "+" and the decimal number: the text's width by the font's height, the text
  // drawn at the font's ascent.
  boost::shared_ptr<Lark::MemoryImage> render(int points) const;

 private:
  Lark::Font* font_;
};

}  // namespace vorna::petalis

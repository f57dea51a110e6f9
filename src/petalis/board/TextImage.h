#pragma once
// A line of text drawn into a picture of its own, for the texts that float over the board: the
// local bonuses' names, the "x2" sign, the points of a score, the rating words.
#include <string>

#include <boost/shared_ptr.hpp>

namespace Lark {
class Color;
class Font;
class MemoryImage;
}  // namespace Lark

namespace vorna::petalis {

// A cleared image of the text's width by the font's height (at least 1 x 1), with the text
// drawn at (0, ascent) in the colour. Without a font (no skin installed: a run without a screen)
// the image is empty (0 x 0).
boost::shared_ptr<Lark::MemoryImage> render_text_image(Lark::Font* font, const std::wstring& text,
                                                       const Lark::Color& colour);

}  // namespace vorna::petalis

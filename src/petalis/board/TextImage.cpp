/*
 * Renders one line of text into a fresh memory image sized to fit it.
 */
#include "petalis/board/TextImage.h"

#include <algorithm>

#include <boost/make_shared.hpp>

#include "lark/Color.h"
#include "lark/Rect.h"
#include "lark/fonts/Font.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"

namespace vorna::petalis {

boost::shared_ptr<Lark::MemoryImage> render_text_image(Lark::Font* font, const std::wstring& text,
                                                       const Lark::Color& colour) {
  auto image = boost::make_shared<Lark::MemoryImage>();
  if (!font) return image;
  // The max with 1 keeps an empty text or a zero-height font at a 1 x 1 image rather than none.
  image->Create(std::max(1, font->TextWidth(text)), std::max(1, font->GetHeight()));
  image->Clear();
  Lark::Graphics g(image.get());
  font->DrawString(&g, 0, font->Ascent(), text, colour, Lark::Rect());
  return image;
}

}  // namespace vorna::petalis

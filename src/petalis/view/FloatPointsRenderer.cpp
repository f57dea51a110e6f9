/*
 * Renders a score as an image: the font is looked up once at construction, and each render call
 * makes a fresh white-on-transparent picture of the "+N" text.
 */
#include "petalis/view/FloatPointsRenderer.h"

#include <string>

#include <boost/make_shared.hpp>

#include "lark/Color.h"
#include "lark/fonts/Font.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/board/GameError.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::petalis {

namespace {
Lark::Font* float_points_font() {
  tindra::Skin* skin = tindra::skin();
  // Without a skin at all, the same message is raised here.
  if (!skin) raise_game_error("Font resource not found: root/float_points/font");
  return skin->font("root/float_points/font");
}
}  // namespace

FloatPointsRenderer::FloatPointsRenderer() : font_(float_points_font()) {}

boost::shared_ptr<Lark::MemoryImage> FloatPointsRenderer::render(int points) const {
  // For 150 the text is "+150"; a negative number gives "+-5".
  const std::wstring text = L"+" + std::to_wstring(points);
  auto image = boost::make_shared<Lark::MemoryImage>();
  image->Create(font_->TextWidth(text), font_->GetHeight());
  image->Clear();
  Lark::Graphics g(image.get());
  g.SetFont(font_);
  g.SetColor(Lark::Color(255, 255, 255, 255));
  g.DrawString(text, 0, font_->Ascent());
  return image;
}

}  // namespace vorna::petalis

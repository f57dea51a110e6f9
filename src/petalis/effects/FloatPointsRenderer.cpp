#include "petalis/effects/FloatPointsRenderer.h"

#include <algorithm>

#include <boost/make_shared.hpp>

#include "lark/Color.h"
#include "lark/Rect.h"
#include "lark/fonts/Font.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::petalis {

std::wstring float_points_text(int points) { return L"+" + std::to_wstring(points); }

boost::shared_ptr<Lark::Image> render_text_image(Lark::Font* font, const std::wstring& text,
                                                 const Lark::Color& colour) {
  auto image = boost::make_shared<Lark::MemoryImage>();
  if (!font) return image;
  image->Create(std::max(1, font->TextWidth(text)), std::max(1, font->GetHeight()));
  image->Clear();
  Lark::Graphics g(image.get());
  font->DrawString(&g, 0, font->Ascent(), text, colour, Lark::Rect());
  return image;
}

FloatPointsRenderer::FloatPointsRenderer() {
  if (tindra::Skin* skin = tindra::skin()) font_ = skin->font("root/float_points/font");
}

boost::shared_ptr<Lark::Image> FloatPointsRenderer::render(int points) const {
  return render_text_image(font_, float_points_text(points), Lark::Color(255, 255, 255, 255));
}

}  // namespace vorna::petalis

/*
 * Turns a score into the "+N" text image, drawn opaque white in a font the skin supplies at
 * construction or the caller passes in.
 */
#include "petalis/effects/FloatPointsRenderer.h"

#include "lark/Color.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/board/TextImage.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::petalis {

// Plain decimal after a plus sign, so 25 gives "+25".
std::wstring float_points_text(int points) { return L"+" + std::to_wstring(points); }

FloatPointsRenderer::FloatPointsRenderer() {
  if (tindra::Skin* skin = tindra::skin()) font_ = skin->font("root/float_points/font");
}

boost::shared_ptr<Lark::Image> FloatPointsRenderer::render(int points) const {
  return render_text_image(font_, float_points_text(points), Lark::Color(255, 255, 255, 255));
}

}  // namespace vorna::petalis

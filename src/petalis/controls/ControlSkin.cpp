/*
 * Routes the level controls' look-ups through the installed tindra skin, and gives each a neutral
 * answer when tindra::skin() is null: null images, fonts and tooltips, the point (0, 0), or the
 * key itself as text.
 */
#include "petalis/controls/ControlSkin.h"

#include <boost/make_shared.hpp>

#include "vorna/properties/PropertyNames.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace vorna::petalis {

bool has_control_skin() { return tindra::skin() != nullptr; }

Lark::Image* control_image(const std::string& key) {
  tindra::Skin* skin = tindra::skin();
  return skin != nullptr ? skin->image(key) : nullptr;
}

Lark::Font* control_font(const std::string& key) {
  tindra::Skin* skin = tindra::skin();
  return skin != nullptr ? skin->font(key) : nullptr;
}

Lark::Image* find_control_image(const std::string& key) {
  tindra::Skin* skin = tindra::skin();
  // The find variants also answer null for an empty key without asking the skin.
  return skin != nullptr && !key.empty() ? skin->find_image(key) : nullptr;
}

Lark::Font* find_control_font(const std::string& key) {
  tindra::Skin* skin = tindra::skin();
  return skin != nullptr && !key.empty() ? skin->find_font(key) : nullptr;
}

math::Point2<int> control_position(const std::string& path) {
  tindra::Skin* skin = tindra::skin();
  return skin != nullptr ? skin->get_position(path) : math::Point2<int>(0, 0);
}

std::wstring control_text(const std::string& key, const tindra::WideSubstitutions& substitutions) {
  tindra::Skin* skin = tindra::skin();
  // Without a skin, the key's bytes are widened one by one into wide characters and the
  // substitutions go unused.
  if (skin == nullptr) return std::wstring(key.begin(), key.end());
  return skin->get_text(key, substitutions);
}

boost::shared_ptr<tindra::Tooltip> control_text_hint(const std::wstring& text) {
  // Both hint builders check for a skin first, so headless levels get null tooltips.
  if (!has_control_skin()) return nullptr;
  return tindra::create_text_tooltip(kHintTooltipStyle, text);
}

boost::shared_ptr<tindra::Tooltip> control_hint(const boost::shared_ptr<tindra::Control>& content) {
  if (!has_control_skin()) return nullptr;
  return boost::make_shared<tindra::Tooltip>(kHintTooltipStyle, content,
                                             tindra::kCommonPropertyManagerId);
}

}  // namespace vorna::petalis

#pragma once
// What the level controls take from the main skin. With a skin installed, a missing image or
// font raises the skin's resource-not-found error naming its key; without one (the levels run
// headless by the bots and the rule tests) there is nothing to draw, and every look-up answers
// null, (0, 0) or the key itself.
#include <string>

#include <boost/shared_ptr.hpp>

#include "vorna/math/Vector2.h"
#include "vorna/tindra/gui/Skin.h"

namespace Lark {
class Font;
class Image;
}  // namespace Lark

namespace vorna::tindra {
class Control;
class Tooltip;
}  // namespace vorna::tindra

namespace vorna::petalis {

// The tooltip style of every hint of the level controls.
inline constexpr const char* kHintTooltipStyle = "root/tooltips/tooltip";
inline constexpr const char* kHintFont = "root/tooltips/tooltip/font";

bool has_control_skin();
Lark::Image* control_image(const std::string& key);
Lark::Font* control_font(const std::string& key);
// The images and fonts that may be missing: null then.
Lark::Image* find_control_image(const std::string& key);
Lark::Font* find_control_font(const std::string& key);
math::Point2<int> control_position(const std::string& path);
std::wstring control_text(const std::string& key,
                          const tindra::WideSubstitutions& substitutions = {});
// A text hint in the hint style; null without a skin.
boost::shared_ptr<tindra::Tooltip> control_text_hint(const std::wstring& text);
// A hint in the hint style around the content (the common property manager); null without a
// skin.
boost::shared_ptr<tindra::Tooltip> control_hint(const boost::shared_ptr<tindra::Control>& content);

}  // namespace vorna::petalis

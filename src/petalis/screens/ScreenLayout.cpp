/*
 * Implements the two pop-up layout steps. Each step takes a default from the screen or the skin,
 * applies it to the control, and then gives the holder a property updater whose callback applies
 * that value and any later value to the same control.
 */
#include "petalis/screens/ScreenLayout.h"

#include <boost/make_shared.hpp>

#include "lark/graphics/Image.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/properties/ValueUpdater.h"
#include "vorna/tindra/BasicScreen.h"
#include "vorna/tindra/gui/ScreenControl.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/StringSpot.h"

namespace vorna::petalis {

void bind_screen_dimensions(tindra::BasicScreen& screen, tindra::TindraPropertyHolder& holder) {
  // 800 by 600 stays the size when the root is no ScreenControl or has no background picture.
  math::Dimensions2<int> size{800, 600};
  tindra::Control* root = screen.control();
  if (auto* screen_control = dynamic_cast<tindra::ScreenControl*>(root)) {
    if (Lark::Image* background = screen_control->background_image())
      size = {background->GetWidth(), background->GetHeight()};
  }
  // The updater captures the root pointer by value, so the callback reaches the control itself and
  // not a copy.
  holder.get_dimensions(
      "dimensions", size,
      boost::make_shared<properties::PropertyValueUpdater<const math::Dimensions2<int>&>>(
          [root](const math::Dimensions2<int>& d) { root->set_dimensions(d); }));
}

void make_header(tindra::StringSpot& header, const std::string& font_key, const std::wstring& text,
                 const std::string& position_key, tindra::TindraPropertyHolder& holder,
                 const std::string& property) {
  tindra::Skin* main = tindra::skin();
  header.set_font(main->font(font_key));
  header.set_color(Lark::Color(255, 255, 255, 255));
  header.set_text(text);
  header.set_dimensions(header.text_dimensions());
  math::Point2<int> corner = main->get_position(position_key);
  // Shifting left by half the width turns the skin's top-centre point into the top-left corner
  // that set_position takes; a point (400, 20) with a header 120 wide gives (340, 20).
  corner.x -= header.dimensions().width / 2;
  header.set_position(corner);
  tindra::StringSpot* spot = &header;
  // The property's default is the corner, not the centre, so a stored value also means a top-left
  // corner.
  holder.get_position(
      property, corner,
      boost::make_shared<properties::PropertyValueUpdater<const math::Point2<int>&>>(
          [spot](const math::Point2<int>& p) { spot->set_position(p); }));
}

}  // namespace vorna::petalis

#pragma once
// Layout steps shared by the game's pop-ups: the root control's size from the layout property
// "dimensions", and a header line placed by its top centre.
#include <string>

#include "vorna/math/Vector2.h"

namespace vorna::tindra {
class BasicScreen;
class StringSpot;
class TindraPropertyHolder;
}  // namespace vorna::tindra

namespace vorna::petalis {

// The root control takes the property "dimensions" of the holder (default: the size of its
// background picture, 800 by 600 without one), now and whenever the property changes.
void bind_screen_dimensions(tindra::BasicScreen& screen, tindra::TindraPropertyHolder& holder);

// A header line in opaque white: the font of the skin key (the skin's error when missing), its
// text, sized to the text, its top centre at the skin position of `position_key`. Then the
// property `property` of the holder (default: that top-left corner) places it, now and on change.
void make_header(tindra::StringSpot& header, const std::string& font_key, const std::wstring& text,
                 const std::string& position_key, tindra::TindraPropertyHolder& holder,
                 const std::string& property);

}  // namespace vorna::petalis

/*
 * Shows a single line of text through an owned string spot. A named control reads its text, font
 * and colour from the skin at its name, with the font at name + "/font", and the spot starts with
 * the control's size. On a resize the spot takes its text's size instead, and center moves the
 * spot to the middle of the control's width.
 */
#include "vorna/tindra/gui/StaticString.h"

#include <exception>

#include "vorna/properties/PropertyNames.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/StringSpot.h"

namespace vorna::tindra {

StaticString::StaticString() : spot_(std::make_unique<StringSpot>()) {}

StaticString::StaticString(Control* parent)
    : BasicStatic(parent, "", kLangPropertyManagerId), spot_(std::make_unique<StringSpot>()) {}

StaticString::StaticString(Control* parent, const std::string& name)
    : BasicStatic(parent, name, kLangPropertyManagerId), spot_(std::make_unique<StringSpot>()) {
  if (!name.empty()) read_skin(name);
}

StaticString::~StaticString() = default;

void StaticString::read_skin(const std::string& name) {
  // This is set before the skin check, so the spot has the control's size even without a skin.
  spot_->set_dimensions(dimensions());
  Skin* main = skin();
  if (main == nullptr) return;
  spot_->set_text(main->get_text(name));
  try {
    Lark::Font* font = main->get_font(name + "/font");
    // When get_font gives null, font() is asked instead; an exception from either lookup is caught
    // below and leaves the spot without a font.
    if (font == nullptr) font = main->font(name + "/font");
    spot_->set_font(font);
  } catch (const std::exception&) {
    // A missing font never stops a screen from being built; the line then draws nothing.
  }
  // The colour is read after the font block, so a missing font still leaves the colour set.
  spot_->set_color(main->get_color(name));
}

void StaticString::on_draw(Lark::Graphics* g) { spot_->draw(g); }

// The requested size is left as it is; only the spot is resized, to its text's size.
void StaticString::adjust_dimensions(math::Dimensions2<int>&) {
  spot_->set_dimensions(spot_->text_dimensions());
}

void StaticString::set_text(const std::wstring& text) { spot_->set_text(text); }
const std::wstring& StaticString::text() const { return spot_->text(); }
void StaticString::set_font(Lark::Font* font) { spot_->set_font(font); }
void StaticString::set_color(const Lark::Color& color) { spot_->set_color(color); }
math::Dimensions2<int> StaticString::text_dimensions() const { return spot_->text_dimensions(); }
StringSpot& StaticString::spot() const { return *spot_; }

void StaticString::center() {
  spot_->set_centered();
  // With a control 200 wide, the spot sits at x = 100 and its y is unchanged.
  spot_->set_position({dimensions().width / 2, spot_->position().y});
}

}  // namespace vorna::tindra

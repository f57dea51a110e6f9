/*
 * Shows the pulsing "press any key" line over a full 800 by 600 text area. Its font, two colours
 * and phase speed come from the skin through a PropertySpotHolder, and each read also registers an
 * updater, so later property changes reach the control. update swings the phase between 0 and 1
 * and mixes the colour from it, while clicks and key presses set the pressed flag.
 */
#include "petalis/effects/PressAnyKeyToContinueControl.h"

#include <algorithm>

#include <boost/make_shared.hpp>

#include "petalis/effects/FlyFlowersEffectLayer.h"
#include "vorna/properties/ValueUpdater.h"
#include "vorna/tindra/Input.h"
#include "vorna/tindra/gui/PropertySpotHolder.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::petalis {

PressAnyKeyToContinueControl::PressAnyKeyToContinueControl(tindra::Control* parent) {
  cover_parent(*this, parent);
  text_.set_dimensions({800, 600});
  text_.set_align(1);
  tindra::Skin* skin = tindra::skin();
  // Without that text in the skin the line stays empty.
  if (skin && skin->text_exists("root/level_fin/@press_any_key"))
    text_.set_text(skin->get_text("root/level_fin/@press_any_key"));
  holder_ = std::make_unique<tindra::PropertySpotHolder>(
      &text_, this, "root/game/press_any_key_to_continue", false, false);
  // The current font id is applied now; later changes arrive through the updater, which calls back
  // into this control.
  set_text_font(
      holder_->get_value("text_font", "",
                         boost::make_shared<properties::PropertyValueUpdater<std::string>>(
                             [this](const std::string& id) { set_text_font(id); })));
  // The member's initial colour is the default when the property is absent.
  start_ = holder_->get_color("start_color", start_, properties::make_value_updater(&start_));
  end_ = holder_->get_color("end_color", end_, properties::make_value_updater(&end_));
  dp_ = holder_->get_float("dp", dp_, properties::make_value_updater(&dp_));
  // Phase 0 starts at the start colour.
  text_.set_color(start_);
}

PressAnyKeyToContinueControl::~PressAnyKeyToContinueControl() = default;

void PressAnyKeyToContinueControl::set_text_font(const std::string& id) {
  tindra::Skin* skin = tindra::skin();
  Lark::Font* font = skin && !id.empty() ? skin->find_font(id) : nullptr;
  if (!font) return;
  text_.set_dimensions({800, 600});
  text_.set_font(font);
  text_.fit_to_text();
  // The holder takes the fitted size so that it matches the text's new font.
  if (holder_) holder_->set_dimensions(text_.dimensions());
}

void PressAnyKeyToContinueControl::update(float dt) {
  phase_ += dp_ * dt;
  // An overshoot is cut off at the bound rather than reflected: phase 0.9 with dp 1 and dt 0.3
  // becomes 1, and dp turns to −1.
  if (phase_ >= 1) {
    phase_ = 1;
    dp_ = -dp_;
  } else if (phase_ <= 0) {
    phase_ = 0;
    dp_ = -dp_;
  }
  // A red going from 255 to 0 at phase 0.5 gives 255 + int(−127.5 + 0.5) = 128.
  auto mix = [this](int from, int to) { return from + int(float(to - from) * phase_ + 0.5f); };
  text_.set_color(Lark::Color(mix(start_.mRed, end_.mRed), mix(start_.mGreen, end_.mGreen),
                              mix(start_.mBlue, end_.mBlue), mix(start_.mAlpha, end_.mAlpha)));
  // Redrawn on every update, since the colour changes each time.
  mark_dirty();
}

tindra::events::AcceptResult PressAnyKeyToContinueControl::on_filter_event(
    const tindra::events::Event& e) {
  tindra::events::AcceptResult result;
  // Only select presses and key presses are accepted.
  return result.set(dynamic_cast<const tindra::SelectPressEvent*>(&e) != nullptr ||
                    dynamic_cast<const tindra::KeyPressEvent*>(&e) != nullptr);
}

tindra::events::HandleResult PressAnyKeyToContinueControl::on_process_event(
    const tindra::events::Event& e) {
  if (dynamic_cast<const tindra::SelectPressEvent*>(&e) ||
      dynamic_cast<const tindra::KeyPressEvent*>(&e))
    pressed_ = true;
  return {};
}

void PressAnyKeyToContinueControl::on_draw(Lark::Graphics* g) { text_.draw(g); }

}  // namespace vorna::petalis

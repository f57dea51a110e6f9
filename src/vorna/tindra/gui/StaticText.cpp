/*
 * Shows wrapped text through an Impl that is itself the text spot and also holds the typing-effect
 * state and an optional property holder. A process-wide switch decides, at construction, whether a
 * named control binds its font and colour to properties or reads size, text, font and colour once
 * from the skin. The typing effect keeps a count of fully shown characters that grows by
 * characters_per_step every step_time seconds, and passes the fraction of the current step to the
 * spot for the appearing characters. The owner drives it through update_typing.
 */
#include "vorna/tindra/gui/StaticText.h"

#include <exception>

#include <boost/make_shared.hpp>

#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/ValueUpdater.h"
#include "vorna/tindra/gui/ControlPropertyHolder.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/TextSpot.h"

namespace vorna::tindra {

namespace {
// A function-local static, so the switch exists before its first use; it is a plain bool with no
// locking.
bool& property_holders_switch() {
  static bool on = false;
  return on;
}
}  // namespace

void set_static_text_property_holders(bool on) { property_holders_switch() = on; }
bool static_text_property_holders() { return property_holders_switch(); }

struct StaticText::Impl : TextSpot {
  std::unique_ptr<PropertyControlHolder> holder;
  bool typing = false;
  int characters_per_step = 0;
  int shown = 0;
  int appearing = 0;
  float fraction = 0;
  float accumulated = 0;
  float step_time = 0;
};

StaticText::StaticText() : impl_(std::make_unique<Impl>()) {}

StaticText::StaticText(Control* parent)
    : BasicStatic(parent, "", kLangPropertyManagerId), impl_(std::make_unique<Impl>()) {}

StaticText::StaticText(Control* parent, const std::string& name)
    : BasicStatic(parent, name, kLangPropertyManagerId), impl_(std::make_unique<Impl>()) {
  if (name.empty()) return;
  // The switch is read only here, so changing it affects only controls made afterwards.
  if (static_text_property_holders()) {
    bind_properties(name);
  } else {
    read_skin(name);
  }
}

void StaticText::bind_properties(const std::string& name) {
  // The holder is owned by impl_, so it is destroyed with the control.
  impl_->holder = std::make_unique<PropertyControlHolder>(this, name, false);
  PropertyControlHolder& holder = *impl_->holder;
  holder.get_value(
      "font", "",
      boost::make_shared<properties::PropertyValueUpdater<const std::string&>>(
          [this](const std::string& id) {
            Skin* main = skin();
            // An empty id or no skin clears the font rather than keeping the old one.
            impl_->set_font(main != nullptr && !id.empty() ? main->find_font(id) : nullptr);
          }));
  // The default colour is opaque black.
  holder.get_color("color", Lark::Color(0, 0, 0, 255),
                   boost::make_shared<properties::PropertyValueUpdater<const Lark::Color&>>(
                       [this](const Lark::Color& c) { impl_->set_color(c); }));
  const math::Dimensions2<int> size = holder.get_dimensions();
  impl_->set_dimensions(size);
  // The spot and the control both take the holder's size.
  set_dimensions(size);
}

StaticText::~StaticText() = default;

void StaticText::read_skin(const std::string& name) {
  Skin* main = skin();
  if (main == nullptr) return;
  const math::Dimensions2<int> size = main->get_dimensions(name);
  impl_->set_dimensions(size);
  set_dimensions(size);
  impl_->set_text(main->get_text(name));
  try {
    Lark::Font* font = main->get_font(name + "/font");
    // find_font is the fallback when get_font gives null. An exception from either is caught
    // below, and the spot keeps its earlier font.
    if (font == nullptr) font = main->find_font(name + "/font");
    impl_->set_font(font);
  } catch (const std::exception&) {
    // A missing font never stops a screen from being built; the text then draws nothing.
  }
  impl_->set_color(main->get_color(name));
}

void StaticText::on_draw(Lark::Graphics* g) { impl_->draw(g); }

void StaticText::adjust_dimensions(math::Dimensions2<int>& requested) {
  impl_->set_dimensions(requested);
}

void StaticText::set_text(const std::wstring& text) {
  impl_->set_text(text);
  // Restarting hides the new text and begins typing again from its first character.
  if (impl_->typing) restart_typing();
}

const std::wstring& StaticText::text() const { return impl_->text(); }
void StaticText::set_font(Lark::Font* font) { impl_->set_font(font); }
void StaticText::set_color(const Lark::Color& color) { impl_->set_color(color); }
TextSpot& StaticText::spot() const { return *impl_; }

void StaticText::fit_to_text() {
  // The spot first gets the control's current size, so the layout wraps at that width before the
  // control takes the fitted size.
  impl_->set_dimensions(dimensions());
  impl_->fit_to_text();
  set_dimensions(impl_->dimensions());
}

void StaticText::set_typing_effect(int characters_per_step, float step_seconds) {
  // A step of 0 turns the effect off, and so does a negative one, which would never end a step.
  impl_->typing = step_seconds > 0;
  impl_->characters_per_step = characters_per_step;
  impl_->step_time = step_seconds;
  // Turning the effect on starts it from zero.
  if (impl_->typing) restart_typing();
}

void StaticText::restart_typing() {
  Impl& s = *impl_;
  s.accumulated = 0;
  s.fraction = 0;
  s.shown = 0;
  // The block that fades in is fixed at one step's worth of characters.
  s.appearing = s.characters_per_step;
  s.set_shown_chars(0);
  s.set_appearing_chars(s.appearing, 0);
}

void StaticText::update_typing(float dt) {
  Impl& s = *impl_;
  if (!s.typing) return;
  s.accumulated += dt;
  // A loop rather than a single step, so a long frame catches up several steps. With step_time 0.1
  // and 3 characters per step, dt 0.35 adds 9 shown characters and leaves about 0.05, a fraction
  // of about 0.5. The strict < means a step ends only once its time is exceeded.
  while (s.step_time < s.accumulated) {
    s.accumulated -= s.step_time;
    // shown is not capped at the text length; the >= in all_characters_shown allows for this.
    s.shown += s.characters_per_step;
  }
  // This runs only while typing is on, so step_time is above 0 here.
  s.fraction = s.accumulated / s.step_time;
  s.set_shown_chars(s.shown);
  s.set_appearing_chars(s.appearing, s.fraction);
}

bool StaticText::all_characters_shown() const {
  return impl_->shown >= static_cast<int>(impl_->text().size());
}

void StaticText::show_all_characters() {
  impl_->shown = static_cast<int>(impl_->text().size());
  // The typing flag and timer stay as they are, so further updates keep adding to shown.
  impl_->set_shown_chars(impl_->shown);
}

}  // namespace vorna::tindra

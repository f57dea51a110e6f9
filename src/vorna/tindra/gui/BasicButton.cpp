/*
 * Turns cursor and primary-button events into the active and selected states, the click, sounds
 * and the hand cursor. on_filter_event and on_process_event both classify events through
 * cursor_kind, which caches one answer per event type for every button. Moves drive the active
 * state and, in own-cursor mode, the hand cursor. A press toggles selection, and the release
 * deselects and then calls the click. Each state change goes through a virtual hook that plays the
 * state sound. Hiding, disabling and destruction put back a hand cursor the button set itself.
 */
#include "vorna/tindra/gui/BasicButton.h"

#include <typeinfo>

#include "lark/LarkAppBase.h"
#include "lark/graphics/MemoryImage.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/tindra/SoundRegistry.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::tindra {

namespace {

constexpr int kArrowCursor = Lark::CURSOR_POINTER;
constexpr int kHandCursor = Lark::CURSOR_HAND;

enum class CursorKind { none, move, press, release, other };

// What a button makes of an event. Every button of every screen asks this of the same event in
// turn, so the answer for the last event type is kept (controls live on the main thread).
CursorKind cursor_kind(const events::Event& e) {
  // The cache is shared by every button and keyed by the event's dynamic type, so one answer
  // serves every event of that type.
  static const std::type_info* last_type = nullptr;
  static CursorKind last_kind = CursorKind::none;
  const std::type_info& type = typeid(e);
  if (&type == last_type) return last_kind;
  CursorKind kind = CursorKind::none;
  // The first match wins, so an event that is both a position event and a cursor event counts as a
  // move.
  if (dynamic_cast<const PositionEvent*>(&e) != nullptr) {
    kind = CursorKind::move;
  } else if (dynamic_cast<const SelectPressEvent*>(&e) != nullptr) {
    kind = CursorKind::press;
  } else if (dynamic_cast<const SelectReleaseEvent*>(&e) != nullptr) {
    kind = CursorKind::release;
  } else if (dynamic_cast<const CursorEvent*>(&e) != nullptr) {
    kind = CursorKind::other;
  }
  last_type = &type;
  last_kind = kind;
  return kind;
}

}  // namespace

// active follows the cursor, selected follows the press. own_cursor chooses who drives the hand,
// and cursor_set records that this button set it.
struct BasicButton::Impl {
  boost::function<void()> click;
  boost::function<void(bool)> activate;
  bool selected = false;
  bool active = false;
  boost::shared_ptr<Lark::Image> input_mask;
  std::string sound_path;
  boost::function<void(const std::string&)> sound;
  bool own_cursor = false;
  bool cursor_set = false;
};

BasicButton::BasicButton() : impl_(std::make_unique<Impl>()) { set_finger_cursor(true); }

BasicButton::BasicButton(Control* parent, const std::string& path)
    : Control(parent, path, kLangPropertyManagerId), impl_(std::make_unique<Impl>()) {
  read_skin(path);
  set_finger_cursor(true);
}

BasicButton::~BasicButton() { restore_cursor(); }

void BasicButton::read_skin(const std::string& path) {
  Skin* main = skin();
  if (main == nullptr || path.empty()) return;
  if (Lark::Image* mask = main->find_image(path + "/input_mask")) {
    // The mask is copied into a memory image so that its pixels can be read in hit_test.
    impl_->input_mask = boost::shared_ptr<Lark::Image>(copy_to_memory_image(mask).release());
  }
  // The sound path is taken only when the skin gives "path" under "<path>/sound".
  if (main->value_exist(path + "/sound", "path"))
    impl_->sound_path = main->get_path(path + "/sound");
}

void BasicButton::restore_cursor() {
  // Only the button that set the hand puts the arrow back.
  if (!impl_->own_cursor || !impl_->cursor_set) return;
  impl_->cursor_set = false;
  if (Lark::gAppBase != nullptr) Lark::gAppBase->SetCursor(kArrowCursor);
}

bool BasicButton::hit_test(const math::Point2<int>& point) {
  if (!Control::hit_test(point)) return false;
  Lark::Image* mask = impl_->input_mask.get();
  if (mask == nullptr) return true;
  const math::Point2<int> origin = absolute_position();
  const int x = point.x - origin.x;
  // Mask coordinates are relative to the control's absolute position.
  const int y = point.y - origin.y;
  // A point of the control that the mask does not cover is a miss.
  if (x >= mask->GetWidth() || y >= mask->GetHeight()) return false;
  return mask->get_pixel(x, y).mAlpha != 0;
}

boost::shared_ptr<Tooltip> BasicButton::tooltip() {
  return impl_->active ? Control::tooltip() : boost::shared_ptr<Tooltip>();
}

events::AcceptResult BasicButton::on_filter_event(const events::Event& e) {
  // Every cursor event is accepted, including those of kind other, which on_process_event then
  // ignores.
  return events::AcceptResult().set(cursor_kind(e) != CursorKind::none);
}

events::HandleResult BasicButton::on_process_event(const events::Event& e) {
  events::HandleResult handled;
  const CursorKind kind = cursor_kind(e);
  if (kind == CursorKind::none || kind == CursorKind::other) return handled;
  // Every kind left is a cursor event.
  const math::Point2<int> cursor = static_cast<const CursorEvent&>(e).position();
  if (kind == CursorKind::move) {
    const bool over = hit_test(cursor);
    // An event another control already processed makes this button inactive, even when the cursor
    // is over it.
    const bool free = e.processed_by() == nullptr;
    if (over && free) {
      if (!impl_->active) {
        impl_->active = true;
        on_activated();
      }
      handled.set(true);
    } else if (impl_->active) {
      impl_->active = false;
      on_deactivated();
    }
    if (impl_->own_cursor) {
      if (over && free) {
        Lark::LarkAppBase* app = Lark::gAppBase;
        // Skips setting the cursor again while the hand this button set is still shown.
        if (app != nullptr && !(impl_->cursor_set && app->GetCursor() == kHandCursor)) {
          app->SetCursor(kHandCursor);
          impl_->cursor_set = true;
        }
      } else {
        restore_cursor();
      }
    }
    return handled;
  }
  if (kind == CursorKind::press) {
    // A second press on a selected button deselects it.
    if (e.processed_by() != nullptr || !hit_test(cursor)) return handled;
    if (!impl_->selected) {
      impl_->selected = true;
      on_selected();
    } else {
      impl_->selected = false;
      on_deselected();
    }
    return handled.set(true);
  }
  // A select release.
  if (!impl_->selected) return handled;
  // The deselect hook runs before the click, but the flag is cleared after it, so is_selected() is
  // still true during the click.
  on_deselected();
  if (hit_test(cursor) && impl_->click) {
    // The click may destroy the button (closing its screen); then nothing more is touched.
    VitalityObserver alive(*this);
    impl_->click();
    if (!alive.is_alive()) return handled.set(true);
  }
  impl_->selected = false;
  return handled.set(true);
}

void BasicButton::on_visibility_changed() {
  if (!is_visible()) restore_cursor();
}

void BasicButton::on_enabled_changed() {
  // Disabling clears the active state, but the selection is left as it is.
  if (is_enabled()) return;
  if (impl_->active) {
    impl_->active = false;
    on_deactivated();
  }
  restore_cursor();
}

void BasicButton::on_selected() { play_state_sound("selected"); }
void BasicButton::on_deselected() { play_state_sound("deselected"); }

void BasicButton::on_activated() {
  play_state_sound("activated");
  if (impl_->activate) impl_->activate(true);
}

void BasicButton::on_deactivated() {
  play_state_sound("deactivated");
  if (impl_->activate) impl_->activate(false);
}

void BasicButton::play_state_sound(const std::string& state) {
  if (impl_->sound_path.empty()) {
    // Without a path, the sound function receives the bare state name.
    if (impl_->sound) impl_->sound(state);
    return;
  }
  static const std::string kPlaceholder = "%state%";
  std::string path = impl_->sound_path;
  for (size_t at = path.find(kPlaceholder); at != std::string::npos;
       at = path.find(kPlaceholder, at + state.size())) {
    path.replace(at, kPlaceholder.size(), state);
  }
  if (impl_->sound) {
    impl_->sound(path);
  } else {
    play_sound(path, false, true);
  }
}

void BasicButton::set_on_click(const boost::function<void()>& click) { impl_->click = click; }
void BasicButton::set_activate_function(const boost::function<void(bool)>& activate) {
  impl_->activate = activate;
}
void BasicButton::set_sound_function(const boost::function<void(const std::string&)>& sound) {
  impl_->sound = sound;
}
void BasicButton::set_sound_path(const std::string& path) { impl_->sound_path = path; }
const std::string& BasicButton::sound_path() const { return impl_->sound_path; }
bool BasicButton::is_selected() const { return impl_->selected; }
bool BasicButton::is_active() const { return impl_->active; }
bool BasicButton::uses_own_cursor() const { return impl_->own_cursor; }

void BasicButton::use_own_cursor() {
  // Turning the widget's hand off keeps two mechanisms from setting the cursor.
  set_finger_cursor(false);
  impl_->own_cursor = true;
}

void BasicButton::use_widget_cursor() {
  set_finger_cursor(true);
  impl_->own_cursor = false;
}

void BasicButton::set_input_mask(const boost::shared_ptr<Lark::Image>& mask) {
  if (mask) {
    use_own_cursor();
  } else {
    // A null mask turns the widget's hand on again and leaves the own-cursor flag as it is.
    set_finger_cursor(true);
  }
  impl_->input_mask = mask;
}

void BasicButton::set_selected(bool selected) {
  if (selected == impl_->selected) return;
  impl_->selected = selected;
  if (selected) {
    on_selected();
    // Selecting this way calls the click at once, unlike the event path, which clicks on release.
    if (impl_->click) impl_->click();
  } else {
    on_deselected();
  }
}

void BasicButton::deselect() {
  if (!impl_->selected) return;
  impl_->selected = false;
  on_deselected();
}

int BasicButton::state_index() const {
  // Disabled outranks selected, and selected outranks active.
  if (!is_enabled()) return 3;
  if (impl_->selected) return 2;
  return impl_->active ? 1 : 0;
}

}  // namespace vorna::tindra

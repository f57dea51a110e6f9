/*
 * Connects the screen stack to the framework's widget manager. Adding a basic screen attaches its
 * shade and its control's widget, and removing the top one detaches them; other screens are
 * ignored. process_message first keeps the tooltip current. Then, only while no command is
 * pending, it translates the message and delivers each event to the controls that accept it,
 * deepest and topmost first. A ChangeScreenEffect, when set, hears of commands, removals and
 * calculation steps and can hold is_ready false. Cursor and display settings go through the widget
 * manager's app and do nothing without one.
 */
#include "vorna/tindra/ScreenSystem.h"

#include <algorithm>
#include <utility>

#include "lark/LarkAppBase.h"
#include "lark/widgets/WidgetManager.h"
#include "vorna/Log.h"
#include "vorna/tindra/App.h"
#include "vorna/tindra/BasicScreen.h"
#include "vorna/tindra/ChangeScreenEffect.h"
#include "vorna/tindra/InputTranslation.h"
#include "vorna/tindra/gui/Control.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace vorna::tindra {

namespace {

// The first tooltip of the subtree under the point: the topmost child's first, else the
// control's own (which may be empty). Hidden and disabled controls and misses give none.
boost::shared_ptr<Tooltip> find_tooltip(Control* control, const math::Point2<int>& point) {
  // A hidden or disabled control hides its whole subtree, and a miss stops the descent, so
  // children outside their parent's area are never asked.
  if (!control->is_visible() || !control->is_enabled() || !control->hit_test(point)) return {};
  const Lark::WidgetContainer::WidgetList& children = control->widget()->GetChildren();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    Control* child = Control::from_widget(*it);
    if (child == nullptr) continue;
    if (boost::shared_ptr<Tooltip> found = find_tooltip(child, point)) return found;
  }
  return control->tooltip();
}

BasicScreen* basic_screen(screens::Screen* screen) { return dynamic_cast<BasicScreen*>(screen); }

}  // namespace

ScreenSystem::ScreenSystem(Lark::WidgetManager* widget_manager, ResourceManager* resource_manager)
    : widget_manager_(widget_manager), resource_manager_(resource_manager) {
  // Room for the list that deliver reuses, so early deliveries do not grow it.
  collected_.reserve(64);
}

ScreenSystem::~ScreenSystem() {
  // Detaches the change effect first, so it is no longer attached while the screens are released.
  set_change_effect({});
  release_owned_screens();
  tooltip_.reset();
}

Lark::WidgetManager* ScreenSystem::widget_manager() const { return widget_manager_; }
ResourceManager* ScreenSystem::resource_manager() const { return resource_manager_; }
Input& ScreenSystem::input() { return input_; }
int ScreenSystem::modal_count() const { return static_cast<int>(modal_screens_.size()); }

void ScreenSystem::forget_screen(const screens::Screen* screen) {
  std::erase(modal_screens_, screen);
}
events::Event* ScreenSystem::current_event() const { return current_event_; }
const boost::shared_ptr<Tooltip>& ScreenSystem::shown_tooltip() const { return tooltip_; }

// ---- Screens ------------------------------------------------------------------------------------

void ScreenSystem::add_screen(screens::Screen* screen) {
  BasicScreen* basic = basic_screen(screen);
  // A screen that is not a BasicScreen is neither shown nor counted as modal.
  if (basic == nullptr) return;
  basic->attach_shade();
  widget_manager_->AddWidget(basic->control()->widget());
  basic->start_push_effect();
}

void ScreenSystem::add_modal_screen(screens::Screen* screen) {
  BasicScreen* basic = basic_screen(screen);
  if (basic == nullptr) return;
  basic->attach_shade();
  widget_manager_->AddWidget(basic->control()->widget());
  // Counted here; remove_top_screen and forget_screen take it out again.
  modal_screens_.push_back(screen);
  basic->start_push_effect();
}

void ScreenSystem::remove_top_screen() {
  // The effect hears of the removal before the BasicScreen check, so it is told even for other
  // screens.
  if (change_effect_) change_effect_->on_top_screen_removed();
  BasicScreen* basic = basic_screen(top_screen());
  if (basic == nullptr) return;
  widget_manager_->RemoveWidget(basic->control()->widget());
  basic->detach_shade();
  std::erase(modal_screens_, top_screen());
  basic->on_removed();
}

void ScreenSystem::set_change_effect(const boost::shared_ptr<ChangeScreenEffect>& effect) {
  // Setting the same effect again does nothing, so it is not detached and reattached.
  if (effect == change_effect_) return;
  if (change_effect_) change_effect_->attach_to(nullptr);
  change_effect_ = effect;
  if (change_effect_) change_effect_->attach_to(this);
}

void ScreenSystem::on_command_executed() {
  if (change_effect_) change_effect_->on_command_executed();
  // The screen now on top, for the developer's log (silent unless the log settings raise it):
  // the figures of the program wait for the screen they measure.
  const BasicScreen* top = basic_screen(top_screen());
  // Logged only when a different basic screen comes on top.
  if (top != nullptr && top != logged_top_) {
    logged_top_ = top;
    channel::screen_system().line()
        << "on top: " << (top->skin_path().empty() ? "(no skin path)" : top->skin_path())
        << std::endl;
  }
}

void ScreenSystem::on_calculate() {
  // Advances the effect by the app's step time in seconds, or by 0 when there is no app.
  if (change_effect_) change_effect_->update(step_seconds());
}

bool ScreenSystem::is_ready() { return !change_effect_ || change_effect_->is_ready(); }

void ScreenSystem::place_screens() {
  for (screens::Screen* screen : stack()) {
    if (BasicScreen* basic = basic_screen(screen)) basic->place_control();
  }
}

void ScreenSystem::on_window_message(uint32_t, uint32_t, int32_t) {}

// ---- Messages and delivery
// ------------------------------------------------------------------------

math::Point2<int> ScreenSystem::mapped_point(int32_t lparam) const {
  math::Point2<int> p = message_position(lparam);
  widget_manager_->MapMousePosition(p.x, p.y);
  return p;
}

void ScreenSystem::process_message(uint32_t message, uint32_t wparam, int32_t lparam) {
  // Tooltip tracking runs for every message, even while delivery is skipped.
  if (message == kMessageMouseMove || message == kMessageNonClientMouseMove) {
    on_pointer_moved(lparam);
  } else if (message == kMessageMouseHover) {
    on_hover(lparam);
  }
  // Events are made only while no command waits, so no input reaches screens that are about to
  // change; on_window_message is called either way.
  if (commands_empty()) {
    translate_message(
        WindowMessage{message, wparam, lparam}, input_,
        [this](events::Event& event) { deliver(event); },
        [this](math::Point2<int> p) {
          widget_manager_->MapMousePosition(p.x, p.y);
          return p;
        });
  }
  on_window_message(message, wparam, lparam);
}

void ScreenSystem::collect(Control* control, const events::Event& event,
                           std::vector<Collected>& out) {
  if (!control->is_enabled() || !control->is_visible()) return;
  const Lark::WidgetContainer::WidgetList& children = control->widget()->GetChildren();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (Control* child = Control::from_widget(*it)) collect(child, event, out);
  }
  // Children are collected before their parent, topmost first, so the deepest topmost control
  // handles the event first.
  if (control->filter_event(event).value()) {
    out.push_back(Collected{VitalityObserver(*control), control});
  }
}

void ScreenSystem::deliver(events::Event& event) {
  if (!commands_empty()) return;
  // The kept storage of the list; a handler that delivers again gets a list of its own.
  std::vector<Collected> list;
  // Takes over the kept storage; a nested deliver from a handler finds collected_ empty and builds
  // its own list.
  list.swap(collected_);
  list.clear();
  events::Event* outer = current_event_;
  // Saved and restored, so a nested delivery leaves the outer event current again.
  current_event_ = &event;
  const Lark::WidgetContainer::WidgetList& tops = widget_manager_->GetChildren();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    if (Control* control = Control::from_widget(*it)) collect(control, event, list);
  }
  event.set_processed_by(nullptr);
  for (Collected& entry : list) {
    // Skips controls destroyed by an earlier handler in this loop.
    if (!entry.observer.is_alive()) continue;
    // Taken before the call: a handler may destroy its own control; the event still counts as
    // handled (later controls only compare the handler with null).
    Lark::Widget* handler = entry.control->widget();
    const events::HandleResult result = entry.control->process_event(event);
    // Only the first control that reports handling is recorded, yet every collected control is
    // still called.
    if (result.value() && event.processed_by() == nullptr) event.set_processed_by(handler);
  }
  list.clear();
  current_event_ = outer;
  // Keeps the larger buffer for the next delivery, since a nested call may have left its own in
  // collected_.
  if (list.capacity() > collected_.capacity()) collected_.swap(list);
}

// ---- Tooltips
// -------------------------------------------------------------------------------------

void ScreenSystem::take_tooltip_down(bool call_hook) {
  boost::shared_ptr<Tooltip> tooltip;
  // Cleared before on_hidden runs, so the hook sees no shown tooltip.
  tooltip.swap(tooltip_);
  if (tooltip && call_hook) tooltip->on_hidden();
  tooltip.reset();
  widget_manager_->ClearPopup();
}

void ScreenSystem::on_pointer_moved(int32_t lparam) {
  if (!tooltip_) return;
  // The pointer leaving the tooltip's own area takes it down.
  if (!tooltip_->hit_test(mapped_point(lparam))) take_tooltip_down(true);
}

void ScreenSystem::on_hover(int32_t lparam) {
  // When the popup was cleared elsewhere, the tooltip is forgotten without calling its hook.
  if (tooltip_ && widget_manager_->mPopupWidget == nullptr) tooltip_.reset();
  const math::Point2<int> point = mapped_point(lparam);
  if (tooltip_ && tooltip_->hit_test(point)) return;
  boost::shared_ptr<Tooltip> found;
  const Lark::WidgetContainer::WidgetList& tops = widget_manager_->GetChildren();
  // Top-level widgets are searched from the back, and the search ends at the first screen root,
  // even when that root has no tooltip.
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    Control* control = Control::from_widget(*it);
    if (control == nullptr) continue;
    found = find_tooltip(control, point);
    // Screens below the topmost one never show tooltips.
    if (found || control->impl()->root_of_screen != nullptr) break;
  }
  if (!found) {
    if (tooltip_) {
      take_tooltip_down(true);
    } else {
      widget_manager_->ClearPopup();
    }
    return;
  }
  tooltip_ = found;
  // Clearing the popup first makes the new tooltip's widget the only popup.
  widget_manager_->ClearPopup();
  widget_manager_->SetPopup(found->widget());
  place_tooltip(*found, point.x, point.y);
}

void ScreenSystem::place_tooltip(Tooltip& tooltip, int x, int y) {
  const math::Dimensions2<int> size = tooltip.dimensions();
  int width = widget_manager_->mWidth;
  if (Lark::LarkAppBase* app = widget_manager_->GetApp()) width = app->mWidth;
  // Centred on x, then kept inside the width: 100 wide at x = 790 in an 800 area gives 740, moved
  // to 700.
  int left = std::max(x - size.width / 2, 0);
  if (left + size.width > width) left = width - size.width;
  // The bottom edge sits 2 pixels below the pointer, kept at or below the top: 40 high at y = 10
  // gives top 0.
  const int top = std::max(y + 2 - size.height, 0);
  const math::Point2<int>& offset = tooltip.offset();
  tooltip.set_position({left - offset.x, top - offset.y});
}

// ---- Framework settings -------------------------------------------------------------------------

void ScreenSystem::set_cursor(int number) {
  Lark::LarkAppBase* app = widget_manager_->GetApp();
  // SetCursor is called only when the number differs from the current cursor.
  if (app != nullptr && app->GetCursor() != number) app->SetCursor(number);
}

void ScreenSystem::show_wait_cursor(bool done) {
  Lark::LarkAppBase* app = widget_manager_->GetApp();
  if (app == nullptr) return;
  if (done) {
    // Restores the cursor saved by the most recent call with done false.
    app->SetCursor(saved_cursor_);
  } else {
    saved_cursor_ = app->GetCursor();
    app->SetCursor(Lark::CURSOR_WAIT);
  }
}

int ScreenSystem::cursor() const {
  const Lark::LarkAppBase* app = widget_manager_->GetApp();
  return app != nullptr ? app->GetCursor() : 0;
}

bool ScreenSystem::is_windowed() const {
  const Lark::LarkAppBase* app = widget_manager_->GetApp();
  // Without an app the system reports windowed.
  return app == nullptr || app->mIsWindowed;
}

void ScreenSystem::use_image_cursors(bool on) {
  if (Lark::LarkAppBase* app = widget_manager_->GetApp()) app->UseImageCursors(on);
}

bool ScreenSystem::image_cursors_used() const {
  const Lark::LarkAppBase* app = widget_manager_->GetApp();
  return app != nullptr && app->mCustomCursorsEnabled;
}

bool ScreenSystem::is_hardware_drawing() const {
  const Lark::LarkAppBase* app = widget_manager_->GetApp();
  return app != nullptr && app->IsHardwareDrawing();
}

float ScreenSystem::step_seconds() const {
  const App* app = App::instance();
  // Milliseconds to seconds: a 10 ms step gives 0.01.
  return app != nullptr ? float(app->step_time_ms()) / 1000.0f : 0.0f;
}

void ScreenSystem::show_tooltip(const boost::shared_ptr<Tooltip>& tooltip) {
  if (!tooltip) return;
  // Unlike on_hover, this does not position the tooltip.
  tooltip_ = tooltip;
  widget_manager_->ClearPopup();
  widget_manager_->SetPopup(tooltip->widget());
}

void ScreenSystem::hide_tooltip() {
  if (tooltip_) take_tooltip_down(true);
}

void ScreenSystem::set_display_mode(bool windowed, bool hardware_drawing) {
  Lark::LarkAppBase* app = widget_manager_->GetApp();
  if (app == nullptr) return;
  // No mode change is made when both settings already match.
  if (app->mIsWindowed == windowed && app->IsHardwareDrawing() == hardware_drawing) return;
  app->ChangeDisplayMode(windowed, hardware_drawing, false);
}

}  // namespace vorna::tindra

#pragma once
// The toolkit's screen system: the screen stack (vorna/screens/ScreenSystem.h) bound to the
// framework's widget manager. It puts a basic screen's widgets into the widget tree when the
// screen is pushed and takes them out when it is popped, counts the modal screens, turns the
// window messages the application queued into input events and delivers each to the controls,
// and shows a tooltip when the cursor rests.
//
// Delivery of one event has two phases. The filter phase walks the widget manager's top-level
// widgets from the topmost down and, inside each, the child controls from the topmost down,
// children before their parent; a hidden or disabled control is skipped with its subtree, and
// every control whose filter_event accepts is collected. The process phase then gives the event
// to every collected control in that order, skipping those an earlier handler destroyed; the
// first control that reports the event handled is recorded in it (Event::processed_by). While
// any screen command is queued, messages are dropped.
#include <vector>

#include <boost/shared_ptr.hpp>

#include "vorna/screens/ScreenSystem.h"
#include "vorna/tindra/Input.h"
#include "vorna/tindra/gui/Vitality.h"

namespace Lark {
class WidgetManager;
}

namespace vorna::tindra {

class ChangeScreenEffect;
class Control;
class ResourceManager;
class Tooltip;

// The window messages the screen system looks at besides the input messages.
enum : uint32_t {
  kMessageNonClientMouseMove = 0x00A0,
  kMessageMouseMove = 0x0200,
  kMessageMouseHover = 0x02A1,
};

class ScreenSystem : public screens::ScreenSystem {
 public:
  ScreenSystem(Lark::WidgetManager* widget_manager, ResourceManager* resource_manager);
  ~ScreenSystem() override;

  // Translates one window message into its events and delivers them (nothing while a screen
  // command is queued), handles the tooltip, then calls on_window_message.
  void process_message(uint32_t message, uint32_t wparam, int32_t lparam);
  void process_message(const WindowMessage& message) {
    process_message(message.message, message.wparam, message.lparam);
  }
  // Delivers one event in the two phases (nothing while a screen command is queued).
  void deliver(events::Event& event);

  // place_control of every basic screen on the stack, bottom first.
  virtual void place_screens();
  // Called after every processed message; empty.
  virtual void on_window_message(uint32_t message, uint32_t wparam, int32_t lparam);

  Lark::WidgetManager* widget_manager() const;
  ResourceManager* resource_manager() const;
  Input& input();
  // Modal screens attached now.
  int modal_count() const;
  // A basic screen being destroyed: it no longer counts as attached.
  void forget_screen(const screens::Screen* screen);
  // The event being delivered, or null.
  events::Event* current_event() const;

  // The framework's cursor, when the number differs from the current one.
  void set_cursor(int number);
  // Changes the display mode unless the framework already runs with these values.
  void set_display_mode(bool windowed, bool hardware_drawing);
  bool hardware_drawing_available() const { return true; }

  // The framework's cursor and display state; without an application the cursor is 0, the
  // display windowed and drawn in software.
  // false: keeps the current cursor and shows the wait cursor (11); true: the kept one again.
  void show_wait_cursor(bool done);
  int cursor() const;
  bool is_windowed() const;
  void use_image_cursors(bool on);
  bool image_cursors_used() const;
  bool is_hardware_drawing() const;
  // Bit 30 of a key message's lparam: the key was already down (a repeat).
  static bool key_repeat_flag(int32_t lparam) { return (uint32_t(lparam) & (1u << 30)) != 0; }
  // The toolkit application's current step in seconds; 0 without one.
  float step_seconds() const;

  // Makes the tooltip the widget manager's popup without moving it; hide_tooltip takes the
  // shown one down (its hidden hook runs).
  void show_tooltip(const boost::shared_ptr<Tooltip>& tooltip);
  void hide_tooltip();
  // The effect played across screen changes; none unless one is set. Setting one (or none)
  // takes the previous one away, ending a change it was playing.
  const boost::shared_ptr<ChangeScreenEffect>& change_effect() const { return change_effect_; }
  void set_change_effect(const boost::shared_ptr<ChangeScreenEffect>& effect);

  // Centres the tooltip above the point, its bottom 2 pixels below it, kept inside the
  // application's width and below the top edge, minus the tooltip's offset.
  void place_tooltip(Tooltip& tooltip, int x, int y);
  const boost::shared_ptr<Tooltip>& shown_tooltip() const;

 protected:
  void add_screen(screens::Screen* screen) override;
  void add_modal_screen(screens::Screen* screen) override;
  void remove_top_screen() override;
  // Forwarded to the change effect when one is set: its command notice, its per-frame update
  // with step_seconds and its readiness (ready without one).
  void on_command_executed() override;
  void on_calculate() override;
  bool is_ready() override;

 private:
  struct Collected {
    VitalityObserver observer;
    Control* control;
  };

  void collect(Control* control, const events::Event& event, std::vector<Collected>& out);
  void on_pointer_moved(int32_t lparam);
  void on_hover(int32_t lparam);
  void take_tooltip_down(bool call_hook);
  math::Point2<int> mapped_point(int32_t lparam) const;

  Lark::WidgetManager* widget_manager_;
  ResourceManager* resource_manager_;
  Input input_;
  std::vector<Collected> collected_;
  events::Event* current_event_ = nullptr;
  std::vector<const screens::Screen*> modal_screens_;
  boost::shared_ptr<Tooltip> tooltip_;
  boost::shared_ptr<ChangeScreenEffect> change_effect_;
  int saved_cursor_ = 0;
  // The top screen last named on the log (compared only, never used).
  const void* logged_top_ = nullptr;
};

}  // namespace vorna::tindra

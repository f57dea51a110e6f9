#pragma once
// The base of every button: it follows the cursor (active while the cursor is over it) and the
// primary button (selected from a press on it until the release), plays a sound for each change
// of state, may drive the hand cursor itself from its hit test, and calls its click function
// when a press on it is released over it. It draws nothing; the derived buttons do.
//
//   state         event          condition                        next          hook
//   not active    cursor move    over the button, event unhandled  active        on_activated
//   active        cursor move    not over, or handled by another   not active    on_deactivated
//   active        disabled                                         not active    on_deactivated
//   not selected  select press   over the button, event unhandled  selected      on_selected
//   selected      select press   over the button, event unhandled  not selected  on_deselected
//   selected      select release any                               not selected  on_deselected,
//                                                                                then the click
//                                                                                when over it
//
// State sounds: the sound path with every "%state%" replaced by "selected", "deselected",
// "activated" or "deactivated", played through the sound registry (or given to the sound
// function when one is set).
#include <memory>
#include <string>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "vorna/tindra/gui/Control.h"

namespace Lark {
class Image;
}

namespace vorna::tindra {

class BasicButton : public Control {
 public:
  // An unnamed button with the widget's hand cursor.
  BasicButton();
  // Reads its input mask ("<path>/input_mask") and sound ("<path>/sound") from the skin.
  BasicButton(Control* parent, const std::string& path);
  // Puts the arrow back when it had set the hand cursor itself.
  ~BasicButton() override;

  // Without a mask, the control's test; with one, also a pixel of the mask that is not fully
  // transparent (a point beyond the mask misses).
  bool hit_test(const math::Point2<int>& point) override;
  // The control's tooltip while active.
  boost::shared_ptr<Tooltip> tooltip() override;
  // Cursor events.
  events::AcceptResult on_filter_event(const events::Event& e) override;
  events::HandleResult on_process_event(const events::Event& e) override;
  void on_visibility_changed() override;
  void on_enabled_changed() override;

  virtual void on_selected();
  virtual void on_deselected();
  virtual void on_activated();
  virtual void on_deactivated();

  void set_on_click(const boost::function<void()>& click);
  void set_activate_function(const boost::function<void(bool)>& activate);
  void set_sound_function(const boost::function<void(const std::string&)>& sound);
  void set_sound_path(const std::string& path);
  const std::string& sound_path() const;
  bool is_selected() const;
  bool is_active() const;
  // The button sets the hand cursor itself from its hit test instead of the widget's flag.
  void use_own_cursor();
  void use_widget_cursor();
  bool uses_own_cursor() const;
  // A non-null mask also switches to the own cursor, a null one back to the widget's.
  void set_input_mask(const boost::shared_ptr<Lark::Image>& mask);
  // True selects (and clicks), false deselects; nothing when unchanged.
  void set_selected(bool selected);
  void deselect();
  // 0 normal, 1 active, 2 selected, 3 disabled.
  int state_index() const;

 protected:
  void play_state_sound(const std::string& state);

 private:
  void read_skin(const std::string& path);
  void restore_cursor();

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vorna::tindra

#pragma once
// The toolkit's screen: a screen of the stack with a skin path (also the name of its resource
// group), a root control that every other control of the screen hangs below, a full-screen
// shade drawn under it while it is a modal screen, and optional push and pop transition
// effects. Every game screen derives from it and fills the root control in its constructor.
//
// The shade's alpha is 128 / (modal screens attached + 1), counted when the screen is built:
// 128 for the first dialog, 64 for a dialog over a dialog.
#include <memory>
#include <string>

#include "vorna/math/Vector2.h"
#include "vorna/screens/ScreenSystem.h"

namespace Lark {
class Graphics;
}

namespace vorna::tindra {

class Control;
class ScreenEffect;
class ScreenSystem;
class StaticFillRect;

class BasicScreen : public screens::Screen {
 public:
  // Loads the path's resource group (a failure propagates) unless the path is empty, and makes
  // the root ScreenControl.
  BasicScreen(ScreenSystem& system, const std::string& skin_path);
  // Adopts the given root control instead.
  BasicScreen(ScreenSystem& system, const std::string& skin_path, std::unique_ptr<Control> root);
  ~BasicScreen() override;

  // The screen stack's hooks.
  void on_activate() override;
  void on_deactivate() override;
  void on_show() override;
  // Advances the push and pop effects; a screen that overrides it calls this one.
  void on_calculate() override;

  // What the screen system calls when it attaches and detaches the screen.
  virtual void attach_shade();
  virtual void start_push_effect();
  virtual void detach_shade();
  virtual void on_removed() {}
  // Modal: centred on the logical screen; otherwise at minus the view offset.
  virtual void place_control();
  // Called by the root control for input that nothing on the screen handled, while the screen
  // is the top screen.
  virtual void on_escape() {}
  virtual void on_enter() {}
  virtual void on_select_press() {}
  // Called by the root control after its background.
  virtual void draw(Lark::Graphics* g) { (void)g; }
  virtual void on_cursor_move(int x, int y) {
    (void)x;
    (void)y;
  }
  // The effects; null for none. The screen does not own them.
  virtual ScreenEffect* create_push_effect() { return nullptr; }
  virtual void on_push_effect_finished() {}
  virtual ScreenEffect* create_pop_effect() { return nullptr; }
  virtual void on_pop_effect_finished() {}

  // The root control; raises "There is no control installed." without one.
  Control* control() const;
  const std::string& skin_path() const;
  math::Dimensions2<int> control_dimensions() const;
  ScreenSystem& screen_system() const;
  // The shade (when modal) and the root control.
  void set_visible(bool visible);
  void hide() { set_visible(false); }
  // The shade becomes black at trunc(alpha * 255 + 0.5).
  void set_shade_alpha(float alpha);
  // The same with the alpha as a byte (clamped to 0..255).
  void set_shade_alpha_byte(int alpha);
  float shade_alpha() const;
  // Off: neither the root control's widget tree nor the shade takes the mouse; on again: both
  // do. (Activation gives the root control every widget flag back.)
  void set_mouse_off(bool off);
  // While active, the screen is redrawn in every update (the default), or, when off, only where
  // a control marked itself dirty: for screens whose controls all mark what they change, so that
  // a still screen draws nothing new. Then a change draws the screens below it again too (its
  // root control counts as see-through), so a pop-up and its shade never blend over themselves.
  void set_redrawn_each_update(bool redrawn);
  bool redrawn_each_update() const;
  // Whether the control hosting the running effect is in the widget tree.
  bool effect_control_attached() const;
  StaticFillRect* shade() const;
  // Plays the pop effect when the screen makes one (the screen pops itself when it ends);
  // otherwise queues a pop when pop_now.
  void close(bool pop_now);

 private:
  void common_setup();
  int active_widget_flags() const;
  void start_effect(ScreenEffect* effect);
  void end_effect(ScreenEffect* effect);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vorna::tindra

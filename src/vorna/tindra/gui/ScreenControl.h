#pragma once
// The root control of every basic screen: a named control of the language property manager at
// the screen's skin path, below which every other control of the screen hangs. It draws the
// screen's background (an image or a 3-D animation chosen from the two skins), lets the screen
// draw itself on top, takes part in input as the last control of its screen (it accepts every
// event), and turns a select press and the Return and Escape keys that nothing on the screen
// handled into the screen's hooks. It also owns the screen's inactive-screen drawer.
#include <string>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "vorna/tindra/gui/Control.h"

namespace Lark {
class Image;
}

namespace vorna::tindra {

class BasicScreen;
class InactiveScreenDrawer;

namespace a3d {
class AnimationRender;
}

// Makes the inactive-screen drawer of a screen (empty when the screen gets none). The
// application installs its maker; without one no screen gets a drawer.
using InactiveDrawerMaker = boost::function<boost::shared_ptr<InactiveScreenDrawer>(BasicScreen*)>;
void set_inactive_drawer_maker(const InactiveDrawerMaker& maker);

class ScreenControl : public Control {
 public:
  ScreenControl(const std::string& path, BasicScreen* screen);
  // Leaves the widget manager first.
  ~ScreenControl() override;

  // The background image; null when the background is an animation or missing.
  Lark::Image* background_image() const;
  void set_background_image(Lark::Image* image);
  const boost::shared_ptr<a3d::AnimationRender>& background_animation() const;
  BasicScreen* screen() const;
  const std::string& path() const;
  void set_path(const std::string& path);

  // True centres the control on the logical screen (minus the view offset); false moves
  // nothing.
  void set_centered(bool centered);
  bool is_centered() const;
  void hide_inactive_drawer();
  void show_inactive_drawer();
  const boost::shared_ptr<InactiveScreenDrawer>& inactive_drawer() const;

  events::AcceptResult on_filter_event(const events::Event& e) override;
  events::HandleResult on_process_event(const events::Event& e) override;
  void on_update(float dt) override;
  void on_draw(Lark::Graphics* g) override;
  void on_cursor_move(int x, int y) override;

 private:
  void choose_background();

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The application's drawing offset of the game area (the framework's), (0, 0) without one.
math::Point2<int> view_offset();

}  // namespace vorna::tindra

#pragma once
// An effect played across a change of screens: a control of the logical screen's size that
// plays a 3-D animation forward over the old screen, lets the screen system carry out its queued
// commands once the animation has ended, and then plays it backward over the new screen.
//
// Attached to the toolkit's screen system (ScreenSystem::set_change_effect) it holds the stack's
// commands back through is_ready:
//   idle: ready unless a change of screens is pending over a stack that keeps a screen; when
//     such a change is pending, the stack is suspended and the animation starts forward
//     (before_change; straight to changing when the effect is set not to play);
//   before_change: the animation plays forward; at its end, changing;
//   changing: the only state in which the queued commands run; after the first of them the
//     stack is suspended again and the animation plays backward (after_change);
//   after_change: each frame's seconds are taken off the animation's time; at 0 the stack is
//     resumed and the effect is idle again.
// While not idle, the control rides on the top screen's root control (at its origin), above
// everything else of that screen. Each phase writes its name to the log.
#include <memory>

#include <boost/shared_ptr.hpp>

#include "vorna/tindra/gui/Control.h"

namespace vorna::tindra {

namespace a3d {
class Animation;
class AnimationRender;
}  // namespace a3d

class ScreenSystem;

class ChangeScreenEffect : public Control {
 public:
  enum class State { idle = 0, before_change = 1, changing = 2, after_change = 3 };

  // A control of the logical screen's size playing the animation (none: the phases pass at
  // once).
  explicit ChangeScreenEffect(const boost::shared_ptr<a3d::Animation>& animation);
  ~ChangeScreenEffect() override;

  State state() const;
  // false: a change runs without playing the animation.
  void set_play(bool play);
  bool plays() const;
  a3d::AnimationRender& render();
  ScreenSystem* screen_system() const;

  // What the screen system calls. attach_to gives the effect its system (null: none); an effect
  // taken away in the middle of a change resumes the stack and leaves the screen.
  void attach_to(ScreenSystem* system);
  // After every command the stack carried out.
  void on_command_executed();
  // The top screen is about to leave the stack: the control leaves its root control.
  void on_top_screen_removed();
  // Once per calculation, with the step in seconds.
  void update(float seconds);
  bool is_ready() const;

  void on_draw(Lark::Graphics* g) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vorna::tindra

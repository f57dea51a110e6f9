#include "vorna/tindra/ChangeScreenEffect.h"

#include <algorithm>

#include "vorna/Log.h"
#include "vorna/tindra/BasicScreen.h"
#include "vorna/tindra/ScreenSystem.h"
#include "vorna/tindra/a3d/AnimationRender.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::tindra {

struct ChangeScreenEffect::Impl {
  explicit Impl(ChangeScreenEffect* owner) : owner(owner) {}

  ChangeScreenEffect* owner;
  ScreenSystem* system = nullptr;
  State state = State::idle;
  bool play = true;
  a3d::AnimationRender render;

  static void log(const char* phase) { channel::error().write(phase); }

  // The control goes onto the top screen's root control at its origin, so that it draws in the
  // screen's own coordinates; without a basic screen on top it leaves the tree.
  void ride_on_top() const {
    auto* top = dynamic_cast<BasicScreen*>(system->top_screen());
    if (top == nullptr) {
      owner->detach();
      return;
    }
    Control* root = top->control();
    if (owner->parent() != root) root->add_child(owner);
    owner->set_position({0, 0});
  }

  void before_change_effect_start() {
    log("ChangeScreenEffect::Impl::before_change_effect_start()");
    system->suspend();
    ride_on_top();
    render.time = 0;
    if (play) {
      state = State::before_change;
    } else {
      before_change_effect_complete();
    }
  }

  void before_change_effect_complete() {
    log("ChangeScreenEffect::Impl::before_change_effect_complete()");
    state = State::changing;
  }

  void after_change_effect_start() {
    log("ChangeScreenEffect::Impl::after_change_effect_start()");
    system->suspend();
    ride_on_top();
    render.time = std::min(render.time, render.play_time());
    state = State::after_change;
  }

  void after_change_effect_completed() {
    log("ChangeScreenEffect::Impl::after_change_effect_completed");
    render.time = 0;
    owner->detach();
    state = State::idle;
    system->resume();
  }

  // Whether a change of screens should wait for the effect: one is pending and the stack keeps
  // a screen before and after it (over an empty stack there is nothing to cover, and a change
  // that empties the stack has nothing to uncover).
  bool change_to_cover() const {
    return system->is_screen_change_pending() && !system->stack_empty() &&
           !system->stack_after_commands().empty();
  }
};

ChangeScreenEffect::ChangeScreenEffect(const boost::shared_ptr<a3d::Animation>& animation)
    : impl_(std::make_unique<Impl>(this)) {
  impl_->render.set_animation(animation);
  set_dimensions(screen_dimensions());
}

ChangeScreenEffect::~ChangeScreenEffect() { attach_to(nullptr); }

ChangeScreenEffect::State ChangeScreenEffect::state() const { return impl_->state; }
void ChangeScreenEffect::set_play(bool play) { impl_->play = play; }
bool ChangeScreenEffect::plays() const { return impl_->play; }
a3d::AnimationRender& ChangeScreenEffect::render() { return impl_->render; }
ScreenSystem* ChangeScreenEffect::screen_system() const { return impl_->system; }

void ChangeScreenEffect::attach_to(ScreenSystem* system) {
  if (impl_->system == system) return;
  if (impl_->system != nullptr && impl_->state != State::idle) {
    impl_->state = State::idle;
    impl_->render.time = 0;
    detach();
    impl_->system->resume();
  }
  impl_->system = system;
}

void ChangeScreenEffect::on_command_executed() {
  if (impl_->system == nullptr) return;
  switch (impl_->state) {
    case State::changing: impl_->after_change_effect_start(); break;
    // A later command of the same batch may have replaced the screen the control rode on.
    case State::after_change: impl_->ride_on_top(); break;
    default: break;
  }
}

void ChangeScreenEffect::on_top_screen_removed() {
  if (impl_->state != State::idle) detach();
}

void ChangeScreenEffect::update(float seconds) {
  if (impl_->system == nullptr) return;
  switch (impl_->state) {
    case State::idle:
      if (impl_->change_to_cover()) impl_->before_change_effect_start();
      break;
    case State::before_change:
      impl_->render.update(seconds);
      if (impl_->render.is_finished()) impl_->before_change_effect_complete();
      break;
    case State::changing: break;
    case State::after_change:
      impl_->render.time -= seconds;
      if (impl_->render.time <= 0) impl_->after_change_effect_completed();
      break;
  }
}

bool ChangeScreenEffect::is_ready() const {
  switch (impl_->state) {
    case State::idle: return impl_->system == nullptr || !impl_->change_to_cover();
    case State::changing: return true;
    default: return false;
  }
}

void ChangeScreenEffect::on_draw(Lark::Graphics* g) {
  if (g != nullptr) impl_->render.render(*g);
}

}  // namespace vorna::tindra

#pragma once
// The base of the transition effects a basic screen plays when it is pushed or closed. While an
// effect runs it lives in a ScreenEffectControl put over the screens, which forwards its
// per-frame update and its drawing to the effect and swallows all input; the screen asks `step`
// once per calculation and ends the effect when it answers false. Effects are owned by whoever
// created them (the screen's create_push_effect / create_pop_effect).
namespace Lark {
class Graphics;
}

namespace vorna::tindra {

class BasicScreen;
class ScreenEffectControl;

class ScreenEffect {
 public:
  explicit ScreenEffect(BasicScreen* screen) : screen_(screen) {}
  virtual ~ScreenEffect() = default;
  ScreenEffect(const ScreenEffect&) = delete;
  ScreenEffect& operator=(const ScreenEffect&) = delete;

  virtual void finish() {}
  virtual void start() {}
  // True while the effect still runs.
  virtual bool step() { return false; }
  virtual void update(float seconds) { (void)seconds; }
  virtual void draw(Lark::Graphics* g) { (void)g; }

  BasicScreen* screen() const { return screen_; }
  ScreenEffectControl* control() const { return control_; }
  void set_control(ScreenEffectControl* control) { control_ = control; }
  bool is_running() const { return running_; }
  void set_running(bool running) { running_ = running; }

 private:
  BasicScreen* screen_;
  ScreenEffectControl* control_ = nullptr;
  bool running_ = false;
};

// The base of the game's fades and slides played when a screen is pushed.
class PushScreenEffect : public ScreenEffect {
 public:
  using ScreenEffect::ScreenEffect;
};

}  // namespace vorna::tindra

#pragma once
// The static controls show content and take no input. BasicStatic is their common base; its
// constructors mirror those of Control. StaticFillRect fills a rectangle with a colour (the
// shade under modal screens); ScreenEffectControl shows a running screen transition effect and
// swallows every event while it is attached.
#include <string>

#include "lark/Color.h"
#include "lark/Rect.h"
#include "vorna/tindra/gui/Control.h"

namespace vorna::tindra {

class ScreenEffect;

class BasicStatic : public Control {
 public:
  BasicStatic() = default;
  BasicStatic(const std::string& name, const std::string& manager_id);
  BasicStatic(Control* parent, const std::string& name, const std::string& manager_id);
  ~BasicStatic() override;
};

class StaticFillRect : public BasicStatic {
 public:
  // A named one binds its properties in the language manager.
  explicit StaticFillRect(const std::string& name);
  StaticFillRect(Control* parent, const std::string& name);
  explicit StaticFillRect(Control* parent);
  ~StaticFillRect() override;

  // Each marks the whole subtree dirty; set_rect also sizes the control to the rectangle.
  void set_color(const Lark::Color& color);
  void set_rect(const Lark::Rect& rect);
  const Lark::Color& color() const { return color_; }
  const Lark::Rect& rect() const { return rect_; }
  // True keeps the pointer from finding any widget of the subtree; false forces it on.
  void disable_mouse(bool disable);

  // Fills the rectangle in the control's coordinates with the clip reset to the whole
  // destination, so it is not limited to the control's area.
  void on_draw(Lark::Graphics* g) override;
  void on_dimensions_changed() override {}

 private:
  Lark::Color color_{0, 0, 0, 255};
  Lark::Rect rect_;
};

class ScreenEffectControl : public Control {
 public:
  explicit ScreenEffectControl(ScreenEffect* effect);
  ~ScreenEffectControl() override;

  // Null stops the forwarding. The effect is not owned.
  void set_effect(ScreenEffect* effect) { effect_ = effect; }
  ScreenEffect* effect() const { return effect_; }

  events::AcceptResult on_filter_event(const events::Event& e) override;
  events::HandleResult on_process_event(const events::Event& e) override;
  void on_update(float dt) override;
  void on_draw(Lark::Graphics* g) override;

 private:
  ScreenEffect* effect_;
};

}  // namespace vorna::tindra

/*
 * Implements the static controls. BasicStatic only forwards its constructors to Control.
 * StaticFillRect keeps a colour and a rectangle that its draw hook fills, and invalidates its
 * widget on every change. ScreenEffectControl passes update and draw on to an effect it does not
 * own, and accepts and handles every input event.
 */
#include "vorna/tindra/gui/BasicStatic.h"

#include "lark/graphics/Graphics.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/tindra/ScreenEffect.h"

namespace vorna::tindra {

BasicStatic::BasicStatic(const std::string& name, const std::string& manager_id)
    : Control(name, manager_id) {}

BasicStatic::BasicStatic(Control* parent, const std::string& name, const std::string& manager_id)
    : Control(parent, name, manager_id) {}

BasicStatic::~BasicStatic() = default;

// ---- StaticFillRect ---------------------------------------------------------------------------

StaticFillRect::StaticFillRect(const std::string& name)
    : BasicStatic(name, kLangPropertyManagerId) {}

StaticFillRect::StaticFillRect(Control* parent, const std::string& name)
    : BasicStatic(parent, name, kLangPropertyManagerId) {}

StaticFillRect::StaticFillRect(Control* parent) : BasicStatic(parent, "", kLangPropertyManagerId) {}

StaticFillRect::~StaticFillRect() = default;

void StaticFillRect::set_color(const Lark::Color& color) {
  color_ = color;
  widget()->InvalidateAll();
}

void StaticFillRect::set_rect(const Lark::Rect& rect) {
  // The control's size follows the rectangle's width and height, but x and y do not move the
  // control; they only offset the fill inside the control's coordinates.
  rect_ = rect;
  set_dimensions({rect.mWidth, rect.mHeight});
  widget()->InvalidateAll();
}

void StaticFillRect::disable_mouse(bool disable) {
  Lark::Widget* w = widget();
  // Both masks are assigned outright, so this call replaces any other flags the widget was adding
  // or removing.
  w->mAddFlags = disable ? 0 : Lark::WIDGETFLAGS_ALLOW_MOUSE;
  w->mRemoveFlags = disable ? Lark::WIDGETFLAGS_ALLOW_MOUSE : 0;
}

void StaticFillRect::on_draw(Lark::Graphics* g) {
  g->SetDrawMode(Lark::Graphics::DRAWMODE_NORMAL);
  g->SetColor(color_);
  g->ResetClip();
  g->FillRect(rect_);
}

// ---- ScreenEffectControl ------------------------------------------------------------------------

ScreenEffectControl::ScreenEffectControl(ScreenEffect* effect) : effect_(effect) {}

ScreenEffectControl::~ScreenEffectControl() = default;

// Both answers are set to true whatever the event, so every event is taken here.
events::AcceptResult ScreenEffectControl::on_filter_event(const events::Event&) {
  return events::AcceptResult().set(true);
}

events::HandleResult ScreenEffectControl::on_process_event(const events::Event&) {
  return events::HandleResult().set(true);
}

void ScreenEffectControl::on_update(float dt) {
  if (effect_ == nullptr) return;
  effect_->update(dt);
  // A redraw is requested on every update while an effect is set, since the effect may change from
  // frame to frame.
  mark_dirty();
}

void ScreenEffectControl::on_draw(Lark::Graphics* g) {
  if (effect_ != nullptr) effect_->draw(g);
}

}  // namespace vorna::tindra

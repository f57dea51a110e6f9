/*
 * Implements Control together with its state record Control_Impl_, the framework widget that
 * carries it in the widget tree. Control_Impl_ turns the framework's update, draw and mouse calls
 * into the owner's hooks, and lets a running visibility effect take over drawing and updating.
 * Control keeps the control tree and the widget tree in step through add_child, detach and its
 * destructor. Geometry setters run the adjust hooks before the change hooks, and named controls
 * read or bind their layout from property files when constructed.
 */
#include "vorna/tindra/gui/Control.h"

#include <algorithm>
#include <typeinfo>

#include <boost/make_shared.hpp>

#include "lark/LarkAppBase.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/WidgetManager.h"
#include "vorna/Profiler.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/screens/ScreenSystem.h"
#include "vorna/tindra/a3d/AnimationRender.h"
#include "vorna/tindra/gui/ControlPropertyHolder.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace vorna::tindra {

namespace {

// The framework's fixed frame time, when no application is reachable.
constexpr int kDefaultFrameTimeMs = 10;

// draw_at uses these as both the over and under flags when no manager is reachable, so every
// widget of the subtree may update, draw and clip as if no modal layer existed.
constexpr int kControlAllWidgetFlags =
    Lark::WIDGETFLAGS_UPDATE | Lark::WIDGETFLAGS_MARK_DIRTY | Lark::WIDGETFLAGS_DRAW |
    Lark::WIDGETFLAGS_CLIP | Lark::WIDGETFLAGS_ALLOW_MOUSE | Lark::WIDGETFLAGS_ALLOW_FOCUS;

}  // namespace

// ---- VisibilityEffect -------------------------------------------------------------------------

void VisibilityEffect::start_showing() {
  // The effect is prepared before its flags are set and started after them, so is_running already
  // holds once start has run.
  prepare(true);
  showing = true;
  hiding = false;
  start();
}

void VisibilityEffect::start_hiding() {
  prepare(false);
  hiding = true;
  showing = false;
  start();
}

// ---- Control_Impl_ ------------------------------------------------------------------------------

Control_Impl_::Control_Impl_(Control* owner) : owner(owner), manager_id(kLangPropertyManagerId) {}

Control_Impl_::Control_Impl_(Control* owner, Control* parent, const std::string& name,
                             const std::string& manager_id)
    : owner(owner), name(name), parent(parent), manager_id(manager_id) {}

Control_Impl_::~Control_Impl_() = default;

// Runs inside Control's constructor, so set_position and set_dimensions reach Control's own adjust
// and changed hooks here, not a derived class's. Unnamed controls bind nothing.
void Control_Impl_::bind_properties() {
  if (name.empty()) return;
  {
    // "multi_instances" lives in the common file when the control's own manager is the
    // language one.
    const std::string flag_manager =
        manager_id == kLangPropertyManagerId ? std::string(kCommonPropertyManagerId) : manager_id;
    TindraPropertyHolder flags(flag_manager, name);
    multi_instances = flags.get_bool("multi_instances", false);
  }
  if (!multi_instances) {
    // The old holder is destroyed before the new one is built, so two holders for the same name
    // never exist together.
    property_holder.reset();
    property_holder = std::make_unique<ControlPropertyHolder>(owner, name, manager_id);
    return;
  }
  // Multi-instance controls are placed once and not bound: from the skin for the language manager,
  // otherwise from their own manager's values, so later edits do not move them.
  if (manager_id == kLangPropertyManagerId) {
    if (Skin* main_skin = skin()) {
      owner->set_position(main_skin->get_position(name));
      owner->set_dimensions(main_skin->get_dimensions(name));
    }
    return;
  }
  TindraPropertyHolder values(manager_id, name);
  // A missing property yields (0,0); the control is then placed at its parent's corner with no
  // size.
  const math::Point2<int> position = values.get_position(kPositionProperty, {0, 0});
  const math::Dimensions2<int> dimensions = values.get_dimensions(kDimensionsProperty, {0, 0});
  owner->set_position(position);
  owner->set_dimensions(dimensions);
}

void Control_Impl_::Update() {
  ProfileScope scope("Control_Impl_::Update()");
  int frame_ms = kDefaultFrameTimeMs;
  if (mManager != nullptr && mManager->GetApp() != nullptr)
    frame_ms = mManager->GetApp()->mFrameTime;
  // With the default frame time of 10 ms, dt is 0.01 seconds.
  const float dt = static_cast<float>(frame_ms) / 1000.0f;
  if (visibility_effect && visibility_effect->is_running()) {
    VisibilityEffect& effect = *visibility_effect;
    effect.update(dt);
    owner->mark_dirty();
    // When a hide finishes, the widget is hidden only now. Clearing both flags stops is_running,
    // so the next frame draws and updates normally.
    if (effect.is_finished()) {
      if (effect.hiding) SetVisible(false);
      effect.showing = false;
      effect.hiding = false;
    }
    // An effect that does not update the content skips both the widget's own update and on_update
    // for this frame.
    if (!effect.updates_content()) return;
  }
  Widget::Update();
  // Widget::Update still runs for a disabled control; only the owner's hook is skipped.
  if (!mDisabled) owner->on_update(dt);
}

void Control_Impl_::Draw(Lark::Graphics* g) {
  ProfileScope scope("Control_Impl_::Draw()");
  if (visibility_effect && visibility_effect->is_running()) {
    visibility_effect->draw(g);
    if (!visibility_effect->draws_content()) return;
  }
  // The walk starts at the parent because the control's own effect was handled above. Only the
  // nearest running ancestor effect decides whether the content is drawn.
  if (owner->in_visibility_effect()) {
    for (Control* up = parent; up != nullptr; up = up->parent()) {
      VisibilityEffect* effect = up->impl()->visibility_effect.get();
      if (effect != nullptr && effect->is_running()) {
        if (!effect->draws_content()) return;
        break;
      }
    }
  }
  owner->on_draw(g);
}

void Control_Impl_::MouseEnter() {
  Widget::MouseEnter();
  owner->on_cursor_enter();
}

void Control_Impl_::MouseLeave() {
  Widget::MouseLeave();
  owner->on_cursor_leave();
}

void Control_Impl_::MouseMove(int x, int y) {
  Widget::MouseMove(x, y);
  owner->on_cursor_move(x, y);
}

void Control_Impl_::MouseDown(int x, int y, int button, int clicks) {
  Widget::MouseDown(x, y, button, clicks);
  // Button 0 reaches the select hooks and button 1 the context hooks. Only click counts of 1 and 2
  // reach a hook; other buttons and counts stop after the framework's handling.
  if (button == 0) {
    if (clicks == 1) owner->on_select_press(x, y);
    if (clicks == 2) owner->on_select_double_press(x, y);
  } else if (button == 1) {
    if (clicks == 1) owner->on_context_press(x, y);
    if (clicks == 2) owner->on_context_double_press(x, y);
  }
}

void Control_Impl_::MouseUp(int x, int y, int button, int clicks) {
  Widget::MouseUp(x, y, button, clicks);
  // Releases after a double click reach no hook.
  if (clicks != 1) return;
  if (button == 0) owner->on_select_release(x, y);
  if (button == 1) owner->on_context_release(x, y);
}

// ---- Control ----------------------------------------------------------------------------------

Control::Control() : impl_(std::make_unique<Control_Impl_>(this)) {}

Control::Control(const std::string& name, const std::string& manager_id)
    : impl_(std::make_unique<Control_Impl_>(this, nullptr, name, manager_id)) {
  impl_->bind_properties();
}

// The state record is built without a parent; add_child then sets it. That way add_child's detach
// finds no earlier parent, and the widget is added exactly once.
Control::Control(Control* parent, const std::string& name, const std::string& manager_id)
    : impl_(std::make_unique<Control_Impl_>(this, nullptr, name, manager_id)) {
  impl_->bind_properties();
  if (parent != nullptr) parent->add_child(this);
}

Control::~Control() {
  detach();
  // A root control still in the widget tree (the widget manager holds it) leaves it, so that
  // the tree never keeps a destroyed widget.
  if (impl_->mParent != nullptr) impl_->mParent->RemoveWidget(impl_.get());
  // Each pass removes the front widget, either through the child's detach (its old parent is this
  // control) or directly, so the loop ends.
  while (!impl_->mWidgets.empty()) {
    Lark::Widget* child = impl_->mWidgets.front();
    Control* child_control = from_widget(child);
    if (child_control != nullptr && child_control->parent() == this) {
      child_control->detach();
    } else {
      // A widget that is not a child control's leaves without further calls.
      impl_->RemoveWidget(child);
    }
  }
  impl_.reset();
}

bool Control::hit_test(const math::Point2<int>& point) {
  const math::Point2<int> a = absolute_position();
  const math::Dimensions2<int> d = dimensions();
  // The right and bottom edges are exclusive. A control at (100,50) of size 40x20 contains
  // (139,69) but not (140,69).
  if (point.x < a.x || point.x >= a.x + d.width || point.y < a.y || point.y >= a.y + d.height) {
    return false;
  }
  if (Lark::MemoryImage* mask = impl_->hit_mask.get()) {
    const int mw = mask->GetWidth();
    const int mh = mask->GetHeight();
    const int x = point.x - a.x;
    const int y = point.y - a.y;
    if (x >= mw || y >= mh) return false;
    // The mask is read row by row from the control's corner, and a pixel whose top byte (alpha) is
    // 0 misses.
    const uint32_t pixel = mask->GetBits()[static_cast<size_t>(y) * mw + x];
    if ((pixel >> 24) == 0) return false;
  } else if (a3d::AnimationRender* render = impl_->hit_animation.get()) {
    const math::BoundsF box = render->bounding_rect();
    // The animation's bounds are rounded to whole pixels: a width of 30.4 gives 30, and 30.6 gives
    // 31.
    const int width = int((box.right - box.left) + 0.5f);
    const int height = int((box.bottom - box.top) + 0.5f);
    const int x = point.x - a.x;
    const int y = point.y - a.y;
    if (x >= width || y >= height) return false;
    if ((render->get_pixel(x, y) >> 24) == 0) return false;
  }
  // A point outside any ancestor misses, so a child's area beyond its parent's cannot be hit.
  if (impl_->parent != nullptr) return impl_->parent->hit_test(point);
  return true;
}

boost::shared_ptr<Tooltip> Control::tooltip() { return impl_->tooltip; }
bool Control::is_layout_editable() { return impl_->layout_editable; }
events::AcceptResult Control::on_filter_event(const events::Event&) { return {}; }
events::HandleResult Control::on_process_event(const events::Event&) { return {}; }
void Control::on_update(float) {}
void Control::on_draw(Lark::Graphics*) {}
void Control::adjust_position(math::Point2<int>&) {}
void Control::adjust_dimensions(math::Dimensions2<int>&) {}
void Control::on_cursor_move(int, int) {}
void Control::on_select_press(int, int) {}
void Control::on_select_release(int, int) {}
void Control::on_select_double_press(int, int) {}
void Control::on_context_press(int, int) {}
void Control::on_context_release(int, int) {}
void Control::on_context_double_press(int, int) {}

void Control::add_child(Control* child) {
  // A null child, or the control itself, is ignored.
  if (child == nullptr || child == this) return;
  child->detach();
  Control_Impl_* child_widget = child->impl_.get();
  // A root widget that some other container holds (the widget manager) leaves it first.
  if (child_widget->mParent != nullptr) child_widget->mParent->RemoveWidget(child_widget);
  impl_->AddWidget(child_widget);
  child->impl_->parent = this;
  // The parent's on_child_added runs before the child's on_attached, and both run after the
  // widgets are linked.
  on_child_added();
  child->on_attached();
}

void Control::detach() {
  Control* old = impl_->parent;
  if (old == nullptr) return;
  old->impl_->RemoveWidget(impl_.get());
  impl_->parent = nullptr;
  // on_detached runs once the parent link is cleared, so parent() already answers null inside it.
  on_detached();
}

Control* Control::parent() const { return impl_->parent; }
const std::string& Control::name() const { return impl_->name; }
Lark::Widget* Control::widget() const { return impl_.get(); }
bool Control::is_multi_instance() const { return impl_->multi_instances; }
ControlPropertyHolder* Control::property_holder() const { return impl_->property_holder.get(); }

Control* Control::from_widget(Lark::Widget* widget) {
  // The input walks ask this of every widget: an exact type test instead of a cast through the
  // hierarchy (nothing derives from the final Control_Impl_).
  if (widget == nullptr || typeid(*widget) != typeid(Control_Impl_)) return nullptr;
  return static_cast<Control_Impl_*>(widget)->owner;
}

math::Point2<int> Control::position() const { return {impl_->mX, impl_->mY}; }

math::Point2<int> Control::absolute_position() const {
  const Lark::Point p = impl_->AbsolutePosition();
  return {p.mX, p.mY};
}

math::Dimensions2<int> Control::dimensions() const { return {impl_->mWidth, impl_->mHeight}; }

void Control::set_position(const math::Point2<int>& p) {
  const math::Point2<int> current = position();
  // A request equal to the current position returns before adjust_position is called. The second
  // check lets adjust_position cancel a move by returning the current value.
  if (p == current) return;
  math::Point2<int> q = p;
  adjust_position(q);
  if (q == position()) return;
  impl_->Move(q.x, q.y);
  on_position_changed();
}

void Control::set_dimensions(const math::Dimensions2<int>& requested) {
  // Negative parts are clamped before comparing: (-5, 30) becomes (0, 30).
  math::Dimensions2<int> d(std::max(requested.width, 0), std::max(requested.height, 0));
  if (d == dimensions()) return;
  adjust_dimensions(d);
  if (d == dimensions()) return;
  impl_->Resize(impl_->mX, impl_->mY, d.width, d.height);
  on_dimensions_changed();
}

void Control::center_in_parent() {
  Control* up = impl_->parent;
  if (up == nullptr) return;
  const math::Dimensions2<int> outer = up->dimensions();
  const math::Dimensions2<int> own = dimensions();
  // Integer division: a 200x100 control in an 800x600 parent goes to (300,250); a child larger
  // than its parent gets a negative position.
  set_position({(outer.width - own.width) / 2, (outer.height - own.height) / 2});
}

bool Control::is_visible() const { return impl_->mVisible; }
bool Control::is_enabled() const { return !impl_->mDisabled; }

void Control::set_visible(bool visible) {
  // The check uses the widget's flag. While a hide effect runs, the widget is still visible, so
  // set_visible(true) returns here.
  if (visible == impl_->mVisible) return;
  VisibilityEffect* effect = impl_->visibility_effect.get();
  if (effect == nullptr) {
    impl_->SetVisible(visible);
  } else if (visible) {
    // The widget becomes visible before the show effect starts, so it is drawn while the effect
    // runs.
    if (!effect->showing) {
      impl_->SetVisible(true);
      effect->start_showing();
    }
  } else if (!effect->hiding) {
    // The widget stays visible until the effect finishes.
    effect->start_hiding();
  }
  // on_visibility_changed follows every call that passes the first check, also when the matching
  // effect was already running.
  on_visibility_changed();
}

void Control::set_enabled(bool enabled) {
  if (enabled == is_enabled()) return;
  impl_->SetDisabled(!enabled);
  on_enabled_changed();
}

void Control::disable() { set_enabled(false); }

void Control::mark_dirty() { impl_->InvalidateChild(impl_.get()); }

void Control::draw_at(Lark::Graphics* g, int x, int y) {
  if (!is_visible()) return;
  Lark::ModalFlags flags;
  if (impl_->mManager != nullptr) {
    impl_->mManager->ModalFlags(flags);
  } else {
    flags.mOverFlags = flags.mUnderFlags = kControlAllWidgetFlags;
  }
  // The add and remove masks, the translation, the clip and the stretch mode are all saved and
  // restored around DrawTree. The draw flag is forced on, so a widget otherwise left out of
  // drawing still draws, and the caller's graphics state comes back unchanged.
  const int add_mask = impl_->mAddFlags;
  const int remove_mask = impl_->mRemoveFlags;
  impl_->mAddFlags |= Lark::WIDGETFLAGS_DRAW;
  impl_->mRemoveFlags &= ~Lark::WIDGETFLAGS_DRAW;
  const bool nearest = g->GetNearestStretch();
  const float trans_x = g->mTransX;
  const float trans_y = g->mTransY;
  // The subtree's clipping stays out of the caller's context.
  const Lark::Rect clip = g->mClipRect;
  g->mTransX = static_cast<float>(x);
  g->mTransY = static_cast<float>(y);
  impl_->DrawTree(flags, g);
  g->mClipRect = clip;
  g->mTransX = trans_x;
  g->mTransY = trans_y;
  g->SetNearestStretch(nearest);
  impl_->mAddFlags = add_mask;
  impl_->mRemoveFlags = remove_mask;
}

void Control::set_finger_cursor(bool finger) { impl_->mHandCursor = finger; }

void Control::set_visibility_effect(const boost::shared_ptr<VisibilityEffect>& effect) {
  impl_->visibility_effect = effect;
  // The effect gets a link back to this control; a null effect leaves nothing attached.
  if (effect) effect->owner = this;
}

boost::shared_ptr<VisibilityEffect> Control::visibility_effect() const {
  return impl_->visibility_effect;
}

bool Control::in_visibility_effect() const {
  // The walk starts at the control itself, so its own running effect counts.
  for (const Control* c = this; c != nullptr; c = c->parent()) {
    VisibilityEffect* effect = c->impl_->visibility_effect.get();
    if (effect != nullptr && effect->is_running()) return true;
  }
  return false;
}

events::AcceptResult Control::filter_event(const events::Event& e) {
  // A set replacement function is called instead of the hook, never as well as it.
  if (impl_->event_filter) return impl_->event_filter(e, this);
  return on_filter_event(e);
}

events::HandleResult Control::process_event(const events::Event& e) {
  if (impl_->event_processor) return impl_->event_processor(e, this);
  return on_process_event(e);
}

void Control::set_event_filter(const EventFilter& filter) { impl_->event_filter = filter; }
void Control::set_event_processor(const EventProcessor& processor) {
  impl_->event_processor = processor;
}

void Control::set_hit_animation(const boost::shared_ptr<a3d::AnimationRender>& render) {
  impl_->hit_animation = render;
}

void Control::set_hit_mask(Lark::Image* image) {
  if (image == nullptr) {
    impl_->hit_mask.reset();
    return;
  }
  // Any earlier mask is replaced. hit_test reads the copy's pixels, so later changes to the passed
  // image do not affect hits.
  impl_->hit_mask = copy_to_memory_image(image);
}

std::unique_ptr<Lark::MemoryImage> copy_to_memory_image(Lark::Image* image) {
  auto copy = std::make_unique<Lark::MemoryImage>();
  // The image is dereferenced without a check, so it must not be null.
  copy->Create(image->GetWidth(), image->GetHeight());
  Lark::Graphics g(copy.get());
  g.DrawImage(image, 0, 0);
  return copy;
}

void Control::set_tooltip(const boost::shared_ptr<Tooltip>& tooltip) { impl_->tooltip = tooltip; }
void Control::set_layout_editable(bool editable) { impl_->layout_editable = editable; }

bool Control::is_on_top_screen() const {
  // The walk follows the framework's container chain, which can include containers that are not
  // controls. Those are skipped by the cast, and the first control that is a screen root decides
  // the answer.
  for (Lark::WidgetContainer* w = impl_.get(); w != nullptr; w = w->mParent) {
    auto* impl = dynamic_cast<Control_Impl_*>(w);
    if (impl == nullptr || impl->root_of_screen == nullptr) continue;
    screens::Screen* screen = impl->root_of_screen;
    // False when that screen has no screen system.
    return screen->screen_system() != nullptr && screen->screen_system()->top_screen() == screen;
  }
  return false;
}

void load_aligned_position(Control& control, const std::string& path) {
  Skin* main_skin = skin();
  if (main_skin == nullptr) return;
  std::string align;
  // Nothing moves unless a skin exists and has both "align" and "position" at the path.
  if (!main_skin->try_get_string(path, "align", align)) return;
  if (!main_skin->value_exist(path, "position")) return;
  math::Point2<int> p = main_skin->get_position(path);
  const int width = control.dimensions().width;
  // The position names the aligned edge: x 400 with width 120 gives 280 for "right", 340 for
  // "center", and stays 400 for any other value.
  if (align == "right") {
    p.x -= width;
  } else if (align == "center") {
    p.x -= width / 2;
  }
  control.set_position(p);
}

}  // namespace vorna::tindra

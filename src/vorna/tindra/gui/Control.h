#pragma once
// The base of every on-screen element of the toolkit and of the game. A control is not itself a
// framework widget: it owns one Control_Impl_, a Lark::Widget that holds all of its state, so
// the framework's widget tree carries the controls and drives them through the widget
// operations (update, draw, the mouse hooks). A child control's widget is a child of its parent
// control's widget.
//
// Three flows reach a control: the framework's per-frame tree update and draw (on_update,
// on_draw), the screen system's two-phase input delivery (filter_event, then process_event, see
// vorna/tindra/ScreenSystem.h), and the property files: a named control that is not one of
// many instances binds its "position" and "dimensions" properties, so edits to them move and
// resize it while the program runs.
//
// Hooks are virtual operations named after the occasion; every one does nothing (or answers
// "no") in the base class.
#include <memory>
#include <string>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "lark/widgets/Widget.h"
#include "vorna/math/Vector2.h"
#include "vorna/tindra/Input.h"
#include "vorna/tindra/gui/Vitality.h"

namespace Lark {
class Graphics;
class Image;
class MemoryImage;
}  // namespace Lark

namespace vorna::screens {
class Screen;
}

namespace vorna::tindra {

namespace a3d {
class AnimationRender;
}

class Control;
class ControlPropertyHolder;
class Tooltip;

// A show/hide effect attached to a control: while it runs it may draw and update in place of the
// control. The toolkit has no effect of its own; the control honours one when attached.
class VisibilityEffect {
 public:
  VisibilityEffect() = default;
  virtual ~VisibilityEffect() = default;
  VisibilityEffect(const VisibilityEffect&) = delete;
  VisibilityEffect& operator=(const VisibilityEffect&) = delete;

  virtual void draw(Lark::Graphics* g) = 0;
  virtual void update(float dt) = 0;
  // True: the control's own drawing (update) goes ahead this frame.
  virtual bool draws_content() = 0;
  virtual bool updates_content() = 0;
  virtual bool is_finished() = 0;
  virtual void prepare(bool show) = 0;
  virtual void start() = 0;

  bool is_running() { return (showing || hiding) && !is_finished(); }
  void start_showing();
  void start_hiding();

  bool showing = false;
  bool hiding = false;
  Control* owner = nullptr;
};

using EventFilter = boost::function<events::AcceptResult(const events::Event&, Control*)>;
using EventProcessor = boost::function<events::HandleResult(const events::Event&, Control*)>;

// The state of a control, and its widget in the framework's tree. The toolkit names each
// private state record after its class, ending in "_Impl_".
class Control_Impl_ final : public Lark::Widget {  // NOLINT(readability-identifier-naming)
 public:
  explicit Control_Impl_(Control* owner);
  Control_Impl_(Control* owner, Control* parent, const std::string& name,
                const std::string& manager_id);
  ~Control_Impl_() override;

  // Reads "multi_instances" and binds or applies "position" and "dimensions" (named controls).
  void bind_properties();

  // The framework's operations, passed on to the owner's hooks.
  void Update() override;
  void Draw(Lark::Graphics* g) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseMove(int x, int y) override;
  void MouseDown(int x, int y, int button, int clicks) override;
  void MouseUp(int x, int y, int button, int clicks) override;

  Control* owner;
  std::string name;
  Control* parent = nullptr;
  bool layout_editable = false;
  boost::shared_ptr<Tooltip> tooltip;
  std::unique_ptr<Lark::MemoryImage> hit_mask;
  boost::shared_ptr<a3d::AnimationRender> hit_animation;
  EventFilter event_filter;
  EventProcessor event_processor;
  std::string manager_id;
  std::unique_ptr<ControlPropertyHolder> property_holder;
  boost::shared_ptr<VisibilityEffect> visibility_effect;
  bool multi_instances = false;
  // The screen whose root control this is; null for every other control.
  screens::Screen* root_of_screen = nullptr;
};

class Control : public VitalityInformer {
 public:
  // An unnamed control without a parent; nothing is bound.
  Control();
  // A named control without a parent; binds its properties in the manager with the id.
  Control(const std::string& name, const std::string& manager_id);
  // As above, then added to the parent (an empty name gives an unnamed child).
  Control(Control* parent, const std::string& name, const std::string& manager_id);
  // Leaves the parent, then detaches every child (the children live on as roots).
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // Hooks, in the order of the toolkit's interface.
  // A point in screen coordinates: inside the rectangle, inside the hit mask when there is one,
  // and on every ancestor.
  virtual bool hit_test(const math::Point2<int>& point);
  virtual boost::shared_ptr<Tooltip> tooltip();
  virtual bool is_layout_editable();
  virtual events::AcceptResult on_filter_event(const events::Event& e);
  virtual events::HandleResult on_process_event(const events::Event& e);
  // Every framework update while enabled; dt in seconds.
  virtual void on_update(float dt);
  virtual void on_draw(Lark::Graphics* g);
  virtual void on_child_added() {}
  virtual void on_attached() {}
  virtual void on_detached() {}
  // May change a requested position or size; a request turned back into the current value
  // changes nothing.
  virtual void adjust_position(math::Point2<int>& requested);
  virtual void on_position_changed() {}
  virtual void adjust_dimensions(math::Dimensions2<int>& requested);
  virtual void on_dimensions_changed() {}
  virtual void on_visibility_changed() {}
  virtual void on_enabled_changed() {}
  // Widget-local mouse coordinates, from the framework's own mouse handling.
  virtual void on_cursor_move(int x, int y);
  virtual void on_cursor_enter() {}
  virtual void on_cursor_leave() {}
  virtual void on_select_press(int x, int y);
  virtual void on_select_release(int x, int y);
  virtual void on_select_double_press(int x, int y);
  virtual void on_context_press(int x, int y);
  virtual void on_context_release(int x, int y);
  virtual void on_context_double_press(int x, int y);

  // The tree.
  // Takes the child from its current parent, then appends it (children added later draw above
  // earlier ones and are offered input first).
  void add_child(Control* child);
  void detach();
  Control* parent() const;
  const std::string& name() const;
  Lark::Widget* widget() const;
  bool is_multi_instance() const;
  ControlPropertyHolder* property_holder() const;
  // The owner of a control's widget, else null.
  static Control* from_widget(Lark::Widget* widget);

  // Geometry: the position is relative to the parent widget.
  math::Point2<int> position() const;
  math::Point2<int> absolute_position() const;
  math::Dimensions2<int> dimensions() const;
  void set_position(const math::Point2<int>& p);
  // Negative components count as 0.
  void set_dimensions(const math::Dimensions2<int>& d);
  void center_in_parent();

  bool is_visible() const;
  bool is_enabled() const;
  void set_visible(bool visible);
  void hide() { set_visible(false); }
  void set_enabled(bool enabled);
  void disable();
  void mark_dirty();
  // Draws the whole subtree with its origin at (x, y) in g, outside the framework's drawing
  // pass; nothing when the control is hidden.
  void draw_at(Lark::Graphics* g, int x, int y);
  void set_finger_cursor(bool finger);
  void clear_finger_cursor() { set_finger_cursor(false); }
  void set_visibility_effect(const boost::shared_ptr<VisibilityEffect>& effect);
  boost::shared_ptr<VisibilityEffect> visibility_effect() const;
  // This control's effect runs, or an ancestor's does.
  bool in_visibility_effect() const;

  // Input: the replacement function when one is set, else the hook.
  events::AcceptResult filter_event(const events::Event& e);
  events::HandleResult process_event(const events::Event& e);
  void set_event_filter(const EventFilter& filter);
  void set_event_processor(const EventProcessor& processor);
  // Keeps a private copy of the image as the per-pixel hit shape; null drops it.
  void set_hit_mask(Lark::Image* image);
  // The per-pixel hit shape of an animation at the render's time, from the control's corner
  // (used when there is no hit mask); null drops it.
  void set_hit_animation(const boost::shared_ptr<a3d::AnimationRender>& render);

  void set_tooltip(const boost::shared_ptr<Tooltip>& tooltip);
  void set_layout_editable(bool editable);
  // Whether the screen whose root control this control hangs below is its system's top screen.
  bool is_on_top_screen() const;

  Control_Impl_* impl() const { return impl_.get(); }

 private:
  std::unique_ptr<Control_Impl_> impl_;
};

// A private copy of an image: a memory image of its size with the image drawn at (0, 0). Hit
// shapes are kept this way.
std::unique_ptr<Lark::MemoryImage> copy_to_memory_image(Lark::Image* image);

// Places the control at the skin's "position" at the path, moved left by its width for the
// skin's "align" value "right" or by half of it for "center".
void load_aligned_position(Control& control, const std::string& path);

}  // namespace vorna::tindra

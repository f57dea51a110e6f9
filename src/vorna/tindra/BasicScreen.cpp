/*
 * Implements the toolkit screen on top of a hidden Impl that holds the system reference, skin
 * path, root control, shade and effect host. Both constructors end in common_setup, which places
 * the root and the effect control at minus the view offset and builds the shade, hidden. The
 * destructor takes those widgets out of the widget manager, has the screen system forget the
 * screen, and destroys the root before the skin's resources are unloaded. The activation hooks
 * switch the root widget's flags on and off. on_calculate steps the push and pop effects, which
 * start_effect attaches and end_effect detaches.
 */
#include "vorna/tindra/BasicScreen.h"

#include <algorithm>

#include "lark/widgets/WidgetManager.h"
#include "vorna/Exception.h"
#include "vorna/Profiler.h"
#include "vorna/tindra/ScreenEffect.h"
#include "vorna/tindra/ScreenSystem.h"
#include "vorna/tindra/gui/BasicStatic.h"
#include "vorna/tindra/gui/ScreenControl.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::tindra {

namespace {

// Every framework widget flag.
constexpr int kAllWidgetFlags = 63;

constexpr int kShadeAlpha = 128;

}  // namespace

// Owns the shade, the root and the effect host but only points at the effects; push_effect and
// pop_effect are non-null only from their start until the step that ends them (or on_deactivate
// for the push effect).
struct BasicScreen::Impl {
  explicit Impl(ScreenSystem& system) : system(system) {}

  ScreenSystem& system;
  std::string skin_path;
  std::unique_ptr<StaticFillRect> shade;
  std::unique_ptr<Control> root;
  float shade_alpha = 0;
  ScreenEffect* push_effect = nullptr;
  std::unique_ptr<ScreenEffectControl> effect_control;
  ScreenEffect* pop_effect = nullptr;
  bool redrawn_each_update = true;
};

BasicScreen::BasicScreen(ScreenSystem& system, const std::string& skin_path)
    : impl_(std::make_unique<Impl>(system)) {
  impl_->skin_path = skin_path;
  // Loading needs both a non-empty path and a skin object; the destructor unloads under the same
  // test, so each load is paired with one unload.
  if (!skin_path.empty() && skin() != nullptr) {
    ProfileScope scope("BasicScreen_Impl_() skin().load_resources(screen_skin_path)");
    skin()->load_resources(skin_path);
  }
  // The ScreenControl is given this screen, and the header's input and draw hooks are what the
  // root control calls back.
  impl_->root = std::make_unique<ScreenControl>(skin_path, this);
  common_setup();
}

BasicScreen::BasicScreen(ScreenSystem& system, const std::string& skin_path,
                         std::unique_ptr<Control> root)
    : impl_(std::make_unique<Impl>(system)) {
  impl_->skin_path = skin_path;
  impl_->root = std::move(root);
  // An adopted root gets its screen here; a null root is accepted, but control() raises from then
  // on.
  if (impl_->root) impl_->root->impl()->root_of_screen = this;
  common_setup();
}

BasicScreen::~BasicScreen() {
  ProfileScope scope("BasicScreen_Impl_::~BasicScreen_Impl_()");
  Lark::WidgetManager* manager = impl_->system.widget_manager();
  if (manager != nullptr) {
    // The effect control is removed without a check, while the shade is removed only if present,
    // since attach_shade may never have run.
    manager->RemoveWidget(impl_->effect_control->widget());
    if (manager->HasWidget(impl_->shade->widget())) manager->RemoveWidget(impl_->shade->widget());
  }
  impl_->system.forget_screen(this);
  // The root and its children go before the skin's resources are unloaded.
  impl_->root.reset();
  if (!impl_->skin_path.empty() && skin() != nullptr) skin()->unload_resources(impl_->skin_path);
  impl_->effect_control.reset();
  impl_->shade.reset();
}

void BasicScreen::common_setup() {
  const math::Point2<int> offset = view_offset();
  const math::Dimensions2<int> size = screen_dimensions();
  if (impl_->root) impl_->root->set_position({-offset.x, -offset.y});
  impl_->shade = std::make_unique<StaticFillRect>("");
  impl_->shade->set_rect(Lark::Rect(0, 0, size.width, size.height));
  // Integer division: no modal screen gives 128, one gives 64, two give 128 / 3 = 42.
  const int alpha = kShadeAlpha / (impl_->system.modal_count() + 1);
  impl_->shade->set_color(Lark::Color(0, 0, 0, alpha));
  // Stored from the byte, so 128 reads back as 128 / 255, about 0.502.
  impl_->shade_alpha = static_cast<float>(alpha) / 255.0f;
  impl_->shade->set_visible(false);
  // What lies below shows through the shade: drawing it again draws those below first.
  impl_->shade->widget()->mTranslucent = true;
  // Hosts no effect until start_effect hands it one.
  impl_->effect_control = std::make_unique<ScreenEffectControl>(nullptr);
  impl_->effect_control->set_position({-offset.x, -offset.y});
  impl_->effect_control->set_dimensions(size);
}

Control* BasicScreen::control() const {
  if (!impl_->root) {
    raise_logic_error(VORNA_SOURCE_POSITION_IN("vorna::tindra::BasicScreen::control"),
                      "There is no control installed.");
  }
  return impl_->root.get();
}

const std::string& BasicScreen::skin_path() const { return impl_->skin_path; }
math::Dimensions2<int> BasicScreen::control_dimensions() const { return control()->dimensions(); }
ScreenSystem& BasicScreen::screen_system() const { return impl_->system; }
float BasicScreen::shade_alpha() const { return impl_->shade_alpha; }
StaticFillRect* BasicScreen::shade() const { return impl_->shade.get(); }

void BasicScreen::set_visible(bool visible) {
  // The shade only belongs to modal screens, so a non-modal screen leaves it hidden.
  if (is_modal()) impl_->shade->set_visible(visible);
  control()->set_visible(visible);
}

void BasicScreen::set_shade_alpha(float alpha) {
  // Rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and shade_alpha() then returns 128 / 255, not
  // 0.5.
  const int byte = static_cast<int>(alpha * 255.0f + 0.5f);
  impl_->shade->set_color(Lark::Color(0, 0, 0, byte));
  impl_->shade_alpha = static_cast<float>(byte) / 255.0f;
}

void BasicScreen::set_shade_alpha_byte(int alpha) {
  // 300 becomes 255 and -5 becomes 0.
  const int byte = std::clamp(alpha, 0, 255);
  impl_->shade->set_color(Lark::Color(0, 0, 0, byte));
  impl_->shade_alpha = static_cast<float>(byte) / 255.0f;
}

void BasicScreen::set_mouse_off(bool off) {
  Lark::Widget* root = control()->widget();
  if (off) {
    // on_activate clears mRemoveFlags, so reactivation gives the mouse back regardless of this
    // setting.
    root->mRemoveFlags |= Lark::WIDGETFLAGS_ALLOW_MOUSE;
  } else {
    root->mRemoveFlags &= ~Lark::WIDGETFLAGS_ALLOW_MOUSE;
  }
  impl_->shade->widget()->mMouseVisible = !off;
}

bool BasicScreen::effect_control_attached() const {
  Lark::WidgetManager* manager = impl_->system.widget_manager();
  return manager != nullptr && manager->HasWidget(impl_->effect_control->widget());
}

void BasicScreen::attach_shade() {
  if (Lark::WidgetManager* manager = impl_->system.widget_manager()) {
    manager->AddWidget(impl_->shade->widget());
  }
}

void BasicScreen::detach_shade() {
  if (Lark::WidgetManager* manager = impl_->system.widget_manager()) {
    manager->RemoveWidget(impl_->shade->widget());
  }
}

void BasicScreen::on_activate() {
  // While a push effect runs the screen stays hidden; on_calculate shows the shade through
  // set_visible(true) when the effect ends.
  if (is_modal() && impl_->push_effect == nullptr) impl_->shade->set_visible(true);
  Lark::Widget* root = control()->widget();
  root->mAddFlags = active_widget_flags();
  root->mRemoveFlags = 0;
}

int BasicScreen::active_widget_flags() const {
  // 63 with every flag, or 63 without the mark-dirty flag when only dirty controls are redrawn.
  return impl_->redrawn_each_update ? kAllWidgetFlags
                                    : kAllWidgetFlags & ~Lark::WIDGETFLAGS_MARK_DIRTY;
}

void BasicScreen::set_redrawn_each_update(bool redrawn) {
  impl_->redrawn_each_update = redrawn;
  // Redrawn only where it changed, a pop-up (whose edges and shade blend over what lies below)
  // draws the screens below it again with it, never over its own last picture.
  if (impl_->root) impl_->root->widget()->mTranslucent = !redrawn;
  // So does the arrival or departure that moves the screen's picture over them.
  impl_->effect_control->widget()->mTranslucent = !redrawn;
  // An inactive screen gets the flags at its next on_activate.
  if (is_active()) control()->widget()->mAddFlags = active_widget_flags();
}

bool BasicScreen::redrawn_each_update() const { return impl_->redrawn_each_update; }

void BasicScreen::on_deactivate() {
  if (ScreenEffect* effect = impl_->push_effect) {
    // Cut short: no on_push_effect_finished.
    end_effect(effect);
    impl_->push_effect = nullptr;
    control()->set_visible(true);
  }
  if (is_modal()) impl_->shade->set_visible(false);
  Lark::Widget* root = control()->widget();
  // Inactive: no flag added and all 63 removed from the root widget.
  root->mAddFlags = 0;
  root->mRemoveFlags = kAllWidgetFlags;
}

void BasicScreen::on_show() {
  impl_->system.set_cursor(0);
  // Only a ScreenControl root is centred; an adopted root of another type is left as it is.
  if (auto* root = dynamic_cast<ScreenControl*>(control())) root->set_centered(is_modal());
}

void BasicScreen::place_control() {
  const math::Point2<int> offset = view_offset();
  if (!is_modal()) {
    control()->set_position({-offset.x, -offset.y});
    return;
  }
  const math::Dimensions2<int> size = screen_dimensions();
  const math::Dimensions2<int> own = control()->dimensions();
  // Halves are taken separately: a 800 x 600 screen, a 401 x 300 control and no offset give (400 -
  // 200, 300 - 150) = (200, 150).
  control()->set_position(
      {size.width / 2 - own.width / 2 - offset.x, size.height / 2 - own.height / 2 - offset.y});
}

// Order: host widget into the tree, effect and host linked both ways, the screen (shade and root)
// hidden, then the effect started and marked running.
void BasicScreen::start_effect(ScreenEffect* effect) {
  if (Lark::WidgetManager* manager = impl_->system.widget_manager()) {
    manager->AddWidget(impl_->effect_control->widget());
  }
  impl_->effect_control->set_effect(effect);
  effect->set_control(impl_->effect_control.get());
  set_visible(false);
  effect->start();
  effect->set_running(true);
}

// Leaves the screen's visibility alone; each caller restores it as its case needs.
void BasicScreen::end_effect(ScreenEffect* effect) {
  if (Lark::WidgetManager* manager = impl_->system.widget_manager()) {
    manager->RemoveWidget(impl_->effect_control->widget());
  }
  impl_->effect_control->set_effect(nullptr);
  effect->set_running(false);
  effect->finish();
}

void BasicScreen::start_push_effect() {
  impl_->push_effect = create_push_effect();
  if (impl_->push_effect != nullptr) start_effect(impl_->push_effect);
}

void BasicScreen::close(bool pop_now) {
  impl_->pop_effect = create_pop_effect();
  // With a pop effect pop_now is ignored: on_calculate pops the screen when the effect ends.
  if (impl_->pop_effect != nullptr) {
    start_effect(impl_->pop_effect);
  } else if (pop_now) {
    impl_->system.pop_screen();
  }
}

void BasicScreen::on_calculate() {
  // step() returning false means the effect has ended; both effects are checked in the same call.
  if (ScreenEffect* effect = impl_->push_effect; effect != nullptr && !effect->step()) {
    end_effect(effect);
    impl_->push_effect = nullptr;
    set_visible(true);
    on_push_effect_finished();
  }
  if (ScreenEffect* effect = impl_->pop_effect; effect != nullptr && !effect->step()) {
    end_effect(effect);
    impl_->pop_effect = nullptr;
    // The pop hook runs while the screen is still visible, before it is hidden and popped.
    on_pop_effect_finished();
    set_visible(false);
    impl_->system.pop_screen();
  }
}

}  // namespace vorna::tindra

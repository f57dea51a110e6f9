/*
 * Implements the root control of a screen. The constructor stores the path and screen, picks a
 * background from the properties skin or the main skin, and takes the background image's size when
 * the control has none yet. Each update advances a background animation and, while a drawer is
 * wanted but not yet made, asks the process-wide maker for one. Each draw paints an optional
 * wireframe fill, then the animation or the image, then the screen itself. Every event is
 * accepted, but only the screen on top of its screen system turns unclaimed select presses and the
 * Return and Escape keys into its hooks.
 */
#include "vorna/tindra/gui/ScreenControl.h"

#include <boost/make_shared.hpp>

#include "lark/Helpers.h"
#include "lark/LarkAppBase.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"
#include "lark/widgets/WidgetManager.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/tindra/BasicScreen.h"
#include "vorna/tindra/ScreenSystem.h"
#include "vorna/tindra/a3d/AnimationRender.h"
#include "vorna/tindra/a3d/LoadAnimation.h"
#include "vorna/tindra/gui/InactiveScreenDrawer.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::tindra {

namespace {

// A function-local static, so the maker exists before any screen's first update whatever the order
// of static start-up. It stays empty until set_inactive_drawer_maker is called.
InactiveDrawerMaker& drawer_maker() {
  static InactiveDrawerMaker maker;
  return maker;
}

// Key codes that on_process_event compares: Return calls on_enter and Escape calls on_escape.
constexpr int kKeyReturn = 13;
constexpr int kKeyEscape = 27;

}  // namespace

void set_inactive_drawer_maker(const InactiveDrawerMaker& maker) { drawer_maker() = maker; }

// Gives (0, 0) when there is no global application object.
math::Point2<int> view_offset() {
  if (Lark::gAppBase == nullptr) return {0, 0};
  const Lark::Point offset = Lark::gAppBase->GetGameAreaOffset();
  return {offset.mX, offset.mY};
}

// The control's state behind a pointer. background_animation starts as an empty render, so
// has_animation can be asked without a null check. image_owner keeps a file-loaded image alive,
// while background_image may instead point at a skin resource. drawer_wanted being false stops
// on_update from ever asking for a drawer.
struct ScreenControl::Impl {
  std::string path;
  BasicScreen* screen = nullptr;
  Lark::Image* background_image = nullptr;
  boost::shared_ptr<a3d::AnimationRender> background_animation =
      boost::make_shared<a3d::AnimationRender>();
  boost::shared_ptr<Lark::Image> image_owner;
  bool centered = false;
  boost::shared_ptr<InactiveScreenDrawer> inactive_drawer;
  bool drawer_wanted = true;
};

ScreenControl::ScreenControl(const std::string& path, BasicScreen* screen)
    : Control(path, kLangPropertyManagerId), impl_(std::make_unique<Impl>()) {
  impl_->path = path;
  impl_->screen = screen;
  // Records, in Control's shared state, that this control is the root of the screen.
  impl()->root_of_screen = screen;
  choose_background();
  // Only a control still sized (0, 0) takes the image's size. An animated background leaves the
  // size unchanged.
  if (dimensions() == math::Dimensions2<int>(0, 0) && impl_->background_image != nullptr) {
    set_dimensions({impl_->background_image->GetWidth(), impl_->background_image->GetHeight()});
  }
}

// Removes the widget from the screen system's widget manager while the screen is still reachable
// through impl_.
ScreenControl::~ScreenControl() {
  Lark::Widget* own = widget();
  if (impl_->screen != nullptr) {
    Lark::WidgetManager* manager = impl_->screen->screen_system().widget_manager();
    if (manager != nullptr) manager->RemoveWidget(own);
  }
  impl_.reset();
}

// Tries four sources in order. First, the properties skin's render at
// "<path>/backgroundA3D-image", which ends the search when it has an animation. Second, a file
// named by that key's path attribute, loaded as an animation or an image. Third, the main skin's
// "<path>/background-image" path. Fourth, the main skin's resource "<path>/background".
void ScreenControl::choose_background() {
  const std::string& path = impl_->path;
  Skin* props = properties_skin();
  Skin* main = skin();
  // Without a path or either skin, the empty animation and the null image stay as the background.
  if (path.empty() || props == nullptr || main == nullptr) return;
  const std::string animation_key = path + "/backgroundA3D-image";
  const std::string image_key = path + "/background-image";
  const std::string file = props->get_string(animation_key, "path", "");
  // An animation the properties skin names (under the data root) is the background.
  if (boost::shared_ptr<a3d::AnimationRender> render =
          props->get_a3d_animation_render(animation_key)) {
    // The render is kept even when it is empty, so the file branch below loads its animation into
    // this same render.
    impl_->background_animation = render;
    if (render->has_animation()) return;
  }
  // The extension runs from the last dot: "bg/menu.a3d" gives ".a3d", and "bg/menu" gives "". A
  // name missing from disk is tried again with ".a3d" appended, and otherwise loaded as an image.
  if (props->value_exist(animation_key + "/@path") && !file.empty()) {
    const size_t dot = file.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : file.substr(dot);
    if (Lark::FileExists(file)) {
      if (extension == ".a3d") {
        impl_->background_animation->set_animation(a3d::load_animation(file));
      } else {
        impl_->image_owner = props->load_image(file, true);
      }
    } else if (Lark::FileExists(file + ".a3d")) {
      impl_->background_animation->set_animation(a3d::load_animation(file + ".a3d"));
    } else {
      impl_->image_owner = props->load_image(file, true);
    }
    // After an animation load image_owner is still empty, so background_image becomes null there.
    impl_->background_image = impl_->image_owner.get();
    return;
  }
  std::string image_path;
  if (main->try_get_string(image_key, "path", image_path) && !image_path.empty()) {
    impl_->image_owner = main->get_image_by_key(image_key, true);
    impl_->background_image = impl_->image_owner.get();
    return;
  }
  // find_image gives null for a missing resource, so a screen without any background draws only
  // itself.
  impl_->background_image = main->find_image(path + "/background");
}

Lark::Image* ScreenControl::background_image() const { return impl_->background_image; }

// Marks the control dirty so the next draw shows the new image.
void ScreenControl::set_background_image(Lark::Image* image) {
  impl_->background_image = image;
  mark_dirty();
}

const boost::shared_ptr<a3d::AnimationRender>& ScreenControl::background_animation() const {
  return impl_->background_animation;
}

BasicScreen* ScreenControl::screen() const { return impl_->screen; }
const std::string& ScreenControl::path() const { return impl_->path; }
void ScreenControl::set_path(const std::string& path) { impl_->path = path; }
bool ScreenControl::is_centered() const { return impl_->centered; }
const boost::shared_ptr<InactiveScreenDrawer>& ScreenControl::inactive_drawer() const {
  return impl_->inactive_drawer;
}

// Screen 800x600, control 400x300 and view offset (10, 20) give the position (400 - 200 - 10, 300
// - 150 - 20) = (190, 130). Integer division rounds odd sizes down.
void ScreenControl::set_centered(bool centered) {
  impl_->centered = centered;
  if (!centered) return;
  const math::Dimensions2<int> screen_size = screen_dimensions();
  const math::Dimensions2<int> own = dimensions();
  const math::Point2<int> offset = view_offset();
  set_position({screen_size.width / 2 - own.width / 2 - offset.x,
                screen_size.height / 2 - own.height / 2 - offset.y});
}

// An existing drawer is disabled and hidden but kept. drawer_wanted being false also stops
// on_update from making a new one.
void ScreenControl::hide_inactive_drawer() {
  impl_->drawer_wanted = false;
  if (InactiveScreenDrawer* drawer = impl_->inactive_drawer.get()) {
    drawer->disable();
    drawer->set_visible(false);
  }
}

void ScreenControl::show_inactive_drawer() {
  impl_->drawer_wanted = true;
  if (InactiveScreenDrawer* drawer = impl_->inactive_drawer.get()) {
    drawer->set_enabled(true);
    drawer->set_visible(true);
  }
}

// Accepts every event, whatever its type or state.
events::AcceptResult ScreenControl::on_filter_event(const events::Event&) {
  return events::AcceptResult().set(true);
}

// Without a screen the default result is returned. A modal screen reports the event handled even
// when it is not on top. The hooks run only for the top screen and only when no other control has
// claimed the event.
events::HandleResult ScreenControl::on_process_event(const events::Event& e) {
  BasicScreen* screen = impl_->screen;
  events::HandleResult result;
  if (screen == nullptr) return result;
  const bool on_top = screen->screen_system().top_screen() == screen;
  result.set(screen->is_modal() || on_top);
  if (!on_top || e.processed_by() != nullptr) return result;
  if (dynamic_cast<const SelectPressEvent*>(&e) != nullptr) {
    screen->on_select_press();
  } else if (const auto* key = dynamic_cast<const KeyPressEvent*>(&e)) {
    if (key->key() == kKeyReturn) screen->on_enter();
    if (key->key() == kKeyEscape) screen->on_escape();
  }
  return result;
}

void ScreenControl::on_cursor_move(int x, int y) {
  if (impl_->screen != nullptr) impl_->screen->on_cursor_move(x, y);
}

// The animation advances by dt each update and marks the control dirty. If the maker is missing or
// returns nothing, hide_inactive_drawer clears drawer_wanted, so the maker is not asked again on
// every update.
void ScreenControl::on_update(float dt) {
  // A running background changes the screen even when nothing else on it does.
  if (impl_->background_animation->has_animation()) {
    impl_->background_animation->update(dt);
    mark_dirty();
  }
  if (!impl_->inactive_drawer && impl_->drawer_wanted) {
    if (drawer_maker() && impl_->screen != nullptr) {
      impl_->inactive_drawer = drawer_maker()(impl_->screen);
    }
    if (!impl_->inactive_drawer) hide_inactive_drawer();
  }
}

void ScreenControl::on_draw(Lark::Graphics* g) {
  // A hidden screen leaves its drawing to its drawer only while the drawer's picture covers it;
  // before that (a dialog came up since the last update) it still draws itself.
  BasicScreen* screen = impl_->screen;
  // All five conditions must hold. A shown screen, a screen without a drawer, or a drawer whose
  // picture does not yet cover the screen all draw normally.
  if (screen != nullptr && !screen->is_shown() && impl_->drawer_wanted && impl_->inactive_drawer &&
      impl_->inactive_drawer->covers_screen()) {
    return;
  }
  const math::Dimensions2<int> size = dimensions();
  // The widget may not be in a manager yet, in which case there is no app and no wireframe fill.
  Lark::LarkAppBase* app = widget()->mManager != nullptr ? widget()->mManager->GetApp() : nullptr;
  if (app != nullptr && app->mWireframe) {
    const Lark::Color saved = g->GetColor();
    g->SetColor(Lark::Color(100, 100, 100, 255));
    const math::Point2<int> at = position();
    g->FillRect(at.x, at.y, size.width, size.height);
    g->SetColor(saved);
  }
  if (impl_->background_animation->has_animation()) {
    impl_->background_animation->render(*g);
  } else if (Lark::Image* image = impl_->background_image) {
    // An image of exactly the control's size is drawn as is. Any other size is stretched, so a
    // 1024x768 image on an 800x600 control is scaled down.
    if (image->GetWidth() == size.width && image->GetHeight() == size.height) {
      g->DrawImage(image, 0, 0);
    } else {
      g->DrawImage(image, 0, 0, size.width, size.height);
    }
  }
  // The screen draws last, over the background.
  if (screen != nullptr) screen->draw(g);
}

}  // namespace vorna::tindra

/*
 * Dims a screen while a modal screen lies over it. A control the size of the screen's root takes a
 * grey copy of the screen and fades it in over a time read from the properties. Each update walks
 * the screen stack from the top down to the covered screen; any non-modal screen above it, or no
 * modal one at all, drops the copy. make_inactive_screen_drawer creates a drawer only when the
 * screen's properties enable it, and convert_to_grey replaces each pixel's colour with the mean of
 * its channels.
 */
#include "vorna/tindra/gui/InactiveScreenDrawer.h"

#include <algorithm>
#include <cmath>

#include <boost/make_shared.hpp>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "vorna/Profiler.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/tindra/BasicScreen.h"
#include "vorna/tindra/ScreenSystem.h"
#include "vorna/tindra/Utilities.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::tindra {

namespace {
constexpr float kOpaque = 255.0f;
}  // namespace

InactiveScreenDrawer::InactiveScreenDrawer(BasicScreen* screen)
    : Control(screen->control(), std::string(), kLangPropertyManagerId), screen_(screen) {}

InactiveScreenDrawer::~InactiveScreenDrawer() = default;

InactiveScreenDrawer_BlackAndWhite::InactiveScreenDrawer_BlackAndWhite(BasicScreen* screen,
                                                                       const std::string& key_path)
    : InactiveScreenDrawer(screen) {
  // A missing "alpha_inc_time" gives 1.0, the time over which the copy goes from clear to opaque.
  if (Skin* properties = properties_skin())
    alpha_increase_time_ = properties->get_float(key_path, "alpha_inc_time", 1.0f);
}

InactiveScreenDrawer_BlackAndWhite::~InactiveScreenDrawer_BlackAndWhite() = default;

Lark::Image* InactiveScreenDrawer_BlackAndWhite::grey_image() const { return grey_.get(); }

bool InactiveScreenDrawer_BlackAndWhite::covers_screen() const { return grey_ != nullptr; }

void InactiveScreenDrawer_BlackAndWhite::on_update(float dt) {
  Control::on_update(dt);
  BasicScreen* covered = screen();
  const screens::ScreenSystem& system = covered->screen_system();
  // A screen no longer in the system has nothing to cover, so its copy is freed.
  if (!system.contains(covered)) {
    grey_.reset();
    return;
  }
  bool modal_above = false;
  bool full_above = false;
  const std::vector<screens::Screen*>& stack = system.stack();
  // Looks only at screens above the covered one and skips null entries.
  for (auto it = stack.rbegin(); it != stack.rend() && *it != covered; ++it) {
    if (*it == nullptr) continue;
    if ((*it)->is_modal())
      modal_above = true;
    else
      full_above = true;
  }
  // Dimming needs a modal screen above and no full screen above. Marking dirty before dropping the
  // copy lets the screen redraw without it.
  if (!modal_above || full_above) {
    if (grey_) mark_dirty();
    grey_.reset();
    return;
  }
  if (!grey_) {
    ProfileScope scope("m_screen_image_black_and_white creation");
    // The copy is taken once when dimming starts and kept until it stops, and each new copy fades
    // in again from alpha 0.
    grey_.reset(create_screen_image(covered));
    convert_to_grey(grey_.get());
    alpha_ = 0;
  }
  // A time of 0 or less, or one that is not a number, shows the copy opaque at once.
  const float step = alpha_increase_time_ > 0 ? dt * kOpaque / alpha_increase_time_ : kOpaque;
  const float before = alpha_;
  alpha_ = std::clamp(alpha_ + (std::isnan(step) ? kOpaque : step), 0.0f, kOpaque);
  // The copy shows something new while it fades in (a screen that is not redrawn in every
  // update shows only what its controls mark).
  if (alpha_ != before) mark_dirty();
}

void InactiveScreenDrawer_BlackAndWhite::on_draw(Lark::Graphics* g) {
  Control::on_draw(g);
  // Nothing is drawn without a copy or without graphics.
  if (!grey_ || g == nullptr) return;
  const Lark::Color saved_color = g->GetColor();
  const bool saved_tint = g->GetTintImages();
  // Alpha is truncated to an int; white tinting changes only the copy's opacity.
  g->SetColor(Lark::Color(255, 255, 255, static_cast<int>(alpha_)));
  g->SetTintImages(true);
  g->DrawImage(grey_.get(), 0, 0);
  g->SetColor(saved_color);
  g->SetTintImages(saved_tint);
}

boost::shared_ptr<InactiveScreenDrawer> make_inactive_screen_drawer(BasicScreen* screen) {
  Skin* properties = properties_skin();
  // With no screen or no properties skin, no drawer is made and an empty pointer comes back.
  if (screen == nullptr || properties == nullptr) return {};
  const std::string key_path = screen->skin_path() + "/InactiveScreenDrawer/BlackAndWhite";
  // A missing "enabled" value counts as disabled.
  if (!properties->value_exist(key_path, "enabled") ||
      !properties->get_bool(key_path, "enabled", false)) {
    return {};
  }
  auto drawer = boost::make_shared<InactiveScreenDrawer_BlackAndWhite>(screen, key_path);
  Control* root = screen->control();
  // The drawer starts with exactly the position and size of the screen's root control.
  drawer->set_position(root->position());
  drawer->set_dimensions(root->dimensions());
  return drawer;
}

void convert_to_grey(Lark::MemoryImage* image) {
  ProfileScope scope("convert_to_grey");
  if (image == nullptr) return;
  uint32_t* bits = image->GetBits();
  const size_t count =
      static_cast<size_t>(image->GetWidth()) * static_cast<size_t>(image->GetHeight());
  for (size_t i = 0; i < count; ++i) {
    const uint32_t pixel = bits[i];
    // A plain unweighted mean of the three bytes below alpha: 0xFF306090 gives (48+96+144)/3 = 96
    // = 0x60, so 0xFF606060. The alpha byte is kept.
    const uint32_t mean = ((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF)) / 3;
    bits[i] = (pixel & 0xFF000000u) | mean << 16 | mean << 8 | mean;
  }
  // Reports the direct pixel writes made through GetBits to the image.
  image->MarkBitsChanged();
}

}  // namespace vorna::tindra

/*
 * Provides three screen push effects, each taking a picture of the pushed screen in `start` and
 * then moving or fading it frame by frame. The arrival effect slides the picture from just outside
 * one window edge to the window's centre over a fixed time while a shade darkens the window. The
 * non-modal fader blends from a picture of the window as it was before the push to the new screen.
 * The level-start effect zooms a source image toward a start point, then fades the screen in over
 * it. The two update-driven effects wait for a draw between advances when draws pace the steps, so
 * no frame of progress goes unseen.
 */
#include "petalis/screens/PushEffects.h"

#include <algorithm>
#include <cmath>

#include "lark/Color.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/WidgetManager.h"
#include "petalis/App.h"
#include "petalis/board/GameSound.h"
#include "vorna/Random.h"
#include "vorna/tindra/BasicScreen.h"
#include "vorna/tindra/Utilities.h"
#include "vorna/tindra/gui/BasicStatic.h"
#include "vorna/tindra/gui/DrawPacedSteps.h"

namespace vorna::petalis {
namespace {

int rounded_alpha(float fraction) {
  // Clamped to 0..1, then rounded: 0.5 gives 127.5 + 0.5, so 128.
  return static_cast<int>(std::clamp(fraction, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Draws the whole picture at (x, y) in white of that alpha.
void draw_faded(Lark::Graphics* g, Lark::Image* image, int x, int y, int alpha) {
  if (image == nullptr) return;
  // The caller's colour and tint setting are saved and restored, so the fade leaves the graphics
  // state as it found it.
  const Lark::Color color = g->GetColor();
  const bool tint = g->GetTintImages();
  g->SetColor(Lark::Color(255, 255, 255, alpha));
  g->SetTintImages(true);
  g->DrawImage(image, x, y);
  g->SetTintImages(tint);
  g->SetColor(color);
}

}  // namespace

ArriveOutsidePushScreenEffect::ArriveOutsidePushScreenEffect(tindra::BasicScreen* screen, App& app,
                                                             float duration, int direction)
    : PushScreenEffect(screen),
      app_(&app),
      step_(static_cast<float>(app.step_time_ms()) / 1000.0f),
      duration_(duration),
      direction_(direction) {}

ArriveOutsidePushScreenEffect::~ArriveOutsidePushScreenEffect() = default;

void ArriveOutsidePushScreenEffect::start() {
  image_.reset(tindra::create_screen_image(screen()));
  // Without a picture the size is 0 by 0, so the target is the window's centre point.
  const int w = image_ ? image_->GetWidth() : 0;
  const int h = image_ ? image_->GetHeight() : 0;
  const int width = app_->mWidth;
  const int height = app_->mHeight;
  target_ = {width / 2 - w / 2, height / 2 - h / 2};
  // `random` picks one of four values; a value matching no side falls to the default and the
  // effect starts at its target.
  chosen_direction_ = direction_ == random ? vorna::rand() % 4 : direction_;
  // Each side starts wholly outside the window.
  switch (chosen_direction_) {
    case from_left: start_ = {-w, target_.y}; break;
    case from_right: start_ = {width, target_.y}; break;
    case from_above: start_ = {target_.x, -h}; break;
    case from_below: start_ = {target_.x, height}; break;
    default: start_ = target_; break;
  }
  elapsed_ = 0;
  x_ = start_.x;
  y_ = start_.y;
  play_game_sound("/screen/modal_screen_arrive");
}

bool ArriveOutsidePushScreenEffect::step() {
  elapsed_ += step_;
  // Returning false ends the effect once the elapsed time reaches the duration.
  if (!(elapsed_ < duration_)) return false;
  const float t = elapsed_ / duration_;
  // Linear between start and target, truncated toward zero: start x -200, target 300, t 0.5 gives
  // -200 + 250 = 50.
  x_ = start_.x + static_cast<int>(static_cast<float>(target_.x - start_.x) * t);
  y_ = start_.y + static_cast<int>(static_cast<float>(target_.y - start_.y) * t);
  return true;
}

void ArriveOutsidePushScreenEffect::draw(Lark::Graphics* g) {
  // A zero duration counts as fully arrived, avoiding a division by zero; with shade alpha 0.5 at
  // fraction 0.4 the shade is 0.2, alpha 51.
  const float fraction = duration_ > 0 ? std::min(elapsed_ / duration_, 1.0f) : 1.0f;
  const Lark::Color color = g->GetColor();
  g->SetColor(Lark::Color(0, 0, 0, rounded_alpha(screen()->shade_alpha() * fraction)));
  g->FillRect(0, 0, app_->mWidth, app_->mHeight);
  g->SetColor(color);
  if (image_) g->DrawImage(image_.get(), x_, y_);
}

NonModalFaderPushScreenEffect::NonModalFaderPushScreenEffect(tindra::BasicScreen* screen, App& app,
                                                             float duration)
    : PushScreenEffect(screen), app_(&app), speed_(1.0f / duration) {}

NonModalFaderPushScreenEffect::~NonModalFaderPushScreenEffect() = default;

void NonModalFaderPushScreenEffect::start() {
  alpha_ = 0;
  drawn_ = false;
  image_.reset(tindra::create_screen_image(screen()));
  before_ = std::make_unique<Lark::MemoryImage>();
  before_->Create(app_->mWidth, app_->mHeight);
  before_->Clear();
  Lark::WidgetManager* manager = app_->mWidgetManager;
  // Without a widget manager the "before" picture stays cleared, so the fade starts from that
  // empty image.
  if (manager == nullptr) return;
  // The screens the push has just deactivated stop drawing: they draw once more for the
  // picture of the window as it was.
  std::vector<Lark::Widget*> lifted;
  for (Lark::Widget* widget : manager->mWidgets) {
    if ((widget->mRemoveFlags & Lark::WIDGETFLAGS_DRAW) != 0) {
      widget->mRemoveFlags &= ~Lark::WIDGETFLAGS_DRAW;
      lifted.push_back(widget);
    }
  }
  Lark::Graphics g(before_.get());
  manager->DrawInto(&g);
  // The flags go back, so the lifted screens stop drawing again once the picture is taken.
  for (Lark::Widget* widget : lifted) widget->mRemoveFlags |= Lark::WIDGETFLAGS_DRAW;
}

void NonModalFaderPushScreenEffect::update(float seconds) {
  // `speed_` is 1 / duration: a 0.5 s fade gains 0.2 per 0.1 s update; when draws pace the steps,
  // nothing advances until a draw has happened since the last advance.
  if (alpha_ >= 1.0f || (!drawn_ && tindra::DrawPacedSteps::follows_draws())) return;
  drawn_ = false;
  alpha_ = std::min(alpha_ + speed_ * seconds, 1.0f);
  if (control() != nullptr) control()->mark_dirty();
}

void NonModalFaderPushScreenEffect::draw(Lark::Graphics* g) {
  drawn_ = true;
  // The old window is drawn whole, then the new screen over it at the current alpha.
  if (before_) g->DrawImage(before_.get(), 0, 0);
  draw_faded(g, image_.get(), 0, 0, rounded_alpha(alpha_));
}

AdventureStartLevelPushScreenEffect::AdventureStartLevelPushScreenEffect(
    tindra::BasicScreen* screen, App& app)
    : PushScreenEffect(screen), app_(&app) {}

AdventureStartLevelPushScreenEffect::~AdventureStartLevelPushScreenEffect() = default;

void AdventureStartLevelPushScreenEffect::start() {
  zoom_ = 0;
  fade_ = 0;
  drawn_ = false;
  image_.reset(tindra::create_screen_image(screen()));
}

void AdventureStartLevelPushScreenEffect::update(float seconds) {
  if (fade_ >= 1.0f || (!drawn_ && tindra::DrawPacedSteps::follows_draws())) return;
  if (control() != nullptr) control()->mark_dirty();
  drawn_ = false;
  zoom_ = std::min(zoom_ + kZoomSpeed * seconds, 1.0f);
  // The fade only starts once the zoom has passed `kFadeStart`; the effect stops updating when the
  // fade reaches 1.
  if (zoom_ >= kFadeStart) fade_ = std::min(fade_ + kFadeSpeed * seconds, 1.0f);
}

Lark::Rect AdventureStartLevelPushScreenEffect::source_rect() const {
  const float width = static_cast<float>(app_->mWidth);
  const float height = static_cast<float>(app_->mHeight);
  // The scale grows from 1 at zoom 0 to `zoom_factor_` at zoom 1, and the source rectangle shrinks
  // by it: 800 wide with factor 2 at full zoom gives 400. The origin moves from the view offset
  // toward the start point; with start x 600 and offset 0, full zoom gives px 200, keep 0.5, qx
  // 400, a 400-wide span centred on 600. At zoom 0 the whole window is shown from the view offset.
  const float c = (zoom_factor_ - 1.0f) * zoom_ + 1.0f;
  const int sw = static_cast<int>(width / c + 0.5f);
  const int sh = static_cast<int>(height / c + 0.5f);
  const float sx = static_cast<float>(start_point_.x);
  const float sy = static_cast<float>(start_point_.y);
  const float dx = sx - width / 2.0f;
  const float dy = sy - height / 2.0f;
  const float ox = static_cast<float>(view_offset_.x);
  const float oy = static_cast<float>(view_offset_.y);
  const float px = ox + zoom_ * (dx - ox);
  const float py = oy + zoom_ * (dy - oy);
  const float keep = 1.0f - static_cast<float>(sw) / width;
  const float qx = px + (sx - px) * keep;
  const float qy = py + (sy - py) * keep;
  return Lark::Rect(static_cast<int>(qx + 0.5f), static_cast<int>(qy + 0.5f), sw, sh);
}

void AdventureStartLevelPushScreenEffect::draw(Lark::Graphics* g) {
  drawn_ = true;
  // The chosen part of the source fills the whole window; the screen's picture fades in over it
  // once the fade has begun.
  if (source_ != nullptr)
    g->DrawImage(source_, Lark::Rect(0, 0, app_->mWidth, app_->mHeight), source_rect());
  if (fade_ > 0) draw_faded(g, image_.get(), 0, 0, rounded_alpha(fade_));
}

}  // namespace vorna::petalis

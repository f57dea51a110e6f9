/*
 * Animates score images over the board. float_image builds a two-stage chain of
 * MoveImageController2: a grow stage from the start point to an end point, then a drift stage 100
 * pixels up that fades. The grow stage is also kept in movers_, so that each update records its
 * current image and position as a fading trail. update drops movers that report done, fades and
 * removes trails, marks the parent for redraw, then steps the chains. draw paints the trails under
 * the chains, and draw_centred is the one blit used for both.
 */
#include "petalis/effects/FloatStringForSubmitController.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <boost/make_shared.hpp>

#include "lark/Color.h"
#include "lark/Rect.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/board/CellGenerator.h"
#include "vorna/tindra/gui/Control.h"

namespace vorna::petalis {

namespace {
// Both the clip given to every blit and the picture bounds that float_image keeps its own end
// points inside.
const Lark::Rect kFloatStringForSubmitControllerScreenClip(0, 0, 800, 600);
// How far the second stage drifts up.
constexpr int kDriftLength = 100;

float distance_f(const math::Point2<float>& a, const math::Point2<float>& b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}
}  // namespace

void draw_centred(Lark::Graphics* g, Lark::Image* image, const math::Point2<float>& centre,
                  float alpha) {
  if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0) return;
  // Alpha 0..1 is rounded to 0..255 (0.5 gives int(128.0) = 128), out-of-range values are clamped,
  // and a fully transparent image skips the blit.
  const int a = std::clamp(int(alpha * 255 + 0.5f), 0, 255);
  if (a == 0) return;
  // Whole-pixel halves, as the images are laid out.
  const int half_width = image->GetWidth() / 2;
  const int half_height = image->GetHeight() / 2;
  // The blit goes to the destination image rather than through g, so g's translation is added
  // here; a 40-wide image centred at x 100 starts at x 80.
  const float x = centre.x + g->mTransX - float(half_width);
  const float y = centre.y + g->mTransY - float(half_height);
  g->GetDestImage()->BltFloat(image, x, y, Lark::Rect(0, 0, image->GetWidth(), image->GetHeight()),
                              kFloatStringForSubmitControllerScreenClip,
                              Lark::Color(255, 255, 255, a), Lark::Graphics::DRAWMODE_NORMAL);
}

// ---- the mover ----

MoveImageController2::MoveImageController2(const boost::shared_ptr<Lark::Image>& image,
                                           const math::Point2<int>& start,
                                           const math::Point2<int>& end)
    : image_(image),
      current_(image),
      start_(float(start.x), float(start.y)),
      end_(float(end.x), float(end.y)),
      position_(start_) {}

MoveImageController2::~MoveImageController2() = default;

// Re-renders at once so current_ matches the new scale before any update; after set_scale_from(0)
// at progress 0 it is a 0 by 0 copy.
void MoveImageController2::set_scale_from(float scale) {
  scale_from_ = scale;
  render();
}

void MoveImageController2::set_scale_to(float scale) {
  scale_to_ = scale;
  render();
}

// Distance is measured from the start to where the image is now, plus one step at the current
// speed; the speed changes only afterwards. For the grow stage at dt 0.1: 150 x 0.1 = 15 pixels,
// then the speed becomes 150 + 750 x 0.1 = 225.
void MoveImageController2::update(float dt) {
  if (progress_ >= 1) {
    finish();
    return;
  }
  const float length = distance_f(start_, end_);
  const float travelled = distance_f(start_, position_) + speed_ * dt;
  speed_ += acceleration_ * dt;
  // The floor lets a decelerating stage still arrive: the drift's 100 px/s at -50 px/s² would
  // reach 0 after 2 s.
  if (speed_ <= kMinSpeed) speed_ = kMinSpeed;
  // A mover without length is at its end at once.
  progress_ = length > 0 ? std::min(travelled / length, 1.0f) : 1.0f;
  // Straight-line interpolation, so the image's centre stays on the segment between start and end.
  position_ = {start_.x + (end_.x - start_.x) * progress_,
               start_.y + (end_.y - start_.y) * progress_};
  render();
}

void MoveImageController2::render() {
  const float s = scale();
  // An exact scale of 1, or no source, shows the source itself without a copy.
  if (s == 1 || !image_) {
    current_ = image_;
    return;
  }
  // Dropping current_ first keeps the mover's own hold on scaled_ out of use_count, so a count
  // above 1 below means only that a trail still holds the copy.
  current_.reset();
  // Rounded to the nearest pixel: a 40-pixel side at scale 0.5 gives int(20.5) = 20.
  const int width = int(float(image_->GetWidth()) * s + 0.5f);
  const int height = int(float(image_->GetHeight()) * s + 0.5f);
  // The copy is made again when its size changes or a trail still shows it.
  if (!scaled_ || scaled_.use_count() > 1 || scaled_->GetWidth() != width ||
      scaled_->GetHeight() != height) {
    scaled_ = boost::make_shared<Lark::MemoryImage>();
    scaled_->Create(width, height);
  }
  // A reused copy still holds the previous scale's pixels, so it is cleared before redrawing.
  scaled_->Clear();
  // A 0-sized copy (scale 0) is left empty, and draw_centred skips it.
  if (width > 0 && height > 0) {
    Lark::Graphics g(scaled_.get());
    g.DrawImage(image_.get(), 0, 0, width, height);
  }
  current_ = scaled_;
}

void MoveImageController2::draw(Lark::Graphics* g) {
  draw_centred(g, current_.get(), position_, alpha());
}

// ---- the controller ----

void FloatStringForSubmitController::float_image(const boost::shared_ptr<Lark::Image>& image,
                                                 const math::Point2<int>& from,
                                                 const math::Point2<int>* target,
                                                 const std::wstring& label) {
  math::Point2<float> to;
  if (target) {
    to = {float(target->x), float(target->y)};
  } else {
    // A random value r becomes the angle r·π/2 − π/4; r = 0.5 gives 0, straight up.
    const float a = rand_float() * std::numbers::pi_v<float> / 2 - std::numbers::pi_v<float> / 4;
    math::Vector2<float> up(0, -100);
    up.rotate(a);
    to = {float(from.x) + up.x, float(from.y) + up.y};
  }
  // Rounded to whole pixels before the clamping below.
  math::Point2<int> end(int(std::lround(to.x)), int(std::lround(to.y)));
  // A point of its own (a rating word, a cell's points) is moved no more than keeps the image,
  // and the whole drift above it, inside the picture; the image grows to it from the start, a
  // place inside the picture. A target is kept as it is.
  if (!target && image) {
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    const Lark::Rect& screen = kFloatStringForSubmitControllerScreenClip;
    // std::clamp needs low ≤ high, so an image larger than the picture keeps its point unchanged.
    const auto keep_within = [](int at, int low, int high) {
      return low <= high ? std::clamp(at, low, high) : at;
    };
    // Bounds follow draw_centred's whole halves: a 41-wide image spans end.x − 20 to end.x + 21,
    // so end.x runs from 20 to 779.
    end.x =
        keep_within(end.x, screen.mX + width / 2, screen.mX + screen.mWidth - (width - width / 2));
    // The low bound adds the drift so the image's top stays inside after rising: a 30-high image
    // gets end.y ≥ 115, drifts to 15, top at 0.
    end.y = keep_within(end.y, screen.mY + height / 2 + kDriftLength,
                        screen.mY + screen.mHeight - (height - height / 2));
  }
  // Grows from nothing to full size while speeding up from 150 px/s.
  auto grow = boost::make_shared<MoveImageController2>(image, from, end);
  grow->set_scale_from(0);
  grow->set_scale_to(1);
  grow->set_speed(150);
  grow->set_acceleration(750);
  // Starts where the grow stage ends and rises straight up while fading from 1 to 0 and slowing
  // toward the 10 px/s floor.
  auto drift = boost::make_shared<MoveImageController2>(
      image, end, math::Point2<int>(end.x, end.y - kDriftLength));
  drift->set_alpha_from(1);
  drift->set_alpha_to(0);
  drift->set_speed(100);
  drift->set_acceleration(-50);
  grow->set_label(label);
  drift->set_label(label);
  // The drift is reached only through the grow stage's next link, so sequences_ holds just the
  // head of the chain.
  grow->set_next(drift);
  sequences_.add(grow);
  // Only the grow stage is listed, so trails are left while the image grows and not while it
  // drifts.
  movers_.push_back(grow);
}

void FloatStringForSubmitController::update(float dt) {
  // Redraw is asked while any chain or trail remains; a null parent is skipped.
  if (parent_ && (!sequences_.empty() || !trails_.empty())) parent_->mark_dirty();
  for (auto it = movers_.begin(); it != movers_.end();) {
    const MoveImageController2& mover = **it;
    // A finished mover leaves no trail of its last position.
    if (mover.is_done()) {
      it = movers_.erase(it);
      continue;
    }
    // Each trail starts at three quarters of the mover's alpha and fades 3 per second, so one from
    // a fully opaque mover is gone in 0.25 s.
    trails_.push_back({mover.current_shared(), mover.alpha() * 0.75f, 3.0f, mover.position()});
    ++it;
  }
  for (auto it = trails_.begin(); it != trails_.end();) {
    // A trail added in this update already fades here: 0.75 − 3 x dt.
    it->alpha -= it->fade_speed * dt;
    if (it->alpha <= 0)
      it = trails_.erase(it);
    else
      ++it;
  }
  // The chains step after the trails were recorded, so a trail marks where its mover was before
  // this step.
  sequences_.update(dt);
}

void FloatStringForSubmitController::draw(Lark::Graphics* g) {
  // Trails first, so the moving images are painted over their own trails.
  for (const Trail& trail : trails_)
    draw_centred(g, trail.image.get(), trail.position, trail.alpha);
  sequences_.draw(g);
}

}  // namespace vorna::petalis

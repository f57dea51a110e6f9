/*
 * Plays a frame-strip animation from shared frame data. The clock runs in whole milliseconds:
 * set_play_time divides the pass evenly among the frames, advance moves the clock forward or back
 * and ends or wraps the pass, and apply_frame turns the clock into the current frame's source
 * rectangle. on_draw saves the graphics state, then draws on one of three paths: through the full
 * 4-by-4 transform, through a float 2D transform, or as a plain pixel blit. Before drawing it
 * restores the draw mode, colour and tint. set_play_time reads the frame count, so it must follow
 * set_image.
 */
#include "vorna/tindra/gui/AnimationSpot.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <boost/make_shared.hpp>

#include "lark/Matrix3.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"
#include "vorna/Exception.h"
#include "vorna/Profiler.h"
#include "vorna/tindra/Utilities.h"
#include "vorna/tindra/gui/AnimationData.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::tindra {

namespace {

constexpr int kFallbackFrameTime = 100;  // ms, when the frame data gives no length
const Lark::Color kOpaqueWhite(255, 255, 255, 255);

// Rounds to the nearest millisecond for non-negative input: 0.0504 s gives 50.
int to_ms(float seconds) { return int(seconds * 1000.0f + 0.5f); }

}  // namespace

AnimationSpot::AnimationSpot() = default;
AnimationSpot::~AnimationSpot() = default;

void AnimationSpot::set_image(Lark::Image* image) {
  boost::shared_ptr<AnimationData> data;
  if (image != nullptr) {
    // The skin supplies the frame data when one is installed; otherwise the image's own grid is
    // used.
    if (Skin* s = skin())
      data = s->get_animation_data(image);
    else
      data = boost::make_shared<AnimationRegularData>(image);
  }
  set_image(image, data);
}

void AnimationSpot::set_image(Lark::Image* image, const boost::shared_ptr<AnimationData>& data) {
  image_ = image;
  data_ = image != nullptr ? data : nullptr;
  // -1 makes the next apply_frame recompute the rectangle, and stops on_draw until a frame has
  // been applied.
  current_frame_ = -1;
  frame_rect_ = {};
  if (data_) {
    const auto [w, h] = data_->frame_size();
    set_dimensions({w, h});
  }
}

int AnimationSpot::frame_count() const { return data_ ? data_->frame_count() : 0; }

math::Dimensions2<int> AnimationSpot::frame_size() const {
  if (!data_) return {};
  const auto [w, h] = data_->frame_size();
  return {w, h};
}

void AnimationSpot::set_play_time(float seconds) {
  play_time_ = to_ms(seconds);
  const int count = frame_count();
  // One second over 8 frames gives 125 ms, and over 7 frames gives 143. 0.003 s over 8 frames
  // rounds to 0, and so becomes 100.
  frame_time_ = count > 0 ? int(double(play_time_) / double(count) + 0.5) : 0;
  if (frame_time_ == 0) frame_time_ = kFallbackFrameTime;
}

int AnimationSpot::frame_index() const {
  if (frame_time_ == 0) return 0;
  // frame_time_ is 0 only before the first set_play_time. For a 1000 ms pass of 8 frames at 125 ms
  // each, time 1000 gives index 8, which is clamped to 7.
  return std::clamp(time_ / frame_time_, 0, std::max(frame_count() - 1, 0));
}

bool AnimationSpot::apply_frame() {
  if (!data_ || data_->frame_count() <= 0) return false;
  const int index = frame_index();
  // Unchanged frames report false so that on_update asks for no redraw.
  if (index == current_frame_) return false;
  const AnimationFrame f = data_->frame(unsigned(index));
  // right and bottom are exclusive, so width is right - left.
  frame_rect_ = {f.left, f.top, f.right - f.left, f.bottom - f.top};
  current_frame_ = index;
  return true;
}

void AnimationSpot::set_time(float seconds) {
  time_ = to_ms(seconds);
  apply_frame();
  update(0);
}

void AnimationSpot::play() {
  if (image_ == nullptr) return;
  time_ = 0;
  apply_frame();
  update(0);
  playing_ = true;
  finished_ = false;
  paused_ = false;
}

void AnimationSpot::stop() {
  playing_ = false;
  finished_ = true;
  time_ = 0;
  // A stopped spot always rests on frame 0.
  apply_frame();
  update(0);
}

bool AnimationSpot::advance(float dt) {
  const int step = to_ms(dt);
  if (direction_ == 0) {
    time_ += step;
    // Reaching exactly the play time still counts as playing. For a 1000 ms pass with time 990 and
    // a 20 ms step, the time becomes 1010, and without loop the last frame is set and then stop
    // returns to time 0.
    if (time_ <= play_time_) return true;
    if (loop_) {
      time_ = 0;
      return true;
    }
    set_time(float(play_time_) / 1000.0f);
    stop();
    return false;
  }
  if (direction_ == 1) {
    time_ -= step;
    if (time_ >= 0) return true;
    if (loop_) {
      time_ = play_time_;
      return true;
    }
    set_time(0);
    stop();
    return false;
  }
  throw_exception("NOT IMPLEMENTED");
}

bool AnimationSpot::on_update(float dt) {
  if (image_ == nullptr || !playing_ || paused_) return false;
  // An ended pass asks for a redraw so that the stopped frame, or its hiding, shows.
  if (!advance(dt)) return true;
  return apply_frame();
}

void AnimationSpot::on_position_changed() {
  fraction_x_ = 0;
  fraction_y_ = 0;
}

void AnimationSpot::set_position_f(float x, float y) {
  const int ix = int(x);
  const int iy = int(y);
  set_position({ix, iy});
  // The fraction is stored after set_position, because set_position clears it through
  // on_position_changed. For example, x = 10.75 gives position 10 and fraction 0.75.
  fraction_x_ = x - float(ix);
  fraction_y_ = y - float(iy);
}

math::Point2<float> AnimationSpot::position_f() const {
  return {float(position().x) + fraction_x_, float(position().y) + fraction_y_};
}

void AnimationSpot::set_alpha(float alpha) {
  // An alpha of 0.5 gives 128; values outside 0 to 1 are clamped.
  color_.mAlpha = std::clamp(int(alpha * 255.0f + 0.5f), 0, 255);
}

float AnimationSpot::alpha() const {
  return color_.mAlpha == 255 ? 1.0f : float(color_.mAlpha) / 255.0f;
}

void AnimationSpot::set_transform(const math::Matrix4& transform) {
  transform_ = transform;
  // The cached check lets drawing take a faster path when the transform is the identity.
  transform_is_identity_ = transform.is_identity();
}

math::Matrix4 AnimationSpot::frame_matrix() const {
  // Needs data_; a current_frame_ of -1 reads frame 0.
  const auto [w, h] = data_->frame_size();
  const AnimationFrame f = data_->frame(unsigned(std::max(current_frame_, 0)));
  const float half_w = float(w) / 2.0f;
  const float half_h = float(h) / 2.0f;
  const math::Point2<float> at = position_f();
  math::Matrix4 m;
  // With scale 1 and no rotation, corner (0, 0) of a 64-by-32 frame at offset (4, 2) and position
  // (100, 50) lands at (4 - 32 + 132, 2 - 16 + 66) = (104, 52). That is the position plus the
  // offset.
  m.translate({float(f.offset_x) - half_w, float(f.offset_y) - half_h, 0.0f});
  m.scale({mirrored_ ? -scale_ : scale_, scale_, scale_});
  m.multiply_3x3(math::rotation_matrix({0.0f, 0.0f, -1.0f}, rotation_));
  m.translate({at.x + half_w, at.y + half_h, 0.0f});
  return m;
}

math::Matrix4 AnimationSpot::drawing_matrix() const {
  return transform_is_identity_ ? frame_matrix() : math::multiply(frame_matrix(), transform_);
}

math::BoundsF AnimationSpot::frame_bounds() const {
  if (!data_) return {};
  const math::Matrix4 m = drawing_matrix();
  const auto w = float(frame_rect_.mWidth);
  const auto h = float(frame_rect_.mHeight);
  math::BoundsF bounds;
  bool first = true;
  // Before any frame has been applied the rectangle is empty, so all four corners map to one
  // point.
  for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {w, 0.0f}, {0.0f, h}, {w, h}}) {
    math::Vector3<float> p(x, y, 0.0f);
    math::transform_point(p, m);
    // The first corner seeds the box, so the default bounds never widen it.
    if (first) bounds = math::BoundsF(p.x, p.y, p.x, p.y);
    bounds.include(p.x, p.y);
    first = false;
  }
  return bounds;
}

void AnimationSpot::draw_frame(Lark::Graphics* g) {
  const float fw = float(frame_rect_.mWidth);
  const float fh = float(frame_rect_.mHeight);
  if (!transform_is_identity_) {
    DrawImageTransform3F(g, image_, frame_rect_, drawing_matrix());
    return;
  }
  // Any fraction, rotation or scale rules out the integer blit. The frame's centre, as placed by
  // the frame matrix, becomes the translation of a 2D transform that carries the scale, mirror and
  // rotation.
  if (rotation_ != 0 || scale_ != 1.0f || fraction_x_ != 0 || fraction_y_ != 0) {
    math::Vector3<float> centre(fw / 2.0f, fh / 2.0f, 0.0f);
    math::transform_point(centre, frame_matrix());
    Lark::Transform2D t;
    t.Scale(mirrored_ ? -scale_ : scale_, scale_);
    t.RotateRadians(rotation_);
    t.Translate(centre.x, centre.y);
    g->DrawImageWithTransformAtFloat(image_, t, frame_rect_, 0, 0);
    return;
  }
  const auto [w, h] = data_->frame_size();
  (void)h;
  const AnimationFrame f = data_->frame(unsigned(current_frame_));
  // A mirrored frame measures its offset from the full frame's right edge. With a width of 64, a
  // rectangle 20 wide and offset_x 4, dx is 40.
  const int dx = mirrored_ ? w - frame_rect_.mWidth - f.offset_x : f.offset_x;
  g->DrawImageFlipped(image_, left() + dx, top() + f.offset_y, frame_rect_, mirrored_);
}

void AnimationSpot::on_draw(Lark::Graphics* g) {
  ProfileScope scope("AnimationSpot::on_draw()");
  // Paused spots still have playing_ set, so they keep drawing.
  if (image_ == nullptr || !(playing_ || (finished_ && !hide_when_finished_))) return;
  if (!data_ || data_->frame_count() <= 0 || current_frame_ < 0) return;
  // The caller's draw mode, colour and tint flag are saved so they can be put back after the
  // frame.
  const int old_mode = g->GetDrawMode();
  const Lark::Color old_color = g->GetColor();
  const bool old_tint = g->GetTintImages();
  if (additive_) g->SetDrawMode(Lark::Graphics::DRAWMODE_ADDITIVE);
  // Any colour other than opaque white tints, including white with a lower alpha.
  const bool tint = color_ != kOpaqueWhite;
  if (tint) {
    g->SetColor(color_);
    g->SetTintImages(true);
  }
  draw_frame(g);
  g->SetDrawMode(old_mode);
  if (tint) {
    g->SetColor(old_color);
    g->SetTintImages(old_tint);
  }
}

boost::shared_ptr<AnimationSpot> AnimationSpot::clone() const {
  // The copy starts unplayed at time 0. Only the alpha of the colour is carried over.
  auto copy = boost::make_shared<AnimationSpot>();
  if (image_ != nullptr) {
    // Both spots share one frame-data object.
    copy->set_image(image_, data_);
    copy->set_play_time(play_time());
  }
  copy->set_loop(loop_);
  if (additive_) copy->set_additive(true);
  copy->color_.mAlpha = color_.mAlpha;
  copy->set_hide_when_finished(hide_when_finished_);
  copy->set_direction(direction_);
  // Dimensions are copied after set_image, which would otherwise leave the full frame's size.
  copy->set_dimensions(dimensions());
  const math::Point2<float> at = position_f();
  copy->set_position_f(at.x, at.y);
  copy->set_rotation(rotation_);
  copy->set_scale(scale_);
  copy->set_transform(transform_);
  return copy;
}

void load_animation_spot(AnimationSpot& spot, const std::string& path) {
  Skin* s = skin();
  if (s == nullptr) {
    const std::string message = "There is no skin to read '" + path + "' from";
    raise_runtime_error(VORNA_SOURCE_POSITION, message.c_str());
  }
  // The code that shows a spot mostly places it itself: a position is read only where the
  // skin gives one.
  if (s->value_exist(path, "position")) spot.set_position(s->get_position(path));
  // The image must come before the play time, because the frame time depends on the frame count.
  spot.set_image(s->image(path));
  spot.set_play_time(s->get_float(path, "play_time"));
  spot.set_loop(s->get_bool(path, "loop", false));
  if (s->get_bool(path, "additive", false)) spot.set_additive(true);
}

}  // namespace vorna::tindra

#pragma once
// A spot that plays a frame-strip animation: one image holds every frame, and the image's frame
// data gives each frame's rectangle inside the image and its place inside the full frame. The
// spot keeps a millisecond clock, shows the frame for the current time, and draws it optionally
// mirrored, tinted, additive, scaled, rotated, at a sub-pixel position or through a 4-by-4
// transform.
//
// States: stopped (never played: not drawn) -> play -> playing (pause/resume keep the frame
// drawn without advancing) -> at the end of a pass without loop, or by stop -> finished at time 0
// and frame 0, drawn only when "hide when finished" is off. Play restarts from any state.
//
// Without frame data, or with frame data of no frames, a frame lasts 100 ms and nothing is drawn.
#include <string>

#include <boost/shared_ptr.hpp>

#include "lark/Color.h"
#include "lark/Rect.h"
#include "vorna/math/BoundsF.h"
#include "vorna/math/Matrix4.h"
#include "vorna/tindra/gui/BasicSpot.h"

namespace Lark {
class Image;
}

namespace vorna::tindra {

class AnimationData;

class AnimationSpot : public BasicSpot {
 public:
  AnimationSpot();
  ~AnimationSpot() override;

  void on_draw(Lark::Graphics* g) override;
  // Whether a redraw is needed: the frame changed or the pass ended.
  bool on_update(float dt) override;
  // Clears the fractional position.
  void on_position_changed() override;
  // A new spot with the same image, play time and look, not playing, at time 0.
  virtual boost::shared_ptr<AnimationSpot> clone() const;

  // The image with the main skin's frame data of it (its grid when no skin is installed); the
  // spot takes the full frame's size. Time and play time are kept: set the play time after.
  void set_image(Lark::Image* image);
  // The image with the given frame data.
  void set_image(Lark::Image* image, const boost::shared_ptr<AnimationData>& data);
  Lark::Image* image() const { return image_; }
  bool has_image() const { return image_ != nullptr; }
  const boost::shared_ptr<AnimationData>& animation_data() const { return data_; }
  int frame_count() const;
  math::Dimensions2<int> frame_size() const;
  const Lark::Rect& frame_rect() const { return frame_rect_; }
  // The box around the current frame's four corners as they are drawn (placement, scale,
  // rotation and transform); zero without frame data.
  math::BoundsF frame_bounds() const;

  // Seconds, rounded to milliseconds; each frame lasts play time / frame count, rounded, and
  // 100 ms when that is 0.
  void set_play_time(float seconds);
  float play_time() const { return float(play_time_) / 1000.0f; }
  // Jumps to a time (seconds) and shows its frame.
  void set_time(float seconds);
  float time() const { return float(time_) / 1000.0f; }

  void play();
  void stop();
  void pause() { paused_ = true; }
  void resume() { paused_ = false; }
  bool is_playing() const { return playing_ && !paused_; }
  bool is_finished() const { return finished_; }

  void set_loop(bool loop) { loop_ = loop; }
  bool is_looping() const { return loop_; }
  void set_additive(bool additive) { additive_ = additive; }
  bool is_additive() const { return additive_; }
  void set_hide_when_finished(bool hide) { hide_when_finished_ = hide; }
  bool hides_when_finished() const { return hide_when_finished_; }
  // 0 forward, 1 backward; another direction raises "NOT IMPLEMENTED" when the spot advances.
  void set_direction(int direction) { direction_ = direction; }
  int direction() const { return direction_; }
  void set_mirrored(bool mirrored) { mirrored_ = mirrored; }
  bool is_mirrored() const { return mirrored_; }
  // The tint; its alpha is the spot's alpha.
  void set_color(const Lark::Color& color) { color_ = color; }
  const Lark::Color& color() const { return color_; }
  // 0 to 1, stored as 0 to 255.
  void set_alpha(float alpha);
  float alpha() const;
  void set_rotation(float radians) { rotation_ = radians; }
  float rotation() const { return rotation_; }
  void set_scale(float scale) { scale_ = scale; }
  float scale() const { return scale_; }
  // Applied after the spot's own placement.
  void set_transform(const math::Matrix4& transform);
  const math::Matrix4& transform() const { return transform_; }

  // The integer position plus a fraction that drawing honours; set_position clears the fraction.
  void set_position_f(float x, float y);
  math::Point2<float> position_f() const;

 private:
  int frame_index() const;
  bool apply_frame();
  // Moves the clock; false when a pass without loop ended.
  bool advance(float dt);
  // The frame's placement: scaled, mirrored and rotated about the full frame's centre and put
  // at the spot's position.
  math::Matrix4 frame_matrix() const;
  // The frame matrix followed by the transform.
  math::Matrix4 drawing_matrix() const;
  void draw_frame(Lark::Graphics* g);

  Lark::Image* image_ = nullptr;
  boost::shared_ptr<AnimationData> data_;
  int time_ = 0;
  int play_time_ = 0;
  int frame_time_ = 0;
  Lark::Rect frame_rect_;
  int current_frame_ = -1;
  bool playing_ = false;
  bool finished_ = false;
  bool paused_ = false;
  bool loop_ = false;
  bool mirrored_ = false;
  bool additive_ = false;
  bool hide_when_finished_ = true;
  int direction_ = 0;
  Lark::Color color_{255, 255, 255, 255};
  float rotation_ = 0;
  float scale_ = 1.0f;
  float fraction_x_ = 0;
  float fraction_y_ = 0;
  math::Matrix4 transform_;
  bool transform_is_identity_ = true;
};

// Fills the spot from the main skin at the key path: the position where the skin gives one,
// the image whose resource id is the path itself, "play_time" (required), "loop" and
// "additive". The skin's errors propagate.
void load_animation_spot(AnimationSpot& spot, const std::string& path);

}  // namespace vorna::tindra

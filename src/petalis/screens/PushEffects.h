#pragma once
// The game's transitions played when a screen is pushed: a pop-up sliding in from outside the
// window while the shade darkens, a cross-fade from the window as it was to the new screen, and
// the map's zoom into a level followed by a fade to the level screen. A screen returns one of
// them from create_push_effect; each push starts it again from its start state.
//
// The cross-fade and the zoom advance only in updates that follow a drawing, so a stalled frame
// skips nothing (while a demo records or plays, in every update).
#include <memory>

#include "lark/Rect.h"
#include "vorna/math/Vector2.h"
#include "vorna/tindra/ScreenEffect.h"

namespace Lark {
class Image;
class MemoryImage;
}  // namespace Lark

namespace vorna::petalis {

class App;

class ArriveOutsidePushScreenEffect : public tindra::PushScreenEffect {
 public:
  enum Direction : int {
    from_left = 0,
    from_right = 1,
    from_above = 2,
    from_below = 3,
    random = 4
  };

  // The duration in seconds; every pop-up of the game passes 0.15 and random.
  ArriveOutsidePushScreenEffect(tindra::BasicScreen* screen, App& app, float duration,
                                int direction);
  ~ArriveOutsidePushScreenEffect() override;

  // Takes the screen's picture, picks the side, places it outside the window on that side and
  // plays "/screen/modal_screen_arrive".
  void start() override;
  // One step of the toolkit's update: false once the duration has passed (the picture then
  // stays where it is), else the picture moves on towards its place.
  bool step() override;
  // The shade darkening with the progress, then the picture.
  void draw(Lark::Graphics* g) override;

  const math::Point2<int>& start_position() const { return start_; }
  const math::Point2<int>& target_position() const { return target_; }
  math::Point2<int> position() const { return {x_, y_}; }
  // The side of the last start (never random).
  int direction() const { return chosen_direction_; }

 private:
  App* app_;
  float step_;
  std::unique_ptr<Lark::MemoryImage> image_;
  float duration_;
  int direction_;
  int chosen_direction_ = 0;
  float elapsed_ = 0;
  math::Point2<int> start_{0, 0};
  math::Point2<int> target_{0, 0};
  int x_ = 0;
  int y_ = 0;
};

class NonModalFaderPushScreenEffect : public tindra::PushScreenEffect {
 public:
  NonModalFaderPushScreenEffect(tindra::BasicScreen* screen, App& app, float duration);
  ~NonModalFaderPushScreenEffect() override;

  // Takes the screen's picture and the window as it is (the screens the push deactivated
  // included).
  void start() override;
  bool step() override { return alpha_ < 1.0f; }
  void update(float seconds) override;
  // The window as it was, the screen over it at the fade's alpha.
  void draw(Lark::Graphics* g) override;

  float alpha() const { return alpha_; }

 private:
  App* app_;
  float speed_;
  float alpha_ = 0;
  std::unique_ptr<Lark::MemoryImage> image_;
  std::unique_ptr<Lark::MemoryImage> before_;
  bool drawn_ = false;
};

class AdventureStartLevelPushScreenEffect : public tindra::PushScreenEffect {
 public:
  static constexpr float kZoomSpeed = 4.0f / 3.0f;
  static constexpr float kFadeSpeed = 4.0f / 3.0f;
  // The zoom at which the fade begins.
  static constexpr float kFadeStart = 0.75f;

  AdventureStartLevelPushScreenEffect(tindra::BasicScreen* screen, App& app);
  ~AdventureStartLevelPushScreenEffect() override;

  // The picture zoomed into (not owned); setting one arms the effect.
  void set_source_image(Lark::Image* image) { source_ = image; }
  bool is_armed() const { return source_ != nullptr; }
  // The point of the source picture to zoom towards, and the part of it shown at the start.
  void set_start_point(const math::Point2<int>& point) { start_point_ = point; }
  void set_view_offset(const math::Point2<int>& offset) { view_offset_ = offset; }
  // The final magnification (1.5 unless set).
  void set_zoom_factor(float factor) { zoom_factor_ = factor; }

  void start() override;
  bool step() override { return fade_ < 1.0f; }
  void update(float seconds) override;
  void draw(Lark::Graphics* g) override;

  float zoom() const { return zoom_; }
  float fade() const { return fade_; }
  // The part of the source picture drawn over the whole window at the present zoom.
  Lark::Rect source_rect() const;

 private:
  App* app_;
  float zoom_ = 0;
  float fade_ = 0;
  math::Point2<int> start_point_{0, 0};
  math::Point2<int> view_offset_{0, 0};
  float zoom_factor_ = 1.5f;
  std::unique_ptr<Lark::MemoryImage> image_;
  Lark::Image* source_ = nullptr;
  bool drawn_ = false;
};

}  // namespace vorna::petalis

#pragma once
// The images that fly over the board when the player scores: the rating text of a long
// combination, the "+N" points, the local bonuses' explosions and lightning, and the icons of
// carried bonuses flying to their buttons. The board manager makes one controller, keeps it in
// the level's controller list for the level's life, and the game screen's floating-strings
// layer draws it.
//
// Each effect is a chain of Controller2 stages. A floating image is two MoveImageController2
// stages: it pops out growing to its target, leaving a short fading trail, then drifts 100
// pixels up and fades.
#include <list>
#include <string>

#include <boost/shared_ptr.hpp>

#include "petalis/effects/Controller2.h"
#include "petalis/view/Controller.h"
#include "vorna/math/Vector2.h"

namespace Lark {
class Graphics;
class Image;
class MemoryImage;
}  // namespace Lark

namespace vorna::tindra {
class Control;
}

namespace vorna::petalis {

// Draws the image centred on a point (the translation of the graphics added, integer halves),
// white with the given alpha (0 to 1), with the fixed clip (0, 0, 800, 600). Nothing for a null
// or empty image.
void draw_centred(Lark::Graphics* g, Lark::Image* image, const math::Point2<float>& centre,
                  float alpha);

// Moves an image's centre from start to end, scaling and fading it on the way, at a speed that
// changes by the acceleration but never drops below 10 pixels per second.
class MoveImageController2 : public Controller2 {
 public:
  static constexpr float kMinSpeed = 10;

  MoveImageController2(const boost::shared_ptr<Lark::Image>& image, const math::Point2<int>& start,
                       const math::Point2<int>& end);
  ~MoveImageController2() override;

  // A progress of 1 found at the start of an update finishes the stage (so the image rests one
  // update at its end).
  void update(float dt) override;
  void draw(Lark::Graphics* g) override;

  void set_scale_from(float scale);
  void set_scale_to(float scale);
  void set_alpha_from(float alpha) { alpha_from_ = alpha; }
  void set_alpha_to(float alpha) { alpha_to_ = alpha; }
  // Pixels per second.
  void set_speed(float speed) { speed_ = speed; }
  // Pixels per second per second.
  void set_acceleration(float acceleration) { acceleration_ = acceleration; }
  // What the image shows ("+25", a rating word), for the log and the tests.
  void set_label(const std::wstring& label) { label_ = label; }
  const std::wstring& label() const { return label_; }

  // The source, or its scaled copy while the scale is not 1.
  Lark::Image* current_image() const { return current_.get(); }
  const boost::shared_ptr<Lark::Image>& current_shared() const { return current_; }
  const boost::shared_ptr<Lark::Image>& source() const { return image_; }
  const math::Point2<float>& position() const { return position_; }
  const math::Point2<float>& start() const { return start_; }
  const math::Point2<float>& end() const { return end_; }
  float alpha() const { return alpha_from_ + (alpha_to_ - alpha_from_) * progress_; }
  float scale() const { return scale_from_ + (scale_to_ - scale_from_) * progress_; }
  float progress() const { return progress_; }
  float speed() const { return speed_; }

 private:
  // Makes the current image for the scale at the current progress.
  void render();

  boost::shared_ptr<Lark::Image> image_;
  boost::shared_ptr<Lark::MemoryImage> scaled_;
  boost::shared_ptr<Lark::Image> current_;
  math::Point2<float> start_;
  math::Point2<float> end_;
  math::Point2<float> position_;
  float scale_from_ = 1;
  float scale_to_ = 1;
  float alpha_from_ = 1;
  float alpha_to_ = 1;
  float speed_ = 1;
  float acceleration_ = 0;
  float progress_ = 0;
  std::wstring label_;
};

class FloatStringForSubmitController : public Controller {
 public:
  // A fading copy of a mover's image where it was in one update.
  struct Trail {
    boost::shared_ptr<Lark::Image> image;  // the mover's image of that update, not copied
    float alpha;
    float fade_speed;  // alpha per second
    math::Point2<float> position;
  };

  // The control that is redrawn while effects play (the game screen's floating-strings layer);
  // may be null.
  void set_parent(tindra::Control* parent) { parent_ = parent; }
  tindra::Control* parent() const { return parent_; }

  // Floats an image from a point to the target, or without one to a point 100 pixels away
  // within 45 degrees of straight up (one random draw), moved no more than keeps the whole
  // image, and its drift, inside the 800 x 600 picture; then 100 pixels further up, fading.
  // Both stages carry the label.
  void float_image(const boost::shared_ptr<Lark::Image>& image, const math::Point2<int>& from,
                   const math::Point2<int>* target = nullptr, const std::wstring& label = {});
  // Appends a prepared chain.
  void add(const boost::shared_ptr<Controller2>& chain) { sequences_.add(chain); }
  bool has_no_sequences() const { return sequences_.empty(); }
  // Never finishes.
  void update(float dt) override;
  // The trails, then the chains.
  void draw(Lark::Graphics* g);

  const Controller2List& sequences() const { return sequences_; }
  // The first stages of the floating images still moving.
  const std::list<boost::shared_ptr<MoveImageController2>>& movers() const { return movers_; }
  const std::list<Trail>& trails() const { return trails_; }

 private:
  tindra::Control* parent_ = nullptr;
  Controller2List sequences_;
  std::list<boost::shared_ptr<MoveImageController2>> movers_;
  std::list<Trail> trails_;
};

}  // namespace vorna::petalis

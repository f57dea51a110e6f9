#pragma once
// The effect controllers that carry pictures from the board to the counters and buyers around
// it. Each lives in the level's controller list and is drawn by the level's effect layer (the
// control it asks to redraw while something flies):
// - FlyCombController flies a formed comb's picture to its buyer along the shape of the skin's
//   path "root/buyers/comb_path", from rest and gaining 4000 pixels per second each second,
//   shrinking with the distance travelled to its final size; at the end of its path its
//   callback serves the buyer.
// - GatherEffectController flies a gathered flower (or cleared cover) in a straight line at 800
//   pixels per second to its counter, leaving a star per update; its callback counts the
//   flower on the update after the picture arrived.
// - GetGoldEffectController is the level's gold-flight controller; nothing starts a gold
//   flight, so it never has one.
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "petalis/board/Whirl.h"
#include "petalis/view/Controller.h"
#include "vorna/math/Vector2.h"
#include "vorna/tindra/gui/PositionsPath.h"

namespace Lark {
class Graphics;
class Image;
}  // namespace Lark

namespace vorna::tindra {
class AnimationSpot;
class Control;
}  // namespace vorna::tindra

namespace vorna::petalis {

class FlyCombController : public Controller, public FlyFlowersVisualizer {
 public:
  static constexpr float kAcceleration = 4000.0f;
  using Done = boost::function<void()>;
  struct Flight {
    Done done;
    boost::shared_ptr<Lark::Image> image;
    math::Point2<float> position;
    math::Point2<int> start;
    math::Point2<int> target;
    math::Dimensions2<int> image_size;
    math::Dimensions2<int> end_size;
    boost::shared_ptr<tindra::PositionsPath> path;
    boost::shared_ptr<tindra::PositionsPathController> controller;
  };

  // The parent (not owned, may be null) is asked to redraw while combs fly.
  explicit FlyCombController(tindra::Control* parent = nullptr);
  ~FlyCombController() override;

  // A flight of the picture, drawn `image_size` at the start and `end_size` at the end, from
  // the start (its top-left) along the comb path to the target.
  void fly(const boost::shared_ptr<Lark::Image>& image, const math::Dimensions2<int>& image_size,
           const math::Point2<int>& start, const math::Point2<int>& target,
           const math::Dimensions2<int>& end_size, Done done);
  // Runs every flight's callback in order, then drops them all.
  void complete_all();
  void update(float dt) override;
  void draw(Lark::Graphics& g) override;
  const std::list<Flight>& flights() const { return flights_; }
  const tindra::PositionsPath& comb_path() const { return comb_path_; }

 private:
  tindra::Control* parent_;
  std::list<Flight> flights_;
  tindra::PositionsPath comb_path_;
};

class GatherEffectController : public Controller, public FlyFlowersVisualizer {
 public:
  static constexpr float kSpeed = 800.0f;
  static constexpr float kStarSpeed = 200.0f;
  using Done = boost::function<void()>;
  struct Flight {
    Done done;
    Lark::Image* image = nullptr;
    math::Point2<float> position;
    math::Point2<int> from;
    math::Point2<int> to;
    math::Vector2<float> travel;
    float speed = 0;
    float progress = 0;
    math::Dimensions2<int> size;
  };
  struct Star {
    boost::shared_ptr<tindra::AnimationSpot> animation;
    boost::shared_ptr<tindra::PositionsPath> path;
    boost::shared_ptr<tindra::PositionsPathController> controller;
  };

  explicit GatherEffectController(tindra::Control* parent = nullptr);
  ~GatherEffectController() override;

  // The picture flies from `from` to `to` (its top-left), ending at `size`; the callback counts
  // it on the update after it arrived.
  void fly(Lark::Image* image, const math::Point2<int>& from, const math::Point2<int>& to,
           const math::Dimensions2<int>& size, Done done);
  // Drops every flight (without its callback) and every star.
  void clear();
  void update(float dt) override;
  void draw(Lark::Graphics& g) override;
  const std::vector<Flight>& flights() const { return flights_; }
  const std::list<Star>& stars() const { return stars_; }

 private:
  bool step(Flight& flight, float dt);
  void update_stars(float dt);
  void spawn_star(const math::Point2<int>& point);
  void redraw();

  tindra::Control* parent_;
  std::vector<Flight> flights_;
  std::list<Star> stars_;
  tindra::PositionsPath star_path_;
};

class GetGoldEffectController : public Controller, public FlyFlowersVisualizer {
 public:
  GetGoldEffectController();
  ~GetGoldEffectController() override;
  void set_parent(tindra::Control* parent) { parent_ = parent; }
  tindra::Control* parent() const { return parent_; }
  bool has_no_flight() const { return true; }
  void update(float dt) override;
  void draw(Lark::Graphics& g) override;

 private:
  tindra::Control* parent_ = nullptr;
  tindra::PositionsPath gold_path_;
  tindra::PositionsPath star_path_;
};

}  // namespace vorna::petalis

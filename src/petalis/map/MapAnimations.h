#pragma once
// What makes the adventure map move: the scroller that glides the map to a point, the stars
// that rise over every open location, and the hint balloon that shows once the player has
// stayed idle on a screen for a while. Each advances by its owner's step in seconds.
#include <functional>
#include <list>
#include <map>
#include <optional>

#include <boost/shared_ptr.hpp>

#include "vorna/math/Vector2.h"

namespace Lark {
class Graphics;
}

namespace vorna::tindra {
class AnimationSpot;
class Control;
class Tooltip;
}  // namespace vorna::tindra

namespace vorna::petalis {

class App;

// Moves the map position smoothly to a target: the speed grows by a fixed step every update
// until half way, then shrinks by it. When the speed has fallen to nothing, or the progress
// reaches 1, the map stands on the target and the jump ends, so a jump always ends on its
// target.
class MapScroller {
 public:
  // What the scroller moves.
  class Map {
   public:
    virtual ~Map() = default;
    virtual math::Point2<int> get_map_position() const = 0;
    virtual void set_map_position(const math::Point2<int>& position) = 0;
    // The nearest position the map can show.
    virtual math::Point2<int> clamp_map_position(const math::Point2<int>& position) const = 0;
  };

  struct Jump {
    math::Point2<int> from;
    math::Point2<int> to;  // clamped
    float progress = 0;
    float speed = 0;  // progress per second, never negative
    // Added to the speed once per update (not scaled by the step); negated once past half way.
    float acceleration = 0;
  };

  explicit MapScroller(Map* map) : map_(map) {}

  // Starts a jump from the current map position, replacing a running one.
  void jump_to(const math::Point2<int>& target);
  void update(float dt);

  bool is_jumping() const { return jump_.has_value(); }
  const std::optional<Jump>& jump() const { return jump_; }

 private:
  Map* map_;
  std::optional<Jump> jump_;
};

// A fountain of small star animations over every location added: each location keeps ten
// stars, started from its centre in a cone of 90 degrees upwards, slowed by a pull downwards,
// at rest after one second, replaced once their animation ends.
class LocationHighlights {
 public:
  static constexpr int kStarsPerLocation = 10;
  // The star animations: this key followed by a digit 0 to 3.
  static constexpr const char* kStarKey = "root/highlight_location/t";

  struct Star {
    tindra::Control* location = nullptr;
    boost::shared_ptr<tindra::AnimationSpot> animation;
    math::Vector2<float> velocity;  // pixels per second
    float progress = 0;
  };

  LocationHighlights();
  ~LocationHighlights();
  LocationHighlights(const LocationHighlights&) = delete;
  LocationHighlights& operator=(const LocationHighlights&) = delete;

  // A location without stars yet; they come with the next update. The control must outlive
  // the highlights or their clear.
  void add(tindra::Control* location);
  void clear();
  // Refills every location to ten stars, asks each location for a redraw and moves the stars,
  // dropping those whose animation has ended.
  void update(float dt);
  void draw(Lark::Graphics* g);

  const std::map<tindra::Control*, std::list<Star>>& stars() const { return stars_; }

 private:
  Star make_star(tindra::Control* location) const;
  // False once the star's animation has stopped playing.
  static bool step_star(Star& star, float dt);

  std::map<tindra::Control*, std::list<Star>> stars_;
};

// An idle hint: after the delay has passed in updates, the builder's balloon is shown above
// every screen (a top-level widget of the application's widget manager). At most one balloon
// shows per reset; a builder that returns none leaves the balloon hidden until the next reset.
class DelayedBalloon {
 public:
  using Builder = std::function<boost::shared_ptr<tindra::Tooltip>()>;

  DelayedBalloon(App& app, float delay, Builder builder);
  // Resets: a shown balloon leaves the screen.
  ~DelayedBalloon();
  DelayedBalloon(const DelayedBalloon&) = delete;
  DelayedBalloon& operator=(const DelayedBalloon&) = delete;

  void update(float dt);
  // The idle time starts again; a shown balloon is taken down.
  void reset();
  void set_delay(float seconds) { delay_ = seconds; }
  float delay() const { return delay_; }
  float elapsed() const { return elapsed_; }
  const boost::shared_ptr<tindra::Tooltip>& balloon() const { return balloon_; }

 private:
  void show();
  void take_down();

  App* app_;
  float delay_;
  float elapsed_ = 0;
  boost::shared_ptr<tindra::Tooltip> balloon_;
  Builder builder_;
};

}  // namespace vorna::petalis

#pragma once
// A placed, playing instance of a shared animation: its own clock, its place on the screen
// (position, uniform scale, left-right mirror), a tint, the draw-mode override and filter it
// hands to the animation, an optional parent render it hangs from by a node name, and the
// sounds it started. Several renders may share one animation; each moves the animation to its
// own time when it draws.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "lark/Color.h"
#include "vorna/math/Matrix4.h"
#include "vorna/tindra/a3d/Animation.h"

namespace Lark {
class Graphics;
}

namespace vorna::tindra::a3d {

class AnimationRender {
 public:
  AnimationRender() = default;
  // Fades out the sounds it started.
  ~AnimationRender();
  AnimationRender(const AnimationRender&) = delete;
  AnimationRender& operator=(const AnimationRender&) = delete;

  // Started sounds are left as they are.
  void set_animation(const boost::shared_ptr<Animation>& a) { animation = a; }
  bool has_animation() const { return bool(animation); }
  // Advances the clock by dt seconds, starting the sounds whose start time it passes and
  // stopping those whose stop time it passes.
  void update(float dt);
  // Draws the animation at the render's time; nothing without an animation.
  void render(Lark::Graphics& g);
  // Scale (x negated when mirrored), then the position, then each parent's node matrix,
  // scale and position, nearest parent first.
  math::Matrix4 get_transformation() const;
  float play_time() const { return animation ? animation->play_time() : 0; }
  // True without an animation or once the clock is past the play time.
  bool is_finished() const { return !animation || animation->play_time() < time; }
  // The packed ARGB colour of the animation at a point of its own coordinates (only the mirror
  // applies); 0 without an animation.
  uint32_t get_pixel(int x, int y) const;
  // The box the animation covers at the render's time (left, top, right, bottom, in the
  // animation's own coordinates); all 0 without an animation.
  math::BoundsF bounding_rect() const {
    return animation ? animation->dimensions(time) : math::BoundsF();
  }

  float time = 0;
  float x = 0;
  float y = 0;
  float scale = 1.0f;
  Lark::Color colour{255, 255, 255, 255};
  bool mirrored = false;
  boost::shared_ptr<Animation> animation;
  AnimationRender* parent = nullptr;
  std::string node_name;
  int mode_override = -1;
  int filter = -1;
  std::map<std::string, ImagePtr> texture_replacements;
  std::vector<std::pair<boost::weak_ptr<Animation::SoundInfo>, int>> playing;

 private:
  void stop_all_sounds();
};

// The matrix of an animation's node for a name at t: identity without such a node; else the
// node's pivot × its transformation, × diag(1, -1, 1, 1), × the current camera's view.
math::Matrix4 node_matrix(Animation& animation, const std::string& name, float t);

}  // namespace vorna::tindra::a3d

#pragma once
// The fireworks of a won level: a darkening veil, two texts sliding in from the sides to meet,
// and salutes (a pair from the sides, then a single rocket from the bottom, every second for as
// long as the control lives), each a trail that bursts where its flight ends.
//
// Times after start: done at 2 s (the level then calls back the game screen), the veil full at
// 1 s, the texts start sliding at 2.5 s, salute pairs at 0, 2, 4 ... and singles at 1, 3 ...
#include <list>
#include <memory>

#include <boost/shared_ptr.hpp>

#include "vorna/math/Vector2.h"
#include "vorna/tindra/gui/Control.h"
#include "vorna/tindra/gui/StringSpot.h"

namespace vorna::tindra {
class ParticleManager;
class ParticleSystem;
}  // namespace vorna::tindra

namespace vorna::petalis {

class LevelCompleteEffectControl : public tindra::Control {
 public:
  class Salute {
   public:
    // Spawns the trail at the start in the salute's own particle manager.
    Salute(const math::Point2<int>& start, const math::Point2<int>& target);
    ~Salute();
    Salute(const Salute&) = delete;
    Salute& operator=(const Salute&) = delete;
    // Flies, bursts on arrival, steps the particles; false once no particle system is left.
    bool update(float dt);
    void draw(Lark::Graphics* g);

    float progress() const { return progress_; }
    const math::Point2<float>& position() const { return position_; }
    bool has_exploded() const { return exploded_; }

   private:
    void explode();

    math::Point2<int> start_;
    math::Vector2<float> direction_;
    math::Point2<float> position_;
    float progress_ = 0;
    bool exploded_ = false;
    std::unique_ptr<tindra::ParticleManager> particles_;
    tindra::ParticleSystem* trail_ = nullptr;
  };

  // Placed at (0, 0) and sized to the parent (800 by 600 without one); hidden until start.
  explicit LevelCompleteEffectControl(tindra::Control* parent = nullptr);
  ~LevelCompleteEffectControl() override;

  // Shows the control above its siblings, makes it active and launches the first pair of
  // salutes.
  void start();
  // One step of the sequence; nothing while not active.
  void update(float dt);
  bool is_active() const { return active_; }
  // Two seconds after the start.
  bool is_done() const { return active_ && done_span_ <= 0; }
  void on_draw(Lark::Graphics* g) override;

  float veil() const { return veil_; }
  bool is_moving() const { return moving_; }
  const tindra::StringSpot& text_1() const { return text_1_; }
  const tindra::StringSpot& text_2() const { return text_2_; }
  const math::Point2<int>& meeting_point() const { return meeting_; }
  const std::list<boost::shared_ptr<Salute>>& salutes() const { return salutes_; }
  // Every salute launched since the start, still flying or not.
  int launched() const { return launched_; }

 private:
  void launch(const math::Point2<int>& from, const math::Point2<int>& to);
  void launch_side_salutes();

  tindra::StringSpot text_1_;
  tindra::StringSpot text_2_;
  math::Point2<int> meeting_;
  bool moving_ = false;
  int step_ = 0;
  float text_delay_ = 2.5f;
  bool active_ = false;
  float done_span_ = 2.0f;
  std::list<boost::shared_ptr<Salute>> salutes_;
  float single_delay_ = 0;
  float pair_delay_ = 0;
  float veil_ = 0;
  int launched_ = 0;
};

}  // namespace vorna::petalis

#pragma once
// The controls a level shows beside its board: their state and rules, without drawing. Each
// keeps its place on screen (relative to its parent), its size and whether it is shown, so
// that the level can slide, stack and release them as the game screen sees it.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "petalis/board/Cell.h"
#include "petalis/view/BoardControl.h"
#include "petalis/view/Controller.h"
#include "vorna/math/Vector2.h"
#include "vorna/tindra/gui/Control.h"

namespace Lark {
class Image;
}

namespace vorna::petalis {

class ArriveCellForShootController;
class Board;
class BoardManager;
class CellSkin;
class GameStat;

// A control of the level's screen: a toolkit control (drawn and given input by the framework)
// that keeps the property path it was made from, and its children that are game controls, in
// the order added. The levels place, show and release their controls through it.
class GameControl : public tindra::Control {
 public:
  explicit GameControl(const std::string& path = "") : path_(path) {}
  ~GameControl() override;
  GameControl(const GameControl&) = delete;
  GameControl& operator=(const GameControl&) = delete;

  // The property path the control was made from.
  const std::string& path() const { return path_; }
  math::Dimensions2<int> size() const { return dimensions(); }
  void set_size(const math::Dimensions2<int>& size) { set_dimensions(size); }
  bool visible() const { return is_visible(); }

  // Adds a child (detached from an earlier parent first); detach takes it off its parent.
  void add_child(GameControl* child);
  void detach();
  GameControl* parent() const { return parent_; }
  const std::vector<GameControl*>& children() const { return children_; }

 private:
  std::string path_;
  GameControl* parent_ = nullptr;
  std::vector<GameControl*> children_;
};

// The board widget as the level places it: a board control with a place on screen. Its
// selection takes the level's "large_selection" flag.
//
// In shooting mode flowers fall across the board (the arrival controller, in the level's
// controller list); a shot at one ends its fall, asks the level whether it wants the kind,
// plays the shot's sound and fires on_cell_shot whatever the answer. A shot that hits nothing
// plays the empty shot.
class LevelBoardControl : public BoardControl, public GameControl {
 public:
  using WantsKind = std::function<bool(int)>;
  explicit LevelBoardControl(BoardManager& manager);
  ~LevelBoardControl() override;
  void update(float dt) { updated_seconds_ += dt; }
  float updated_seconds() const { return updated_seconds_; }

  void set_shoot_mode(WantsKind wants_kind, ControllerList& controllers);
  bool shoot_mode() const { return static_cast<bool>(wants_kind_); }
  // A shot at a point of the board (relative to the control); nothing outside shooting mode.
  void shoot(const math::Point2<int>& point);
  ArriveCellForShootController* get_arrival_controller() const { return arrival_.get(); }

 private:
  BoardManager* manager_;
  float updated_seconds_ = 0;
  WantsKind wants_kind_;
  boost::shared_ptr<ArriveCellForShootController> arrival_;
};

// The board's background, from a property path, the board and the skin.
class BackBoardControl : public GameControl {
 public:
  BackBoardControl(const std::string& path, const Board& board, const CellSkin& skin)
      : GameControl(path), board_(&board), skin_(&skin) {}
  const Board& board() const { return *board_; }
  const CellSkin& skin() const { return *skin_; }

 private:
  const Board* board_;
  const CellSkin* skin_;
};

// The salute at the end of a level: it runs kRunTime seconds once started.
class LevelCompleteEffectControl : public GameControl {
 public:
  static constexpr float kRunTime = 3.0f;
  LevelCompleteEffectControl() : GameControl("root/level_complete") { set_visible(false); }
  void start() {
    active_ = true;
    set_visible(true);
    remaining_ = kRunTime;
  }
  bool is_active() const { return active_; }
  void update(float dt) { remaining_ -= dt; }
  bool is_finished() const { return remaining_ <= 0; }

 private:
  bool active_ = false;
  float remaining_ = 0;
};

// Star bursts over the screen. Each star moves at its speed in a random direction for
// distance / speed x (1 - spread / 2 + spread x random) seconds; three draws per star:
// direction, duration, variant (rand() mod variants).
class StarExplosionControl : public GameControl {
 public:
  struct Star {
    math::Point2<float> position;
    math::Vector2<float> velocity;
    float remaining = 0;
    int variant = 0;
  };
  StarExplosionControl(GameControl* parent, const std::string& prefix, int variants);
  void explode(const math::Point2<int>& point, int count, float distance, float spread,
               float speed);
  // Advances the stars; false when none is left.
  bool update(float dt);
  const std::vector<Star>& stars() const { return stars_; }
  const std::string& prefix() const { return prefix_; }

 private:
  std::string prefix_;
  int variants_;
  std::vector<Star> stars_;
};

// The level's effect layer: the visualizers it draws every frame.
class FlyFlowersEffectLayer : public GameControl {
 public:
  void add_visualizer(const boost::shared_ptr<void>& visualizer) {
    visualizers_.push_back(visualizer);
  }
  const std::vector<boost::shared_ptr<void>>& visualizers() const { return visualizers_; }

 private:
  std::vector<boost::shared_ptr<void>> visualizers_;
};

}  // namespace vorna::petalis

namespace vorna::petalis {}  // namespace vorna::petalis

// The level controls that have files of their own; the levels reach them all through this one.
#include "petalis/controls/DeadLimitControl.h"        // IWYU pragma: export
#include "petalis/controls/GatherEffectController.h"  // IWYU pragma: export
#include "petalis/controls/GatheredFlowersControl.h"  // IWYU pragma: export
#include "petalis/controls/SelectBonusControl.h"      // IWYU pragma: export

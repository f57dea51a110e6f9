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

namespace Lark {
class Image;
}

namespace vorna::petalis {

class ArriveCellForShootController;
class Board;
class BoardManager;
class CellSkin;
class GameStat;

// A control's place, size, visibility and children (not owned, in the order added).
class GameControl {
 public:
  explicit GameControl(const std::string& path = "") : path_(path) {}
  virtual ~GameControl();
  GameControl(const GameControl&) = delete;
  GameControl& operator=(const GameControl&) = delete;

  // The property path the control was made from.
  const std::string& path() const { return path_; }
  const math::Point2<int>& position() const { return position_; }
  void set_position(const math::Point2<int>& position) { position_ = position; }
  // The position on screen: the parents' positions added.
  math::Point2<int> absolute_position() const;
  const math::Dimensions2<int>& size() const { return size_; }
  void set_size(const math::Dimensions2<int>& size) { size_ = size; }
  bool visible() const { return visible_; }
  void set_visible(bool visible) { visible_ = visible; }

  // Adds a child (detached from an earlier parent first); detach takes it off its parent.
  void add_child(GameControl* child);
  void detach();
  GameControl* parent() const { return parent_; }
  const std::vector<GameControl*>& children() const { return children_; }

 private:
  std::string path_;
  math::Point2<int> position_{0, 0};
  math::Dimensions2<int> size_{0, 0};
  bool visible_ = true;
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
  // Also keeps the board's toolkit control where and as shown as the level places the board.
  void update(float dt);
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

// The dead-cell limit: a count that goes up to the limit and down again.
class DeadLimitControl : public GameControl {
 public:
  DeadLimitControl(const std::string& path, int limit, int count)
      : GameControl(path), limit_(limit), count_(count) {}
  void add_dead() {
    if (count_ < limit_) ++count_;
  }
  void remove_dead() { --count_; }
  bool limit_reached() const { return count_ == limit_; }
  int limit() const { return limit_; }
  int count() const { return count_; }

 private:
  int limit_;
  int count_;
};

// The points display over the game's statistics.
class GameStatControl : public GameControl {
 public:
  GameStatControl(const std::string& path, GameStat& stat) : GameControl(path), stat_(&stat) {}
  GameStat& stat() const { return *stat_; }

 private:
  GameStat* stat_;
};

// The player's bonus bar. Its buttons lie in a row from its position, one per name asked for,
// kButtonStep pixels apart.
class SelectBonusControl : public GameControl {
 public:
  static constexpr int kButtonStep = 60;
  SelectBonusControl(GameControl* parent, const std::string& path, BoardControl* board);
  void disable() { disabled_ = true; }
  bool disabled() const { return disabled_; }
  void update(float dt) { updated_seconds_ += dt; }
  float updated_seconds() const { return updated_seconds_; }
  // Finished once told so (the bar's own animation ends it).
  bool is_finished() const { return finished_; }
  void set_finished() { finished_ = true; }
  math::Point2<int> button_point(const std::string& name);

 private:
  BoardControl* board_;
  bool disabled_ = false;
  bool finished_ = false;
  float updated_seconds_ = 0;
  std::vector<std::string> buttons_;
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

// A count-down clock shown as "m:ss".
class TimeControl : public GameControl {
 public:
  explicit TimeControl(const std::string& path) : GameControl(path) {}
  void set_time(float seconds) { time_ = seconds; }
  float get_time() const { return time_; }
  // Counts down by dt, not below 0, unless stopped.
  void update(float dt);
  void stop() { stopped_ = true; }
  bool stopped() const { return stopped_; }
  bool is_time_over() const { return time_ <= 0; }
  // The time left as minutes and two-digit seconds, the seconds rounded up.
  std::string text() const;

 private:
  float time_ = 0;
  bool stopped_ = false;
};

// The per-kind counter of a gather level: one marker per kind in the order added, each
// complete once its needed count is reached. Marker i lies at (i x kMarkerStep, 0).
class GatheredFlowersControl : public GameControl {
 public:
  static constexpr int kMarkerStep = 40;
  static constexpr int kMarkerSize = 32;
  GatheredFlowersControl(const std::string& path, const CellSkin& skin)
      : GameControl(path), skin_(&skin) {}
  void set_needed_count(int n) { needed_ = n; }
  void add_kind(int kind);
  void add_gathered(int kind, int n);
  void complete_kind(int kind);
  // Shows the counts of a level's kinds (kind -> gathered so far); the other kinds of the eight
  // show as complete.
  void show_counts(const std::map<int, int>& gathered);
  bool is_complete() const;
  // True for an unknown kind.
  bool is_kind_complete(int kind) const;
  // The needed count for a complete or unknown kind.
  int gathered_count(int kind) const;
  // The marker point of the kind (relative to the control); false for an unknown kind.
  bool get_kind_target(int kind, math::Point2<int>& point) const;
  math::Dimensions2<int> get_flowers_dim() const { return {kMarkerSize, kMarkerSize}; }
  void update_animations(float dt) { animated_seconds_ += dt; }
  float animated_seconds() const { return animated_seconds_; }

 private:
  struct Marker {
    int kind;
    int count = 0;
    bool complete = false;
  };
  const Marker* find(int kind) const;
  Marker* find(int kind);

  const CellSkin* skin_;
  int needed_ = 0;
  std::vector<Marker> markers_;
  float animated_seconds_ = 0;
};

// The side panel of removed special cells.
class RemoveSpecCellsProgressControl : public GameControl {
 public:
  explicit RemoveSpecCellsProgressControl(const std::string& path) : GameControl(path) {}
  void set_total(int n) { total_ = n; }
  void set_removed(int n) { removed_ = n; }
  void inc_removed() { ++removed_; }
  void set_icon(const boost::shared_ptr<Lark::Image>& icon) { icon_ = icon; }
  int total() const { return total_; }
  int removed() const { return removed_; }
  math::Point2<int> get_icon_center() const;
  math::Dimensions2<int> get_icon_dim() const { return {kIconSize, kIconSize}; }
  static constexpr int kIconSize = 48;

 private:
  int total_ = 0;
  int removed_ = 0;
  boost::shared_ptr<Lark::Image> icon_;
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

// Flights of images over the effect layer; each advances at 800 / distance per second and
// calls its done callback on arrival. It stays in the controller list for the level's life.
class GatherEffectController : public Controller {
 public:
  using Done = boost::function<void()>;
  struct Flight {
    Lark::Image* image;
    math::Point2<int> from;
    math::Point2<int> to;
    math::Dimensions2<int> size;
    Done done;
    float progress = 0;
  };
  void fly(Lark::Image* image, const math::Point2<int>& from, const math::Point2<int>& to,
           const math::Dimensions2<int>& size, Done done);
  // Drops every flight without calling done.
  void clear() { flights_.clear(); }
  void update(float dt) override;
  const std::vector<Flight>& flights() const { return flights_; }

 private:
  std::vector<Flight> flights_;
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

namespace vorna::petalis {

// Flights of comb pictures to the buyers on the effect layer. A flight ends after kFlightTime
// seconds with its completion; deliver_all runs every pending completion at once.
class FlyCombController : public Controller {
 public:
  static constexpr float kFlightTime = 1.0f;
  using Done = boost::function<void()>;
  struct Flight {
    math::Point2<int> start;
    math::Point2<int> target;
    math::Dimensions2<int> image_size;
    math::Dimensions2<int> end_size;
    Done done;
    float elapsed = 0;
  };
  void fly(const math::Dimensions2<int>& image_size, const math::Point2<int>& start,
           const math::Point2<int>& target, const math::Dimensions2<int>& end_size, Done done);
  void deliver_all();
  void update(float dt) override;
  const std::vector<Flight>& flights() const { return flights_; }

 private:
  std::vector<Flight> flights_;
};

// Gold coins flying from a paying buyer: the amounts and the points they start from.
class GetGoldEffectController : public Controller {
 public:
  void add(const math::Point2<int>& from, int gold) { coins_.push_back({from, gold}); }
  void set_layer(FlyFlowersEffectLayer* layer) { layer_ = layer; }
  FlyFlowersEffectLayer* layer() const { return layer_; }
  void update(float /*dt*/) override {}
  struct Coins {
    math::Point2<int> from;
    int gold;
  };
  const std::vector<Coins>& coins() const { return coins_; }

 private:
  FlyFlowersEffectLayer* layer_ = nullptr;
  std::vector<Coins> coins_;
};

}  // namespace vorna::petalis

#pragma once
// The shooting gallery: flowers fall across the board, the player shoots them, and each shot
// flower of a wanted kind flies to the per-kind counter. Won when the counter is complete, lost
// when the clock runs out. No board is dealt; there is no dead-cell limit, no board background
// and no bonus bar, and the board neither slides in nor out.
//
// Record (after the level's framing): gathered (int32 n, then per kind in ascending order int32
// kind, int32 count), the flowers in flight in the same form, float time left, the generator's
// record. Kinds are 0 to 7.
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "petalis/controls/GameControls.h"
#include "petalis/controls/LevelKindControls.h"
#include "petalis/effects/ArriveCellForShootController.h"
#include "petalis/session/BasicLevel.h"
#include "petalis/session/Countdown.h"
#include "petalis/session/LevelKinds.h"

namespace vorna::petalis {

class ShootFlowersLevel : public BasicLevel {
 public:
  // Draws the shot flowers' flights and counts each when it has landed.
  class ShootedCellsVisualizer : public GameControl {
   public:
    explicit ShootedCellsVisualizer(ShootFlowersLevel& level) : level_(&level) {}
    void add(const boost::shared_ptr<GatherShootedFlowerController>& flight);
    // Asks for a drawing pass, which also counts the landed flights.
    void mark_dirty() {
      dirty_ = true;
      GameControl::mark_dirty();
    }
    bool dirty() const { return dirty_; }
    // The drawing pass: counts the arrivals, forgets the finished flights.
    void count_flights();
    // The flights, oldest first.
    void on_draw(Lark::Graphics* g) override;
    const std::vector<boost::shared_ptr<GatherShootedFlowerController>>& flights() const {
      return flights_;
    }

   private:
    ShootFlowersLevel* level_;
    std::vector<boost::shared_ptr<GatherShootedFlowerController>> flights_;
    std::set<const GatherShootedFlowerController*> counted_;
    bool dirty_ = false;
  };

  ShootFlowersLevel(GameState& game, const LevelDescription& description);
  ~ShootFlowersLevel() override;

  void init_board() override {}
  // Only the falling flowers cross the board: it never fills.
  const CellOperationRules& cell_rules() const override { return rules_; }
  void on_cell_shot(BoardManager& board, const boost::shared_ptr<Cell>& cell) override;
  bool is_goal_reached() override { return counter_ && counter_->is_complete(); }
  bool is_failed() override { return countdown_.is_time_over(); }
  bool has_dead_limit() const override { return false; }
  bool has_time_limit() const override { return true; }
  // Whether a shot flower of the kind is wanted: the counter still needs more of it than are
  // already flying.
  bool wants_kind(int kind) const;
  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

  const std::map<int, int>& gathered() const { return gathered_; }
  const std::map<int, int>& in_flight() const { return in_flight_; }
  float time_left() const { return countdown_.time(); }
  const Countdown& countdown() const { return countdown_; }
  GatheredFlowersControl* counter() const { return counter_.get(); }
  ShootedCellsVisualizer* visualizer() const { return visualizer_.get(); }
  // The clock on screen; none while the level is not shown.
  TimeControl* clock() const { return clock_.get(); }

 protected:
  std::unique_ptr<BackBoardControl> create_back_board() override { return nullptr; }
  void create_select_bonus_control(GameControl& /*parent*/) override {}
  void release_select_bonus_control() override {}
  void update_mode(float dt) override;
  void create_mode_controls(GameControl& parent) override;
  void release_mode_controls() override;
  void start_complete_effect(GameControl& parent, bool failed) override;
  bool update_complete_effect(float dt) override;

 private:
  void arrived(int kind);

  EmptyBoardRules rules_;
  std::map<int, int> gathered_;
  std::map<int, int> in_flight_;
  boost::shared_ptr<GatheredFlowersControl> counter_;
  boost::shared_ptr<ShootedCellsVisualizer> visualizer_;
  Countdown countdown_;
  std::unique_ptr<TimeControl> clock_;
  bool fading_ = false;
};

}  // namespace vorna::petalis

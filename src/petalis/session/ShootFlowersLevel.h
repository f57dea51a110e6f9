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

#include <boost/shared_ptr.hpp>

#include "petalis/session/BasicLevel.h"
#include "petalis/session/Countdown.h"
#include "petalis/session/LevelKinds.h"

namespace vorna::petalis {

class ShootFlowersLevel : public BasicLevel {
 public:
  ShootFlowersLevel(GameState& game, const LevelDescription& description);
  ~ShootFlowersLevel() override;

  void init_board() override {}
  // Only the falling flowers cross the board: it never fills.
  const CellOperationRules& cell_rules() const override { return rules_; }
  void on_cell_shot(BoardManager& board, const boost::shared_ptr<Cell>& cell) override;
  bool is_goal_reached() override;
  bool is_failed() override { return countdown_.is_time_over(); }
  bool has_dead_limit() const override { return false; }
  bool has_time_limit() const override { return true; }
  void stop_clock() override { countdown_.stop(); }
  // Whether a shot flower of the kind is wanted: the counter still needs more of it than are
  // already flying.
  bool wants_kind(int kind) const;
  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

  const std::map<int, int>& gathered() const { return gathered_; }
  const std::map<int, int>& in_flight() const { return in_flight_; }
  float time_left() const { return countdown_.time(); }
  const Countdown& countdown() const { return countdown_; }
  // The show's: the kinds wanted, drawn from the generator's kinds when none are yet; the
  // flowers in flight when the level was saved count as arrived (returned, and forgotten); a
  // shot flower landed on the counter.
  void pick_kinds();
  std::map<int, int> take_in_flight();
  void count_arrived(int kind);

  // What the show holds; none while the level is not shown.
  GatheredFlowersControl* counter() const;
  ShootedCellsVisualizer* visualizer() const;
  TimeControl* clock() const;

 protected:
  std::unique_ptr<LevelShow> make_show(LevelShows& shows) override;
  void update_mode(float dt) override;

 private:
  ShootShow* kind_show() const;

  EmptyBoardRules rules_;
  std::map<int, int> gathered_;
  std::map<int, int> in_flight_;
  Countdown countdown_;
};

}  // namespace vorna::petalis

#pragma once
// A survival level: an endless board against a count-down clock. It is never won; it fails
// when the clock runs out or the dead-cell limit is reached. It has no bonus bar. A saved
// level resumes its clock from the time that was left. The time runs whether or not the level
// is shown; its clock control, made with the controls, shows it.
//
// Record (after the level's framing): the generator's record, float time left, float reserved
// (1.0, kept and read back).
#include <boost/shared_ptr.hpp>

#include <memory>

#include "petalis/controls/GameControls.h"
#include "petalis/session/BasicLevel.h"
#include "petalis/session/Countdown.h"

namespace vorna::petalis {

class SurvivalLevel : public BasicLevel {
 public:
  SurvivalLevel(GameState& game, const LevelDescription& description);
  ~SurvivalLevel() override;

  void init_board() override;
  bool scores_minimum(const CellIndex& position) override;
  bool has_time_limit() const override { return true; }
  bool is_goal_reached() override { return false; }
  bool is_failed() override;
  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

  float time_left() const { return countdown_.time(); }
  float reserved() const { return reserved_; }
  const Countdown& countdown() const { return countdown_; }
  // The clock on screen; none while the level is not shown.
  TimeControl* clock() const { return clock_.get(); }
  RemoveSpecCellsProgressControl* progress() const { return progress_.get(); }

 protected:
  void update_mode(float dt) override;
  void create_select_bonus_control(GameControl& parent) override;
  void release_select_bonus_control() override;
  void create_mode_controls(GameControl& parent) override;
  void release_mode_controls() override;
  void start_complete_effect(GameControl& parent, bool failed) override;

 private:
  Countdown countdown_;
  float reserved_ = 1.0f;
  std::unique_ptr<TimeControl> clock_;
  boost::shared_ptr<RemoveSpecCellsProgressControl> progress_;
};

}  // namespace vorna::petalis

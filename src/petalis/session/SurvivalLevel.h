#pragma once
// A survival level: an endless board against a count-down clock. It is never won; it fails
// when the clock runs out or the dead-cell limit is reached. It has no bonus bar. A saved
// level resumes its clock from the time that was left. The time runs whether or not the level
// is shown; its clock control, made with the controls, shows it.
//
// Record (after the level's framing): the generator's record, float time left, float reserved
// (1.0, kept and read back).
#include <memory>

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
  void stop_clock() override { countdown_.stop(); }
  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

  float time_left() const { return countdown_.time(); }
  float reserved() const { return reserved_; }
  const Countdown& countdown() const { return countdown_; }
  // The clock on screen; none while the level is not shown.
  TimeControl* clock() const;
  RemoveSpecCellsProgressControl* progress() const;

 protected:
  std::unique_ptr<LevelShow> make_show(LevelShows& shows) override;
  void update_mode(float dt) override;

 private:
  Countdown countdown_;
  float reserved_ = 1.0f;
};

}  // namespace vorna::petalis

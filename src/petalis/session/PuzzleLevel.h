#pragma once
// The puzzle: the board is dealt with the sample picture's flowers in random places and the
// player turns them until the board equals the sample. Runs are never removed, no cell falls
// ill, and the level cannot be lost. A solved board scores by the number of turns it took, from
// the level file's table of point groups.
//
// Record (after the level's framing): the generator's record.
#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "petalis/board/CellRules.h"
#include "petalis/controls/GameControls.h"
#include "petalis/controls/LevelKindControls.h"
#include "petalis/session/BasicLevel.h"

namespace vorna::petalis {

// One group of the points table: the points at its first turn, the next group's points (0 for
// the last) and the turns it spans.
struct PuzzlePointsGroup {
  int points = 0;
  int next = 0;
  int turns = 0;
};

// The points of a puzzle solved in the turns: falling linearly through each group, 0 past the
// last one.
int puzzle_points(const std::vector<PuzzlePointsGroup>& groups, int turns);
// The same with the table read from the level file on first use ("puzzle_points/group_N",
// N from 1, attributes "points" and "turns"). A file without group 1 leaves the table empty
// and is read again at the next call.
int puzzle_points(int turns);
// Forgets the table read (tests and a change of level file).
void reset_puzzle_points();

class PuzzleLevel : public BasicLevel {
 public:
  PuzzleLevel(GameState& game, const LevelDescription& description);
  ~PuzzleLevel() override;

  const CellOperationRules& cell_rules() const override { return rules_; }
  void init_board() override;
  // Only marks the board as moved: cells never fall ill here.
  void on_cell_moved(BoardManager& board, const CellIndex& position) override;
  // After a move: does the board equal the sample? A solved board scores once.
  bool is_goal_reached() override;
  bool has_dead_limit() const override { return false; }
  std::unique_ptr<screens::Screen> show_intro(GameSession& session) override;
  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

  PuzzleSampleControl* sample() const { return sample_.get(); }
  RemoveSpecCellsProgressControl* progress() const { return progress_.get(); }

 protected:
  void create_bouquets_control(GameControl& parent) override;
  void create_select_bonus_control(GameControl& parent) override;
  void release_bouquets_control() override;
  void release_select_bonus_control() override;
  void create_mode_controls(GameControl& parent) override;
  void release_mode_controls() override;
  void start_complete_effect(GameControl& parent, bool failed) override;
  bool update_complete_effect(float dt) override;

 private:
  PuzzleCellOperationRules rules_;
  bool moved_ = true;
  bool intro_shown_ = false;
  boost::shared_ptr<PuzzleSampleControl> sample_;
  boost::shared_ptr<RemoveSpecCellsProgressControl> progress_;
};

}  // namespace vorna::petalis

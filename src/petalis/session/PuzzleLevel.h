#pragma once
// The puzzle: the board is dealt with the sample picture's flowers in random places and the
// player turns them until the board equals the sample. Runs are never removed, no cell falls
// ill, and the level cannot be lost. A solved board scores by the number of turns it took, from
// the level file's table of point groups.
//
// Record (after the level's framing): the generator's record.
#include <memory>
#include <vector>

#include "petalis/board/CellRules.h"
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
  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

  // What the show holds; none while the level is not shown.
  PuzzleSampleControl* sample() const;
  RemoveSpecCellsProgressControl* progress() const;

 protected:
  std::unique_ptr<LevelShow> make_show(LevelShows& shows) override;

 private:
  PuzzleCellOperationRules rules_;
  bool moved_ = true;
};

}  // namespace vorna::petalis

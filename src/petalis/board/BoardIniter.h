#pragma once
// Dealing a level's board from its shape: every place gets a generated flower, re-rolled so
// that the board starts without runs; holes, ice, snowflakes and empty places follow the
// shape's flags; cells named in the shape carry their local bonus; then a share of the cells
// turns ill and a share turns to grass. The clearing levels then cover cells with weed or web,
// the fairy puts its one flower kind under weed on the bewitched places, and the puzzle deals
// the flowers of its picture in random order.
//
// Shares: the candidate places are collected row by row, count = n x share rounded half up,
// and count times one draw picks the candidate at r mod (candidates left), which is changed
// and dropped from the candidates.
//
// Draws happen in this order: the generator's for each place in placement order (re-rolls and
// the fairy's re-made cells included), the ill cells, the grass, then the covers and the
// second ill dealing, or the puzzle's bag.
#include "petalis/board/Cell.h"

namespace vorna::petalis {

struct BoardShape;
struct LevelDescription;
class CellGenerator;

class BoardIniter {
 public:
  // Neither is owned; both must outlive the initialiser.
  BoardIniter(const LevelDescription& level, CellGenerator& generator)
      : level_(&level), generator_(&generator) {}
  virtual ~BoardIniter() = default;

  virtual void init(Board& board) = 0;

 protected:
  const LevelDescription& level() const { return *level_; }
  CellGenerator& generator() const { return *generator_; }

 private:
  const LevelDescription* level_;
  CellGenerator* generator_;
};

// A new cell for a place of the given shape flags: generated, then a hole (flags 0) or a place
// starting empty (0x10) is empty, 0x08 puts it under a snowflake and otherwise 0x20 under ice,
// and a bonus named by the shape at the position is carried in its text.
Cell make_initial_cell(CellGenerator& generator, int flags, const BoardShape& shape,
                       const CellIndex& position);
// Puts the cell into the place, then, unless the place is a hole or starts empty, re-rolls the
// kind of the placed cell (only its kind) while a run passes through the place, at most 20
// times; the kind left after the 20th re-roll is not tested.
void place_without_runs(int x, int y, Board& board, const Cell& cell, CellGenerator& generator);
// Cures every ill cell, then makes the level's `ill` share of the plain, uncovered non-grass
// cells ill with the counter at `turns_to_ill`.
void deal_ill_cells(Board& board, const LevelDescription& level);
// Turns the level's `grass` share of the plain, uncovered, healthy cells without a bonus into
// grass; nothing at all (not even a draw) when the share is 0.
void deal_grass_cells(Board& board, const LevelDescription& level);

// Gather flowers and survival: the common set-up.
class SimpleBoardIniter : public BoardIniter {
 public:
  using BoardIniter::BoardIniter;
  void init(Board& board) override;
};

// Clearing levels: the common set-up, then the `percent` share of the plain non-grass cells
// covered (replacing any cover), then the ill cells dealt again among the uncovered ones.
class WeedBoardIniter : public SimpleBoardIniter {
 public:
  using SimpleBoardIniter::SimpleBoardIniter;
  void init(Board& board) override;

 protected:
  virtual int cover() const { return kCoverWeed; }
};

class WebBoardIniter : public WeedBoardIniter {
 public:
  using WeedBoardIniter::WeedBoardIniter;

 protected:
  int cover() const override { return kCoverWeb; }
};

// The fairy level: one generated kind K is the fairy's flower. Bewitched places get K under
// weed; every other place is made again until its kind differs from K, unless the level plays
// with fewer than two kinds, where no other kind can come and the cell keeps its kind. The
// re-rolls against runs may still change either.
class FairyBoardIniter : public BoardIniter {
 public:
  using BoardIniter::BoardIniter;
  void init(Board& board) override;
};

// The puzzle: the common set-up, then the picture's flowers dealt at random onto exactly the
// picture's cells (the others become holes). A place that is a hole in the shape stays one and
// its picture value is not dealt. A picture whose cell count differs from the
// shape's leaves the common set-up as it is.
class PuzzleBoardIniter : public SimpleBoardIniter {
 public:
  using SimpleBoardIniter::SimpleBoardIniter;
  void init(Board& board) override;
};

}  // namespace vorna::petalis

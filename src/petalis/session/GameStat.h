#pragma once
// What the player achieves: LevelStat counts the running level, GameStat the whole game (its
// running points, clock and gold, and the totals of the finished levels).
//
// Records (int32 little-endian):
//     LevelStat  version (written 0, ignored), points, gold, turns, max avalanche, combs,
//                butterflies
//     GameStat   version (written 0, ignored), points, gold, total points, total gold,
//                total turns, max avalanche, total combs, total butterflies, time (float32)
#include <functional>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "petalis/board/GameEvents.h"
#include "vorna/stream.h"

namespace Lark {
class MemoryImage;
}

namespace vorna::petalis {

class GameState;

class LevelStat {
 public:
  void clear() { *this = LevelStat(); }
  void add_points(int n) { points_ += n; }
  void add_gold(int n) { gold_ += n; }
  void inc_turns() { ++turns_; }
  // Keeps the longest chain.
  void update_max_avalanche(int chain) {
    if (chain > max_avalanche_) max_avalanche_ = chain;
  }
  void inc_combs() { ++combs_; }
  void inc_butterflies() { ++butterflies_; }

  int points() const { return points_; }
  int gold() const { return gold_; }
  int turns() const { return turns_; }
  int max_avalanche() const { return max_avalanche_; }
  int combs() const { return combs_; }
  int butterflies() const { return butterflies_; }

  void write(io::OStream& out) const;
  // Leaves the statistics as they were when the stream fails.
  void read(io::IStream& in);

 private:
  int points_ = 0;
  int gold_ = 0;
  int turns_ = 0;
  int max_avalanche_ = 0;
  int combs_ = 0;
  int butterflies_ = 0;
};

// The points of one cell of a scored combination.
struct CellPoints {
  CellIndex position;
  int points = 0;
};

// Scores a combination of n cells submitted as the `chain`-th since the last rotation: nothing
// below 3 cells. Every cell carrying "x2" doubles the whole combination and loses its text
// (the positions of those cells go to `doubled`). A cell scores 5 (2 when ill), plus the chain
// bonus (5 x (chain - 1)) / n rounded half up, plus 5 x (n - 3); a cell for which `minimum`
// holds scores 1 instead; then the doubling applies. The points follow the set's order.
void score_combination(Board& board, const CellSet& cells, int chain,
                       const std::function<bool(const CellIndex&)>& minimum,
                       std::vector<CellPoints>& out, CellList& doubled);
// An ordered comb of n cells scores 10 x n for every cell.
int comb_cell_points(size_t cells);

class GameStat : public GameEventsListener {
 public:
  // Registers with the game's listener list; the destructor unregisters.
  explicit GameStat(GameState& game);
  ~GameStat() override;
  GameStat(const GameStat&) = delete;
  GameStat& operator=(const GameStat&) = delete;

  // Scores a combination of the board (score_combination with the board manager's chain and
  // the running level's minimum rule): the points go to the game, to the level and to a "+N"
  // float at each cell; the x2 image floats from each doubling cell, and
  // "/board/local_bonus/x2" plays once.
  void on_combination(BoardManager& board, const CellSet& cells) override;
  // Every cell of a submitted comb scores comb_cell_points.
  void on_comb(BoardManager& board, const boost::shared_ptr<Comb>& comb,
               const CombPlace& place) override;

  void add_time(float seconds) { time_ += seconds; }
  void add_points(int n) { points_ += n; }
  // Also adds to the running level's statistics, when a level runs.
  void add_gold(int n);
  void reset_points() { points_ = 0; }
  void reset_time() { time_ = 0; }
  void set_gold(int n) { gold_ = n; }
  // Adds a finished level's counts to the totals; the longest chain is kept.
  void add_level_stat(const LevelStat& level);

  int points() const { return points_; }
  int gold() const { return gold_; }
  float time() const { return time_; }
  int total_points() const { return total_points_; }
  int total_gold() const { return total_gold_; }
  int total_turns() const { return total_turns_; }
  int max_avalanche() const { return max_avalanche_; }
  int total_combs() const { return total_combs_; }
  int total_butterflies() const { return total_butterflies_; }

  // The "x2" sign floated over doubled cells, made at the first one and kept for the game: the
  // text "root/bonus_float_string/@x2" in the skin's font "root/x2_float_string/font", in
  // (100, 100, 255), on a cleared image of its width by the font's height (render_text_image).
  // A missing font raises the skin's error; without a skin the image is empty.
  const boost::shared_ptr<Lark::MemoryImage>& x2_image();

  // The weight of one gold in a game's score.
  static constexpr int gold_score_factor() { return 5; }

  void write(io::OStream& out) const;
  // Leaves the statistics as they were when the stream fails.
  void read(io::IStream& in);

 private:
  GameState* game_;
  int points_ = 0;
  int gold_ = 0;
  float time_ = 0;
  int total_points_ = 0;
  int total_gold_ = 0;
  int total_turns_ = 0;
  int max_avalanche_ = 0;
  int total_combs_ = 0;
  int total_butterflies_ = 0;
  boost::shared_ptr<Lark::MemoryImage> x2_image_;
};

}  // namespace vorna::petalis

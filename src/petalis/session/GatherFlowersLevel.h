#pragma once
// A gather-flowers level: the player gathers a number of flowers of every kind the board
// makes. The flowers of a submitted combination whose kind is still wanted are removed slowly
// and fly to the per-kind counter; each counts when it arrives. Flowers taken by an ordered
// comb do not fly. The level is won when every kind is complete.
//
// Record (after the level's framing): the gathered counts (int32 n, then per kind in ascending
// order int32 kind, int32 count; kinds 0 to 7), then the generator's record. Flights under way
// are not stored.
//
// Unseen (played without its controls) no flower flies: a gathered flower counts as it is
// removed, and a kind is complete at the needed count.
#include <map>

#include "petalis/session/BasicLevel.h"

namespace vorna::petalis {

class GatherFlowersLevel : public BasicLevel {
 public:
  GatherFlowersLevel(GameState& game, const LevelDescription& description);
  ~GatherFlowersLevel() override;

  void init_board() override;
  void on_combination(BoardManager& board, const CellSet& cells) override;
  bool is_gathered_cell(BoardManager& board, const CellIndex& position) override;
  void on_cell_removed(BoardManager& board, const CellIndex& position) override;
  bool scores_minimum(const CellIndex& position) override;
  bool is_goal_reached() override;
  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

  int needed_count() const { return needed_; }
  const std::map<int, int>& gathered() const { return gathered_; }
  const std::map<CellIndex, int>& gathering() const { return gathering_; }
  // The show's: a flower of the kind landed on the counter.
  void count_gathered(int kind) { ++gathered_[kind]; }
  // Every kind the board makes, at 0, while none is counted yet.
  void list_kinds();

  // What the show holds; none while the level is not shown.
  GatheredFlowersControl* counter() const;
  StarExplosionControl* stars() const;
  StarExplosionControl* explosion() const;
  GatherEffectController* gather_effect() const;
  math::Point2<int> last_target() const;

 protected:
  std::unique_ptr<LevelShow> make_show(LevelShows& shows) override;
  void update_mode(float dt) override;

 private:
  GatherShow* kind_show() const;
  bool has_counter() const;
  // Whether no more flowers of the kind are wanted: the counter's word, or unseen the count.
  bool kind_complete(int kind) const;

  int needed_;
  std::map<int, int> gathered_;
  std::map<CellIndex, int> gathering_;
};

}  // namespace vorna::petalis

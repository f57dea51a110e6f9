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

#include <boost/shared_ptr.hpp>

#include "petalis/session/BasicLevel.h"

namespace vorna::petalis {

class GatherEffectController;
class GatheredFlowersControl;
class StarExplosionControl;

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
  void create_visualizers(FlyFlowersEffectLayer& layer) override;
  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

  int needed_count() const { return needed_; }
  const std::map<int, int>& gathered() const { return gathered_; }
  const std::map<CellIndex, int>& gathering() const { return gathering_; }
  GatheredFlowersControl* counter() const { return counter_.get(); }
  StarExplosionControl* stars() const { return stars_.get(); }
  StarExplosionControl* explosion() const { return explosion_.get(); }
  GatherEffectController* gather_effect() const { return gather_effect_.get(); }
  const math::Point2<int>& last_target() const { return last_target_; }

 protected:
  void update_mode(float dt) override;
  void create_mode_controls(GameControl& parent) override;
  void release_mode_controls() override;
  void start_complete_effect(GameControl& parent, bool failed) override;
  bool update_complete_effect(float dt) override;

 private:
  void flower_arrived(int kind);
  // Every kind the board makes, at 0, while none is counted yet.
  void list_kinds();
  // Whether no more flowers of the kind are wanted: the counter's word, or unseen the count.
  bool kind_complete(int kind) const;

  int needed_;
  std::map<int, int> gathered_;
  std::map<CellIndex, int> gathering_;
  boost::shared_ptr<GatheredFlowersControl> counter_;
  boost::shared_ptr<StarExplosionControl> stars_;
  boost::shared_ptr<StarExplosionControl> explosion_;
  math::Point2<int> last_target_{0, 0};
  boost::shared_ptr<GatherEffectController> gather_effect_;
};

}  // namespace vorna::petalis

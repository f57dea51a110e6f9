#pragma once
// The memory game in place of the flower board: a grid of face-down spots hides pairs of flower
// kinds; the level is won when every pair is found and cannot be lost. The spots are laid out
// and dealt when the level is made; a read level takes the stored grid and game instead.
//
// Record (after the level's framing): the generator's record, the spot grid's record, the
// game's record.
#include <memory>

#include "petalis/session/BasicLevel.h"
#include "petalis/session/FindPairsGame.h"
#include "petalis/session/LevelKinds.h"

namespace vorna::petalis {

class FindPairsLevel : public BasicLevel {
 public:
  // The first spot's place; the others follow at the spot size.
  static constexpr math::Point2<int> kGridOrigin{200, 120};

  // The grid of the description's "board_dim" must hold an even number of at least two spots
  // (Level::create refuses others). With a maker of shows installed the spots' pictures are
  // read at once: a skin without them raises std::runtime_error.
  FindPairsLevel(GameState& game, const LevelDescription& description);
  ~FindPairsLevel() override;

  void init_board() override {}
  // The flower board stays empty: no flower arrives on it, so it never scores.
  const CellOperationRules& cell_rules() const override { return rules_; }
  bool is_goal_reached() override { return game_.all_found(); }
  bool is_failed() override { return false; }
  bool has_dead_limit() const override { return false; }
  void write(io::OStream& out) const override;
  // A damaged grid or game fails the stream; the level then keeps neither part of it.
  void read(io::IStream& in) override;

  FindPairsSpotGrid& grid() { return grid_; }
  FindPairsGame& game() { return game_; }
  // What the show holds: the spots' pictures and the editor's objects (a level shown only), the
  // control that plays and its parent, the panel (none while the level is not shown).
  FindPairsSkin& find_pairs_skin();
  const FindPairsDragObjects& drag_objects() const;
  FindPairsControl* control() const;
  RemoveSpecCellsProgressControl* progress() const;
  tindra::Control* control_parent() const;

 protected:
  std::unique_ptr<LevelShow> make_show(LevelShows& shows) override;
  void update_mode(float dt) override;

 private:
  FindPairsShow& kind_show() const;

  EmptyBoardRules rules_;
  FindPairsSpotGrid grid_;
  FindPairsGame game_;
};

}  // namespace vorna::petalis

#pragma once
// The memory game in place of the flower board: a grid of face-down spots hides pairs of flower
// kinds; the level is won when every pair is found and cannot be lost. The spots are laid out
// and dealt when the level is made; a read level takes the stored grid and game instead.
//
// Record (after the level's framing): the generator's record, the spot grid's record, the
// game's record.
#include <memory>

#include <boost/shared_ptr.hpp>

#include "petalis/controls/GameControls.h"
#include "petalis/findpairs/FindPairsControl.h"
#include "petalis/session/FindPairsGame.h"
#include "petalis/session/BasicLevel.h"
#include "petalis/session/LevelKinds.h"

namespace vorna::petalis {

class FindPairsLevel : public BasicLevel {
 public:
  // The first spot's place; the others follow at the spot size.
  static constexpr math::Point2<int> kGridOrigin{200, 120};

  // The grid of the description's "board_dim" must hold an even number of at least two spots
  // (Level::create refuses others).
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
  FindPairsSkin& find_pairs_skin() { return *find_pairs_skin_; }
  const FindPairsDragObjects& drag_objects() const { return drag_objects_; }
  FindPairsControl* control() const { return control_.get(); }
  RemoveSpecCellsProgressControl* progress() const { return progress_.get(); }
  // The board control the find-pairs control lives in (the level's board control has no
  // toolkit control of its own yet).
  tindra::Control* control_parent() const { return control_parent_.get(); }

 protected:
  std::unique_ptr<BackBoardControl> create_back_board() override { return nullptr; }
  void create_select_bonus_control(GameControl& /*parent*/) override {}
  void release_select_bonus_control() override {}
  void update_mode(float dt) override;
  void create_mode_controls(GameControl& parent) override;
  void release_mode_controls() override;
  void start_complete_effect(GameControl& parent, bool failed) override;
  // The spots go with the board as it slides in and out.
  void on_board_moved(const math::Point2<int>& position) override;

 private:
  void make_drag_objects();

  EmptyBoardRules rules_;
  FindPairsSpotGrid grid_;
  FindPairsGame game_;
  std::unique_ptr<FindPairsSkin> find_pairs_skin_;
  FindPairsDragObjects drag_objects_;
  std::unique_ptr<tindra::Control> control_parent_;
  std::unique_ptr<FindPairsControl> control_;
  boost::shared_ptr<RemoveSpecCellsProgressControl> progress_;
};

}  // namespace vorna::petalis

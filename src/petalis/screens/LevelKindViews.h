#pragma once
// The shows of the level kinds, over the level's show (LevelView.h): each kind's panel,
// counters, clocks and flights, its end effect and its own tutorial.
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "petalis/controls/GameControls.h"
#include "petalis/controls/LevelKindControls.h"
#include "petalis/effects/ArriveCellForShootController.h"
#include "petalis/findpairs/FindPairsControl.h"
#include "petalis/screens/LevelView.h"
#include "petalis/session/ClearingLevels.h"
#include "petalis/session/FindPairsLevel.h"
#include "petalis/session/GatherFlowersLevel.h"
#include "petalis/session/PuzzleLevel.h"
#include "petalis/session/ShootFlowersLevel.h"
#include "petalis/session/SurvivalLevel.h"
#include "petalis/view/CellSkin.h"

namespace vorna::petalis {

// Each cleared cover flies to the side panel, which counts it when it lands; the panel's hint
// tells the covers left; under 15 covers left the remaining ones blink.
class ClearingView : public LevelView, public ClearingShow {
 public:
  explicit ClearingView(ClearingLevel& level);
  ~ClearingView() override;

  bool fly_cover(const CellIndex& position) override;
  void create_visualizers(FlyFlowersEffectLayer& layer) override;
  void update_mode(float dt) override;
  RemoveSpecCellsProgressControl* progress() const override { return progress_.get(); }
  HighlightCoverControl* highlight() const override { return highlight_.get(); }
  StarExplosionControl* stars() const override { return stars_.get(); }
  StarExplosionControl* explosion() const override { return explosion_.get(); }
  GatherEffectController* gather_effect() const override { return gather_effect_.get(); }
  tindra::Tooltip* hint() const override { return hint_.get(); }
  int hint_left() const override { return hint_left_; }

 protected:
  std::unique_ptr<screens::Screen> kind_intro(GameSession& session) override;
  void create_mode_controls(GameControl& parent) override;
  void release_mode_controls() override;
  void start_complete_effect(GameControl& parent, bool failed) override;
  bool update_complete_effect(float dt) override;
  virtual bool highlights() const { return true; }
  // The panel's place in the tutorial, and what the kind cuts out of the veil besides.
  virtual void cut_out(Veil& veil);
  Lark::Image* cover_image() const;
  ClearingLevel& clearing() const { return *clearing_; }

 private:
  void cover_icon_arrived();
  void update_highlight();
  void update_hint();

  ClearingLevel* clearing_;
  bool intro_shown_ = false;
  boost::shared_ptr<RemoveSpecCellsProgressControl> progress_;
  std::unique_ptr<HighlightCoverControl> highlight_;
  boost::shared_ptr<StarExplosionControl> stars_;
  boost::shared_ptr<StarExplosionControl> explosion_;
  boost::shared_ptr<GatherEffectController> gather_effect_;
  boost::shared_ptr<tindra::Tooltip> hint_;
  // The web image on its dark ground, for the web level's hint.
  boost::shared_ptr<Lark::Image> hint_image_;
  int hint_left_ = -1;
};

// The fairy stands beside the board and moves with it; the clock counts down.
class FairyView : public ClearingView {
 public:
  explicit FairyView(FairyLevel& level);
  ~FairyView() override;

  void update_mode(float dt) override;
  void time_set(float time) override;
  FairyControl* fairy() const override { return fairy_.get(); }
  TimeControl* clock() const override { return clock_.get(); }

 protected:
  bool highlights() const override { return false; }
  void cut_out(Veil& veil) override;
  void create_mode_controls(GameControl& parent) override;
  void release_mode_controls() override;
  void start_complete_effect(GameControl& parent, bool failed) override;
  void on_board_moved(const math::Point2<int>& position) override;

 private:
  void release_fairy();

  FairyLevel* fairy_level_;
  std::unique_ptr<FairyControl> fairy_;
  std::unique_ptr<TimeControl> clock_;
};

// The gathered flowers fly to the per-kind counter, which counts each as it lands.
class GatherView : public LevelView, public GatherShow {
 public:
  explicit GatherView(GatherFlowersLevel& level);
  ~GatherView() override;

  bool has_counter() const override { return counter_ != nullptr; }
  bool kind_complete(int kind) const override { return counter_->is_kind_complete(kind); }
  bool counter_complete() const override { return counter_->is_complete(); }
  void fly_flower(const CellIndex& position, int kind) override;
  void create_visualizers(FlyFlowersEffectLayer& layer) override;
  void update_mode(float dt) override;
  GatheredFlowersControl* counter() const override { return counter_.get(); }
  StarExplosionControl* stars() const override { return stars_.get(); }
  StarExplosionControl* explosion() const override { return explosion_.get(); }
  GatherEffectController* gather_effect() const override { return gather_effect_.get(); }
  const math::Point2<int>& last_target() const override { return last_target_; }

 protected:
  void create_mode_controls(GameControl& parent) override;
  void release_mode_controls() override;
  void start_complete_effect(GameControl& parent, bool failed) override;
  bool update_complete_effect(float dt) override;

 private:
  void flower_arrived(int kind);

  GatherFlowersLevel* gather_;
  boost::shared_ptr<GatheredFlowersControl> counter_;
  boost::shared_ptr<StarExplosionControl> stars_;
  boost::shared_ptr<StarExplosionControl> explosion_;
  math::Point2<int> last_target_{0, 0};
  boost::shared_ptr<GatherEffectController> gather_effect_;
};

// The clock and the panel; no bonus bar.
class SurvivalView : public LevelView, public SurvivalShow {
 public:
  explicit SurvivalView(SurvivalLevel& level);
  ~SurvivalView() override;

  void time_set(float time) override;
  TimeControl* clock() const override { return clock_.get(); }
  RemoveSpecCellsProgressControl* progress() const override { return progress_.get(); }

 protected:
  void create_select_bonus_control(GameControl& /*parent*/) override {}
  void release_select_bonus_control() override {}
  void create_mode_controls(GameControl& parent) override;
  void release_mode_controls() override;
  void start_complete_effect(GameControl& parent, bool failed) override;

 private:
  SurvivalLevel* survival_;
  std::unique_ptr<TimeControl> clock_;
  boost::shared_ptr<RemoveSpecCellsProgressControl> progress_;
};

// The sample picture beside the board; no bouquets and no bonus bar.
class PuzzleView : public LevelView, public PuzzleShow {
 public:
  explicit PuzzleView(PuzzleLevel& level);
  ~PuzzleView() override;

  PuzzleSampleControl* sample() const override { return sample_.get(); }
  RemoveSpecCellsProgressControl* progress() const override { return progress_.get(); }

 protected:
  std::unique_ptr<screens::Screen> kind_intro(GameSession& session) override;
  void create_bouquets_control(GameControl& /*parent*/) override {}
  void create_select_bonus_control(GameControl& /*parent*/) override {}
  void release_bouquets_control() override {}
  void release_select_bonus_control() override {}
  void create_mode_controls(GameControl& parent) override;
  void release_mode_controls() override;
  void start_complete_effect(GameControl& parent, bool failed) override;
  bool update_complete_effect(float dt) override;

 private:
  PuzzleLevel* puzzle_;
  bool intro_shown_ = false;
  boost::shared_ptr<PuzzleSampleControl> sample_;
  boost::shared_ptr<RemoveSpecCellsProgressControl> progress_;
};

class ShootView;

// Draws the shot flowers' flights and counts each when it has landed.
class ShootedCellsVisualizer : public GameControl {
 public:
  explicit ShootedCellsVisualizer(ShootView& view) : view_(&view) {}
  void add(const boost::shared_ptr<GatherShootedFlowerController>& flight);
  // Asks for a drawing pass, which also counts the landed flights.
  void mark_dirty() {
    dirty_ = true;
    GameControl::mark_dirty();
  }
  bool dirty() const { return dirty_; }
  // The drawing pass: counts the arrivals, forgets the finished flights.
  void count_flights();
  // The flights, oldest first.
  void on_draw(Lark::Graphics* g) override;
  const std::vector<boost::shared_ptr<GatherShootedFlowerController>>& flights() const {
    return flights_;
  }

 private:
  ShootView* view_;
  std::vector<boost::shared_ptr<GatherShootedFlowerController>> flights_;
  std::set<const GatherShootedFlowerController*> counted_;
  bool dirty_ = false;
};

// The counter, the shot flowers' flights to it and the clock; no back board and no bonus bar.
class ShootView : public LevelView, public ShootShow {
 public:
  explicit ShootView(ShootFlowersLevel& level);
  ~ShootView() override;

  bool has_counter() const override { return counter_ != nullptr; }
  bool counter_complete() const override { return counter_->is_complete(); }
  int kind_gathered(int kind) const override { return counter_->get_kind_gathered(kind); }
  bool kind_complete(int kind) const override { return counter_->is_kind_complete(kind); }
  bool fly_shot(const boost::shared_ptr<Cell>& cell) override;
  void update_mode(float dt) override;
  void time_set(float time) override;
  GatheredFlowersControl* counter() const override { return counter_.get(); }
  ShootedCellsVisualizer* visualizer() const override { return visualizer_.get(); }
  TimeControl* clock() const override { return clock_.get(); }

  // A shot flower landed on the counter.
  void arrived(int kind);

 protected:
  std::unique_ptr<BackBoardControl> create_back_board() override { return nullptr; }
  void create_select_bonus_control(GameControl& /*parent*/) override {}
  void release_select_bonus_control() override {}
  void create_mode_controls(GameControl& parent) override;
  void release_mode_controls() override;
  void start_complete_effect(GameControl& parent, bool failed) override;
  bool update_complete_effect(float dt) override;

 private:
  ShootFlowersLevel* shoot_;
  boost::shared_ptr<GatheredFlowersControl> counter_;
  boost::shared_ptr<ShootedCellsVisualizer> visualizer_;
  std::unique_ptr<TimeControl> clock_;
  bool fading_ = false;
};

// The spots' pictures laid out over the grid, the editor's objects, and the control that plays
// where the board stands; no back board and no bonus bar.
class FindPairsView : public LevelView, public FindPairsShow {
 public:
  // Raises std::runtime_error when the skin lacks the level's pictures.
  explicit FindPairsView(FindPairsLevel& level);
  ~FindPairsView() override;

  void grid_replaced() override;
  void update_mode(float dt) override;
  FindPairsSkin& find_pairs_skin() override { return *find_pairs_skin_; }
  const FindPairsDragObjects& drag_objects() const override { return drag_objects_; }
  FindPairsControl* control() const override { return control_.get(); }
  RemoveSpecCellsProgressControl* progress() const override { return progress_.get(); }
  tindra::Control* control_parent() const override { return control_parent_.get(); }

 protected:
  std::unique_ptr<BackBoardControl> create_back_board() override { return nullptr; }
  void create_select_bonus_control(GameControl& /*parent*/) override {}
  void release_select_bonus_control() override {}
  void create_mode_controls(GameControl& parent) override;
  void release_mode_controls() override;
  void start_complete_effect(GameControl& parent, bool failed) override;
  // The spots go with the board as it slides in and out.
  void on_board_moved(const math::Point2<int>& position) override;

 private:
  void make_drag_objects();

  FindPairsLevel* find_pairs_;
  std::unique_ptr<FindPairsSkin> find_pairs_skin_;
  FindPairsDragObjects drag_objects_;
  std::unique_ptr<tindra::Control> control_parent_;
  std::unique_ptr<FindPairsControl> control_;
  boost::shared_ptr<RemoveSpecCellsProgressControl> progress_;
};

}  // namespace vorna::petalis

#pragma once
// The clearing levels: the player clears covered cells from the board. A cover goes when its
// cell takes part in a submitted combination, when the cell is removed any other way, or (web
// and weed) when the cell dies; each cleared cover flies to the side panel, which counts it when
// it lands. Unseen (played without its controls) nothing flies and a cleared cover counts at
// once.
//
//   ClearWebLevel   every web must go; won when the last web lands on the panel.
//   ClearWeedLevel  every weed must go; likewise.
//   FairyLevel      every bewitched cell must be removed before the clock runs out; the panel
//                   counts the weed, the fairy stands beside the board. The clock and the
//                   fairy's binds are the level's, shown or not; the clock and the fairy's
//                   controls are made with the level's controls.
//
// Records (after the level's framing): web and weed: int32 remaining, int32 total, the
// generator's record. Fairy: int32 bewitched left, int32 weed left, int32 weed total, float time
// left, the generator's record, the fairy's record.
#include <memory>
#include <set>

#include <boost/shared_ptr.hpp>

#include "petalis/board/FairyBinds.h"
#include "petalis/controls/GameControls.h"
#include "petalis/controls/LevelKindControls.h"
#include "petalis/screens/TutorialScreens.h"
#include "petalis/session/BasicLevel.h"
#include "petalis/session/Countdown.h"

namespace vorna::tindra {
class Tooltip;
}

namespace vorna::petalis {

class ClearingLevel : public BasicLevel {
 public:
  ~ClearingLevel() override;

  void init_board() override;
  bool scores_minimum(const CellIndex& position) override;
  void on_combination(BoardManager& board, const CellSet& cells) override;
  void on_cell_removed(BoardManager& board, const CellIndex& position) override;
  void create_visualizers(FlyFlowersEffectLayer& layer) override;
  std::unique_ptr<screens::Screen> show_intro(GameSession& session) override;

  // The covers counted at set-up, and those the panel has not counted yet (-1 before set-up).
  int total() const { return total_; }
  int remaining() const { return remaining_; }
  const std::set<CellIndex>& pending() const { return pending_; }
  RemoveSpecCellsProgressControl* progress() const { return progress_.get(); }
  HighlightCoverControl* highlight() const { return highlight_.get(); }
  StarExplosionControl* stars() const { return stars_.get(); }
  StarExplosionControl* explosion() const { return explosion_.get(); }
  GatherEffectController* gather_effect() const { return gather_effect_.get(); }
  // The panel's hint: a tooltip in the hint style with the cover image beside its text (the key
  // hint_key() with "%left%" the covers left, hint_left()); none without a skin.
  tindra::Tooltip* hint() const { return hint_.get(); }
  std::string hint_key() const;
  int hint_left() const { return hint_left_; }

 protected:
  // `cover` is the cover to clear; `id` the kind's tutorial and hint name.
  ClearingLevel(GameState& game, const LevelDescription& description, int cover, const char* id);

  // The cells the kind counts: those with its cover.
  virtual int count_on_board() const;
  virtual void run_initer() = 0;
  virtual bool highlights() const { return true; }
  // The panel's place in the tutorial, and what the kind cuts out of the veil besides.
  virtual void cut_out(Veil& veil);

  void update_mode(float dt) override;
  void create_mode_controls(GameControl& parent) override;
  void release_mode_controls() override;
  void start_complete_effect(GameControl& parent, bool failed) override;
  bool update_complete_effect(float dt) override;

  // Clears the kind's cover at the position and starts its flight; false when the cell is not
  // under it.
  bool clear_at(BoardManager& board, const CellIndex& position);
  void update_hint();
  void count_covers();
  void write_counts(io::OStream& out) const;
  void read_counts(io::IStream& in);
  Lark::Image* cover_image() const;
  int cover() const { return cover_; }

  int total_ = -1;
  int remaining_ = -1;

 private:
  void cover_icon_arrived();
  void update_highlight();

  int cover_;
  const char* id_;
  std::set<CellIndex> pending_;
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

class ClearWebLevel : public ClearingLevel {
 public:
  ClearWebLevel(GameState& game, const LevelDescription& description);
  bool is_goal_reached() override { return remaining_ == 0; }
  void on_combination(BoardManager& board, const CellSet& cells) override;
  void on_cell_dead(BoardManager& board, const CellIndex& position) override;
  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

 protected:
  void run_initer() override;
  void cut_out(Veil& veil) override;
};

class ClearWeedLevel : public ClearingLevel {
 public:
  ClearWeedLevel(GameState& game, const LevelDescription& description);
  bool is_goal_reached() override { return remaining_ == 0; }
  void on_cell_dead(BoardManager& board, const CellIndex& position) override;
  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

 protected:
  void run_initer() override;
};

class FairyLevel : public ClearingLevel {
 public:
  FairyLevel(GameState& game, const LevelDescription& description);
  ~FairyLevel() override;

  void init_board() override;
  bool is_goal_reached() override { return bewitched_left_ == 0; }
  bool is_failed() override;
  bool has_time_limit() const override { return true; }
  void on_cell_removed(BoardManager& board, const CellIndex& position) override;
  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

  int bewitched_left() const { return bewitched_left_; }
  float time_left() const { return countdown_.time(); }
  const Countdown& countdown() const { return countdown_; }
  const FairyBinds& binds() const { return binds_; }
  // The fairy and the clock on screen; none while the level is not shown.
  FairyControl* fairy() const { return fairy_.get(); }
  TimeControl* clock() const { return clock_.get(); }

 protected:
  int count_on_board() const override;
  void run_initer() override;
  bool highlights() const override { return false; }
  void cut_out(Veil& veil) override;
  void update_mode(float dt) override;
  void create_mode_controls(GameControl& parent) override;
  void release_mode_controls() override;
  void start_complete_effect(GameControl& parent, bool failed) override;
  void on_board_moved(const math::Point2<int>& position) override;

 private:
  void release_fairy();

  int bewitched_left_ = -1;
  Countdown countdown_;
  FairyBinds binds_;
  std::unique_ptr<FairyControl> fairy_;
  std::unique_ptr<TimeControl> clock_;
};

}  // namespace vorna::petalis

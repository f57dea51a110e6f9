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
#include "petalis/session/BasicLevel.h"
#include "petalis/session/Countdown.h"

namespace vorna::petalis {

class ClearingLevel : public BasicLevel {
 public:
  ~ClearingLevel() override;

  void init_board() override;
  bool scores_minimum(const CellIndex& position) override;
  void on_combination(BoardManager& board, const CellSet& cells) override;
  void on_cell_removed(BoardManager& board, const CellIndex& position) override;

  // The covers counted at set-up, and those the panel has not counted yet (-1 before set-up).
  int total() const { return total_; }
  int remaining() const { return remaining_; }
  const std::set<CellIndex>& pending() const { return pending_; }
  // The kind's cover, and its tutorial and hint name.
  int cover() const { return cover_; }
  const char* id() const { return id_; }
  // The show's: a cover landed on the panel; the panel was made (the flights under way when
  // the level was saved were never counted: the board tells).
  void cover_counted() { --remaining_; }
  void recount_remaining() { remaining_ = count_on_board(); }
  // The cells the kind counts: those with its cover.
  virtual int count_on_board() const;

  // What the show holds; none while the level is not shown.
  RemoveSpecCellsProgressControl* progress() const;
  HighlightCoverControl* highlight() const;
  StarExplosionControl* stars() const;
  StarExplosionControl* explosion() const;
  GatherEffectController* gather_effect() const;
  // The panel's hint: a tooltip in the hint style with the cover image beside its text (the key
  // hint_key() with "%left%" the covers left, hint_left()); none without a skin.
  tindra::Tooltip* hint() const;
  std::string hint_key() const;
  int hint_left() const;

 protected:
  // `cover` is the cover to clear; `id` the kind's tutorial and hint name.
  ClearingLevel(GameState& game, const LevelDescription& description, int cover, const char* id);

  std::unique_ptr<LevelShow> make_show(LevelShows& shows) override;
  void update_mode(float dt) override;
  virtual void run_initer() = 0;
  // The kind's part of the show.
  ClearingShow* kind_show() const;

  // Clears the kind's cover at the position and starts its flight; false when the cell is not
  // under it.
  bool clear_at(BoardManager& board, const CellIndex& position);
  void count_covers();
  void write_counts(io::OStream& out) const;
  void read_counts(io::IStream& in);

  int total_ = -1;
  int remaining_ = -1;

 private:
  int cover_;
  const char* id_;
  std::set<CellIndex> pending_;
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
  void stop_clock() override { countdown_.stop(); }
  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;
  int count_on_board() const override;

  int bewitched_left() const { return bewitched_left_; }
  float time_left() const { return countdown_.time(); }
  const Countdown& countdown() const { return countdown_; }
  const FairyBinds& binds() const { return binds_; }
  // The fairy and the clock on screen; none while the level is not shown.
  FairyControl* fairy() const;
  TimeControl* clock() const;

 protected:
  std::unique_ptr<LevelShow> make_show(LevelShows& shows) override;
  void run_initer() override;
  void update_mode(float dt) override;

 private:
  int bewitched_left_ = -1;
  Countdown countdown_;
  FairyBinds binds_;
};

}  // namespace vorna::petalis

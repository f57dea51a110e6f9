#pragma once
// The running level: one level of a kind, played on its board within a game. It owns the
// board, the controller list, the level's statistics and managers, and while its screen is
// open the board manager and the controls that show it; it turns game events into illness,
// death and the kind's own reactions.
//
// Record (each kind writes an int32 version 0 of its own before it and its own fields after
// it): int32 version (written 0, ignored); the board; the combs manager; the level statistics;
// the butterflies; int32 dead count; int32 turns to ill; int32 illness events; the born ice;
// the comb set (int32 count, then string name and int32 count per entry in name order); the
// whirl; bool buyers follow; when true, int32 count (-2: the count follows) and the buyers' states.
//
// Buyers follow when the buyers' control exists and a buyer is present or the combs manager can
// take a comb; without the control (its screen was closed) the buyers it left are written, so
// that a game saved from the menu keeps its orders.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "petalis/board/BoardHost.h"
#include "petalis/board/BoardShape.h"
#include "petalis/board/BornIceManager.h"
#include "petalis/board/ButterflyManager.h"
#include "petalis/board/GameEvents.h"
#include "petalis/board/Whirl.h"
#include "petalis/session/BuyerState.h"
#include "petalis/session/GameStat.h"
#include "petalis/session/LevelShow.h"
#include "vorna/math/Vector2.h"
#include "vorna/screens/ScreenSystem.h"

namespace vorna::petalis {

class BoardManager;
class CellGenerator;
class CellOperationRules;
class Comb;
class CombsManager;
class GameState;
struct LevelDescription;

class Level : public GameEventsListener, public BoardHost {
 public:
  // The logical screen the board slides over.
  static constexpr int kScreenWidth = 800;
  static constexpr int kScreenHeight = 600;

  // What the tutorials of the level look back on: the moments the rules met, and which of the
  // tutorials were considered already.
  struct Moments {
    bool cell_fell_ill = false;
    CellIndex ill_cell{-1, -1};
    bool butterfly_arrived = false;
    CellIndex butterfly_cell{-1, -1};
    bool cell_died = false;
    // The cells of the last comb submitted, kept for the comb tutorial, and the comb.
    CellList last_comb_cells;
    boost::shared_ptr<Comb> last_comb;
  };

  // The level of the location and index in the game's level data, of the kind its "mode"
  // names; none for an index past the location's levels or a mode without a kind. An unknown
  // location raises "Location not exist".
  static std::unique_ptr<Level> create(GameState& game, const std::string& location, int index);

  // Neither is owned; both outlive the level. The board takes the description's size. The
  // level joins the game's listeners after the managers it owns.
  Level(GameState& game, const LevelDescription& description);
  ~Level() override;
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;

  // A new level: the kind fills the board.
  void init();

  // -- game events
  // The illness rule: every rotated cell (not dead, not grass) counts a turn; at turns to ill
  // a healthy cell falls ill and an ill one dies. Every dec-turns rotated cells lower turns to
  // ill by one, not below 1.
  void on_cell_moved(BoardManager& board, const CellIndex& position) override;
  // A dead cell leaving the board heals one dead.
  void on_cell_removed(BoardManager& board, const CellIndex& position) override;
  void on_butterfly_arrived(BoardManager& board, const CellIndex& position) override;
  // A submitted comb leaves the active combs; its cells are kept for the comb tutorial.
  void on_comb(BoardManager& board, const boost::shared_ptr<Comb>& comb,
               const CombPlace& place) override;

  // -- the kind's operations
  // Whether the removed cell at the position scores 1 point only; every cell does here.
  bool scores_minimum(const CellIndex& position) override;
  // Whether the level counts the cell at the position as gathered (removed with the gathered
  // removal); none here.
  bool is_gathered_cell(BoardManager& board, const CellIndex& position) override;
  virtual bool has_time_limit() const { return false; }
  virtual void init_board() = 0;
  virtual bool is_goal_reached() = 0;
  // Whether the kind counts its dead cells against the description's limit; the dead-limit
  // control shows the count only then.
  virtual bool has_dead_limit() const { return true; }
  // The dead-cell limit reached: the dead count stands at the limit or above it. The level
  // decides, shown or not; the dead-limit control only shows the count.
  virtual bool is_failed();
  // The pictures that show the cells, over the level's geometry: made when the level is first
  // shown or they are first asked for. The board's rules use cell_pictures() instead, which
  // answers without them while the level is unseen.
  virtual const CellSkin& cell_skin() const = 0;
  CellGenerator& cell_generator() override = 0;
  const CellOperationRules& cell_rules() const override = 0;

  // -- the board's host
  GameEventsListenerList& board_listeners() override;
  BonusRegistry& bonus_registry() override;
  Bonuses& bonus_stock() override;
  std::string pick_local_bonus() override;
  void count_turn() override;
  void count_chain(int chain) override;
  void count_comb() override;
  void add_points(int points) override;
  // Tells the level alone (on_combination) of the one-cell combination.
  void cell_struck(BoardManager& board, const CellIndex& position) override;
  // A screen the game screen pushes modally, with what it runs when it shows again (asked
  // every step while the game screen is on top and holds no pop-up); none here.
  using ExtraScreen = std::pair<boost::shared_ptr<screens::Screen>, boost::function<void()>>;
  virtual boost::shared_ptr<ExtraScreen> extra_screen(GameSession& session);
  // The next tutorial screen to open, or none (none unseen).
  virtual std::unique_ptr<screens::Screen> show_intro(GameSession& session);
  void create_visualizers(FlyFlowersEffectLayer& layer);

  // -- the board in play
  // Puts the board in play without showing it: makes the board manager, with no animator and no
  // screen, and starts it, so every step of a move completes at once in the order it was
  // started. The players without a screen play so; nothing of the view is made. Nothing when
  // the board plays already.
  void start_board();

  // -- the level on screen (through its show)
  // Makes the level's controls and the board's presentation (its animator and screen) over the
  // board manager, which it makes and starts first when the board is not yet in play.
  void create_controls(GameControl& parent);
  // The board slides into its place; a board without its control is in place at the next
  // update.
  void board_arrive();
  void update(float dt);
  void finish(GameControl& parent, std::function<void()> callback, bool failed);
  void leave(std::function<void()> callback);
  void release_controls();
  bool controls_created() const { return controls_created_; }

  // One dead cell less: the count and the dead-limit control follow.
  void dead_cell_healed() override;
  // The screen point of a bonus's button; false while the level shows no bonus bar.
  virtual bool bonus_target(const std::string& name, math::Point2<int>& point) const;
  // Starts the whirl at a screen point (the whirl bonus).
  void start_whirl(const math::Point2<int>& point) override;
  // The shake runs in the show's controllers; a level without a show shakes at once.
  void shake_board(BoardManager& board,
                   const boost::shared_ptr<BuzzCompleteHandler>& handler) override;
  // The level screen's warning balloon says so, unless a balloon is showing already.
  void no_move_left() override;
  void disable_slide_in() { slide_in_enabled_ = false; }
  void disable_slide_out() { slide_out_enabled_ = false; }
  bool slide_in_enabled() const { return slide_in_enabled_; }
  bool slide_out_enabled() const { return slide_out_enabled_; }

  // The level record, with the kind's framing and fields.
  virtual void write(io::OStream& out) const;
  virtual void read(io::IStream& in);

  GameState& game_state() const { return *game_; }
  const LevelDescription& description() const { return *description_; }
  Board& board() override { return board_; }
  const Board& board() const { return board_; }
  const CellMask& cell_mask() const override { return mask_; }
  LevelStat& stat() { return stat_; }
  const LevelStat& stat() const { return stat_; }
  const std::string& location_name() const { return location_; }
  int index() const { return index_; }
  std::map<std::string, int>& comb_set() { return comb_set_; }
  ButterflyManager& butterflies() { return butterflies_; }
  // The combs on order; the level wants the description's number of combs.
  CombsManager& combs() override { return *combs_; }
  BornIceManager& born_ice() { return *born_ice_; }
  Whirl& whirl() { return *whirl_; }
  const CellList& last_comb_cells() const { return moments_.last_comb_cells; }
  Moments& moments() { return moments_; }
  BoardManager* board_manager() const { return board_manager_.get(); }
  // The show's: the board manager made for the screen (not started), when the board is not in
  // play yet; and let go with the screen.
  BoardManager& make_board_manager();
  void drop_board_manager();
  // The buyers the level keeps while its bouquets panel is away.
  std::vector<BuyerState>& kept_buyers() { return saved_buyers_; }
  const std::vector<BuyerState>& saved_buyers() const { return saved_buyers_; }
  int dead_limit() const { return dead_limit_; }
  int dead_count() const { return dead_count_; }
  int turns_to_ill() const { return turns_to_ill_; }
  int illness_events() const { return illness_events_; }

  // The level's show, made at the first ask; none when the game installed no maker of shows.
  LevelShow* show() const;
  // What the show holds; none while the level is not shown.
  ControllerList& controllers();
  BoardPresentation* board_presentation() const;
  bool has_no_bouquets() const { return bouquets_control() == nullptr; }
  BouquetsControl* bouquets_control() const;
  FlyCombController* fly_comb_controller() const;
  GetGoldEffectController* gold_effect() const;
  LevelBoardControl* board_control() const;
  BackBoardControl* back_board() const;
  DeadLimitControl* dead_limit_control() const;
  GameStatControl* game_stat_control() const;
  SelectBonusControl* select_bonus_control() const;
  LevelCompleteEffectControl* complete_effect() const;
  bool board_sliding_in() const;
  bool board_slid_out() const;

  // The kind's part of the frame step, the rules' and the show's (the show steps it).
  void step_mode(float dt) { update_mode(dt); }
  // The kind's rules at the end of a level, before its show's effect (the clocks stop).
  virtual void stop_clock() {}

 protected:
  // The kind's show, made by the installed maker (the kinds ask for theirs).
  virtual std::unique_ptr<LevelShow> make_show(LevelShows& shows);
  // Lets the show go before the kind's members it shows (each kind's destructor).
  void drop_show();
  // The show when made already (the rules tell no show that does not exist yet).
  LevelShow* shown() const { return show_.get(); }
  // The frame step of the kind's rules (a clock); the kinds step their shows' part in it.
  virtual void update_mode(float dt);

  // The base record alone (the kinds frame it).
  void write_base(io::OStream& out) const;
  void read_base(io::IStream& in);

 private:
  const LevelDescription* description_;
  Board board_;
  GameState* game_;
  CellMask mask_;
  LevelStat stat_;
  std::string location_;
  int index_;
  int turns_to_ill_;
  int dec_turns_;
  int illness_events_ = 0;
  int dead_limit_;
  int dead_count_ = 0;
  std::map<std::string, int> comb_set_;
  // The end of a level played unseen.
  std::function<void()> completion_;
  ButterflyManager butterflies_;
  std::unique_ptr<CombsManager> combs_;
  std::unique_ptr<BoardManager> board_manager_;
  std::vector<BuyerState> saved_buyers_;
  Moments moments_;
  bool arriving_unseen_ = false;
  std::unique_ptr<BornIceManager> born_ice_;
  std::unique_ptr<Whirl> whirl_;
  mutable std::unique_ptr<LevelShow> show_;
  mutable bool show_made_ = false;
  bool controls_created_ = false;
  bool slide_in_enabled_ = true;
  bool slide_out_enabled_ = true;
};

}  // namespace vorna::petalis

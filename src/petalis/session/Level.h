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
#include "petalis/session/GameStat.h"
#include "petalis/view/BouquetsControl.h"
#include "petalis/view/Controller.h"
#include "vorna/math/Vector2.h"
#include "vorna/screens/ScreenSystem.h"

namespace vorna::petalis {

class BackBoardControl;
class BoardManager;
class BoardPresentation;
class CellGenerator;
class CellOperationRules;
class CellSkin;
class Comb;
class CombsManager;
class DeadLimitControl;
class FlyFlowersEffectLayer;
class GameControl;
class GameSession;
class GameState;
class GameStatControl;
class LevelBoardControl;
class LevelCompleteEffectControl;
class SelectBonusControl;
struct LevelDescription;

class Level : public GameEventsListener, public BoardHost {
 public:
  // The logical screen the board slides over.
  static constexpr int kScreenWidth = 800;
  static constexpr int kScreenHeight = 600;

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
  // The next tutorial screen to open, or none.
  virtual std::unique_ptr<screens::Screen> show_intro(GameSession& session);
  virtual void create_visualizers(FlyFlowersEffectLayer& layer);

  // -- the board in play
  // Puts the board in play without showing it: makes the board manager, with no animator and no
  // screen, and starts it, so every step of a move completes at once in the order it was
  // started. The players without a screen play so; nothing of the view is made. Nothing when
  // the board plays already.
  void start_board();

  // -- the level on screen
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
  // The shake runs in the level's controllers.
  void shake_board(BoardManager& board,
                   const boost::shared_ptr<BuzzCompleteHandler>& handler) override;
  // The level screen's warning balloon says so, unless a balloon is showing already.
  void no_move_left() override;
  void disable_slide_in() { slide_in_enabled_ = false; }
  void disable_slide_out() { slide_out_enabled_ = false; }

  // The level record, with the kind's framing and fields.
  virtual void write(io::OStream& out) const;
  virtual void read(io::IStream& in);

  GameState& game_state() const { return *game_; }
  const LevelDescription& description() const { return *description_; }
  Board& board() override { return board_; }
  const Board& board() const { return board_; }
  const CellMask& cell_mask() const override { return mask_; }
  ControllerList& controllers() { return controllers_; }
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
  const CellList& last_comb_cells() const { return last_comb_cells_; }
  BoardManager* board_manager() const { return board_manager_.get(); }
  // The board's views and effects; made with the controls, none while the level is unseen.
  BoardPresentation* board_presentation() const { return board_presentation_.get(); }
  bool has_no_bouquets() const { return !bouquets_control_; }
  BouquetsControl* bouquets_control() const { return bouquets_control_.get(); }
  FlyCombController* fly_comb_controller() const { return fly_comb_.get(); }
  GetGoldEffectController* gold_effect() const { return gold_effect_.get(); }
  const std::vector<BouquetsControl::BuyerState>& saved_buyers() const { return saved_buyers_; }
  int dead_limit() const { return dead_limit_; }
  int dead_count() const { return dead_count_; }
  int turns_to_ill() const { return turns_to_ill_; }
  int illness_events() const { return illness_events_; }
  LevelBoardControl* board_control() const { return board_control_.get(); }
  BackBoardControl* back_board() const { return back_board_.get(); }
  DeadLimitControl* dead_limit_control() const { return dead_limit_control_.get(); }
  GameStatControl* game_stat_control() const { return game_stat_control_.get(); }
  SelectBonusControl* select_bonus_control() const { return select_bonus_control_.get(); }
  LevelCompleteEffectControl* complete_effect() const { return complete_effect_.get(); }
  bool board_sliding_in() const { return sliding_in_; }
  bool board_slid_out() const { return slid_out_; }

 protected:
  // A kind's own tutorial is considered once, at the first ask after the board has settled in
  // its place: that ask sets `considered` and answers whether the current user has yet to see
  // the tutorial `id`. Every other ask answers false.
  bool tutorial_due(GameSession& session, const std::string& id, bool& considered) const;
  virtual std::unique_ptr<BackBoardControl> create_back_board();
  virtual void update_mode(float dt);
  virtual void create_dead_limit_control(GameControl& parent);
  virtual void create_bouquets_control(GameControl& parent);
  virtual void release_bouquets_control();
  virtual void create_game_stat_control(GameControl& parent);
  virtual void create_select_bonus_control(GameControl& parent);
  virtual void release_dead_limit_control();
  virtual void release_game_stat_control();
  virtual void release_select_bonus_control();
  virtual void create_mode_controls(GameControl& parent) = 0;
  virtual void release_mode_controls() = 0;
  virtual void start_complete_effect(GameControl& parent, bool failed);
  virtual bool update_complete_effect(float dt);
  virtual void on_board_moved(const math::Point2<int>& position);

  // The first time the current player meets `id` on the level screen, the screen's warning
  // balloon shows the skin's text for `key`.
  void show_warning_once(const char* id, const char* key) const;

  // The base record alone (the kinds frame it).
  void write_base(io::OStream& out) const;
  void read_base(io::IStream& in);

  // A tutorial over a veil with the buyer's control and image cut out, the text under it.
  std::unique_ptr<screens::Screen> buyer_tutorial(GameSession& session,
                                                  const BouquetsControl::BuyerView& buyer,
                                                  const char* text, const char* id);
  // The comb just delivered, with its buyer when there still is one.
  std::unique_ptr<screens::Screen> first_comb_tutorial(GameSession& session);
  // A tutorial over a veil with one board cell cut out and the text at its centre.
  std::unique_ptr<screens::Screen> cell_tutorial(GameSession& session, const CellIndex& cell,
                                                 const char* text, const char* id);

 private:
  void move_board(int dx);

  const LevelDescription* description_;
  Board board_;
  ControllerList controllers_;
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
  std::function<void()> completion_;
  std::function<void()> leave_callback_;
  ButterflyManager butterflies_;
  std::unique_ptr<CombsManager> combs_;
  std::unique_ptr<BoardManager> board_manager_;
  std::unique_ptr<BoardPresentation> board_presentation_;
  std::unique_ptr<LevelCompleteEffectControl> complete_effect_;
  std::unique_ptr<BackBoardControl> back_board_;
  std::unique_ptr<LevelBoardControl> board_control_;
  std::unique_ptr<GameStatControl> game_stat_control_;
  std::unique_ptr<DeadLimitControl> dead_limit_control_;
  std::unique_ptr<SelectBonusControl> select_bonus_control_;
  std::unique_ptr<BouquetsControl> bouquets_control_;
  std::vector<BouquetsControl::BuyerState> saved_buyers_;
  boost::shared_ptr<FlyCombController> fly_comb_;
  boost::shared_ptr<GetGoldEffectController> gold_effect_;
  int bouquets_slide_ = 0;
  bool buyers_comb_done_ = false;
  bool buyers_gold_done_ = false;
  bool sliding_in_ = false;
  bool slid_out_ = false;
  bool first_screen_tried_ = false;
  bool cell_fell_ill_ = false;
  bool butterfly_arrived_ = false;
  bool cell_died_ = false;
  bool bouquets_order_tried_ = false;
  CellList last_comb_cells_;
  boost::shared_ptr<Comb> last_comb_;
  CellIndex ill_cell_{-1, -1};
  CellIndex butterfly_cell_{-1, -1};
  std::unique_ptr<BornIceManager> born_ice_;
  std::unique_ptr<Whirl> whirl_;
  boost::shared_ptr<WhirlVisualizer> whirl_visualizer_;
  bool controls_created_ = false;
  bool slide_in_enabled_ = true;
  bool slide_out_enabled_ = true;
};

}  // namespace vorna::petalis

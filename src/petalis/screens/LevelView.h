#pragma once
// The show of a level on its screen: the level's controls (the board and its back, the
// dead-limit count, the bouquets panel, the game's statistics, the bonus bar, the end effect),
// the board's presentation, the flights of the combs to their buyers, the shake, and the
// level's tutorials. Each kind's show adds its own controls over these (LevelKindViews.h).
//
// The board slides in from the right when it arrives and out to the right when the level is
// left; the bouquets panel slides out at the end of the level.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "petalis/screens/TutorialScreens.h"
#include "petalis/session/Level.h"
#include "petalis/session/LevelShow.h"
#include "petalis/view/BouquetsControl.h"
#include "petalis/view/Controller.h"

namespace vorna::petalis {

class WhirlVisualizer;

class LevelView : public LevelShow {
 public:
  explicit LevelView(Level& level);
  ~LevelView() override;
  LevelView(const LevelView&) = delete;
  LevelView& operator=(const LevelView&) = delete;

  void create_controls(GameControl& parent) override;
  void board_arrive() override;
  void update(float dt) override;
  void finish(GameControl& parent, std::function<void()> callback, bool failed) override;
  void leave(std::function<void()> callback) override;
  void release_controls() override;
  std::unique_ptr<screens::Screen> show_intro(GameSession& session) override;
  void create_visualizers(FlyFlowersEffectLayer& layer) override;
  bool bonus_target(const std::string& name, math::Point2<int>& point) const override;
  bool board_sliding_in() const override { return sliding_in_; }
  bool board_slid_out() const override { return slid_out_; }

  void shake_board(BoardManager& board,
                   const boost::shared_ptr<BuzzCompleteHandler>& handler) override;
  void update_unseen(float dt) override;
  void dead_added() override;
  void dead_healed() override;
  void comb_taken(const boost::shared_ptr<Comb>& comb, const CombPlace& place) override;
  void no_move_left() override;
  void show_warning_once(const char* id, const char* key) override;
  bool buyers_to_write(bool& follow, std::vector<BuyerState>& out) override;

  ControllerList& controllers() override { return controllers_; }
  BoardPresentation* board_presentation() const override { return board_presentation_.get(); }
  BouquetsControl* bouquets_control() const override { return bouquets_control_.get(); }
  FlyCombController* fly_comb_controller() const override { return fly_comb_.get(); }
  GetGoldEffectController* gold_effect() const override { return gold_effect_.get(); }
  LevelBoardControl* board_control() const override { return board_control_.get(); }
  BackBoardControl* back_board() const override { return back_board_.get(); }
  DeadLimitControl* dead_limit_control() const override { return dead_limit_control_.get(); }
  GameStatControl* game_stat_control() const override { return game_stat_control_.get(); }
  SelectBonusControl* select_bonus_control() const override { return select_bonus_control_.get(); }
  LevelCompleteEffectControl* complete_effect() const override { return complete_effect_.get(); }

  Level& level() const { return *level_; }

 protected:
  // A kind's own tutorial is considered once, at the first ask after the board has settled in
  // its place: that ask sets `considered` and answers whether the current user has yet to see
  // the tutorial `id`. Every other ask answers false.
  bool tutorial_due(GameSession& session, const std::string& id, bool& considered) const;
  // The kind's tutorial, asked after the level's own; none here.
  virtual std::unique_ptr<screens::Screen> kind_intro(GameSession& /*session*/) { return nullptr; }
  virtual std::unique_ptr<BackBoardControl> create_back_board();
  // The kind's part of the frame step, stepped by the kind's rules.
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

  Level* level_;
  ControllerList controllers_;
  std::function<void()> completion_;
  std::function<void()> leave_callback_;
  std::unique_ptr<BoardPresentation> board_presentation_;
  std::unique_ptr<LevelCompleteEffectControl> complete_effect_;
  std::unique_ptr<BackBoardControl> back_board_;
  std::unique_ptr<LevelBoardControl> board_control_;
  std::unique_ptr<GameStatControl> game_stat_control_;
  std::unique_ptr<DeadLimitControl> dead_limit_control_;
  std::unique_ptr<SelectBonusControl> select_bonus_control_;
  std::unique_ptr<BouquetsControl> bouquets_control_;
  boost::shared_ptr<FlyCombController> fly_comb_;
  boost::shared_ptr<GetGoldEffectController> gold_effect_;
  boost::shared_ptr<WhirlVisualizer> whirl_visualizer_;
  int bouquets_slide_ = 0;
  bool buyers_comb_done_ = false;
  bool buyers_gold_done_ = false;
  bool sliding_in_ = false;
  bool slid_out_ = false;
  bool first_screen_tried_ = false;
  bool bouquets_order_tried_ = false;
};

// The maker of the game's level shows and cell skins.
class GameLevelShows : public LevelShows {
 public:
  std::unique_ptr<LevelShow> make(Level& level) override;
  std::unique_ptr<LevelShow> make(ClearingLevel& level) override;
  std::unique_ptr<LevelShow> make(FairyLevel& level) override;
  std::unique_ptr<LevelShow> make(GatherFlowersLevel& level) override;
  std::unique_ptr<LevelShow> make(SurvivalLevel& level) override;
  std::unique_ptr<LevelShow> make(PuzzleLevel& level) override;
  std::unique_ptr<LevelShow> make(ShootFlowersLevel& level) override;
  std::unique_ptr<LevelShow> make(FindPairsLevel& level) override;
  LevelSkin make_skin(const CellGeometry& geometry, const std::string& flowers_set,
                      const std::string& skin_size_set) override;

  // Installs the game's maker (once; the game's start-up and the tests that show levels).
  static void install_for_game();
};

}  // namespace vorna::petalis

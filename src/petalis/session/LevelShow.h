#pragma once
// How a level is shown. The level holds the rules, the counts and the record; what shows it (its
// controls, the board's presentation, the flights to the panels, the tutorials) is a show the
// game makes for it. The game installs the maker of the shows at start-up; a level made without
// one plays unseen only.
//
// A level asks for its show at the first need (its controls made, an event the show follows)
// and keeps it while it lives; the show makes and lets go of its controls as the level's screen
// opens and closes. The show reaches the level through the level's own members.
//
// The controls and effects named here are the game's; the level hands them on without looking
// into them.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "petalis/board/Cell.h"
#include "petalis/session/BuyerState.h"
#include "petalis/session/FindPairsGame.h"
#include "vorna/math/Vector2.h"

namespace vorna::screens {
class Screen;
}

namespace vorna::tindra {
class Control;
class Tooltip;
}  // namespace vorna::tindra

namespace vorna::petalis {

class BackBoardControl;
class BoardManager;
class BoardPresentation;
class BouquetsControl;
class BuzzCompleteHandler;
class CellGeometry;
class CellPictures;
class CellSkin;
class ClearingLevel;
class Comb;
class ControllerList;
class DeadLimitControl;
class FairyControl;
class FairyLevel;
class FindPairsControl;
class FindPairsLevel;
class FindPairsSkin;
class FindPairsSpotDragObject;
class FlyCombController;
class FlyFlowersEffectLayer;
class GameControl;
class GameSession;
class GameStatControl;
class GatherEffectController;
class GatheredFlowersControl;
class GatherFlowersLevel;
class GetGoldEffectController;
class HighlightCoverControl;
class Level;
class LevelBoardControl;
class LevelCompleteEffectControl;
class PuzzleLevel;
class PuzzleSampleControl;
class RemoveSpecCellsProgressControl;
class SelectBonusControl;
class ShootFlowersLevel;
class ShootedCellsVisualizer;
class StarExplosionControl;
class SurvivalLevel;
class TimeControl;
struct CombPlace;

using FindPairsDragObjects = std::map<FindPairsSpot*, std::shared_ptr<FindPairsSpotDragObject>>;

class LevelShow {
 public:
  virtual ~LevelShow() = default;

  // -- the level on screen (Level's members of the same names)
  virtual void create_controls(GameControl& parent) = 0;
  virtual void board_arrive() = 0;
  virtual void update(float dt) = 0;
  virtual void finish(GameControl& parent, std::function<void()> callback, bool failed) = 0;
  virtual void leave(std::function<void()> callback) = 0;
  virtual void release_controls() = 0;
  virtual std::unique_ptr<screens::Screen> show_intro(GameSession& session) = 0;
  virtual void create_visualizers(FlyFlowersEffectLayer& layer) = 0;
  virtual bool bonus_target(const std::string& name, math::Point2<int>& point) const = 0;
  virtual bool board_sliding_in() const = 0;
  virtual bool board_slid_out() const = 0;

  // -- what the rules tell the show
  // The shake of a bonus runs in the show's controllers, unseen too.
  virtual void shake_board(BoardManager& board,
                           const boost::shared_ptr<BuzzCompleteHandler>& handler) = 0;
  // The controllers stepped while the level is not on screen (the shake).
  virtual void update_unseen(float dt) = 0;
  // A dead cell more, or one healed.
  virtual void dead_added() = 0;
  virtual void dead_healed() = 0;
  // A comb submitted at its place, before it leaves the active combs: it flies to its buyer.
  virtual void comb_taken(const boost::shared_ptr<Comb>& comb, const CombPlace& place) = 0;
  virtual void no_move_left() = 0;
  // The first time the current player meets `id` on the level screen, the screen's warning
  // balloon shows the skin's text for `key`.
  virtual void show_warning_once(const char* id, const char* key) = 0;
  // The buyers to write: false without the bouquets panel (the level writes those it kept);
  // else `follow` says whether they follow, and the buyers are in `out` when they do.
  virtual bool buyers_to_write(bool& follow, std::vector<BuyerState>& out) = 0;
  // The kind's part of the frame step, at its place in the kind's rules.
  virtual void update_mode(float /*dt*/) {}
  // A kind's clock was set (its frame step, its record).
  virtual void time_set(float /*time*/) {}

  // -- what the show holds (none while the level is not on screen)
  virtual ControllerList& controllers() = 0;
  virtual BoardPresentation* board_presentation() const = 0;
  virtual BouquetsControl* bouquets_control() const = 0;
  virtual FlyCombController* fly_comb_controller() const = 0;
  virtual GetGoldEffectController* gold_effect() const = 0;
  virtual LevelBoardControl* board_control() const = 0;
  virtual BackBoardControl* back_board() const = 0;
  virtual DeadLimitControl* dead_limit_control() const = 0;
  virtual GameStatControl* game_stat_control() const = 0;
  virtual SelectBonusControl* select_bonus_control() const = 0;
  virtual LevelCompleteEffectControl* complete_effect() const = 0;
};

// What a kind's show adds, beside the level's (the kind finds it in its show).

// The clearing kinds' show: the covers' flights to the panel and the panel's hint.
class ClearingShow {
 public:
  virtual ~ClearingShow() = default;
  // Starts the flight of the cover cleared at the position; false when nothing flies (the level
  // then counts the cover itself when unseen).
  virtual bool fly_cover(const CellIndex& position) = 0;
  virtual RemoveSpecCellsProgressControl* progress() const = 0;
  virtual HighlightCoverControl* highlight() const = 0;
  virtual StarExplosionControl* stars() const = 0;
  virtual StarExplosionControl* explosion() const = 0;
  virtual GatherEffectController* gather_effect() const = 0;
  virtual tindra::Tooltip* hint() const = 0;
  virtual int hint_left() const = 0;
  // The fairy's: the fairy and the clock.
  virtual FairyControl* fairy() const { return nullptr; }
  virtual TimeControl* clock() const { return nullptr; }
};

// The gathering kind's show: the per-kind counter and the flowers' flights to it.
class GatherShow {
 public:
  virtual ~GatherShow() = default;
  virtual bool has_counter() const = 0;
  // The counter's word, with the counter only.
  virtual bool kind_complete(int kind) const = 0;
  virtual bool counter_complete() const = 0;
  // The flower of the kind removed at the position flies to the counter, which counts it when it
  // lands (the level's gathered count follows).
  virtual void fly_flower(const CellIndex& position, int kind) = 0;
  virtual GatheredFlowersControl* counter() const = 0;
  virtual StarExplosionControl* stars() const = 0;
  virtual StarExplosionControl* explosion() const = 0;
  virtual GatherEffectController* gather_effect() const = 0;
  virtual const math::Point2<int>& last_target() const = 0;
};

// The survival kind's show: its clock and panel.
class SurvivalShow {
 public:
  virtual ~SurvivalShow() = default;
  virtual TimeControl* clock() const = 0;
  virtual RemoveSpecCellsProgressControl* progress() const = 0;
};

// The puzzle's show: the sample picture beside the board.
class PuzzleShow {
 public:
  virtual ~PuzzleShow() = default;
  virtual PuzzleSampleControl* sample() const = 0;
  virtual RemoveSpecCellsProgressControl* progress() const = 0;
};

// The shooting gallery's show: the counter, the shot flowers' flights and the clock.
class ShootShow {
 public:
  virtual ~ShootShow() = default;
  virtual bool has_counter() const = 0;
  virtual bool counter_complete() const = 0;
  virtual int kind_gathered(int kind) const = 0;
  virtual bool kind_complete(int kind) const = 0;
  // The shot flower flies to the counter; false when the counter has no place for its kind.
  virtual bool fly_shot(const boost::shared_ptr<Cell>& cell) = 0;
  virtual GatheredFlowersControl* counter() const = 0;
  virtual ShootedCellsVisualizer* visualizer() const = 0;
  virtual TimeControl* clock() const = 0;
};

// The find-pairs show: the spots' pictures, the editor's objects and the control that plays.
class FindPairsShow {
 public:
  virtual ~FindPairsShow() = default;
  // The grid was read anew: the editor's objects follow its new spots.
  virtual void grid_replaced() = 0;
  virtual FindPairsSkin& find_pairs_skin() = 0;
  virtual const FindPairsDragObjects& drag_objects() const = 0;
  virtual FindPairsControl* control() const = 0;
  virtual RemoveSpecCellsProgressControl* progress() const = 0;
  virtual tindra::Control* control_parent() const = 0;
};

// The cell pictures a level shows its board with: the skin, and the same as the pictures the
// rules read.
struct LevelSkin {
  std::shared_ptr<CellSkin> skin;
  const CellPictures* pictures = nullptr;
};

// The maker of the shows, one per kind, and of the cell skins.
class LevelShows {
 public:
  virtual ~LevelShows() = default;

  virtual std::unique_ptr<LevelShow> make(Level& level) = 0;
  virtual std::unique_ptr<LevelShow> make(ClearingLevel& level) = 0;
  virtual std::unique_ptr<LevelShow> make(FairyLevel& level) = 0;
  virtual std::unique_ptr<LevelShow> make(GatherFlowersLevel& level) = 0;
  virtual std::unique_ptr<LevelShow> make(SurvivalLevel& level) = 0;
  virtual std::unique_ptr<LevelShow> make(PuzzleLevel& level) = 0;
  virtual std::unique_ptr<LevelShow> make(ShootFlowersLevel& level) = 0;
  // Raises std::runtime_error when the skin lacks the level's pictures.
  virtual std::unique_ptr<LevelShow> make(FindPairsLevel& level) = 0;
  virtual LevelSkin make_skin(const CellGeometry& geometry, const std::string& flowers_set,
                              const std::string& skin_size_set) = 0;

  // The installed maker, or none; not owned.
  static LevelShows* installed();
  static void install(LevelShows* shows);
};

}  // namespace vorna::petalis

#pragma once
// The controls a level shows beside its board: their state and rules, without drawing. Each
// keeps its place on screen (relative to its parent), its size and whether it is shown, so
// that the level can slide, stack and release them as the game screen sees it.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "petalis/board/Cell.h"
#include "petalis/effects/FlyFlowersEffectLayer.h"
#include "petalis/effects/LevelCompleteEffectControl.h"
#include "petalis/effects/StarExplosionControl.h"
#include "petalis/view/BoardControl.h"
#include "petalis/view/Controller.h"
#include "vorna/math/Vector2.h"
#include "vorna/tindra/gui/Control.h"

namespace Lark {
class Image;
class MemoryImage;
}  // namespace Lark

namespace vorna::tindra {
class PropertyControlHolder;
}

namespace vorna::petalis {

class ArriveCellForShootController;
class Board;
class BoardManager;
class CellSkin;
class GameStat;

// A control of the level's screen: a toolkit control (drawn and given input by the framework)
// that keeps the property path it was made from, and its children that are game controls, in
// the order added. The levels place, show and release their controls through it.
class GameControl : public tindra::Control {
 public:
  explicit GameControl(const std::string& path = "") : path_(path) {}
  ~GameControl() override;
  GameControl(const GameControl&) = delete;
  GameControl& operator=(const GameControl&) = delete;

  // The property path the control was made from.
  const std::string& path() const { return path_; }
  math::Dimensions2<int> size() const { return dimensions(); }
  void set_size(const math::Dimensions2<int>& size) { set_dimensions(size); }
  bool visible() const { return is_visible(); }

  // Adds a child (detached from an earlier parent first); detach takes it off its parent.
  void add_child(GameControl* child);
  void detach();
  GameControl* parent() const { return parent_; }
  const std::vector<GameControl*>& children() const { return children_; }

 private:
  std::string path_;
  GameControl* parent_ = nullptr;
  std::vector<GameControl*> children_;
};

// The board widget as the level places it: a board control with a place on screen. Its
// selection takes the level's "large_selection" flag.
//
// In shooting mode flowers fall across the board (the arrival controller, in the level's
// controller list); a shot at one ends its fall, asks the level whether it wants the kind,
// plays the shot's sound and fires on_cell_shot whatever the answer. A shot that hits nothing
// plays the empty shot.
class LevelBoardControl : public BoardControl, public GameControl {
 public:
  using WantsKind = std::function<bool(int)>;
  explicit LevelBoardControl(BoardManager& manager);
  ~LevelBoardControl() override;
  // Advances the board (its toolkit control, a child of this one, draws the cells).
  void update(float dt);
  float updated_seconds() const { return updated_seconds_; }

  void set_shoot_mode(WantsKind wants_kind, ControllerList& controllers);
  bool shoot_mode() const { return static_cast<bool>(wants_kind_); }
  // A shot at a screen point; nothing outside shooting mode.
  void shoot(const math::Point2<int>& point);
  ArriveCellForShootController* get_arrival_controller() const { return arrival_.get(); }

 private:
  BoardManager* manager_;
  float updated_seconds_ = 0;
  WantsKind wants_kind_;
  boost::shared_ptr<ArriveCellForShootController> arrival_;
};

// The board's frame and background, drawn once for the level's life (draw_board_frame) into an
// image of the control's size and shown as it is. The place and size come from the layout at the
// property path; without a skin the control draws nothing.
class BackBoardControl : public GameControl {
 public:
  BackBoardControl(const std::string& path, const Board& board, const CellSkin& skin);
  ~BackBoardControl() override;
  const Board& board() const { return *board_; }
  const CellSkin& skin() const { return *skin_; }
  // The drawn frame; none without a skin or a size.
  Lark::MemoryImage* frame() const { return frame_.get(); }
  void on_draw(Lark::Graphics* g) override;

 private:
  const Board* board_;
  const CellSkin* skin_;
  std::unique_ptr<tindra::PropertyControlHolder> holder_;
  std::unique_ptr<Lark::MemoryImage> frame_;
};

}  // namespace vorna::petalis

// The level controls that have files of their own; the levels reach them all through this one.
#include "petalis/controls/DeadLimitControl.h"        // IWYU pragma: export
#include "petalis/controls/GatherEffectController.h"  // IWYU pragma: export
#include "petalis/controls/GatheredFlowersControl.h"  // IWYU pragma: export
#include "petalis/controls/SelectBonusControl.h"      // IWYU pragma: export

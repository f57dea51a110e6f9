#pragma once
// The board widget over the board manager: the parent control of every board animation, the
// owner of the level's selection, and the place where the pointer's moves and clicks on the
// board turn into rotations or player bonuses.
//
// Nothing is drawn yet; the widget part is the parent control only, none until a screen
// exists.
#include <memory>

#include <boost/shared_ptr.hpp>

#include "vorna/math/Vector2.h"

namespace vorna::tindra {
class Control;
}

namespace vorna::petalis {

class BoardManager;
class Bonus;
class Bonuses;
class CellSelector;

class BoardControl {
 public:
  // A control without a selection (the board takes no pointer input).
  BoardControl();
  // Makes the level's selection over the board manager, in ring mode when the level's
  // description asks for large selections.
  explicit BoardControl(BoardManager& manager);
  virtual ~BoardControl();
  BoardControl(const BoardControl&) = delete;
  BoardControl& operator=(const BoardControl&) = delete;

  // The control the board's animations are drawn in; none while nothing is drawn.
  virtual tindra::Control* control() const { return nullptr; }
  // The selection; none for a control made without a board manager.
  CellSelector* get_selector() const { return selector_.get(); }

  // A pointer move: inside the board area the selection follows it, outside it is cleared.
  // True when the control should be redrawn.
  bool pointer_moved(const math::Point2<int>& point, bool inside);
  // A left click turns the selection clockwise, or applies the armed bonus to it (a charge is
  // spent when the bonus took effect). The turn needs every cell to pass can_rotate.
  void left_click();
  // A right click disarms the armed bonus, or turns the selection the other way.
  void right_click();

  // The board takes no pointer input from now on (a level that plays beside it).
  void set_inactive() { inactive_ = true; }
  bool inactive() const { return inactive_; }

  // Arms a targeted bonus from the stock (not owned); the selection shows its image.
  void arm_bonus(const boost::shared_ptr<Bonus>& bonus, Bonuses* stock);
  void disarm_bonus();
  const boost::shared_ptr<Bonus>& armed_bonus() const { return armed_; }

 private:
  void turn(bool clockwise);

  BoardManager* manager_ = nullptr;
  std::unique_ptr<CellSelector> selector_;
  boost::shared_ptr<Bonus> armed_;
  Bonuses* stock_ = nullptr;
  bool inactive_ = false;
};

}  // namespace vorna::petalis

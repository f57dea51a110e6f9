#pragma once
// What the board shows on screen besides the steps of its moves: what the moves bring about
// (floating texts and points, a bonus icon flying to its button, the local bonuses' flashes and
// explosions), where a cell stands on screen, and the groups the player's selection can turn.
// None of it changes the board. The level's board presentation implements it; a board without
// one shows nothing, charges a gathered bonus at once and has no groups for its move check.
#include <functional>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "petalis/board/Cell.h"
#include "vorna/math/Vector2.h"

namespace Lark {
class Image;
}

namespace vorna::petalis {

class BoardScreen {
 public:
  virtual ~BoardScreen() = default;

  // The text of a local bonus's name floats up from the cell.
  virtual void float_text(const std::string& /*what*/, const CellIndex& /*position*/) {}
  // The picture (the "x2" sign, a butterfly's points) floats up from the cell's centre; `what`
  // names it.
  virtual void float_image(const std::string& /*what*/,
                           const boost::shared_ptr<Lark::Image>& /*image*/,
                           const CellIndex& /*position*/) {}
  // Points scored at the cell float up; points for one place within a frame are summed.
  virtual void float_points(int /*points*/, const CellIndex& /*position*/) {}
  // Points float up from a screen point that is no cell.
  virtual void float_points_at(int /*points*/, const math::Point2<int>& /*point*/) {}
  // The removed cell at the place carried the player bonus of the name: its icon flies to the
  // bonus's button and `charge` runs when it lands. False when the icon goes nowhere (no button
  // shows the bonus): then nothing is charged.
  virtual bool send_bonus_icon(const CellIndex& /*position*/, const std::string& /*name*/,
                               const std::function<void()>& charge) {
    charge();
    return true;
  }
  // Lands every bonus icon still in flight.
  virtual void complete_bonus_flights() {}
  // True while something the moves brought about still plays.
  virtual bool effects_running() const { return false; }
  // A lightning bolt strikes the row of the cell.
  virtual void lightning(const CellIndex& /*position*/) {}
  // The cell explodes with the particle system of the file.
  virtual void explosion(const CellIndex& /*position*/, const std::string& /*particles*/) {}
  // The groups of cells the player can turn, as the selection offers them; false while there is
  // no selection to ask.
  virtual bool turn_groups(std::vector<CellList>& /*groups*/) const { return false; }
  // The cell's centre on screen ((0, 0) when not shown).
  virtual math::Point2<int> cell_centre(const CellIndex& /*position*/) const { return {0, 0}; }
};

}  // namespace vorna::petalis

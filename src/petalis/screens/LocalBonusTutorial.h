#pragma once
// One-time hint tips during play, without a screen of their own: the first time a player bonus
// (cut, heal all, whirl) is offered in the bonus bar, the first time the board holds a cell
// that carries a given local bonus, and the first time a snowflake or an ice cell lies on the
// board. Each hint is shown once per player: its id joins the current user's shown tutorials
// when the tip is shown, so a tip still open when the player leaves is not offered again.
//
// Hints are looked for when the level's board has arrived and whenever it settles after a move,
// at most one at a time, in this order:
//   1. the player bonuses cut, heal all, whirl ("cut_bonus", "heal_all_bonus", "whirl_bonus"),
//      at their buttons in the bonus bar. A cut without a button lets the board be examined; a
//      heal all or whirl without one stops the search until the next look;
//   2. the board's cells row by row: a cell's bonus ("bonus_hint_" + its bonus), a snowflake
//      ("snow"), an ice cell ("born_ice"), at the cell.
// Each tip is the standard hint balloon with its dagger, a child of the parent control. It
// stands beside the button or the cell it speaks of, never over it: its tail (a margin of 15)
// points at the middle of the box's top edge, or of its bottom edge where the balloon has to
// open downwards. While a tip is up the board takes no selection and the game
// screen's menu button is disabled. Closing it (its dagger, or a left click on its text) lets the
// next pending hint follow at the next update. While
// held (a tutorial that asks for moves on the board is open) no hint is looked for; the look
// that was due runs at the first update after the hold ends.
#include <string>

#include <boost/shared_ptr.hpp>

#include "petalis/board/GameEvents.h"
#include "vorna/math/Vector2.h"

namespace vorna::tindra {
class Control;
}

namespace vorna::petalis {

class GameSession;
class TooltipWithDagger;

class LocalBonusTutorial : public GameEventsListener {
 public:
  // The tips become children of the parent control (the game screen's root); neither is owned.
  LocalBonusTutorial(tindra::Control& parent, GameSession& session);
  ~LocalBonusTutorial() override;
  LocalBonusTutorial(const LocalBonusTutorial&) = delete;
  LocalBonusTutorial& operator=(const LocalBonusTutorial&) = delete;

  void on_board_arrived(BoardManager& board) override;
  void on_board_settled(BoardManager& board) override;

  // A tip is up; the game screen does not advance the game meanwhile.
  bool is_showing() const { return static_cast<bool>(tip_); }
  // After a close: drops the tip, lets the board select again and looks for the next hint.
  void update(float step);
  // Looks for the next hint and shows it; nothing when no level runs. While held it only
  // remembers that a look is due.
  void check();
  void hold(bool held) { held_ = held; }
  bool held() const { return held_; }

  // The text key of the tip shown; empty when none.
  const std::string& tip_text() const { return tip_text_; }
  TooltipWithDagger* tip() const { return tip_.get(); }

  // What a tip speaks of: a box on the screen (a cell, a bonus's button), and where along its
  // edge the tip points.
  struct HintPlace {
    int x;
    math::Point2<int> box;
    math::Dimensions2<int> size;
  };

 private:
  // The tip stands beside the box, its tail at x on the box's edge.
  void show_tip(const HintPlace& place, const std::string& text);
  // The board's selection and the game screen's menu button.
  void enable_board(bool on);

  tindra::Control* parent_;
  GameSession* session_;
  // Drops the shown tip: its balloon leaves the parent.
  void drop_tip();

  boost::shared_ptr<TooltipWithDagger> tip_;
  std::string tip_text_;
  bool closed_ = false;
  bool held_ = false;
  bool look_due_ = false;
};

}  // namespace vorna::petalis

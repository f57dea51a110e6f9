#pragma once
// The board widget of a running level: it draws the cells and the selection, and turns the
// player's pointer into selections, rotations, player bonuses and, in the shooting mode, shots.
//
// The board control owns the level's selector and a toolkit control (control()) placed at the
// skin's board position with the board's size. The control takes part in every cursor event
// and never reports one handled, so the controls behind it still see it; an event another
// control has handled is left alone. A position event stores the cursor and follows it with
// the selection (inside the control; outside, the selection is cleared), a select press is the
// left click, a context press the right click.
//
// Left click: without a selection nothing. With one, an armed bonus is applied to the selected
// cells (when it takes effect, its callback runs and it is disarmed; when it is refused it stays
// armed), else the cells turn clockwise through the guarded rotation. Right click: an armed
// bonus is disarmed, else the cells turn the other way.
//
// Guarded rotation: every cell must pass the level's can_rotate, and when the ill confirmation
// is set and one of the cells is ill, the confirmation must say yes; then the board manager
// turns the cells, each cell's content moving to the next cell of the list.
//
// Modes: normal from construction; shooting (the shot handler gets the screen point of every
// left click, where the falling flowers are, nothing is drawn here); inactive (nothing drawn, every
// click ignored). There is no way back to normal.
#include <memory>
#include <string>
#include <utility>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "petalis/board/Cell.h"
#include "vorna/math/Vector2.h"

namespace Lark {
class Graphics;
}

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
  enum class Mode { normal, shooting, inactive };
  using IllConfirmation = boost::function<bool(BoardManager*, const CellList&)>;
  using BonusApplied = boost::function<void()>;
  using ShotHandler = boost::function<void(const math::Point2<int>&)>;

  // A control without a selection (the board takes no pointer input).
  BoardControl();
  // Makes the level's selection over the board manager, in ring mode when the level's
  // description asks for large selections, and the toolkit control at the skin's board place.
  explicit BoardControl(BoardManager& manager);
  virtual ~BoardControl();
  BoardControl(const BoardControl&) = delete;
  BoardControl& operator=(const BoardControl&) = delete;

  // The toolkit control that draws the board and takes the pointer; none without a board
  // manager.
  virtual tindra::Control* control() const;
  // The selection; none for a control made without a board manager.
  CellSelector* get_selector() const { return selector_.get(); }
  BoardManager* get_board_manager() const { return manager_; }

  // Advances the cell views (their icons); asks for a redraw while one plays.
  void update(float dt);
  // Draws the board view, then the selection (normal mode only). Board coordinates.
  void draw(Lark::Graphics& g) const;

  // The input steps, as the control's events run them. The cursor is in screen coordinates.
  void on_cursor_position(const math::Point2<int>& point);
  void on_select_press();
  void on_context_press();
  const math::Point2<int>& cursor_position() const { return cursor_; }

  // A pointer move: inside the board area the selection follows it, outside it is cleared.
  // True when the control should be redrawn.
  bool pointer_moved(const math::Point2<int>& point, bool inside);
  // The left and the right click at the last cursor position.
  void left_click();
  void right_click();
  // The guarded rotation of the cells in list order.
  void rotate_cells(const CellList& cells);

  Mode mode() const { return mode_; }
  // The board takes no pointer input from now on (a level that plays beside it).
  void set_inactive() { mode_ = Mode::inactive; }
  void deactivate() { set_inactive(); }
  // Whether the board takes no turns (shooting or inactive).
  bool inactive() const { return mode_ != Mode::normal; }
  // Left clicks become shots at the cursor's screen point.
  void start_shooting(ShotHandler shot);

  // The selector stops following the cursor and drops its selection; and follows it again.
  void clear_selection();
  void enable_selection();

  // Arms a targeted bonus; the selection shows its image. The callback runs when the bonus
  // took effect. The stock form spends one charge of the stock (not owned) then.
  void arm_bonus(const boost::shared_ptr<Bonus>& bonus, BonusApplied applied);
  void arm_bonus(const boost::shared_ptr<Bonus>& bonus, Bonuses* stock);
  void disarm_bonus();
  const boost::shared_ptr<Bonus>& armed_bonus() const { return armed_; }

  // Asked before a rotation that moves an ill cell; no answer, no rotation. Empty: none asked.
  void set_ill_confirmation(IllConfirmation confirmation) {
    ill_confirmation_ = std::move(confirmation);
  }

 private:
  class Widget;

  void turn(bool clockwise);
  void mark_dirty() const;

  BoardManager* manager_ = nullptr;
  std::unique_ptr<CellSelector> selector_;
  std::unique_ptr<Widget> widget_;
  boost::shared_ptr<Bonus> armed_;
  BonusApplied applied_;
  IllConfirmation ill_confirmation_;
  ShotHandler shot_;
  math::Point2<int> cursor_{0, 0};
  Mode mode_ = Mode::normal;
};

// Whether one of the cells of the board is ill.
bool has_ill_cell(const Board& board, const CellList& cells);

}  // namespace vorna::petalis

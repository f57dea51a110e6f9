/*
 * Connects the board to the toolkit. A nested Widget takes cursor events and drawing and forwards
 * them to BoardControl, which routes them by mode. In normal mode, hovering moves the selector, a
 * left click turns the selected cells clockwise or applies an armed bonus, and a right click turns
 * them back or disarms. In shooting mode, a left click passes the cursor to the shot handler. Each
 * rotation must pass the cell rules and, for ill cells, an optional confirmation before reaching
 * the manager.
 */
#include "petalis/view/BoardControl.h"

#include <algorithm>

#include "petalis/board/BoardManager.h"
#include "petalis/board/Bonus.h"
#include "petalis/board/CellRules.h"
#include "petalis/board/LevelData.h"
#include "petalis/session/Level.h"
#include "petalis/view/BoardPresentation.h"
#include "petalis/view/CellSelector.h"
#include "petalis/view/CellSkin.h"
#include "petalis/view/CellView.h"
#include "vorna/tindra/Input.h"
#include "vorna/tindra/gui/Control.h"

namespace vorna::petalis {

// The toolkit's side of the board control: cursor events in, drawing out.
class BoardControl::Widget : public tindra::Control {
 public:
  explicit Widget(BoardControl* owner) : owner_(owner) {}

  tindra::events::AcceptResult on_filter_event(const tindra::events::Event& e) override {
    // Only cursor events are accepted.
    return tindra::events::AcceptResult().set(
        dynamic_cast<const tindra::events::CursorEvent*>(&e) != nullptr);
  }

  tindra::events::HandleResult on_process_event(const tindra::events::Event& e) override {
    // Events that another handler has already processed are ignored; every event returns a result
    // set to false.
    if (e.processed_by() == nullptr) {
      if (const auto* moved = dynamic_cast<const tindra::PositionEvent*>(&e))
        owner_->on_cursor_position(moved->position());
      else if (dynamic_cast<const tindra::SelectPressEvent*>(&e) != nullptr)
        owner_->on_select_press();
      else if (dynamic_cast<const tindra::ContextPressEvent*>(&e) != nullptr)
        owner_->on_context_press();
    }
    return tindra::events::HandleResult().set(false);
  }

  void on_draw(Lark::Graphics* g) override { owner_->draw(*g); }

 private:
  BoardControl* owner_;
};

BoardControl::BoardControl() = default;

BoardControl::BoardControl(BoardManager& manager)
    : manager_(&manager),
      selector_(std::make_unique<CellSelector>(manager)),
      widget_(std::make_unique<Widget>(this)) {
  // Boards whose description asks for large selection put the selector in ring mode.
  if (presentation_of(manager)->level().description().large_selection)
    selector_->set_ring_mode(true);
  widget_->set_position(manager.pictures().get_board_position());
  widget_->set_dimensions(manager.pictures().get_board_dimensions());
}

BoardControl::~BoardControl() = default;

tindra::Control* BoardControl::control() const { return widget_.get(); }

void BoardControl::mark_dirty() const {
  if (tindra::Control* widget = control()) widget->mark_dirty();
}

void BoardControl::update(float dt) {
  // A redraw is requested only when the board view reports a change.
  if (manager_ && view_of(*manager_).update(dt)) mark_dirty();
}

void BoardControl::draw(Lark::Graphics& g) const {
  // Outside normal mode nothing is drawn; a default-made control has no manager and also draws
  // nothing.
  if (!manager_ || mode_ != Mode::normal) return;
  view_of(*manager_).draw(g);
  selector_->draw(g);
}

void BoardControl::on_cursor_position(const math::Point2<int>& point) {
  // The cursor is stored in every mode, so a shot uses the latest position.
  cursor_ = point;
  if (mode_ != Mode::normal) return;
  tindra::Control* widget = control();
  // Without a widget, the point counts as inside.
  if (pointer_moved(point, widget == nullptr || widget->hit_test(point))) mark_dirty();
}

void BoardControl::on_select_press() { left_click(); }

void BoardControl::on_context_press() { right_click(); }

bool BoardControl::pointer_moved(const math::Point2<int>& point, bool inside) {
  if (!selector_ || mode_ != Mode::normal) return false;
  if (inside) return selector_->hover(point);
  // Leaving the board clears the selection and always asks for a redraw.
  selector_->clear_selection();
  return true;
}

void BoardControl::left_click() {
  if (!selector_) return;
  if (mode_ == Mode::shooting) {
    // The falling flowers are in screen coordinates, as the cursor is.
    if (shot_) shot_(cursor_);
    return;
  }
  if (mode_ != Mode::normal) return;
  if (armed_) {
    CellList cells;
    if (!selector_->selected_cells(cells)) return;
    // A bonus that cannot apply to the selection stays armed.
    if (!armed_->apply_to(*manager_, cells)) return;
    // The callback may arm another bonus: disarm first.
    const BonusApplied applied = applied_;
    disarm_bonus();
    if (applied) applied();
    return;
  }
  turn(true);
}

void BoardControl::right_click() {
  if (!selector_ || mode_ != Mode::normal) return;
  if (armed_) {
    disarm_bonus();
    mark_dirty();
    return;
  }
  turn(false);
}

void BoardControl::turn(bool clockwise) {
  CellList cells;
  if (!selector_->selected_cells(cells) || cells.empty()) return;
  // Reversing the same cells makes the manager turn them the other way.
  if (!clockwise) std::reverse(cells.begin(), cells.end());
  rotate_cells(cells);
}

void BoardControl::rotate_cells(const CellList& cells) {
  if (!manager_ || cells.empty()) return;
  if (!all_can_rotate(manager_->host().cell_rules(), manager_->places(), cells)) return;
  // The confirmation is asked only when one is set and a selected cell is ill; a refusal leaves
  // the board unchanged.
  if (ill_confirmation_ && has_ill_cell(manager_->board(), cells) &&
      !ill_confirmation_(manager_, cells))
    return;
  manager_->rotate_cells(cells);
}

void BoardControl::start_shooting(ShotHandler shot) {
  mode_ = Mode::shooting;
  shot_ = std::move(shot);
}

void BoardControl::clear_selection() {
  if (selector_) selector_->disable();
}

void BoardControl::enable_selection() {
  if (selector_) selector_->enable();
}

void BoardControl::arm_bonus(const boost::shared_ptr<Bonus>& bonus, BonusApplied applied) {
  armed_ = bonus;
  // A null bonus always drops the callback, so disarming clears both the bonus and the callback.
  applied_ = bonus ? std::move(applied) : BonusApplied();
  if (selector_) selector_->set_bonus_name(bonus ? bonus->name() : std::string());
}

void BoardControl::arm_bonus(const boost::shared_ptr<Bonus>& bonus, Bonuses* stock) {
  BonusApplied spend;
  // One of the bonus is spent from the stock after it applies; without a stock or a bonus, nothing
  // is spent.
  if (bonus && stock) spend = [bonus, stock] { stock->use(*bonus, 1); };
  arm_bonus(bonus, spend);
}

void BoardControl::disarm_bonus() { arm_bonus(nullptr, BonusApplied()); }

bool has_ill_cell(const Board& board, const CellList& cells) {
  // True when any cell's state is kStateIll; an empty list gives false.
  return std::any_of(cells.begin(), cells.end(),
                     [&board](const CellIndex& p) { return board.at(p).state() == kStateIll; });
}

}  // namespace vorna::petalis

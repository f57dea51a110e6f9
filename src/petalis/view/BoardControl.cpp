#include "petalis/view/BoardControl.h"

#include <algorithm>

#include "petalis/board/BoardManager.h"
#include "petalis/board/Bonus.h"
#include "petalis/board/CellRules.h"
#include "petalis/board/LevelData.h"
#include "petalis/session/Level.h"
#include "petalis/view/CellSelector.h"

namespace vorna::petalis {

BoardControl::BoardControl() = default;

BoardControl::BoardControl(BoardManager& manager)
    : manager_(&manager), selector_(std::make_unique<CellSelector>(manager)) {
  if (manager.level().description().large_selection) selector_->set_ring_mode(true);
}

BoardControl::~BoardControl() = default;

bool BoardControl::pointer_moved(const math::Point2<int>& point, bool inside) {
  if (!selector_ || inactive_) return false;
  if (inside) return selector_->hover(point);
  selector_->clear_selection();
  return true;
}

void BoardControl::left_click() {
  if (!selector_ || inactive_) return;
  if (armed_) {
    CellList cells;
    if (!selector_->selected_cells(cells)) return;
    if (armed_->apply_to(*manager_, cells) && stock_) stock_->use(*armed_, 1);
    return;
  }
  turn(true);
}

void BoardControl::right_click() {
  if (!selector_ || inactive_) return;
  if (armed_) {
    disarm_bonus();
    return;
  }
  turn(false);
}

void BoardControl::turn(bool clockwise) {
  CellList cells;
  if (!selector_->selected_cells(cells) || cells.empty()) return;
  if (!all_can_rotate(manager_->level().cell_rules(), manager_->places(), cells)) return;
  if (!clockwise) std::reverse(cells.begin(), cells.end());
  manager_->rotate_cells(cells);
}

void BoardControl::arm_bonus(const boost::shared_ptr<Bonus>& bonus, Bonuses* stock) {
  armed_ = bonus;
  stock_ = stock;
  if (selector_) selector_->set_bonus_name(bonus ? bonus->name() : std::string());
}

void BoardControl::disarm_bonus() { arm_bonus(nullptr, nullptr); }

}  // namespace vorna::petalis

#include "petalis/view/BuzzControllers.h"

#include <cmath>

#include "petalis/board/BoardManager.h"
#include "petalis/view/CellView.h"

namespace vorna::petalis {

namespace {
// How far a nudged view moves towards its target at most, in pixels.
constexpr float kBuzzReach = 3;
}  // namespace

void BuzzToSelController::add(CellView& view, const math::Point2<int>& target) {
  for (auto it = items_.begin(); it != items_.end(); ++it) {
    if (it->view == &view) {
      view.set_position_f(it->rest);
      items_.erase(it);
      break;
    }
  }
  const math::Point2<float> rest = view.get_float_position();
  math::Vector2<float> direction(float(target.x) - rest.x, float(target.y) - rest.y);
  const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
  if (length > 0) direction = direction * (1 / length);
  items_.push_back({&view, rest, direction});
}

void BuzzToSelController::update(float dt) {
  for (auto it = items_.begin(); it != items_.end();) {
    Item& item = *it;
    item.time += dt;
    if (item.view->is_busy() || item.time >= kBuzzTime) {
      if (!item.view->is_busy()) item.view->set_position_f(item.rest);
      it = items_.erase(it);
      continue;
    }
    // Out and back once: the offset follows half a sine wave over the shake.
    const float reach = kBuzzReach * std::sin(item.time / kBuzzTime * 3.14159265f);
    item.view->set_position_f(item.rest + item.direction * reach);
    ++it;
  }
}

BuzzAllController::BuzzAllController(BoardManager& board,
                                     const boost::shared_ptr<BuzzCompleteHandler>& handler)
    : board_(&board), handler_(handler) {
  const Board& cells = board.board();
  rows_.resize(size_t(cells.height()));
  for (int y = 0; y < cells.height(); ++y) {
    for (int x = 0; x < cells.width(); ++x) {
      if (cells.at(x, y).is_hole()) continue;
      rows_[size_t(y)].push_back({x, y});
      board.places().lock({x, y});
    }
  }
}

void BuzzAllController::update(float dt) {
  time_ += dt;
  while (ended_rows_ < rows_.size() && time_ >= float(ended_rows_) * kBuzzRowDelay + kBuzzTime) {
    CellList row;
    row.swap(rows_[ended_rows_]);
    ++ended_rows_;
    for (const CellIndex& p : row) {
      board_->places().unlock(p);
      if (handler_) handler_->on_buzz_complete(*board_, p);
    }
  }
  if (ended_rows_ == rows_.size()) finish();
}

}  // namespace vorna::petalis

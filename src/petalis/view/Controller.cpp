/*
 * Runs the board's one-shot animations. The list updates each controller once per pass. Each
 * board-move controller finds the view of its place through the BoardView and changes its
 * position, alpha or scale, marking the control dirty on every update. When it ends, it calls its
 * completion and then finish(). A completion may add controllers to the same list, and a finished
 * controller is erased only when a later walk reaches it.
 */
#include "petalis/view/Controller.h"

#include <algorithm>

#include "petalis/board/GameError.h"
#include "petalis/view/CellView.h"
#include "vorna/tindra/gui/Control.h"

namespace vorna::petalis {

namespace {
void redraw(tindra::Control* parent) {
  // A null parent means nothing is redrawn; the animation still advances.
  if (parent) parent->mark_dirty();
}
}  // namespace

void ControllerList::add(const boost::shared_ptr<Controller>& controller) {
  controllers_.push_back(controller);
}

void ControllerList::update(float dt) {
  // List iterators stay valid while callbacks append, so the walk reaches what they add.
  for (auto it = controllers_.begin(); it != controllers_.end();) {
    if ((*it)->is_done()) {
      it = controllers_.erase(it);
      continue;
    }
    // A local copy keeps the controller alive for the length of its own update.
    const boost::shared_ptr<Controller> controller = *it;
    controller->update(dt);
    ++it;
  }
}

SwapCellController::SwapCellController(BoardView* view, const CellList& cells,
                                       tindra::Control* parent, Done done)
    : cells_(cells), parent_(parent), done_(std::move(done)) {
  // For cells a, b, c the moves are a to b's place, b to c's and c to a's; the modulo wraps the
  // last back to the first. Every target is read once, here.
  for (size_t i = 0; i < cells_.size(); ++i) {
    CellView& from = view->at(cells_[i]);
    const CellView& to = view->at(cells_[(i + 1) % cells_.size()]);
    moves_.push_back(
        {&from, from.get_float_position(), to.get_float_position() - from.get_float_position()});
  }
}

void SwapCellController::update(float dt) {
  for (auto it = moves_.begin(); it != moves_.end();) {
    // A move leaves only on the update after it reached 1: at dt 0.05 progress runs 0.35, 0.7,
    // 1.0, and the fourth update erases it and, with every move gone, completes. An empty cell
    // list completes on its first update.
    if (it->progress == 1) {
      it = moves_.erase(it);
      continue;
    }
    it->progress = std::min(it->progress + 7 * dt, 1.0f);
    it->view->set_position_f(it->start + it->travel * it->progress);
    ++it;
  }
  redraw(parent_);
  if (moves_.empty()) {
    done_(cells_);
    finish();
  }
}

RemoveCellController::RemoveCellController(BoardView* view, const CellIndex& position, int kind,
                                           tindra::Control* parent, Done done)
    : view_(view), position_(position), kind_(kind), parent_(parent), done_(std::move(done)) {
  view_->at(position_).set_removing(true);
}

void RemoveCellController::update(float dt) {
  redraw(parent_);
  CellView& cell_view = view_->at(position_);
  bool ended = false;
  switch (kind_) {
    case kFade:
      // set_alpha clamps at 0, so the equality does hold: from 1 at dt 0.1 the alpha reaches 0 on
      // the fourth update.
      cell_view.set_alpha(cell_view.get_alpha() - 2.5f * dt);
      ended = cell_view.get_alpha() == 0;
      break;
    case kGathered:
      // The timer starts at 1, so this wait lasts 0.2 s.
      timer_ -= 5 * dt;
      ended = timer_ <= 0;
      break;
    case kAtOnce: ended = true; break;
    default: raise_game_error("Unknown remove type");
  }
  if (!ended) return;
  cell_view.set_removing(false);
  done_(position_);
  finish();
}

FallCellController::FallCellController(BoardView* view, const CellIndex& from, const CellIndex& to,
                                       tindra::Control* parent, Done done)
    : view_(view), from_(from), to_(to), parent_(parent), done_(std::move(done)) {
  start_ = view_->at(from_).get_float_position();
  travel_ = view_->at(to_).get_float_position() - start_;
}

void FallCellController::update(float dt) {
  // Unlike the rotation, the completion runs in the same update that reaches 1, after 0.25 s.
  progress_ = std::min(progress_ + 4 * dt, 1.0f);
  view_->at(from_).set_position_f(start_ + travel_ * progress_);
  redraw(parent_);
  if (progress_ < 1) return;
  done_(from_, to_);
  finish();
}

ArriveCellController::ArriveCellController(BoardView* view, const CellIndex& position,
                                           tindra::Control* parent, Done done)
    : view_(view), position_(position), parent_(parent), done_(std::move(done)) {
  CellView& cell_view = view_->at(position_);
  // Scale 0 makes the view draw nothing until its first update.
  cell_view.set_scale(0);
  cell_view.set_arriving(true);
}

void ArriveCellController::update(float dt) {
  redraw(parent_);
  CellView& cell_view = view_->at(position_);
  if (cell_view.get_scale() < 1.2f) {
    cell_view.set_scale(cell_view.get_scale() + 5 * dt);
    return;
  }
  // At dt 0.05 the scale reaches 1.25 on the fifth update and the sixth completes; the completion
  // runs while the arriving flag is still set.
  done_(position_);
  cell_view.set_arriving(false);
  finish();
}

}  // namespace vorna::petalis

/*
 * Steps the cell shakes laid out in the header. step_buzz_swing moves one BuzzSwing. Each
 * controller keeps a list of swings and steps them once per update, first asking for a redraw of
 * the board control whenever any swing runs. BuzzToSelController gets its swings from add and
 * drops a view's swing through stop or when the view turns busy. BuzzAllController makes all its
 * swings up front, locking each place as it does so. It hands each place to the handler when that
 * place's swing ends, and finishes once its list is empty.
 */
#include "petalis/view/BuzzControllers.h"

#include "petalis/board/BoardManager.h"
#include "petalis/view/BoardControl.h"
#include "petalis/view/BoardPresentation.h"
#include "petalis/view/CellSelector.h"
#include "petalis/view/CellView.h"
#include "vorna/tindra/gui/Control.h"

namespace vorna::petalis {

namespace {

// The two shakes' swings.
constexpr float kSelAmplitude = 0.01f;
constexpr float kSelSpeedStep = 4;
constexpr float kSelAmplitudeStep = 0.005f;
constexpr float kAllAmplitude = 0.1f;
constexpr float kAllSpeedStep = 3;
constexpr float kAllAmplitudeStep = 0.05f;
constexpr float kAllRowDelay = 0.05f;
const math::Vector2<float> kAllDirection(30, 30);
constexpr float kBuzzSpeed = 15;

// Asks the board control of the board's presentation for a redraw.
void redraw_buzzed_board(const BoardManager* board) {
  BoardPresentation* shown = board != nullptr ? presentation_of(*board) : nullptr;
  if (shown != nullptr && shown->view().parent() != nullptr) shown->view().parent()->mark_dirty();
}

// Snaps the view to its integer rest point, undoing whatever float offset the swing left. A swing
// without a view has nothing to restore.
void put_back_at_rest(const BuzzSwing& swing) {
  if (swing.view != nullptr) swing.view->set_position(swing.rest);
}

}  // namespace

bool step_buzz_swing(BuzzSwing& swing, float dt) {
  // Only a return that has reached rest (phase clamped to 0 while the speed is negative) ends a
  // half-cycle. A fresh swing starts at phase 0 with a positive speed, so this does not fire on
  // its first step. With the selection numbers, amplitude 0.01 drops to 0.005 after the first
  // return and to 0 after the second, which ends the swing.
  if (swing.phase <= 0 && swing.speed < 0) {
    swing.amplitude -= swing.amplitude_step;
    if (swing.amplitude <= 0) {
      put_back_at_rest(swing);
      return false;
    }
    swing.direction = swing.direction * -1.0f;
    swing.phase = 0;
    // From a speed of -11 this gives 11 - 4 = 7: the view goes out the other way, slower.
    swing.speed = -swing.speed - swing.speed_step;
  }
  // The turn comes on the update after the phase was clamped to 1, so the view holds its full
  // reach for one frame. A speed of 15 becomes -(15 - 4) = -11.
  if (swing.phase >= 1) swing.speed = -(swing.speed - swing.speed_step);
  swing.phase += swing.speed * dt;
  if (swing.phase < 0) swing.phase = 0;
  if (swing.phase > 1) swing.phase = 1;
  if (swing.view != nullptr) {
    const float reach = swing.amplitude * swing.phase;
    swing.view->set_position_f({float(swing.rest.x) + swing.direction.x * reach,
                                float(swing.rest.y) + swing.direction.y * reach});
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Towards the selection

void BuzzToSelController::add(CellView& view, const math::Point2<int>& target) {
  // Ending a running swing first puts the view back at rest, so the rest read below is its true
  // position and not a point mid-swing. It also keeps at most one swing per view, which stop
  // relies on when it erases the first match only.
  stop(view);
  BuzzSwing swing;
  swing.view = &view;
  swing.rest = view.get_position();
  swing.amplitude = kSelAmplitude;
  // The direction is the whole vector to the target. A target 200 pixels to the right, at
  // amplitude 0.01, moves the view out by 2 pixels.
  swing.direction = {float(target.x - swing.rest.x), float(target.y - swing.rest.y)};
  swing.speed = kBuzzSpeed;
  swing.speed_step = kSelSpeedStep;
  swing.amplitude_step = kSelAmplitudeStep;
  swings_.push_back(swing);
}

void BuzzToSelController::stop(CellView& view) {
  for (auto it = swings_.begin(); it != swings_.end(); ++it) {
    if (it->view != &view) continue;
    put_back_at_rest(*it);
    swings_.erase(it);
    return;
  }
}

void BuzzToSelController::update(float dt) {
  // The redraw is asked for before stepping, so the update in which the last swing ends and its
  // view is put back still gets redrawn.
  if (!swings_.empty()) redraw_buzzed_board(board_);
  for (auto it = swings_.begin(); it != swings_.end();) {
    if (it->view->is_busy()) {
      put_back_at_rest(*it);
      it = swings_.erase(it);
    } else if (!step_buzz_swing(*it, dt)) {
      it = swings_.erase(it);
    } else {
      ++it;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The whole board

BuzzAllController::BuzzAllController(BoardManager& board,
                                     const boost::shared_ptr<BuzzCompleteHandler>& handler)
    : board_(&board), handler_(handler) {
  BoardPresentation* shown = presentation_of(board);
  // A view still leaning towards the selection goes back to rest first: that is where its
  // shake starts and ends.
  BuzzToSelController* leaning = nullptr;
  if (shown != nullptr && shown->board_control() != nullptr &&
      shown->board_control()->get_selector() != nullptr)
    leaning = shown->board_control()->get_selector()->buzz().get();
  const Board& cells = board.board();
  for (int y = 0; y < cells.height(); ++y) {
    for (int x = 0; x < cells.width(); ++x) {
      if (cells.at(x, y).is_hole()) continue;
      board.places().lock({x, y});
      BuzzSwing swing;
      swing.view = shown != nullptr ? &shown->view().at(x, y) : nullptr;
      if (leaning != nullptr && swing.view != nullptr) leaning->stop(*swing.view);
      swing.cell = {x, y};
      // Without a view the rest point is never used; the swing still runs for its timing and its
      // lock.
      swing.rest = swing.view != nullptr ? swing.view->get_position() : math::Point2<int>{0, 0};
      // Row 4 starts 0.2 s after row 0.
      swing.delay = float(y) * kAllRowDelay;
      swing.amplitude = kAllAmplitude;
      swing.direction = kAllDirection;
      swing.speed = kBuzzSpeed;
      swing.speed_step = kAllSpeedStep;
      swing.amplitude_step = kAllAmplitudeStep;
      swings_.push_back(swing);
    }
  }
}

void BuzzAllController::update(float dt) {
  if (!swings_.empty()) redraw_buzzed_board(board_);
  for (auto it = swings_.begin(); it != swings_.end();) {
    if (it->delay > 0) it->delay -= dt;
    // The swing is stepped only once its delay is at or below 0. The update in which the delay
    // runs out also steps it with the full dt.
    if (it->delay > 0 || step_buzz_swing(*it, dt)) {
      ++it;
      continue;
    }
    // The cell is copied before erase invalidates the iterator. The place is unlocked before the
    // handler runs, so the handler finds it free.
    const CellIndex cell = it->cell;
    it = swings_.erase(it);
    board_->places().unlock(cell);
    if (handler_) handler_->on_buzz_complete(*board_, cell);
  }
  // A board with no place that is not a hole finishes on its first update. finish is called on
  // every update that finds the list empty.
  if (swings_.empty()) finish();
}

}  // namespace vorna::petalis

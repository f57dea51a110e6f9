#pragma once
// Shakes of cell views. A shake swings the view's float position out from where it rests and
// back, then the other way at half the reach, and puts it back at rest.
//
// A swing is stepped so, each update of dt seconds:
//   1. back at rest after a return (phase 0 while going back): the amplitude drops by its
//      step; at 0 or below the swing ends. Otherwise it turns to the other side and goes out
//      again, slower by the speed step;
//   2. at the far end (phase 1): it turns back, slower by the speed step;
//   3. phase += speed x dt, kept within [0, 1];
//   4. the view stands at rest + direction x amplitude x phase.
// The end puts the view back at its rest position.
//
// BuzzToSelController leans the cells of the selection the pointer just left towards the new
// one (amplitude 0.01 of the way to the target, speeds 15, 11, 7, 3 per second); it lives as
// long as the selection and is never done. BuzzAllController shakes every place of the board
// that is not a hole, row by row, each row 0.05 s after the one above it (3 pixels down and
// to the right, then 1.5 pixels up and to the left; speeds 15, 12, 9, 6 per second); each
// place is locked while it shakes and goes to the completion handler when its shake ends
// (the heal bonuses). A board played unseen shakes the same in time, with no view to move.
#include <list>

#include <boost/shared_ptr.hpp>

#include "petalis/board/BuzzCompleteHandler.h"
#include "petalis/board/Cell.h"
#include "petalis/view/Controller.h"
#include "vorna/math/Vector2.h"

namespace vorna::petalis {

class BoardManager;
class CellView;

// One view's swing (see the top of this file).
struct BuzzSwing {
  CellView* view = nullptr;  // none for a board played unseen
  CellIndex cell{0, 0};
  math::Point2<int> rest{0, 0};
  float delay = 0;
  float amplitude = 0;
  math::Vector2<float> direction{0, 0};
  float phase = 0;
  float speed = 15;
  float speed_step = 0;
  float amplitude_step = 0;
};

// One update of the swing, the delay aside; false once it has ended (the view is then back
// at rest).
bool step_buzz_swing(BuzzSwing& swing, float dt);

class BuzzToSelController : public Controller {
 public:
  // The board control of the board's presentation is redrawn while a view swings; without a
  // board nothing is redrawn.
  explicit BuzzToSelController(const BoardManager* board = nullptr) : board_(board) {}

  // Ends the view's running swing, then swings it towards the target point (board
  // coordinates): out by 0.01 of the way from its rest position.
  void add(CellView& view, const math::Point2<int>& target);
  // Ends the view's swing: it is put back at rest. Nothing for a view that does not swing.
  void stop(CellView& view);
  // A view that has turned busy is put back at rest and dropped at once.
  void update(float dt) override;
  // How many views are swinging.
  size_t shaking() const { return swings_.size(); }

 private:
  const BoardManager* board_;
  std::list<BuzzSwing> swings_;
};

class BuzzAllController : public Controller {
 public:
  // Locks every place that is not a hole and gives it a swing, row y delayed by y x 0.05 s.
  BuzzAllController(BoardManager& board, const boost::shared_ptr<BuzzCompleteHandler>& handler);
  // Each place whose swing ends is unlocked, then handed to the handler. Done in the update in
  // which the last swing ends.
  void update(float dt) override;
  // How many places are still shaking.
  size_t shaking() const { return swings_.size(); }

 private:
  BoardManager* board_;
  boost::shared_ptr<BuzzCompleteHandler> handler_;
  std::list<BuzzSwing> swings_;
};

}  // namespace vorna::petalis

#pragma once
// One-shot animations of the board. Every visible change of the board takes time; each is a
// Controller in the level's ControllerList, and the board goes on with the move only from
// their completion callbacks: rotation done, removal done, fall done, arrival done.
//
// The list runs once per update step. A completion callback runs inside its controller's
// update, and a controller it adds is updated later in the same pass; a controller that has
// finished is dropped when a pass next reaches it.
#include <list>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "petalis/board/BoardAnimator.h"
#include "petalis/board/Cell.h"
#include "vorna/math/Vector2.h"

namespace vorna::tindra {
class Control;
}

namespace vorna::petalis {

class BoardView;
class CellView;

class Controller {
 public:
  virtual ~Controller() = default;
  // Advances by dt seconds.
  virtual void update(float dt) = 0;

  // Done for good: a controller runs once.
  void finish() { done_ = true; }
  bool is_done() const { return done_; }

 private:
  bool done_ = false;
};

class ControllerList {
 public:
  void add(const boost::shared_ptr<Controller>& controller);
  // Updates the controllers in list order, those appended during the pass included, and drops
  // those found done.
  void update(float dt);

  bool empty() const { return controllers_.empty(); }
  size_t size() const { return controllers_.size(); }

 private:
  std::list<boost::shared_ptr<Controller>> controllers_;
};

// The board-move controllers address views by position and take the control they redraw
// (the board control; may be null).

// A rotation: every view of the list slides to its successor's place (the last to the first)
// at 7 per second; the update after the last view arrived calls the completion with the list.
class SwapCellController : public Controller {
 public:
  using Done = boost::function<void(const CellList&)>;
  SwapCellController(BoardView* view, const CellList& cells, tindra::Control* parent, Done done);
  void update(float dt) override;

 private:
  struct Move {
    CellView* view;
    math::Point2<float> start;
    math::Vector2<float> travel;
    float progress = 0;
  };
  CellList cells_;
  tindra::Control* parent_;
  Done done_;
  std::list<Move> moves_;
};

// A removal. Kind 0 fades the view out at 2.5 per second; kind 1 waits 0.2 s; kind 2 ends at
// its first update; another kind raises GameError "Unknown remove type". At the end the
// removing flag is cleared and the completion gets the position.
class RemoveCellController : public Controller {
 public:
  static constexpr int kFade = BoardAnimator::kFade;
  static constexpr int kGathered = BoardAnimator::kGathered;
  static constexpr int kAtOnce = BoardAnimator::kAtOnce;

  using Done = boost::function<void(const CellIndex&)>;
  RemoveCellController(BoardView* view, const CellIndex& position, int kind,
                       tindra::Control* parent, Done done);
  void update(float dt) override;

 private:
  BoardView* view_;
  CellIndex position_;
  int kind_;
  tindra::Control* parent_;
  Done done_;
  float timer_ = 1;
};

// A fall: the view of `from` moves to the place of `to` at 4 per second; the update in which
// it gets there calls the completion with both positions.
class FallCellController : public Controller {
 public:
  using Done = boost::function<void(const CellIndex&, const CellIndex&)>;
  FallCellController(BoardView* view, const CellIndex& from, const CellIndex& to,
                     tindra::Control* parent, Done done);
  void update(float dt) override;

 private:
  BoardView* view_;
  CellIndex from_;
  CellIndex to_;
  tindra::Control* parent_;
  Done done_;
  math::Point2<float> start_;
  math::Vector2<float> travel_;
  float progress_ = 0;
};

// An arrival: the view grows from scale 0 at 5 per second; the first update that finds it at
// 1.2 or more calls the completion with the position and clears the arriving flag.
class ArriveCellController : public Controller {
 public:
  using Done = boost::function<void(const CellIndex&)>;
  ArriveCellController(BoardView* view, const CellIndex& position, tindra::Control* parent,
                       Done done);
  void update(float dt) override;

 private:
  BoardView* view_;
  CellIndex position_;
  tindra::Control* parent_;
  Done done_;
};

}  // namespace vorna::petalis

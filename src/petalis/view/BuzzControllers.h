#pragma once
// Shakes of cell views. Nothing is drawn yet: a shake moves the view's float position a few
// pixels and puts it back, so the logic that waits for a shake runs the same with or without
// a screen.
//
// BuzzToSelController nudges the cells of the selection the pointer just left towards the new
// one; it lives as long as the selection and is never done. BuzzAllController shakes every
// cell of the board row by row and hands each cell to its completion handler when that
// cell's shake ends (the heal bonuses).
#include <list>

#include <boost/shared_ptr.hpp>

#include "petalis/board/BuzzCompleteHandler.h"
#include "petalis/board/Cell.h"
#include "petalis/view/Controller.h"
#include "vorna/math/Vector2.h"

namespace vorna::petalis {

class BoardManager;
class BoardView;
class CellView;

// How long one cell shakes, in seconds.
inline constexpr float kBuzzTime = 0.3f;
// The delay between the starts of two neighbouring rows of a board-wide shake, in seconds.
inline constexpr float kBuzzRowDelay = 0.05f;

class BuzzToSelController : public Controller {
 public:
  // Shakes the view towards the target point (inside the board) for kBuzzTime, then restores
  // it. A view already shaking starts again from its rest position.
  void add(CellView& view, const math::Point2<int>& target);
  // A view that turns busy is let go at once: restored and dropped.
  void update(float dt) override;
  // How many views are shaking.
  size_t shaking() const { return items_.size(); }

 private:
  struct Item {
    CellView* view;
    math::Point2<float> rest;
    math::Vector2<float> direction;
    float time = 0;
  };
  std::list<Item> items_;
};

class BuzzAllController : public Controller {
 public:
  // Locks the view of every place that is not a hole; row y starts shaking y * kBuzzRowDelay
  // seconds after the first, each cell for kBuzzTime.
  BuzzAllController(BoardManager& board, const boost::shared_ptr<BuzzCompleteHandler>& handler);
  // Ends the shakes that are over, in row order: unlock, then the handler. Done once every
  // row has ended.
  void update(float dt) override;

 private:
  BoardManager* board_;
  boost::shared_ptr<BuzzCompleteHandler> handler_;
  std::vector<CellList> rows_;  // the locked places of each row; emptied as the row ends
  float time_ = 0;
  size_t ended_rows_ = 0;
};

}  // namespace vorna::petalis

#pragma once
// The floating texts of a submission. Nothing is drawn yet: the floats are kept as what would
// be shown, so the board's logic runs the same with or without a screen.
#include <map>
#include <string>
#include <vector>

#include <boost/function.hpp>

#include "petalis/board/Cell.h"
#include "petalis/view/Controller.h"
#include "vorna/math/Vector2.h"

namespace vorna::petalis {

// A "+N" float: its points and the screen point it starts from.
struct FloatPoints {
  int points = 0;
  math::Point2<int> point;
};

// Collects the points given to each cell position within one frame, summing those given to
// the same position, and floats one "+N" per position at its first update, then is done.
class DefferedAddFloatPoints : public Controller {
 public:
  // `shown` receives the floats (not owned; it outlives the controller).
  explicit DefferedAddFloatPoints(std::vector<FloatPoints>* shown) : shown_(shown) {}

  // The first point given for a position stays its start point.
  void add(int points, const math::Point2<int>& point, const CellIndex& position);
  void update(float dt) override;

 private:
  std::vector<FloatPoints>* shown_;
  std::map<CellIndex, FloatPoints> pending_;
};

// The icon of a removed cell's player bonus flying to the bonus's button: it travels at 800
// pixels per second (at least one update) and calls the completion on arrival.
class FlyGatherBonusController2 : public Controller {
 public:
  using Done = boost::function<void()>;
  FlyGatherBonusController2(std::string bonus, const math::Point2<int>& from,
                            const math::Point2<int>& to, Done done);
  void update(float dt) override;

  const std::string& bonus() const { return bonus_; }
  // Where the icon is now.
  math::Point2<float> position() const;

 private:
  std::string bonus_;
  math::Point2<float> from_;
  math::Point2<float> to_;
  float progress_ = 0;
  float speed_;  // progress per second
  Done done_;
};

}  // namespace vorna::petalis

#pragma once
// The "+N" points of one board update. The points given to one cell during the update are
// summed, and at the controller's first update each cell's sum floats from the cell's centre
// to the point 50 pixels above it, cells in order (row, then column). The board manager starts
// a new one whenever none is running.
#include <map>

#include "petalis/board/Cell.h"
#include "petalis/effects/FloatPointsRenderer.h"
#include "petalis/view/Controller.h"
#include "vorna/math/Vector2.h"

namespace vorna::petalis {

class FloatStringForSubmitController;

class DefferedAddFloatPoints : public Controller {
 public:
  struct Entry {
    int points = 0;
    math::Point2<int> position;
  };

  // Neither is owned; both outlive the controller.
  DefferedAddFloatPoints(FloatStringForSubmitController* effects,
                         const FloatPointsRenderer* renderer);
  // The first position given for a cell stays its start point.
  void add(int points, const math::Point2<int>& position, const CellIndex& cell);
  // Floats every entry, empties the map and finishes.
  void update(float dt) override;
  const std::map<CellIndex, Entry>& entries() const { return entries_; }

 private:
  FloatStringForSubmitController* effects_;
  const FloatPointsRenderer* renderer_;
  std::map<CellIndex, Entry> entries_;
};

}  // namespace vorna::petalis

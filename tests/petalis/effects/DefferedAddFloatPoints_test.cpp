// The points of one board update: summed per cell, floated once per cell in cell order.
#include "petalis/effects/DefferedAddFloatPoints.h"

#include <gtest/gtest.h>

#include "petalis/effects/FloatStringForSubmitController.h"
#include "support/petalis/effects/FloatingImages.h"

namespace {

using vorna::math::Point2;
using vorna::petalis::CellIndex;
using vorna::petalis::DefferedAddFloatPoints;
using vorna::petalis::FloatPointsRenderer;
using vorna::petalis::FloatStringForSubmitController;

TEST(DefferedAddFloatPoints, PointsAreSummedPerCellAndFloatedInCellOrder) {
  FloatStringForSubmitController effects;
  const FloatPointsRenderer renderer;
  DefferedAddFloatPoints points(&effects, &renderer);
  // Given out of order: (2,1) twice, (5,0), (0,1); the first point given for a cell stays.
  points.add(10, {20, 40}, CellIndex(2, 1));
  points.add(5, {50, 10}, CellIndex(5, 0));
  points.add(15, {99, 99}, CellIndex(2, 1));
  points.add(1, {0, 40}, CellIndex(0, 1));
  EXPECT_TRUE(effects.has_no_sequences()) << "nothing floats before the first update";
  points.update(0.01f);
  EXPECT_TRUE(points.is_done());
  EXPECT_TRUE(points.entries().empty());
  using effects_test::Floating;
  EXPECT_EQ(effects_test::floating_images(effects),
            (std::vector<Floating>{{L"+5", {50, 10}}, {L"+1", {0, 40}}, {L"+25", {20, 40}}}));
  // Each floats to 50 pixels above its start.
  for (const auto& mover : effects.movers())
    EXPECT_EQ(mover->end(), (Point2<float>{mover->start().x, mover->start().y - 50}));
  // A finished one floats nothing more.
  points.add(3, {0, 0}, CellIndex(0, 0));
  points.update(0.01f);
  EXPECT_EQ(effects.movers().size(), 3u);
}

}  // namespace

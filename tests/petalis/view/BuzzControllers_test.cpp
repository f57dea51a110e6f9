// The shakes of cell views: a nudge towards the new selection, let go at once when the view
// turns busy; the board-wide shake row by row.
#include "petalis/view/BuzzControllers.h"

#include <gtest/gtest.h>

#include "petalis/board/Cell.h"
#include "petalis/view/CellSkin.h"
#include "petalis/view/CellView.h"

namespace {

using namespace vorna::petalis;
using vorna::math::Point2;

TEST(BuzzToSelController, NudgesTowardsTheTargetAndComesBack) {
  Cell cell(1);
  CellSkin skin("", "", {0, 0}, {0, 0});
  CellView view(&cell, &skin);
  view.set_position(10, 10);
  BuzzToSelController buzz;
  buzz.add(view, {40, 10});
  buzz.update(kBuzzTime / 2);
  EXPECT_GT(view.get_float_position().x, 10) << "towards the target";
  EXPECT_FLOAT_EQ(view.get_float_position().y, 10);
  buzz.update(kBuzzTime);
  EXPECT_EQ(view.get_float_position(), (Point2<float>(10, 10)));
  EXPECT_EQ(buzz.shaking(), 0u);
  EXPECT_FALSE(buzz.is_done()) << "the selection keeps it";
}

TEST(BuzzToSelController, ABusyViewIsLetGoAtOnce) {
  Cell cell(1);
  CellSkin skin("", "", {0, 0}, {0, 0});
  CellView view(&cell, &skin);
  view.set_position(10, 10);
  BuzzToSelController buzz;
  buzz.add(view, {10, 40});
  buzz.update(0.05f);
  view.lock();
  // A falling or turning view belongs to its own animation: the shake leaves it where it is.
  view.set_position_f(10, 30);
  buzz.update(0.01f);
  EXPECT_EQ(buzz.shaking(), 0u);
  EXPECT_EQ(view.get_float_position(), (Point2<float>(10, 30)));
}

}  // namespace

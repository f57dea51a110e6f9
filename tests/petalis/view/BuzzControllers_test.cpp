// The shakes of cell views: the swing towards a new selection and the board-wide shake row by
// row, update by update; how a swing ends (a new swing, stop, a view turning busy), the locks
// and the heal handler of the board-wide shake, and the board control's redraws.
#include "petalis/view/BuzzControllers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "lark/widgets/Widget.h"
#include "petalis/board/Cell.h"
#include "petalis/view/BoardControl.h"
#include "petalis/view/CellSelector.h"
#include "petalis/view/CellSkin.h"
#include "petalis/view/CellView.h"
#include "support/petalis/BoardMove.h"
#include "vorna/tindra/gui/Control.h"

namespace {

using namespace board_test;
using vorna::math::Point2;

// A view off the grid resting at (10, 10).
struct LoneView {
  LoneView() { view.set_position(10, 10); }
  Cell cell{1};
  CellSkin skin{"", "", {0, 0}, {0, 0}};
  CellView view{&cell, &skin};
};

// The view's offset from its rest position, each update, as a share of the swing's direction:
// its amplitude times its phase, negative on the way back past the rest position.
struct Reach {
  int update;
  float share;
};

TEST(BuzzToSelController, SwingsOutTowardsTheTargetBackAndHalfAsFarTheOtherWay) {
  LoneView lone;
  BuzzToSelController buzz;
  // The target lies (300, -150) from the rest position: the swing reaches 1 % of that, 3 and
  // -1.5 pixels, then half of it the other way. Updates of 0.05 s: out at 15 per second, back
  // at 11, out the other way at 7, back at 3; then it ends.
  buzz.add(lone.view, {310, -140});
  const Reach table[] = {{1, 0.0075f},   {2, 0.01f},      {3, 0.0045f},  {4, 0},
                         {5, -0.00175f}, {6, -0.0035f},   {7, -0.005f},  {8, -0.00425f},
                         {9, -0.0035f},  {10, -0.00275f}, {11, -0.002f}, {12, -0.00125f},
                         {13, -0.0005f}, {14, 0}};
  for (const Reach& r : table) {
    buzz.update(0.05f);
    const Point2<float> at = lone.view.get_float_position();
    EXPECT_NEAR(at.x, 10 + 300 * r.share, 1e-3) << "update " << r.update;
    EXPECT_NEAR(at.y, 10 - 150 * r.share, 1e-3) << "update " << r.update;
  }
  EXPECT_EQ(buzz.shaking(), 1u) << "back at rest, the amplitude not yet spent";
  buzz.update(0.05f);
  EXPECT_EQ(buzz.shaking(), 0u);
  EXPECT_EQ(lone.view.get_position(), (Point2<int>(10, 10)));
  EXPECT_FALSE(lone.view.uses_float_position()) << "put back at its whole-pixel rest";
  EXPECT_FALSE(buzz.is_done()) << "the selection keeps it";
}

TEST(BuzzToSelController, EverySwingThatEndsEarlyLeavesTheViewAtRest) {
  struct Case {
    const char* name;
    void (*end)(BuzzToSelController&, CellView&);
    size_t shaking_after;
  };
  const Case cases[] = {
      // A new swing starts from the rest position, not from where the old one stood.
      {"a new swing",
       [](BuzzToSelController& b, CellView& v) {
         b.add(v, {10, 310});
       },
       1},
      {"stop", [](BuzzToSelController& b, CellView& v) { b.stop(v); }, 0},
      // A falling or turning view: the swing lets it go, back at rest, at the next update.
      {"busy",
       [](BuzzToSelController& b, CellView& v) {
         v.lock();
         b.update(0.01f);
       },
       0},
  };
  for (const Case& c : cases) {
    LoneView lone;
    BuzzToSelController buzz;
    buzz.add(lone.view, {310, 10});
    buzz.update(0.05f);
    ASSERT_NE(lone.view.get_float_position().x, 10) << c.name;
    c.end(buzz, lone.view);
    EXPECT_EQ(lone.view.get_position(), (Point2<int>(10, 10))) << c.name;
    EXPECT_EQ(buzz.shaking(), c.shaking_after) << c.name;
  }
  LoneView lone;
  BuzzToSelController buzz;
  buzz.stop(lone.view);
  EXPECT_EQ(lone.view.get_position(), (Point2<int>(10, 10))) << "stop without a swing";
}

// Writes down each place a board-wide shake hands on.
struct Hearing : BuzzCompleteHandler {
  void on_buzz_complete(BoardManager&, const CellIndex& position) override {
    heard.push_back(position);
  }
  std::vector<CellIndex> heard;
};

// A board of three rows, a hole in the middle one, shown in a board control.
struct ShakenBoard {
  ShakenBoard() : move("1 2 3\n 4 # 6\n1 2 3", script({})) {
    control = std::make_unique<BoardControl>(move.manager());
    move.resident = 1;
    move.start(control.get());
    move.settle();
  }
  Lark::Widget& board_widget() const { return *control->control()->widget(); }

  Move move;
  std::unique_ptr<BoardControl> control;
  boost::shared_ptr<Hearing> hearing = boost::make_shared<Hearing>();
  std::vector<CellIndex>& heard = hearing->heard;
};

TEST(BuzzAllController, EachPlaceSwingsDownRightThenUpLeftAndIsHandedOnWhenItEnds) {
  auto board = std::make_unique<ShakenBoard>();
  CellView& first = board->move.view().at(0, 0);
  const Point2<int> rest = first.get_position();
  BuzzAllController shake(board->move.manager(), board->hearing);
  EXPECT_TRUE(first.is_busy());
  EXPECT_EQ(board->move.manager().places().hold_count({1, 1}), 1) << "a hole is not locked";
  EXPECT_EQ(shake.shaking(), 8u);
  // (30, 30) at 0.1, then -(30, 30) at 0.05. Updates of 0.05 s: out at 15 per second, back at
  // 12, out the other way at 9, back at 6; then it ends.
  const Reach table[] = {{1, 0.075f},   {2, 0.1f},     {3, 0.04f},  {4, 0},
                         {5, -0.0225f}, {6, -0.045f},  {7, -0.05f}, {8, -0.035f},
                         {9, -0.02f},   {10, -0.005f}, {11, 0}};
  for (const Reach& r : table) {
    board->board_widget().mDirty = false;
    shake.update(0.05f);
    const Point2<float> at = first.get_float_position();
    EXPECT_NEAR(at.x, float(rest.x) + 30 * r.share, 1e-3) << "update " << r.update;
    EXPECT_NEAR(at.y, float(rest.y) + 30 * r.share, 1e-3) << "update " << r.update;
    EXPECT_TRUE(board->board_widget().mDirty) << "update " << r.update;
    EXPECT_TRUE(first.is_busy()) << "update " << r.update;
  }
  EXPECT_TRUE(board->heard.empty());
  shake.update(0.05f);
  EXPECT_EQ(first.get_position(), rest);
  EXPECT_FALSE(first.is_busy());
  ASSERT_FALSE(board->heard.empty());
  EXPECT_EQ(board->heard.front(), (CellIndex{0, 0}));
}

TEST(BuzzAllController, RowsStartOneAfterAnotherAndTheShakeIsDoneWithItsLastPlace) {
  auto board = std::make_unique<ShakenBoard>();
  BuzzAllController shake(board->move.manager(), board->hearing);
  // Updates of 1/64 s: a swing takes 31 updates; row 1 waits 0.05 s (3 updates), row 2 0.1 s
  // (6 updates). The places are heard in row order, each row's at once.
  std::vector<std::vector<CellIndex>> heard_at(40);
  for (int update = 1; update < 40 && !shake.is_done(); ++update) {
    const size_t before = board->heard.size();
    board->board_widget().mDirty = false;
    shake.update(1.0f / 64);
    heard_at[size_t(update)].assign(board->heard.begin() + long(before), board->heard.end());
  }
  EXPECT_EQ(heard_at[31], (std::vector<CellIndex>{{0, 0}, {1, 0}, {2, 0}}));
  EXPECT_EQ(heard_at[34], (std::vector<CellIndex>{{0, 1}, {2, 1}}));
  EXPECT_EQ(heard_at[37], (std::vector<CellIndex>{{0, 2}, {1, 2}, {2, 2}}));
  EXPECT_EQ(board->heard.size(), 8u);
  EXPECT_TRUE(shake.is_done()) << "done in the update of its last place";
  board->board_widget().mDirty = false;
  shake.update(1.0f / 64);
  EXPECT_FALSE(board->board_widget().mDirty) << "nothing left to redraw";
}

TEST(BuzzAllController, AViewLeaningTowardsTheSelectionShakesFromItsRest) {
  ShakenBoard board;
  CellView& view = board.move.view().at(2, 0);
  const Point2<int> rest = view.get_position();
  BuzzToSelController& leaning = *board.control->get_selector()->buzz();
  leaning.add(view, {rest.x + 300, rest.y});
  leaning.update(0.05f);
  ASSERT_NE(view.get_position(), rest);
  BuzzAllController shake(board.move.manager(), nullptr);
  EXPECT_EQ(leaning.shaking(), 0u);
  for (int i = 0; i < 40 && !shake.is_done(); ++i) shake.update(0.05f);
  EXPECT_TRUE(shake.is_done());
  EXPECT_EQ(view.get_position(), rest);
}

}  // namespace

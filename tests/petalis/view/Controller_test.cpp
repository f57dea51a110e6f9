// The one-shot controllers that carry a move: their timing at the game's update step and the
// list that runs them.
#include "petalis/view/Controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "petalis/board/GameError.h"
#include "petalis/view/CellSkin.h"
#include "petalis/view/CellView.h"
#include "support/petalis/board/BoardText.h"

namespace {

using namespace vorna::petalis;
using vorna::math::Point2;

// Each update advances 0.01, so the update counts below are durations in hundredths.
constexpr float kControllerStep = 0.01f;

// Runs one controller until it is done, at most 1000 updates.
int updates_until_done(ControllerList& list, const Controller& controller) {
  // The count includes the update that finished the controller, and -1 means it never finished
  // within 1000 updates.
  for (int n = 1; n <= 1000; ++n) {
    list.update(kControllerStep);
    if (controller.is_done()) return n;
  }
  return -1;
}

class Controllers : public ::testing::Test {
 protected:
  Controllers()
      : board(testing_support::board_from_text("0 1 2\n 3 4 5")),
        skin("spring", "large", {0, 0}, {300, 200}),
        view((skin.set_cell_geometry({60, 52}, {0, 0}), &board), &skin) {}

  Point2<float> place(int x, int y) { return Point2<float>::from_int(skin.grid_to_pixel(x, y)); }

  Board board;
  CellSkin skin;
  BoardView view;
  ControllerList list;
  std::vector<std::string> calls;
};

TEST_F(Controllers, ASwapEndsTheUpdateAfterEveryViewArrived) {
  const CellList cells{{0, 0}, {1, 0}, {0, 1}};
  // Each listed view moves to the next listed place and the last to the first: (0, 0) to (1, 0),
  // (1, 0) to (0, 1), and (0, 1) to (0, 0). The completion receives the same list once.
  auto swap =
      boost::make_shared<SwapCellController>(&view, cells, nullptr, [&](const CellList& got) {
        EXPECT_EQ(got, cells);
        calls.push_back("swap");
      });
  list.add(swap);
  EXPECT_EQ(updates_until_done(list, *swap), 16);
  EXPECT_EQ(calls, (std::vector<std::string>{"swap"}));
  EXPECT_EQ(view.at(0, 0).get_float_position(), place(1, 0));
  EXPECT_EQ(view.at(1, 0).get_float_position(), place(0, 1));
  EXPECT_EQ(view.at(0, 1).get_float_position(), place(0, 0));
}

TEST_F(Controllers, AFallEndsOnTheUpdateItReachesItsTarget) {
  auto fall =
      boost::make_shared<FallCellController>(&view, CellIndex(1, 0), CellIndex(1, 1), nullptr,
                                             [&](const CellIndex& from, const CellIndex& to) {
                                               EXPECT_EQ(from, CellIndex(1, 0));
                                               EXPECT_EQ(to, CellIndex(1, 1));
                                               calls.push_back("fall");
                                             });
  list.add(fall);
  EXPECT_EQ(updates_until_done(list, *fall), 25);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(view.at(1, 0).get_float_position(), place(1, 1));
  // Only the falling view moves, so two views now share the target place.
  EXPECT_EQ(view.at(1, 1).get_float_position(), place(1, 1)) << "the target view stays";
}

TEST_F(Controllers, AnArrivalGrowsFromNothingPastItsSize) {
  auto arrive = boost::make_shared<ArriveCellController>(&view, CellIndex(2, 1), nullptr,
                                                         [&](const CellIndex& at) {
                                                           EXPECT_EQ(at, CellIndex(2, 1));
                                                           calls.push_back("arrive");
                                                         });
  // Building the controller already sets scale 0 and the arriving flag, before any update runs.
  EXPECT_EQ(view.at(2, 1).get_scale(), 0);
  EXPECT_TRUE(view.at(2, 1).is_arriving());
  list.add(arrive);
  EXPECT_EQ(updates_until_done(list, *arrive), 26);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_FALSE(view.at(2, 1).is_arriving());
  // At the growth of 5 * 0.01 per update shown by the chain test below, 24 updates reach 1.2. The
  // arrival finishes at update 26, just past 1.2.
  EXPECT_GE(view.at(2, 1).get_scale(), 1.2f);
  EXPECT_LT(view.at(2, 1).get_scale(), 1.2f + 5 * kControllerStep)
      << "no growth in the last update";
}

TEST_F(Controllers, RemovalsByKind) {
  const struct {
    int kind;
    int updates;
    float alpha;
  } cases[] = {
      {RemoveCellController::kFade, 41, 0},
      {RemoveCellController::kGathered, 20, 1},
      {RemoveCellController::kAtOnce, 1, 1},
  };
  // The same view is reused for every kind, so its alpha is set back to 1 before each case.
  for (const auto& c : cases) {
    CellView& cell_view = view.at(0, 1);
    cell_view.set_alpha(1);
    int done = 0;
    auto remove = boost::make_shared<RemoveCellController>(
        &view, CellIndex(0, 1), c.kind, nullptr, [&](const CellIndex& at) {
          EXPECT_EQ(at, CellIndex(0, 1));
          // The removing flag is already cleared when the completion runs, so a completion that
          // starts another move sees a free view.
          EXPECT_FALSE(view.at(at).is_removing()) << "cleared before the completion";
          ++done;
        });
    EXPECT_TRUE(cell_view.is_removing());
    list.add(remove);
    EXPECT_EQ(updates_until_done(list, *remove), c.updates) << c.kind;
    EXPECT_EQ(done, 1) << c.kind;
    EXPECT_EQ(cell_view.get_alpha(), c.alpha) << c.kind;
  }
}

TEST_F(Controllers, AnUnknownRemovalKindRaisesInItsUpdate) {
  // Building the controller with the unknown kind 3 does not throw. The GameError comes from the
  // first update.
  auto remove = boost::make_shared<RemoveCellController>(&view, CellIndex(0, 0), 3, nullptr,
                                                         [](const CellIndex&) {});
  list.add(remove);
  try {
    list.update(kControllerStep);
    ADD_FAILURE() << "no error";
  } catch (const GameError& e) {
    EXPECT_STREQ(e.what(), "Unknown remove type");
  }
}

// A controller that counts its updates and runs a step on a given one.
class Probe : public Controller {
 public:
  Probe(std::string name, std::vector<std::string>& log, int finish_on = 1,
        std::function<void()> then = {})
      : name_(std::move(name)), log_(log), finish_on_(finish_on), then_(std::move(then)) {}
  // finish() runs before the callback, so any controller the callback adds sees this one already
  // finished.
  void update(float) override {
    log_.push_back(name_ + std::to_string(++updates_));
    if (updates_ == finish_on_) {
      finish();
      if (then_) then_();
    }
  }

 private:
  std::string name_;
  std::vector<std::string>& log_;
  int updates_ = 0;
  int finish_on_;
  std::function<void()> then_;
};

// a finishes on its first update, and its callback adds c, which still runs in the same pass as
// c1. The finished a stays until the second pass drops it. c finishes on its 2nd update and b on
// its 3rd, so the fourth pass logs nothing and leaves the list empty.
TEST_F(Controllers, APassReachesWhatItsCompletionsAddAndDropsFinishedOnesLater) {
  boost::shared_ptr<Controller> added;
  auto first = boost::make_shared<Probe>("a", calls, 1, [&] {
    added = boost::make_shared<Probe>("c", calls, 2);
    list.add(added);
  });
  list.add(first);
  list.add(boost::make_shared<Probe>("b", calls, 3));
  list.update(kControllerStep);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "c1"}));
  EXPECT_EQ(list.size(), 3u) << "a finished controller stays until the next pass";
  list.update(kControllerStep);
  EXPECT_EQ(list.size(), 2u);
  list.update(kControllerStep);
  list.update(kControllerStep);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "c1", "b2", "c2", "b3"}));
  EXPECT_TRUE(list.empty());
}

TEST_F(Controllers, MovesChainThroughTheirCompletionsInOnePass) {
  // A removal that starts a fall that starts an arrival, as the board does.
  auto arrive_done = [&](const CellIndex&) { calls.push_back("arrived"); };
  auto fall_done = [&](const CellIndex&, const CellIndex& to) {
    calls.push_back("fell");
    list.add(boost::make_shared<ArriveCellController>(&view, to, nullptr, arrive_done));
  };
  auto remove_done = [&](const CellIndex&) {
    calls.push_back("removed");
    list.add(boost::make_shared<FallCellController>(&view, CellIndex(1, 0), CellIndex(1, 1),
                                                    nullptr, fall_done));
  };
  // A removal of kind kAtOnce finishes on the first update. Its completion adds the fall, which
  // runs within that same pass.
  list.add(boost::make_shared<RemoveCellController>(
      &view, CellIndex(1, 1), RemoveCellController::kAtOnce, nullptr, remove_done));
  list.update(kControllerStep);
  EXPECT_EQ(calls, (std::vector<std::string>{"removed"}));
  EXPECT_NE(view.at(1, 0).get_float_position(), place(1, 0)) << "the fall ran in the same pass";
  // The first pass and these 24 make the 25 updates a fall needs. The fall's completion adds the
  // arrival, which grows by one step, 5 * 0.01, in that same pass.
  for (int i = 0; i < 24; ++i) list.update(kControllerStep);
  EXPECT_EQ(calls, (std::vector<std::string>{"removed", "fell"}));
  EXPECT_EQ(view.at(1, 1).get_scale(), 5 * kControllerStep) << "the arrival grew in the same pass";
}

}  // namespace

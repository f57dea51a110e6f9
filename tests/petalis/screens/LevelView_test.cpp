// The running level: illness and death, the board's slide in and out, finishing, the controls'
// order, the tutorial steps and the level's creation.
#include "petalis/screens/LevelKindViews.h"
#include "petalis/session/Level.h"

#include <gtest/gtest.h>

#include <vector>

#include "lark/graphics/MemoryImage.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/LevelData.h"
#include "petalis/controls/GameControls.h"
#include "petalis/screens/TutorialScreens.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameState.h"
#include "petalis/session/GatherFlowersLevel.h"
#include "petalis/session/User.h"
#include "petalis/session/UsersManager.h"
#include "support/petalis/session/GameWorld.h"
#include "vorna/tindra/ScreenSystem.h"

namespace {

using namespace vorna::petalis;

struct ArrivalCount : GameEventsListener {
  void on_board_arrived(BoardManager&) override { ++arrived; }
  int arrived = 0;
};

class LevelTest : public session_test::SessionTest {
 protected:
  // The level of the location and index with its controls on the parent.
  Level& start(const char* location, int index) {
    EXPECT_TRUE(game_.start_level(location, index));
    Level& level = *game_.current_level();
    level.create_controls(parent_);
    return level;
  }
  // Both helpers go through the current level on each call, so they follow whichever level was
  // started last.
  BoardManager& manager() { return *game_.current_level()->board_manager(); }
  Cell& cell(int x, int y) { return game_.current_level()->board().at(x, y); }

  GameState game_{"adventure"};
  GameControl parent_;
};

TEST_F(LevelTest, TurnsToIllDropEveryDecTurnsRotatedCellsNotBelowOne) {
  // Worked numbers: with turns to ill at 5 and a drop every 3 moved cells, the value reads 4 after
  // 3 moves, 3 after 6 and 2 after 9; it reaches 1 and stays there for the rest of the 30 moves.
  Level& level = start("ill", 1);  // turns to ill 5, dec turns 3
  std::vector<int> seen;
  for (int i = 0; i < 30; ++i) {
    // The x coordinate cycles through six cells of row 4, so the drop is counted over all moved
    // cells, not over one cell.
    level.on_cell_moved(manager(), {i % 6, 4});
    if (i % 3 == 2) seen.push_back(level.turns_to_ill());
  }
  EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 5), (std::vector<int>{4, 3, 2, 1, 1}));
  EXPECT_EQ(seen.back(), 1);
}

TEST_F(LevelTest, IllnessAndDeath) {
  // With turns to ill at 1, the first move makes the cell ill and the second kills it; each change
  // plays its sound.
  Level& level = start("ill", 0);  // turns to ill 1
  cell(0, 0) = Cell(2, kStateNormal);
  level.on_cell_moved(manager(), {0, 0});
  EXPECT_EQ(cell(0, 0).state(), kStateIll);
  EXPECT_EQ(level.dead_count(), 0);
  level.on_cell_moved(manager(), {0, 0});
  EXPECT_EQ(cell(0, 0).state(), kStateDead);
  EXPECT_EQ(level.dead_count(), 1);
  // The control shows the same dead count as the level.
  EXPECT_EQ(level.dead_limit_control()->count(), 1);
  EXPECT_EQ(sounds, (std::vector<std::string>{"data/sounds/board/ill", "data/sounds/board/dead"}));
  // Dead and grass cells count no turns; a dead cell stays dead.
  const int counter = cell(0, 0).counter();
  level.on_cell_moved(manager(), {0, 0});
  EXPECT_EQ(cell(0, 0).counter(), counter);
  EXPECT_EQ(cell(0, 0).state(), kStateDead);
  cell(1, 0) = Cell(kGrassCell, kStateNormal);
  level.on_cell_moved(manager(), {1, 0});
  EXPECT_EQ(cell(1, 0).counter(), 0);
  EXPECT_EQ(cell(1, 0).state(), kStateNormal);
  // Removing an ill cell heals nothing; removing the dead one does.
  cell(2, 0) = Cell(3, kStateIll);
  // Removing an ill cell leaves the dead count at 1; removing the dead cell at (0,0) brings it and
  // its control back to 0.
  level.on_cell_removed(manager(), {2, 0});
  EXPECT_EQ(level.dead_count(), 1);
  level.on_cell_removed(manager(), {0, 0});
  EXPECT_EQ(level.dead_count(), 0);
  EXPECT_EQ(level.dead_limit_control()->count(), 0);
}

TEST_F(LevelTest, TheDeadLimitFailsTheLevelShownOrNot) {
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "shown" : "unseen");
    ASSERT_TRUE(game_.start_level("ill", 0));  // dead limit 3
    Level& level = *game_.current_level();
    // Without controls the level starts only its board; the dead limit must still fail the level
    // in both cases.
    if (shown)
      level.create_controls(parent_);
    else
      level.start_board();
    EXPECT_EQ(level.dead_limit_control() != nullptr, shown);
    const auto kill = [this, &level](int x) {
      // An ill cell with a counter of 1 dies on its next move, so each call of kill adds exactly
      // one dead cell.
      cell(x, 1) = Cell(1, kStateIll);
      cell(x, 1).set_counter(1);
      level.on_cell_moved(manager(), {x, 1});
    };
    for (int x = 0; x < 3; ++x) {
      EXPECT_FALSE(level.is_failed()) << x << " dead";
      kill(x);
    }
    EXPECT_TRUE(level.is_failed());
    // A dead cell taken away brings the count under the limit again.
    level.on_cell_removed(manager(), {0, 1});
    EXPECT_FALSE(level.is_failed());
    kill(0);
    // A fourth death takes the count past the limit of 3; the level stays failed and the count
    // reads 4.
    kill(3);  // past the limit
    EXPECT_EQ(level.dead_count(), 4);
    EXPECT_TRUE(level.is_failed());
    if (shown) {
      EXPECT_TRUE(level.dead_limit_control()->is_limit_reached());
      level.release_controls();
      EXPECT_TRUE(level.is_failed()) << "the count is the level's, not its control's";
    }
  }
}

TEST_F(LevelTest, BoardSlidesInFromTheRightAndArrivesOnce) {
  Level& level = start("prehistory", 0);  // board x 150
  ArrivalCount count;
  game_.listeners().add(&count);
  // The board starts off screen at x 800 and hidden; board_arrive makes it visible.
  EXPECT_EQ(level.board_control()->position().x, 800);
  EXPECT_FALSE(level.board_control()->visible());
  level.board_arrive();
  EXPECT_TRUE(level.board_control()->visible());
  std::vector<int> xs;
  for (int i = 0; i < 8; ++i) {
    level.update(0.01f);
    xs.push_back(level.board_control()->position().x);
  }
  // Each update of 0.01 s moves the board 100 pixels left until it stops at the level's x of 150;
  // further updates leave it there.
  EXPECT_EQ(xs, (std::vector<int>{700, 600, 500, 400, 300, 200, 150, 150}));
  // The arrival event is sent once, even though the board keeps updating after it stops.
  EXPECT_EQ(count.arrived, 1);
  EXPECT_EQ(level.back_board()->position(), (vorna::math::Point2<int>{0, 0}));
  // The listener is removed before count goes out of scope, because the game's list would
  // otherwise keep a pointer to it.
  game_.listeners().remove(&count);
}

TEST_F(LevelTest, LeavingSlidesOutThenWaitsForTheEffect) {
  Level& level = start("prehistory", 0);
  level.board_arrive();
  // Seven updates bring the board to rest at 150 before it leaves.
  for (int i = 0; i < 7; ++i) level.update(0.01f);
  int left = 0;
  level.leave([&left] { ++left; });
  int frames = 0;
  while (!level.board_slid_out()) {
    level.update(0.01f);
    ++frames;
  }
  // 13 frames carry the board from 150 back to 800; the callback is still not run, because it
  // waits for the effect that follows.
  EXPECT_EQ(frames, 13);
  EXPECT_EQ(level.board_control()->position().x, 800);
  EXPECT_EQ(left, 0);
  for (int i = 0; i < 400; ++i) level.update(0.01f);
  EXPECT_EQ(left, 1);
}

TEST_F(LevelTest, FinishRunsTheCompletionOnce) {
  Level& level = start("prehistory", 0);
  int done = 0;
  // Finishing drops the dead-limit and stat controls at once, and the completion runs once,
  // however many updates come after.
  level.finish(
      parent_, [&done] { ++done; }, true);
  EXPECT_FALSE(level.dead_limit_control());
  EXPECT_FALSE(level.game_stat_control());
  level.update(0.01f);
  level.update(0.01f);
  EXPECT_EQ(done, 1);
}

TEST_F(LevelTest, ControlsAreMadeAndReleasedInOrder) {
  Level& level = start("prehistory", 0);
  std::vector<std::string> paths;
  for (const GameControl* c : parent_.children()) paths.push_back(c->path());
  // The unnamed third child has an empty path; the level-complete effect and the star layer are
  // not among these children.
  EXPECT_EQ(paths, (std::vector<std::string>{"root/dead_limit_control", "root/back_board", "",
                                             "root/game_stat", "root/gathered_flowers_control"}));
  // The level-complete effect (hidden until the level is won) and the star layer are unnamed
  // toolkit controls of their own.
  ASSERT_NE(level.complete_effect(), nullptr);
  EXPECT_FALSE(level.complete_effect()->is_visible());
  // Making the controls a second time adds no children.
  level.create_controls(parent_);  // nothing the second time
  EXPECT_EQ(parent_.children().size(), paths.size());
  level.release_controls();
  EXPECT_TRUE(parent_.children().empty());
  EXPECT_FALSE(level.board_manager());
  // A second release does nothing.
  level.release_controls();
}

TEST_F(LevelTest, CreatingPastTheLastLevelGivesNone) {
  // The "prehistory" location has levels 0 and 1 only; past its end, or in an unknown location,
  // create gives nothing.
  EXPECT_FALSE(Level::create(game_, "prehistory", 2));
  EXPECT_TRUE(Level::create(game_, "prehistory", 1));
  EXPECT_FALSE(Level::create(game_, "odd", 0));
}

TEST_F(LevelTest, TutorialSteps) {
  // The tutorials go on a toolkit screen system (nothing is pushed).
  vorna::tindra::ScreenSystem screens(nullptr, nullptr);
  GameSession session(&screens);
  boost::shared_ptr<User> ann = session.users().create_user("Ann");
  session.set_user(ann);
  // The first tutorial needs its board file; without it the level goes on without the tutorial
  // and its board is left alone.
  {
    Level& level = start("fairy_wood", 0);
    auto kinds = [&level] {
      std::vector<int> out;
      for (int y = 0; y < level.board().height(); ++y)
        for (int x = 0; x < level.board().width(); ++x)
          out.push_back(level.board().at(x, y).kind());
      return out;
    };
    const std::vector<int> before = kinds();
    // Without its board file the first tutorial is skipped: the board's kinds are unchanged and it
    // is not recorded as shown.
    EXPECT_FALSE(level.show_intro(session));
    EXPECT_EQ(kinds(), before);
    EXPECT_FALSE(ann->has_shown("first_screen"));
  }
  Level& level = start("ill", 0);
  // An ill cell, then a death.
  cell(2, 1) = Cell(1, kStateNormal);
  level.on_cell_moved(manager(), {2, 1});
  // The move made the cell ill, so the ill_flower tutorial is offered with one hole in its veil,
  // at the ill cell.
  auto ill = level.show_intro(session);
  auto* screen = dynamic_cast<TutorialSimpleScreen*>(ill.get());
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->id(), "ill_flower");
  EXPECT_EQ(screen->text(), "root/tutorial/@ill_flower");
  ASSERT_EQ(screen->veil().holes.size(), 1u);
  EXPECT_EQ(screen->veil().holes[0].cell, (vorna::math::Point2<int>{2, 1}));
  EXPECT_EQ(screen->veil().image->get_pixel(0, 0).mAlpha, 125);
  // Asked again before that tutorial is recorded as shown, the level offers nothing.
  EXPECT_FALSE(level.show_intro(session));
  ann->add_shown(screen->id());  // as its end does
  EXPECT_TRUE(ann->has_shown("ill_flower"));
  level.on_cell_moved(manager(), {2, 1});
  auto dead = level.show_intro(session);
  screen = dynamic_cast<TutorialSimpleScreen*>(dead.get());
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->id(), "dead_flower");
  EXPECT_EQ(screen->params().at(L"%left%"), L"2");
  EXPECT_EQ(screen->point(), (vorna::math::Point2<int>{100, 200}));
  EXPECT_TRUE(screen->flip_horizontally() && screen->flip_vertically());
  // A shown tutorial is not offered again.
  cell(3, 1) = Cell(1, kStateNormal);
  level.on_cell_moved(manager(), {3, 1});
  // The third cell becomes ill, but ill_flower is already recorded as shown, so nothing is
  // offered.
  EXPECT_FALSE(level.show_intro(session));
}

}  // namespace

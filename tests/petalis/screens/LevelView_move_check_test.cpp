// The remaining-move check: every turnable group tried through all its turns on a copy; a
// board without a move warns in the level screen's balloon.
#include "petalis/board/NoMoreConnectChecker.h"

#include <gtest/gtest.h>

#include "petalis/App.h"
#include "petalis/board/MatchFinder.h"
#include "petalis/screens/GameScreen.h"
#include "petalis/session/GameSession.h"
#include "petalis/view/BoardControl.h"
#include "petalis/view/CellSelector.h"
#include "support/petalis/BoardMove.h"

namespace {

using namespace board_test;

// A settled board with its selection, in a session whose level screen is open.
struct Check {
  // Each case's board is built from the text; the lambda sets large_selection, so rings can be
  // selected when asked for.
  explicit Check(const std::string& text, bool rings = false)
      : move(text, script({}), std::string(),
             [rings](LevelDescription& d) { d.large_selection = rings; }) {
    // The control needs the manager, so it is made after the move, and start is given it.
    control = std::make_unique<BoardControl>(move.manager());
    move.resident = 1;
    move.start(control.get());
    // The session is made current and given the screen, which lets the checker find a balloon to
    // show; the destructor clears the current session before the session is destroyed.
    session.set_game_screen(&screen);
    GameSession::set_current(&session);
  }
  ~Check() { GameSession::set_current(nullptr); }
  // Calls the checker's settle handler directly, as the board manager does when the board settles.
  void settle_event() { move.manager().move_checker().on_board_settled(move.manager()); }

  Move move;
  std::unique_ptr<BoardControl> control;
  App app;
  GameSession session{app};
  GameScreen screen{session};
};

// Whether turning the cells `steps` times on a copy makes a run through them.
bool runs_after(const Board& board, const CellList& cells, int steps) {
  // Each step moves the value at cells[k-1] into cells[k] and the last value into cells[0]: values
  // a, b, c become c, a, b. The cell list must not be empty.
  Board copy = board;
  for (int s = 0; s < steps; ++s) {
    const Cell last = copy.at(cells.back());
    for (size_t k = cells.size() - 1; k >= 1; --k)
      copy.set(cells[k].x, cells[k].y, copy.at(cells[k - 1]));
    copy.set(cells[0].x, cells[0].y, last);
  }
  MatchFinder finder(copy);
  // Only the turned cells are handed to the finder, so only runs through them count.
  for (const CellIndex& p : cells) finder.add(p);
  CellSets runs;
  return finder.find(runs);
}

TEST(NoMoreConnectChecker, WarnsOnlyWhenNoTurnMakesARun) {
  // Only the up triangle (2,0) (2,1) (1,1) turned the other way brings the 1 of (2,1) into
  // row 0; blocking or spoiling that cell leaves no move.
  struct Case {
    const char* board;
    bool warns;
    const char* why;
  };
  // The first six cases differ only in what sits at (2,1), the one cell whose 1 can complete the
  // run.
  const Case cases[] = {
      {"1 1 2\n 3 4 1", false, "the counter-clockwise turn makes 1 1 1"},
      {"1 1 2\n 3 4 1s", true, "the cell under a snowflake may not turn"},
      {"1 1 2\n 3 4 1w", true, "the cell under weed may not turn"},
      {"1 1 2\n 3 4 1*", true, "the cell's view is busy"},
      {"1 1 2\n 3 4 1d", true, "a dead cell is never in a run"},
      {"1 1 2\n 3 4 G", true, "grass is never in a run"},
      {"0 1 2\n 3 4 5", true, "six kinds"},
  };
  for (const Case& c : cases) {
    Check check(c.board);
    check.settle_event();
    EXPECT_EQ(check.screen.is_warning_balloon_shown(), c.warns) << c.why;
    if (c.warns) {
      EXPECT_EQ(check.screen.shown_warning(), "root/tooltips/@no_connection_warning") << c.why;
    }
  }
  Check check("1 1 2\n 3 4 1");
  // One step of runs_after is the turn in the other direction from the one that makes the run.
  EXPECT_FALSE(runs_after(check.move.level().board(), {{2, 0}, {2, 1}, {1, 1}}, 1))
      << "the clockwise turn makes nothing";
}

TEST(NoMoreConnectChecker, OneBalloonPerSettleAndNoneWhileOneShows) {
  Check check("0 1 2\n 3 4 5");
  // The second settle comes while the first balloon still shows; after the balloon is closed,
  // nothing from that second settle appears.
  check.settle_event();
  check.settle_event();
  check.screen.close_warning_balloon();
  EXPECT_FALSE(check.screen.is_warning_balloon_shown()) << "the second settle queued nothing";
  check.settle_event();
  EXPECT_TRUE(check.screen.is_warning_balloon_shown()) << "the next settle warns again";
}

TEST(NoMoreConnectChecker, CandidatesAreCollectedOnceAndSpareTheBoard) {
  // The "#" place is the hole; only the three triangles without it become candidates.
  Check check("0 1 2\n 3 4 #");
  const std::string before = check.move.board();
  check.settle_event();
  ASSERT_TRUE(check.move.manager().move_checker().collected());
  EXPECT_EQ(check.move.manager().move_checker().candidates(),
            (std::vector<CellList>{
                {{0, 0}, {1, 0}, {0, 1}}, {{1, 0}, {2, 0}, {1, 1}}, {{1, 0}, {1, 1}, {0, 1}}}))
      << "the up triangle (2,0) (1,1) (2,1) holds the hole";
  // Switching to ring mode and settling again leaves the candidate count unchanged, so the
  // candidates are collected once and kept, not collected again on each settle.
  check.control->get_selector()->set_ring_mode(true);
  check.settle_event();
  EXPECT_EQ(check.move.manager().move_checker().candidates().size(), 3u) << "kept";
  // The board text is unchanged, so every turn was tried on a copy.
  EXPECT_EQ(check.move.board(), before);
}

TEST(NoMoreConnectChecker, ARingRunTwoTurnsAwayCountsAsAMove) {
  // Two turns of the ring around (1,1) bring the 1s of (2,0) and (2,1) beside the 1 of (0,2).
  Check check("5 2 1\n 7 6 1\n1 4 3", true);
  const CellList ring = ring_cells({1, 1});
  EXPECT_FALSE(runs_after(check.move.level().board(), ring, 1));
  // One turn of the ring makes no run, and neither do five; two turns do, and that is enough for
  // the checker not to warn.
  EXPECT_FALSE(runs_after(check.move.level().board(), ring, 5));
  EXPECT_TRUE(runs_after(check.move.level().board(), ring, 2));
  check.settle_event();
  EXPECT_FALSE(check.screen.is_warning_balloon_shown());
}

TEST(NoMoreConnectChecker, TheBoardManagerChecksWhenItSettles) {
  Check check("0 1 2\n 3 4 5");
  // Here the settle event goes through the manager after a real rotation, not through
  // settle_event.
  check.move.manager().rotate_cells({{0, 0}, {1, 0}, {0, 1}});
  ASSERT_TRUE(check.move.settle());
  EXPECT_TRUE(check.screen.is_warning_balloon_shown());
}

TEST(NoMoreConnectChecker, WithoutAScreenNothingIsShown) {
  Check check("0 1 2\n 3 4 5");
  // With no game screen in the session, the settle shows nothing, even on the screen the fixture
  // still holds.
  check.session.set_game_screen(nullptr);
  check.settle_event();
  EXPECT_FALSE(check.screen.is_warning_balloon_shown());
}

}  // namespace

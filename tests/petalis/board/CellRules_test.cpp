// What the level's rules let the board do with a cell and its view.
#include "petalis/board/CellRules.h"

#include <gtest/gtest.h>

#include "petalis/board/CellLocks.h"
#include "support/petalis/board/BoardText.h"

namespace {

using namespace vorna::petalis;

// Row 0: plain, weed, snowflake, ice, web. Row 1: dead, grass under a butterfly, idle empty,
// hole, bewitched. Row 2: a busy empty place whose cell is falling out, a busy flower, a busy
// empty place, a cell with the snowflake flag, a cell with the ice flag.
constexpr const char* kBoard = R"(
  0    1w   2s   3c   4e
    5d   Gf   .    #    6:3
  .*v  7*   .*   1:9  2:33
)";

// Each test gets a fresh copy of the parsed board, its locks and both rule sets. The members are
// initialised in declaration order, so text has to stay above board, which is copied from it, and
// board has to stay above places, which is built from it.
class CellRules : public ::testing::Test {
 protected:
  CellRules() : text(testing_support::parse_board_text(kBoard)), board(text.board), places(board) {
    // Turns the '*' (busy) and 'v' (falling) marks in kBoard into holds and falling marks on
    // places. Without this step the row 2 cases would read as free places and the busy and falling
    // rows of both tables would fail.
    testing_support::apply_busy_marks(text, places);
  }

  testing_support::BoardText text;
  Board board;
  CellLocks places;
  // Both rule sets are default-constructed and read the same places.
  SimpleCellOperationRules simple;
  PuzzleCellOperationRules puzzle;
};

// Table-driven: each case names a predicate, the place it is asked about and the answer the simple
// rules must give. The "why" text is printed on failure so the broken case can be found.
TEST_F(CellRules, ThePredicatesOfOnePlace) {
  enum Rule { kRotate, kRemove, kSubmit, kArrive };
  const struct {
    Rule rule;
    CellIndex at;
    bool expected;
    const char* why;
  } cases[] = {
      {kRotate, {0, 0}, true, "plain"},
      {kRotate, {1, 0}, false, "weed"},
      {kRotate, {2, 0}, false, "snowflake"},
      {kRotate, {3, 0}, false, "ice"},
      {kRotate, {4, 0}, true, "web"},
      {kRotate, {0, 1}, true, "dead"},
      {kRotate, {1, 1}, true, "grass under a butterfly"},
      {kRotate, {4, 1}, true, "bewitched"},
      {kRotate, {2, 1}, false, "empty"},
      {kRotate, {3, 1}, false, "hole"},
      {kRotate, {1, 2}, false, "busy"},
      {kRemove, {1, 0}, true, "weed"},
      {kRemove, {3, 0}, true, "ice"},
      {kRemove, {0, 1}, true, "dead"},
      {kRemove, {2, 1}, false, "empty"},
      {kRemove, {3, 1}, false, "hole"},
      {kRemove, {1, 2}, false, "busy"},
      {kSubmit, {0, 0}, true, "plain"},
      {kSubmit, {1, 0}, true, "weed"},
      {kSubmit, {0, 1}, false, "dead"},
      {kSubmit, {2, 1}, false, "empty"},
      {kSubmit, {3, 1}, false, "hole"},
      {kSubmit, {1, 2}, false, "busy"},
      {kArrive, {2, 1}, true, "idle empty"},
      {kArrive, {0, 0}, false, "filled"},
      {kArrive, {3, 1}, false, "hole"},
      {kArrive, {2, 2}, false, "busy empty"},
      {kArrive, {0, 2}, false, "empty but its cell is falling out"},
  };
  for (const auto& c : cases) {
    bool got = false;
    switch (c.rule) {
      case kRotate: got = simple.can_rotate(places, c.at); break;
      case kRemove: got = simple.can_remove(places, c.at); break;
      case kSubmit: got = simple.can_submit(places, c.at); break;
      case kArrive: got = simple.can_arrive(places, c.at); break;
    }
    // Rule is an unscoped enum, so it streams as its number: kRotate prints 0 and kArrive prints
    // 3.
    EXPECT_EQ(got, c.expected) << c.rule << " " << c.why;
    // The puzzle rules refuse every submit case, even those the simple rules allow; for example,
    // {0,0} "plain" gives true for simple and false for puzzle.
    if (c.rule == kSubmit) {
      EXPECT_FALSE(puzzle.can_submit(places, c.at)) << c.why;
    }
    // For all eleven rotate cases the puzzle rules must agree with the simple ones. Remove and
    // arrive are checked only against the simple rules.
    if (c.rule == kRotate) {
      EXPECT_EQ(puzzle.can_rotate(places, c.at), c.expected) << c.why;
    }
  }
}

// A fall needs a source that may move and a target that is empty and either unheld or emptying.
// {0,2} is held but its cell is falling out, so a fall into it is allowed. {2,2} is held and not
// falling, so a fall into it is refused. Both rule sets must give the same answer for every pair.
TEST_F(CellRules, AFallNeedsAMovableSourceAndAFreeOrEmptyingTarget) {
  const struct {
    CellIndex from, to;
    bool expected;
    const char* why;
  } cases[] = {
      {{0, 0}, {2, 1}, true, "into an idle empty place"},
      {{0, 0}, {0, 2}, true, "into a place whose cell is falling out, although it is busy"},
      {{0, 0}, {2, 2}, false, "into a busy empty place"},
      {{0, 0}, {1, 0}, false, "into a filled place"},
      {{0, 0}, {3, 1}, false, "into a hole"},
      {{1, 0}, {2, 1}, true, "a weeded cell falls"},
      {{0, 1}, {2, 1}, true, "a dead cell falls"},
      {{2, 1}, {2, 1}, false, "an empty source"},
      {{1, 2}, {2, 1}, false, "a busy source"},
      {{3, 1}, {2, 1}, false, "a hole"},
      {{4, 1}, {2, 1}, false, "bewitched"},
      {{3, 2}, {2, 1}, false, "snowflake flag"},
      {{4, 2}, {2, 1}, false, "ice flag"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(simple.can_fall(places, c.from, c.to), c.expected) << c.why;
    EXPECT_EQ(puzzle.can_fall(places, c.from, c.to), c.expected) << c.why;
  }
}

}  // namespace

// The points and the dead-cell limit: the limit's clamp and its hint's numbers, the points
// refreshed only when they change and kept centred on their skin position, and what is drawn.
#include "petalis/controls/DeadLimitControl.h"

#include <gtest/gtest.h>

#include "controls_fixture.h"
#include "petalis/session/GameStat.h"
#include "petalis/session/GameState.h"

namespace {

using namespace vorna::petalis;

const char* const kDeadLimitControlSkin =
    "<game_stat><points_text position=\"100; 5\"/></game_stat>";

class ReadOutsTest : public ::testing::Test, public controls_test::ControlsFixture {
 protected:
  ReadOutsTest() : ControlsFixture(kDeadLimitControlSkin) {
    // The spider is 12 by 10 and fully red, so the drawing test finds red at (11, 9) and the black
    // background one column further right at (12, 9).
    spider_ = picture("root/dead_limit_control/spider", 12, 10, 0xFFFF0000u);
    font_at("root/dead_limit_control/font");
    font_at("points");
    // numbers_pos "30; 2" is the point the drawing test expects the number to be centred on.
    property("root/dead_limit_control", {{"numbers_pos", "30; 2"}});
    property("root/game_stat", {{"points_font", "points"}});
    // With a limit of 5 and 2 dead, the placeholders give "2 of 5, 3 left", as the clamp test
    // checks.
    text("root/tooltips/@dead_limit_hint", L"%current% of %total%, %left% left");
    text("root/tooltips/@points_hint", L"You have %points%");
  }
  Lark::MemoryImage* spider_;
};

TEST_F(ReadOutsTest, TheDeadLimitClampsAndCountsWhatIsLeft) {
  // Each case gives the constructor's limit and starting count, how many add_dead and remove_dead
  // calls follow, and the expected count, reached flag and shown number.
  struct Case {
    const char* why;
    int limit, current;
    int adds, removes;
    int count;
    bool reached;
    const wchar_t* number;
  };
  // Traced: 5 - 2 leaves "3"; a start of 7 over a limit of 3 is clamped to 3, leaving "0" and
  // reached; five adds from 0 stop at 2; 1 less two removals gives -1, which is not clamped, so 4
  // - (-1) shows "5".
  const Case cases[] = {
      {"two of five", 5, 2, 0, 0, 2, false, L"3"},
      {"made above the limit", 3, 7, 0, 0, 3, true, L"0"},
      {"adds stop at the limit", 2, 0, 5, 0, 2, true, L"0"},
      {"healed below the start", 4, 1, 0, 2, -1, false, L"5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    DeadLimitControl control("root/dead_limit_control", c.limit, c.current);
    for (int i = 0; i < c.adds; ++i) control.add_dead();
    for (int i = 0; i < c.removes; ++i) control.remove_dead();
    EXPECT_EQ(control.count(), c.count);
    EXPECT_EQ(control.is_limit_reached(), c.reached);
    EXPECT_EQ(control.number().text(), c.number);
  }
  DeadLimitControl control("root/dead_limit_control", 5, 2);
  EXPECT_EQ(control.hint_text(), L"2 of 5, 3 left");
  EXPECT_TRUE(control.hint_area().tooltip());
}

TEST_F(ReadOutsTest, TheSpiderAndTheNumberAreDrawn) {
  DeadLimitControl control("root/dead_limit_control", 5, 2);
  // Emptied first so the single recorded draw below can only come from this draw call.
  font.drawn.clear();
  auto canvas = draw(control, 60, 20);
  EXPECT_EQ(at(*canvas, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(at(*canvas, 11, 9), 0xFFFF0000u);
  EXPECT_EQ(at(*canvas, 12, 9), 0xFF000000u);
  // The number "3" (26 pixels of cache: 6 of text and 10 on each side) centred on (30, 2).
  ASSERT_EQ(font.drawn.size(), 1u);
  // (30, 4) lies inside the digit's box around (30, 2), so it must differ from the black
  // background.
  EXPECT_NE(at(*canvas, 30, 4), 0xFF000000u) << "the digit's box";
}

TEST_F(ReadOutsTest, PointsRefreshWhenTheyChangeAndStayCentred) {
  GameState game("adventure");
  GameStat& stat = game.stat();
  GameStatControl control("root/game_stat", stat);
  // The first draw shows the starting 0 points and builds the tooltip whose pointer is kept below.
  draw(control, 200, 20);
  EXPECT_EQ(control.shown_points(), 0);
  const auto first = control.hint_area().tooltip();
  ASSERT_TRUE(first);
  // A second draw with the points unchanged must hand back the very same tooltip object.
  draw(control, 200, 20);
  EXPECT_EQ(control.hint_area().tooltip(), first) << "no change, no refresh";
  struct Case {
    int add;
    const wchar_t* text;
  };
  // Points accumulate across the cases: 7, then 7 + 1200 = 1207.
  for (const Case& c : {Case{7, L"7"}, Case{1200, L"1207"}}) {
    stat.add_points(c.add);
    draw(control, 200, 20);
    EXPECT_EQ(control.points_text().text(), c.text);
    // Compared only with the first tooltip, so each case shows that a change of points builds a
    // new one.
    EXPECT_NE(control.hint_area().tooltip(), first);
    // Centred on x 100 with its top at y 5, whatever its width.
    const auto size = control.points_text().text_dimensions();
    // Integer halving of the width: the left edge plus half the width lands on 100 for both "7"
    // and "1207".
    EXPECT_EQ(control.points_text().position().x + size.width / 2, 100);
    EXPECT_EQ(control.points_text().position().y, 5);
  }
}

TEST_F(ReadOutsTest, AMissingSpiderRefusesTheControl) {
  skin.resources.images.erase("root/dead_limit_control/spider");
  // With the image gone and no blank picture offered, the lookup fails and the constructor throws.
  skin.resources.blank_for_missing = false;  // as the game's own resources answer
  EXPECT_ANY_THROW(DeadLimitControl("root/dead_limit_control", 5, 0));
}

}  // namespace

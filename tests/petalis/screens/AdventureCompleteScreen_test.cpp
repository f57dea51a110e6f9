// The adventure-complete pop-up: the totals of the finished game as they were when it was
// built, the time text, the values right-aligned, the default cell sizes, and OK, Escape and
// Return closing it.
#include "petalis/screens/AdventureCompleteScreen.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "petalis/screens/menus_fixture.h"
#include "petalis/session/GameStat.h"
#include "petalis/session/GameState.h"
#include "support/petalis/session/GameWorld.h"
#include "vorna/tindra/gui/StringButton.h"

namespace {

using namespace vorna::petalis;

// The fixture places the skin's table at 200; 250, starts an adventure for one player, and records
// one level's totals and 3725.4 seconds of play, so each test builds the screen over known
// numbers.
class AdventureCompleteTest : public ::testing::Test, public screens_test::MenusFixture {
 protected:
  AdventureCompleteTest()
      : MenusFixture(
            "<adventure_complete_screen><table position=\"200; 250\"/>"
            "</adventure_complete_screen>") {
    set_levels_xml_path(dir.write("levels.xml", session_test::level_file_text()));
    add_players({"Ann"}, "Ann");
    session->set_user(session->users().get_user("Ann"));
    session->start_adventure();
    // The adventure's start pushes screens of its own; popping them and running an update step
    // leaves the stack empty for the tests.
    screens().pop_all_screens();
    calculate();
    LevelStat level;
    level.add_points(12345);
    for (int i = 0; i < 3; ++i) level.inc_turns();
    level.update_max_avalanche(7);
    level.inc_combs();
    level.inc_butterflies();
    level.inc_butterflies();
    session->game_state()->stat().add_level_stat(level);
    // 3725.4 seconds is 1 hour, 2 minutes and 5 seconds, shown as "01:02:05" with the fraction
    // dropped.
    session->game_state()->stat().add_time(3725.4f);
  }
  ~AdventureCompleteTest() override { set_levels_xml_path(""); }

  // Collects the text of one column for every row of the table, top to bottom.
  std::vector<std::wstring> column(const AdventureCompleteScreen& screen, int index) {
    std::vector<std::wstring> out;
    for (int row = 0; row < screen.table().row_count(); ++row)
      out.push_back(screen.table().cell(row, index)->text);
    return out;
  }
};

TEST_F(AdventureCompleteTest, TheTotalsOfTheFinishedGameAsBuilt) {
  AdventureCompleteScreen screen(*session);
  // Time added after the screen is built does not reach it: the expected time is still 01:02:05.
  session->game_state()->stat().add_time(100.0f);
  EXPECT_EQ(column(screen, 1),
            (std::vector<std::wstring>{L"12345", L"3", L"7", L"1", L"2", L"01:02:05"}));
  // Row 4 holds the butterflies, the 2 in the values; its label is the skin's key for that row.
  EXPECT_EQ(column(screen, 0)[4], L"root/level_stat/@butterflyes");
  for (int row = 0; row < AdventureCompleteScreen::kRows; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(screen.table().cell(row, 1)->align, 2) << "values end at the column's right edge";
    EXPECT_EQ(screen.table().cell(row, 0)->align, 0);
    EXPECT_EQ(screen.table().cell(row, 0)->width, 10);
    EXPECT_EQ(screen.table().cell(row, 1)->width, 10);
    EXPECT_EQ(screen.table().cell(row, 1)->height, 10);
  }
  EXPECT_EQ(screen.table().position(), (vorna::math::Point2<int>{200, 250}));
}

TEST_F(AdventureCompleteTest, OkEscapeAndReturnClose) {
  const std::function<void(AdventureCompleteScreen&)> closers[] = {
      [](AdventureCompleteScreen& s) { s.ok_button().set_selected(true); },
      [](AdventureCompleteScreen& s) { s.on_escape(); },
      [](AdventureCompleteScreen& s) { s.on_enter(); },
  };
  // A plain screen under the pop-up shows which screen is on top once the pop-up closes.
  vorna::tindra::BasicScreen under(screens(), std::string());
  screens().push_screen(&under);
  calculate();
  for (const auto& close : closers) {
    AdventureCompleteScreen screen(*session);
    screens().push_modal_screen(&screen);
    calculate();
    // The modal push takes effect on the update step, so only then is the pop-up on top.
    ASSERT_EQ(screens().top_screen(), &screen);
    close(screen);
    calculate();
    // Each closer, the button, Escape or Return, removes the pop-up within one update step.
    EXPECT_EQ(screens().top_screen(), &under);
  }
  screens().pop_all_screens();
  calculate();
}

}  // namespace

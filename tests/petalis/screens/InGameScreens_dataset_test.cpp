// The statistics tables over the game's own data set: the game-over screen and the
// adventure-complete screen show the skin's labels as they are, beside the values' own column.
#include "petalis/screens/InGameScreens.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "petalis/App.h"
#include "petalis/screens/AdventureCompleteScreen.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameStat.h"
#include "petalis/session/GameState.h"
#include "petalis/session/User.h"
#include "petalis/session/UsersManager.h"
#include "support/petalis/ScreensDataSetTest.h"
#include "vorna/tindra/ScreenSystem.h"
#include "vorna/tindra/gui/StringTableSpot.h"

namespace vorna::petalis {
namespace {

using StatisticsDataSet = testing_support::ScreensDataSetTest;

// Collects the text of column 0 in every row, which holds the labels of the statistics table.
std::vector<std::wstring> statistics_labels(const tindra::StringTableSpot& table) {
  std::vector<std::wstring> labels;
  for (int row = 0; row < table.row_count(); ++row) labels.push_back(table.cell(row, 0)->text);
  return labels;
}

TEST_F(StatisticsDataSet, BothTablesShowTheLabelsAsTheSkinHoldsThem) {
  make_skins(app_->skin_resources(),
             {"Loading", "Common", "root/game_over", "root/adventure_complete_screen"});
  // The session is built only after the skins are loaded, because starting an adventure pushes its
  // screens.
  session_ = std::make_unique<GameSession>(*app_);
  session_->set_user(session_->users().create_user("Ann"));
  session_->start_adventure();
  // The screens that starting the adventure pushed are removed, which leaves the stack empty
  // before the two statistics screens are built.
  app_->screen_system().pop_all_screens();
  app_->screen_system().calculate();
  // One level with 120 points and one turn goes into the game's stat, so the tables are built from
  // non-empty statistics.
  LevelStat level;
  level.add_points(120);
  level.inc_turns();
  session_->game_state()->stat().add_level_stat(level);

  const std::vector<std::wstring> expected = {L"Points:", L"Turns:",       L"Longest chain:",
                                              L"Combs:",  L"Butterflies:", L"Time:"};
  const GameOverScreen over(*app_, session_->game_state()->stat());
  EXPECT_EQ(statistics_labels(over.table()), expected);
  // The adventure-complete screen reads its statistics through the session, and its label column
  // must match the game-over screen's.
  const AdventureCompleteScreen complete(*session_);
  EXPECT_EQ(statistics_labels(complete.table()), expected);
}

}  // namespace
}  // namespace vorna::petalis

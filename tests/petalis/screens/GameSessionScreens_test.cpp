// The game session: starting, continuing, saving and ending games, and the scores they leave.
#include "petalis/session/GameSession.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "petalis/board/GameError.h"
#include "petalis/map/GlobalMapScreen.h"
#include "petalis/map/map_fixture.h"
#include "petalis/screens/HighScoresScreen.h"
#include "petalis/screens/MessageScreens.h"
#include "petalis/session/GameFileSlot.h"
#include "petalis/session/GameState.h"
#include "petalis/session/HighScoresData.h"
#include "petalis/session/Level.h"
#include "petalis/session/PlayerNotices.h"
#include "petalis/session/SurvivalLevel.h"
#include "petalis/session/UsersManager.h"
#include "platform/Text.h"
#include "support/petalis/session/GameWorld.h"
#include "vorna/screens/ScreenSystem.h"
#include "vorna/tindra/BasicScreen.h"
#include "vorna/tindra/gui/TextSpot.h"

namespace {

using namespace vorna::petalis;
namespace fs = std::filesystem;

// The session of the game, its map on the application's screen stack.
class GameSessionTest : public session_test::SessionTest, public map_test::MapFixture {
 protected:
  // Every test but NothingWithoutAUser depends on this: the fixture creates the user "Ann" and
  // makes her the session's user, because without a user the session's start and save calls do
  // nothing.
  GameSessionTest() {
    ann_ = session_.users().create_user("Ann");
    session_.set_user(ann_);
  }
  // This is the saved-game file of the given mode in Ann's folder, with the path built by
  // GameFileSlot. The tests check whether it exists to tell whether a save wrote it or ending the
  // game removed it.
  std::string game_file(const char* name) const { return GameFileSlot::path(ann_->folder(), name); }
  // The user's entries in the mode's table: (points, current).
  std::vector<std::pair<int, bool>> entries_of(const std::string& mode) {
    // Only Ann's rows are kept, in table order, as (points, current) pairs, so the other names a
    // test inserts do not affect the comparison.
    std::vector<std::pair<int, bool>> out;
    for (const HighScoreEntry& e : HighScoresData::get(mode).entries())
      if (e.name == "Ann") out.emplace_back(e.points, e.current);
    return out;
  }
  // A game must be running, because game_state() is dereferenced. Each call appends one more level
  // stat with these points and gold to the game's totals.
  void score(int points, int gold) {
    GameStat& stat = session_.game_state()->stat();
    LevelStat level;
    level.add_points(points);
    level.add_gold(gold);
    stat.add_level_stat(level);
  }

  // The session is built on the application the fixture supplies. ann_ is set only in the
  // constructor body, after the session exists.
  GameSession session_{app};
  boost::shared_ptr<User> ann_;
};

TEST_F(GameSessionTest, NewAdventureOpensPrehistoryOnTheMap) {
  session_.start_adventure();
  ASSERT_TRUE(session_.has_game());
  EXPECT_EQ(session_.game_state()->name(), "adventure");
  EXPECT_TRUE(session_.game_state()->is_location_open("prehistory"));
  ASSERT_TRUE(session_.map_screen());
  EXPECT_EQ(session_.map_screen()->pending_location(), "prehistory");
  EXPECT_TRUE(session_.map_screen()->control()->is_visible());
  EXPECT_EQ(screens().commands().back().kind, vorna::screens::ScreenCommand::push);
  // Starting a game writes nothing to disk; the file appears only after save().
  EXPECT_FALSE(fs::exists(game_file("adventure")));
}

TEST_F(GameSessionTest, ScoreIsPointsAndFiveTimesGold) {
  session_.start_adventure();
  score(1200, 30);
  // The score is 1200 points plus 5 × 30 gold = 1350.
  EXPECT_EQ(GameSession::score_of(*session_.game_state()), 1350);
}

TEST_F(GameSessionTest, SavingTwiceKeepsOneCurrentEntryWithTheLaterScore) {
  session_.start_adventure();
  score(100, 0);
  session_.save();
  score(50, 0);
  session_.save();
  // The second save replaces Ann's current entry instead of adding a second one. It carries the
  // total of both levels, 100 + 50 = 150.
  EXPECT_EQ(entries_of("adventure"), (std::vector<std::pair<int, bool>>{{150, true}}));
  EXPECT_TRUE(fs::exists(game_file("adventure")));
  // Saving also writes the user's own data file next to the game file.
  EXPECT_TRUE(fs::exists(ann_->folder() + "/user.dat"));
}

TEST_F(GameSessionTest, SaveAddsTheRunningLevelAfterTheFileIsWritten) {
  session_.start_adventure();
  GameState& game = *session_.game_state();
  ASSERT_TRUE(game.start_level("prehistory", 0));
  game.current_level()->stat().add_points(40);
  session_.save();
  // Save folds the running level's 40 points into the game total, and the table gets 40 as well.
  EXPECT_EQ(game.stat().total_points(), 40);
  EXPECT_EQ(entries_of("adventure"), (std::vector<std::pair<int, bool>>{{40, true}}));
  GameFileSlot reread(ann_->folder(), nullptr);
  ASSERT_TRUE(reread.load("adventure"));
  // The file written by the same save still holds 0 points, so the level's stat was added only
  // after the file was written.
  EXPECT_EQ(reread.state()->stat().total_points(), 0);
}

TEST_F(GameSessionTest, EndingAGameRanksTheScore) {
  const struct {
    const char* why;
    bool current_in_table;
    int rank;
  } cases[] = {
      {"below a full table", false, -1},
      {"the user's current entry made room", true, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    HighScoresData& table = HighScoresData::get("adventure");
    // Each case starts from an empty table. The end of the loop makes sure of this by releasing
    // all tables and deleting the adventure score file.
    ASSERT_EQ(table.size(), 0);
    // Ten other entries score 1000 to 1009, so Ann's 10 points fall below every one of them.
    for (int i = 0; i < 10; ++i) table.insert({"other" + std::to_string(i), 1000 + i, false});
    session_.start_adventure();
    score(10, 0);
    if (c.current_in_table) {
      table.insert({"Ann", 5000, true});
      // The table still holds ten entries after Ann's current 5000 is inserted, so it stays full.
      ASSERT_EQ(table.size(), 10);
    }
    session_.save();  // the file exists, and a current entry when there is room
    // Ending the game ranks its score, drops the game and its file, and clears every current flag.
    // In the second case, removing Ann's current entry frees the tenth place, which is rank 9
    // counting from zero.
    session_.end_game();
    ASSERT_TRUE(session_.last_result());
    EXPECT_EQ(session_.last_result()->score, 10);
    EXPECT_EQ(session_.last_result()->rank, c.rank);
    EXPECT_FALSE(session_.has_game());
    EXPECT_FALSE(fs::exists(game_file("adventure")));
    for (const HighScoreEntry& e : table.entries()) EXPECT_FALSE(e.current);
    // The result's table shows once, at the user's rank, and is forgotten then.
    std::unique_ptr<vorna::tindra::BasicScreen> screen = session_.make_score_screen();
    auto* shown = dynamic_cast<HighScoresScreen*>(screen.get());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->mode(), "adventure");
    EXPECT_EQ(shown->rank(), c.rank);
    EXPECT_FALSE(session_.last_result());
    // The result can be shown only once; a second request yields no screen.
    EXPECT_FALSE(session_.make_score_screen());
    HighScoresData::release_all();
    fs::remove(profiles() + "/adventure.hs");
  }
}

TEST_F(GameSessionTest, NewGameOverASavedOneKeepsTheFileUntilTheNextSave) {
  session_.start_adventure();
  score(300, 0);
  session_.save();
  // The saved file's bytes are kept so the test can show that starting a new game does not touch
  // them.
  const std::string old_file = testing_support::TempDir::read(game_file("adventure"));
  session_.close_game();
  session_.start_adventure();
  // A saved game exists, so starting waits for the player's answer to the new-or-continue prompt.
  EXPECT_FALSE(session_.has_game()) << "the player is asked first";
  session_.on_new_or_continue(NewOrContinueGameScreen::new_game, false);
  ASSERT_TRUE(session_.has_game());
  EXPECT_EQ(session_.game_state()->stat().total_points(), 0);
  EXPECT_EQ(testing_support::TempDir::read(game_file("adventure")), old_file);
  // The old game's entry is an ordinary one now.
  EXPECT_EQ(entries_of("adventure"), (std::vector<std::pair<int, bool>>{{300, false}}));
  session_.save();
  // Only the next save overwrites the old game's file.
  EXPECT_NE(testing_support::TempDir::read(game_file("adventure")), old_file);
}

TEST_F(GameSessionTest, PromptAnswers) {
  session_.start_survival();
  session_.game_state()->set_map_position({1, 1});
  session_.save();
  session_.close_game();
  // Cancel leaves the session without a game, and the saved file stays in place for the continue
  // below.
  session_.on_new_or_continue(NewOrContinueGameScreen::cancel, true);
  EXPECT_FALSE(session_.has_game());
  // An answer that is none of the prompt's choices throws GameError.
  EXPECT_THROW(session_.on_new_or_continue(7, true), GameError);
  session_.on_new_or_continue(NewOrContinueGameScreen::continue_game, true);
  ASSERT_TRUE(session_.has_game());
  ASSERT_TRUE(session_.map_screen());
  // A continued game shows its map with the map control hidden, the same as a fresh survival game.
  EXPECT_FALSE(session_.map_screen()->control()->is_visible());
}

TEST_F(GameSessionTest, SurvivalStartsItsLevelAndContinuesItsClock) {
  session_.start_survival();
  ASSERT_TRUE(session_.current_level());
  auto* level = dynamic_cast<SurvivalLevel*>(session_.current_level());
  ASSERT_TRUE(level);
  // A new survival game opens straight into its level, with 90 on the clock.
  EXPECT_FLOAT_EQ(level->time_left(), 90);
  EXPECT_FALSE(session_.map_screen()->control()->is_visible());
  session_.save();
  session_.close_game();
  session_.start_survival();
  session_.on_new_or_continue(NewOrContinueGameScreen::continue_game, true);
  // Continuing a saved survival game puts the player back in a survival level.
  ASSERT_TRUE(dynamic_cast<SurvivalLevel*>(session_.current_level()));
}

TEST_F(GameSessionTest, NothingWithoutAUser) {
  session_.set_user(nullptr);
  session_.start_adventure();
  session_.start_survival();
  EXPECT_FALSE(session_.has_game());
  EXPECT_FALSE(session_.map_screen());
  // Without a user, save is a no-op and does not throw.
  session_.save();
  EXPECT_FALSE(session_.current_level());
}

TEST_F(GameSessionTest, EnableModeIsAnnouncedOnce) {
  session_.start_adventure();
  session_.enable_mode("survival");
  // Enabling a mode is announced as a map event that names the mode.
  EXPECT_EQ(session_.map_screen()->map_event(), "survival");
  session_.map_screen()->set_map_event("");
  session_.enable_mode("survival");
  EXPECT_TRUE(ann_->is_survival_enabled());
  // The event is cleared by hand, so the second enable_mode must not raise it again; the mode
  // stays enabled for the user.
  EXPECT_EQ(session_.map_screen()->map_event(), "") << "once per user";
}

// A note about a players' file names the file in the message box. A path too long for the box
// is cut in its middle, so the whole note stays inside the box with the path's start and end and
// the reason after it; a path that fits is shown whole.
TEST_F(GameSessionTest, ANoteNamingAVeryLongPathStaysInsideItsBox) {
  // The text area: 70 characters of 6 pixels a line, 18 lines of 10 pixels and 2 between.
  put("root/message_screen/text", {{"position", "40; 50"}, {"dimensions", "420; 220"}});
  text("root/player_files/@unreadable",
       L"The game may not open the file %file% (%reason%). It is left as it is.");
  const std::string file = "/garden/user.dat";
  // The folders stop once another one would push the path past 4000 bytes with the file name after
  // it. The 16-byte file name leaves 567 folders, a 3979-byte prefix, and 5 'f' characters of
  // padding.
  std::string long_path = "/home/ann/";
  while (long_path.size() + 7 + file.size() <= 4000) long_path += "folder/";
  long_path += std::string(4000 - file.size() - long_path.size(), 'f') + file;
  ASSERT_EQ(long_path.size(), 4000u);
  struct Case {
    const char* what;
    std::string path;
    bool whole;
  };
  const Case cases[] = {
      {"a path that fits", "/home/ann/.local/share/Kestrova17/Petalis2/profiles/users.id", true},
      {"a 4,000-byte path", long_path, false},
  };
  // A plain screen is pushed under the message box, and notices left over from earlier tests are
  // cleared before the cases run.
  vorna::tindra::BasicScreen under(screens(), std::string());
  screens().push_screen(&under);
  calculate();
  player_notices().reset();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player_notices().note_unreadable(c.path, "Permission denied");
    session_.show_player_notices();
    MessageScreen* box = session_.notice_screen();
    ASSERT_NE(box, nullptr);
    const vorna::tindra::TextSpot& spot = box->text_spot();
    const vorna::math::Point2<int> at = spot.position();
    const vorna::math::Dimensions2<int> size = spot.dimensions();
    // The text spot must lie wholly inside the configured area, from 40 to 460 across and 50 to
    // 270 down.
    EXPECT_GE(at.x, 40);
    EXPECT_GE(at.y, 50);
    EXPECT_LE(at.x + size.width, 40 + 420);
    EXPECT_LE(at.y + size.height, 50 + 220);
    const std::string shown = platform::wide_to_utf8(spot.text());
    EXPECT_EQ(shown.rfind("The game may not open the file /home/ann/", 0), 0u) << shown;
    // A cut path keeps its tail "garden/user.dat" just before the reason. A path that fits appears
    // whole.
    const std::string end = c.whole ? c.path : "garden/user.dat";
    EXPECT_NE(shown.find(end + " (Permission denied). It is left as it is."), std::string::npos)
        << shown;
    EXPECT_EQ(shown.find(c.path) != std::string::npos, c.whole) << shown;
    // An ellipsis appears exactly when the path was cut.
    EXPECT_EQ(shown.find("...") != std::string::npos, !c.whole) << shown;
    // Answering OK closes the box, so the next case opens a new one.
    box->answer(MessageScreen::ok);
    calculate();
  }
  // Notices and screens are cleared, so later tests start with an empty stack.
  player_notices().reset();
  screens().pop_all_screens();
  calculate();
}

}  // namespace

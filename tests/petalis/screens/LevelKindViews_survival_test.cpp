// Survival: never won, failed when the clock runs out, and a saved clock goes on where it was.
#include "petalis/screens/LevelKindViews.h"
#include "petalis/session/SurvivalLevel.h"

#include <gtest/gtest.h>

#include "petalis/controls/GameControls.h"
#include "petalis/session/GameState.h"
#include "petalis/session/PlayerFile.h"
#include "support/petalis/board/BoardText.h"
#include "support/petalis/session/GameWorld.h"
#include "vorna/stream_bytes_fixture.h"

namespace {

using namespace vorna::petalis;

class SurvivalTest : public session_test::SessionTest {
 protected:
  // Starts level 0 of "survival" and makes its controls on the fixture's parent, so the clock
  // exists for the tests that read it.
  SurvivalLevel& start(GameState& game) {
    EXPECT_TRUE(game.start_level("survival", 0));
    auto& level = dynamic_cast<SurvivalLevel&>(*game.current_level());
    level.create_controls(parent_);
    return level;
  }

  GameState game_{"survival"};
  GameControl parent_;
};

TEST_F(SurvivalTest, ClockRunsDownAndFailsTheLevel) {
  SurvivalLevel& level = start(game_);
  EXPECT_TRUE(level.has_time_limit());
  EXPECT_FALSE(level.select_bonus_control());
  EXPECT_FLOAT_EQ(level.clock()->get_time(), 90);
  // 100 updates of 0.25 s spend 25 of the 90 seconds, leaving 65, shown as minutes and two-digit
  // seconds.
  for (int i = 0; i < 100; ++i) level.update(0.25f);
  EXPECT_FLOAT_EQ(level.time_left(), 65);
  EXPECT_EQ(level.clock()->text(), "1:05");
  EXPECT_FALSE(level.is_failed());
  EXPECT_FALSE(level.is_goal_reached());
  // 400 more updates would spend 100 seconds, past the 65 left; time_left stays at 0 and the level
  // fails without ever reaching its goal.
  for (int i = 0; i < 400; ++i) level.update(0.25f);
  EXPECT_FLOAT_EQ(level.time_left(), 0);
  EXPECT_TRUE(level.is_failed());
  EXPECT_FALSE(level.is_goal_reached());
  int done = 0;
  level.finish(
      parent_, [&done] { ++done; }, true);
  // finish stops the countdown, hides the clock and drops the progress; the callback runs at the
  // next update.
  EXPECT_TRUE(level.countdown().stopped());
  EXPECT_FALSE(level.clock()->visible());
  EXPECT_FALSE(level.progress());
  level.update(0.01f);
  EXPECT_EQ(done, 1);
}

TEST_F(SurvivalTest, TheClockRunsUnseen) {
  ASSERT_TRUE(game_.start_level("survival", 0));
  auto& level = dynamic_cast<SurvivalLevel&>(*game_.current_level());
  // Only the board is started, so no clock is made, yet the countdown still runs: four updates of
  // 0.25 s leave 89 seconds.
  level.start_board();
  EXPECT_EQ(level.clock(), nullptr);
  EXPECT_FALSE(level.is_failed()) << "90 seconds to go";
  for (int i = 0; i < 4; ++i) level.update(0.25f);
  EXPECT_FLOAT_EQ(level.time_left(), 89);
  for (int i = 0; i < 400; ++i) level.update(0.25f);
  EXPECT_TRUE(level.is_failed());
}

TEST_F(SurvivalTest, NoTimeFailsAtTheFirstTest) {
  // Replaces the 9 characters of time="90" in the level file with time="0".
  const std::string file = dir_.write(
      "zero.xml", session_test::level_file_text().replace(
                      session_test::level_file_text().find("time=\"90\""), 9, "time=\"0\""));
  GameState game("root", "survival", nullptr, file);
  SurvivalLevel& level = start(game);
  EXPECT_TRUE(level.is_failed());
  // The controls and the level are dropped before the local game goes out of scope.
  level.release_controls();
  game.drop_level();
}

TEST_F(SurvivalTest, SavedClockContinues) {
  SurvivalLevel& level = start(game_);
  // 40 updates of 0.25 s spend 10 seconds, leaving 80.
  for (int i = 0; i < 40; ++i) level.update(0.25f);
  const std::string bytes = player_file_bytes([&](vorna::io::OStream& out) { level.write(out); });
  // The record ends with the generator's, then time left and the reserved 1.0.
  EXPECT_EQ(bytes.substr(bytes.size() - 8),
            stream_test::Bytes().raw(std::string("\0\0\xa0\x42\0\0\x80\x3f", 8)).str());
  GameState other("survival");
  auto read = Level::create(other, "survival", 0);
  stream_test::MemoryIn in(bytes, vorna::io::Stream::kSavedDataMask);
  in.stream.read_header();
  read->read(in.stream);
  auto& survival = dynamic_cast<SurvivalLevel&>(*read);
  // The read restores time left and the reserved value; the clock made afterwards starts at 80,
  // not at the level's 90, and the board comes back cell for cell.
  EXPECT_FLOAT_EQ(survival.time_left(), 80);
  EXPECT_FLOAT_EQ(survival.reserved(), 1);
  GameControl parent;
  survival.create_controls(parent);
  EXPECT_FLOAT_EQ(survival.clock()->get_time(), 80);
  EXPECT_EQ(testing_support::board_to_text(survival.board()),
            testing_support::board_to_text(level.board()));
}

}  // namespace

// The game state: locations and their completion, progress, levels, the clock, local bonuses.
#include "petalis/session/GameState.h"

#include <gtest/gtest.h>

#include <set>

#include "petalis/board/Bonus.h"
#include "petalis/board/GameError.h"
#include "petalis/board/LevelData.h"
#include "petalis/session/GameFileSlot.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/Level.h"
#include "petalis/session/PlayerFile.h"
#include "petalis/session/UsersManager.h"
#include "support/petalis/session/GameWorld.h"
#include "vorna/stream_bytes_fixture.h"

namespace {

using namespace vorna::petalis;
using Names = std::set<std::string>;

class GameStateTest : public session_test::SessionTest {
 protected:
  GameState game_{"adventure"};
};

TEST_F(GameStateTest, ClosingAllEmptiesTheOpenLocations) {
  // Names opened here need not be locations in the game's data.
  for (const char* name : {"all", "x", "y"}) game_.open_location(name);
  game_.close_location("x");
  EXPECT_EQ(game_.open_locations(), (Names{"all", "y"}));
  // Closing "all" empties the whole set, not only an entry of that name.
  game_.close_location("all");
  EXPECT_TRUE(game_.open_locations().empty());
}

TEST_F(GameStateTest, ProgressCountsWonLevels) {
  EXPECT_EQ(game_.location_progress("prehistory"), 0);
  // Each call counts one won level for that location alone; a location never advanced reads 0.
  game_.advance_location("prehistory");
  game_.advance_location("prehistory");
  EXPECT_EQ(game_.location_progress("prehistory"), 2);
  EXPECT_EQ(game_.location_progress("forest"), 0);
}

TEST_F(GameStateTest, CompletingALocationAppliesItsListsAndPrizes) {
  for (const char* name : {"prehistory", "x"}) game_.open_location(name);
  // The prize below takes this 7 to 37, so completing "prehistory" gives 30 gold.
  game_.stat().set_gold(7);
  game_.complete_location("prehistory");
  // The completed location closes and "forest" opens, while "x" stays untouched.
  EXPECT_EQ(game_.open_locations(), (Names{"forest", "x"}));
  // "sea" and "sky" are only queued here, in order; they open when open_pending_locations is
  // called.
  EXPECT_EQ(game_.pending_opens(), (std::vector<std::string>{"sea", "sky"}));
  EXPECT_TRUE(game_.bonus_registry().is_enabled("cut"));
  EXPECT_TRUE(game_.new_bonus());
  EXPECT_EQ(game_.stat().gold(), 37);
  EXPECT_EQ(game_.enabled_local_bonuses(), Names{"bomb"});
  EXPECT_TRUE(game_.open_pending_locations());
  EXPECT_EQ(game_.open_locations(), (Names{"forest", "sea", "sky", "x"}));
  // The queue is emptied by the first call, so a second call finds nothing to open and returns
  // false.
  EXPECT_FALSE(game_.open_pending_locations());
  // "disable" holding "all" and "enable" two names leaves exactly those two.
  game_.complete_location("forest");
  EXPECT_EQ(game_.open_locations(), (Names{"a", "b"}));
  // An unknown location raises GameError instead of being ignored.
  EXPECT_THROW(game_.complete_location("nowhere"), GameError);
}

// "prehistory" enables "cut", which the player already holds, and gives one as a prize: the shown
// share goes back to 0 while the charges (two held, one won) and the pieces gathered stay.
TEST_F(GameStateTest, EnablingAHeldBonusAgainResetsItsShownShareOnly) {
  const CutBonus cut;
  Bonuses& stock = game_.bonuses();
  stock.add_count(cut, 2);
  stock.add_charge(cut);
  // The charge must leave a nonzero share, or the reset checked below would prove nothing.
  ASSERT_GT(stock.stock().at("cut").fraction, 0);
  const int progress = stock.progress("cut");
  game_.complete_location("prehistory");
  EXPECT_FLOAT_EQ(stock.stock().at("cut").fraction, 0);
  // 3 is the two charges added above plus the one won as the prize.
  EXPECT_EQ(stock.stock().at("cut").count, 3);
  EXPECT_EQ(stock.progress("cut"), progress);
}

TEST_F(GameStateTest, CompletingUnlocksTheModeAndSaves) {
  // The session runs without the argument its constructor takes, and the user is created inside
  // the test's session world.
  GameSession session(nullptr);
  boost::shared_ptr<User> ann = session.users().create_user("Ann");
  session.set_user(ann);
  session.start_adventure();
  session.game_state()->complete_location("forest");
  // Completing "forest" turns on the user's survival mode.
  EXPECT_TRUE(ann->is_survival_enabled());
  // A fresh slot reads the save from the user's folder, so "a" and "b" here show that the
  // completion was written to disk.
  GameFileSlot slot(ann->folder(), nullptr);
  ASSERT_TRUE(slot.load("adventure"));
  EXPECT_EQ(slot.state()->open_locations(), (Names{"a", "b"}));
}

TEST_F(GameStateTest, StartingLevels) {
  EXPECT_TRUE(game_.start_level("prehistory", 1));
  ASSERT_TRUE(game_.current_level());
  EXPECT_EQ(game_.current_level()->location_name(), "prehistory");
  EXPECT_EQ(game_.current_level()->index(), 1);
  // A failed start does not keep the level started before; current_level is empty afterwards.
  EXPECT_FALSE(game_.start_level("prehistory", 2));
  EXPECT_FALSE(game_.current_level());
  // "odd" exists but is not a kind this game has, so the call returns false; "nowhere" below
  // throws instead.
  EXPECT_FALSE(game_.start_level("odd", 0));  // a kind this game does not have
  EXPECT_FALSE(game_.start_level("prehistory", -1));
  EXPECT_THROW(game_.start_level("nowhere", 0), GameError);
  EXPECT_TRUE(game_.start_level("prehistory", 0));
  game_.drop_level();
  EXPECT_FALSE(game_.current_level());
}

TEST_F(GameStateTest, PausedGameDoesNotMove) {
  ASSERT_TRUE(game_.start_level("prehistory", 0));
  game_.set_paused(true);
  // While paused, update adds nothing to the game's time.
  game_.update(0.5f);
  EXPECT_EQ(game_.stat().time(), 0);
  game_.resume();
  // After resume the same half second is counted.
  game_.update(0.5f);
  EXPECT_FLOAT_EQ(game_.stat().time(), 0.5f);
}

TEST_F(GameStateTest, LocalBonuses) {
  GameState survival("survival");
  // A survival game allows the bomb even with no level running.
  EXPECT_TRUE(survival.is_bonus_enabled("bomb"));
  EXPECT_FALSE(game_.is_bonus_enabled("bomb"));  // no level
  ASSERT_TRUE(game_.start_level("prehistory", 0));
  EXPECT_FALSE(game_.is_bonus_enabled("bomb"));
  game_.enable_local_bonus("bomb");
  EXPECT_TRUE(game_.is_bonus_enabled("bomb"));
  // Enabling one local bonus leaves the others off.
  EXPECT_FALSE(game_.is_bonus_enabled("x2"));
  ASSERT_TRUE(game_.start_level("denied", 0));
  // Starting another level drops the bomb enabled for the level before it.
  EXPECT_FALSE(game_.is_bonus_enabled("bomb"));
  // The survival game allows every local bonus, denied or not.
  ASSERT_TRUE(survival.start_level("survival", 0));
  EXPECT_TRUE(survival.is_bonus_enabled("bomb"));
}

TEST_F(GameStateTest, ReadingAGameWithoutLevelDropsTheRunningOne) {
  GameState saved("adventure");
  saved.set_map_position({40, 50});
  const std::string bytes = player_file_bytes([&](vorna::io::OStream& out) { saved.write(out); });
  ASSERT_TRUE(game_.start_level("prehistory", 0));
  stream_test::MemoryIn in(bytes, vorna::io::Stream::kSavedDataMask);
  // The header is read off first, so GameState::read starts at the game's own bytes.
  in.stream.read_header();
  game_.read(in.stream);
  // The saved game had no level, so reading it drops the level that was running instead of keeping
  // it.
  EXPECT_FALSE(game_.current_level());
  EXPECT_EQ(game_.map_position(), (vorna::math::Point2<int>{40, 50}));
}

}  // namespace

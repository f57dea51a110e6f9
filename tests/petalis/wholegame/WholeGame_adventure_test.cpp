// The adventure played through the game's own screens, with the pointer and the keys only: a new
// player starts a game from the main menu, reads the start location's pages, is led through the
// first tutorial by its balloons, and wins the first levels with a bot's moves made as clicks on
// the board's triangles, back on the map after each.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "petalis/map/GlobalMapScreen.h"
#include "petalis/map/MapControls.h"
#include "petalis/map/StartLocationScreen.h"
#include "petalis/screens/GameScreen.h"
#include "petalis/screens/MainMenuScreen.h"
#include "petalis/screens/UserScreens.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "platform/MessageBox.h"
#include "support/petalis/wholegame/WholeGame.h"
#include "vorna/tindra/gui/ImagePushButton.h"
#include "vorna/tindra/gui/StringButton.h"

namespace {

using namespace vorna::petalis;
using testing_support::Hands;
using testing_support::Script;
using testing_support::through_the_first_tutorial;
using testing_support::top_as;

GameSession& session() { return *GameSession::current(); }
GameState* game() { return GameSession::current() ? session().game_state() : nullptr; }

// After a won level its finish effect plays and the screen waits for a key: a key now and then
// until the map is on top again, the location one level further.
void back_on_the_map(Script& script, const std::string& location, int progress) {
  script.add(
      "the map with " + location + " at " + std::to_string(progress),
      [location, progress, updates = 0](App& app) mutable {
        if (top_as<GlobalMapScreen>(app)) {
          EXPECT_EQ(game()->location_progress(location), progress);
          return true;
        }
        if (++updates % 40 == 0) Hands(app).key(uintptr_t(platform::VK_RETURN));
        return false;
      },
      6000);
}

// A new player reads the story and follows the first tutorial in the first location, in a
// software window of the game's size, the game played ten times faster than the clock. Each
// level is dealt from a known seed, given with the click on its location: the steps the map's
// stars take before it (and draw numbers for) follow how much time the loop got, so an unseeded
// level dealt a different board in each run, some of them cascading for minutes of play.
class WholeGameAdventure : public testing_support::WholeGameFixture {
 protected:
  void SetUp() override {
    WholeGameFixture::SetUp();
    if (IsSkipped()) return;
    software_window();
    clock_speed = 10;
  }
};

// The first level is the first tutorial's: the moves the tutorial asks for, then the bot plays
// on through the pointer until the level is won (the tutorial's moves alone do not win it: the
// player plays on by themselves), and the map comes back with the location one level further.
TEST_F(WholeGameAdventure, ANewPlayerReadsTheStoryAndFollowsTheFirstTutorialBackToTheMap) {
  Script script;
  through_the_first_tutorial(script, 1);
  std::string ending;
  testing_support::play_the_level(script, "the tutorial's level played", ending);
  back_on_the_map(script, "fairy_wood", 1);
  EXPECT_EQ(play(script), 0);
  EXPECT_EQ(script.failure, "");
  EXPECT_TRUE(script.finished()) << script.progress();
  EXPECT_EQ(ending.substr(0, 4), "won ") << ending;
  EXPECT_GE(std::atoi(ending.substr(ending.rfind(' ', ending.size() - 7) + 1).c_str()), 1)
      << "the moves after the tutorial's: " << ending;
  EXPECT_TRUE(platform::headless_message_box().requests().empty());
}

// The next levels of the first location, each won by the bot through the pointer.
TEST_F(WholeGameAdventure, TheNextLevelsAreWonThroughThePointer) {
  Script script;
  through_the_first_tutorial(script, 1);
  std::string tutorial_level;
  testing_support::play_the_level(script, "the tutorial's level played", tutorial_level);
  back_on_the_map(script, "fairy_wood", 1);
  std::array<std::string, 2> endings;
  for (int level = 1; level <= 2; ++level) {
    choose_location(script, "fairy_wood", uint32_t(level));
    testing_support::play_the_level(script, "level " + std::to_string(level) + " played",
                                    endings[size_t(level - 1)]);
    back_on_the_map(script, "fairy_wood", level + 1);
  }
  EXPECT_EQ(play(script), 0);
  EXPECT_EQ(script.failure, "");
  EXPECT_TRUE(script.finished()) << script.progress();
  for (const std::string& ending : endings) EXPECT_EQ(ending.substr(0, 4), "won ") << ending;
}

}  // namespace

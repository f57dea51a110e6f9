// Survival played through the game's own screens to its end: a new player starts it from the
// main menu, reads its tutorial, plays (a player who wants to lose: turns that make no runs,
// through ill flowers so that they die, yes to turning them), and the level fails by its own
// rule, the dead flowers reaching the limit well before the clock runs out; the game-over
// screen shows and is closed with Return, the result is recorded and the main menu shows it in
// its score pop-up.
#include <gtest/gtest.h>

#include <string>

#include "petalis/screens/GameScreen.h"
#include "petalis/screens/HighScoresScreen.h"
#include "petalis/screens/InGameScreens.h"
#include "petalis/screens/MainMenuScreen.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/Level.h"
#include "petalis/session/SurvivalLevel.h"
#include "platform/MessageBox.h"
#include "support/petalis/LevelBot.h"
#include "support/petalis/wholegame/WholeGame.h"
#include "vorna/tindra/gui/StringButton.h"

namespace {

using namespace vorna::petalis;
using testing_support::BoardPlayer;
using testing_support::Hands;
using testing_support::Script;
using testing_support::top_as;

class WholeGameSurvival : public testing_support::WholeGameFixture {};

TEST_F(WholeGameSurvival, AFailedSurvivalGameEndsOnGameOverAndItsResultShowsOnTheMenu) {
  software_window();
  configure("debug/@survival_always_enabled", true);
  clock_speed = 10;
  Script script;
  testing_support::name_a_new_player(script);
  script.when(
      "Survival on the main menu", [](App& app) { return top_as<MainMenuScreen>(app) != nullptr; },
      [](App& app) { Hands(app).click(top_as<MainMenuScreen>(app)->survival_button()); });
  std::string ending;
  // The level as it failed: its dead flowers, their limit and the time left on its clock.
  int dead = -1;
  int dead_limit = -1;
  float time_left = -1;
  script.add(
      "survival played",
      [player = BoardPlayer(600, testing_support::choose_losing_turn), &ending, &dead, &dead_limit,
       &time_left](App& app) mutable {
        if (!player(app)) return false;
        ending = player.ending;
        if (auto* level = dynamic_cast<SurvivalLevel*>(GameSession::current()->current_level())) {
          dead = level->dead_count();
          dead_limit = level->dead_limit();
          time_left = level->time_left();
        }
        return true;
      },
      6000);
  script.after(
      "the game-over screen", 200, [](App& app) { return top_as<GameOverScreen>(app) != nullptr; },
      [](App& app) {
        EXPECT_TRUE(testing_support::frame_matches(app, "game_over"));
        Hands(app).key(uintptr_t(platform::VK_RETURN));
      });
  std::string shown_mode;
  int shown_points = -2;
  script.when(
      "the menu's score pop-up", [](App& app) { return top_as<HighScoresScreen>(app) != nullptr; },
      [&](App& app) {
        shown_mode = top_as<HighScoresScreen>(app)->mode();
        shown_points = top_as<HighScoresScreen>(app)->points();
      });
  // The pop-up takes Return once it has arrived: Return now and then until the menu is on top.
  script.add("the main menu again", [updates = 0](App& app) mutable {
    if (top_as<MainMenuScreen>(app)) return true;
    if (++updates % 40 == 0) Hands(app).key(uintptr_t(platform::VK_RETURN));
    return false;
  });
  EXPECT_EQ(play(script), 0);
  EXPECT_EQ(script.failure, "");
  EXPECT_TRUE(script.finished()) << script.progress();
  EXPECT_EQ(ending, "failed");
  EXPECT_GT(dead_limit, 0);
  EXPECT_GE(dead, dead_limit) << "lost by its dead flowers";
  EXPECT_GT(time_left, 0) << "before the clock ran out";
  EXPECT_EQ(shown_mode, "survival");
  // The player made no runs: the result is the game's zero score.
  EXPECT_EQ(shown_points, 0);
  EXPECT_TRUE(platform::headless_message_box().requests().empty());
}

}  // namespace

// Survival played through the game's own screens to its end: a new player starts it from the
// main menu, reads its tutorial, plays (a player who wants to lose: turns that make no runs,
// yes to turning ill flowers), and the level fails (the developer key's failure, so the test
// need not wait out the survival clock); the game-over screen shows and is closed with Return,
// the result is recorded and the main menu shows it in its score pop-up.
#include <gtest/gtest.h>

#include <string>

#include "petalis/screens/GameScreen.h"
#include "petalis/screens/HighScoresScreen.h"
#include "petalis/screens/InGameScreens.h"
#include "petalis/screens/MainMenuScreen.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/Level.h"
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
  script.add(
      "survival played",
      [player = BoardPlayer(600, testing_support::choose_losing_turn), &ending,
       played = 0](App& app) mutable {
        if (player(app)) {
          ending = player.ending;
          return true;
        }
        // A while of play once the level runs, then the developer key's failure.
        GameScreen* screen = GameSession::current()->game_screen();
        if (screen && top_as<GameScreen>(app) && ++played == 300) screen->force_fail();
        return false;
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
  EXPECT_EQ(shown_mode, "survival");
  // The player made no runs: the result is the game's zero score.
  EXPECT_EQ(shown_points, 0);
  EXPECT_TRUE(platform::headless_message_box().requests().empty());
}

}  // namespace

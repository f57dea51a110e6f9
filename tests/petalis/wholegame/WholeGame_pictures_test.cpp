// Golden pictures of whole screens on the software path: the main menu once its fade-in is over,
// the adventure map after the start location's story, a running level (the first fairy level,
// started directly) once its board has come to rest, and its level-complete effect (the
// developer key's win). The game-over screen's picture is taken by the survival test. Everything
// moves on by the game's fixed step and the seeded randomness, so the same updates draw the same
// pictures.
#include <gtest/gtest.h>

#include "petalis/map/GlobalMapScreen.h"
#include "petalis/screens/GameScreen.h"
#include "petalis/screens/MainMenuScreen.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/Level.h"
#include "support/petalis/LevelBot.h"
#include "support/petalis/wholegame/WholeGame.h"

namespace {

using namespace vorna::petalis;
using testing_support::frame_matches;
using testing_support::Hands;
using testing_support::Script;
using testing_support::top_as;

class WholeGamePictures : public testing_support::WholeGameFixture {};

TEST_F(WholeGamePictures, TheMainMenuTheMapAndARunningLevelLookAsRecorded) {
  software_window();
  Script script;
  testing_support::name_a_new_player(script);
  script.after(
      "the main menu's picture", 300,
      [](App& app) { return top_as<MainMenuScreen>(app) != nullptr; },
      [](App& app) {
        EXPECT_TRUE(frame_matches(app, "main_menu"));
        Hands(app).click(top_as<MainMenuScreen>(app)->play_button());
      });
  testing_support::read_the_story(script);
  script.after(
      "the map's picture", 300, [](App& app) { return top_as<GlobalMapScreen>(app) != nullptr; },
      // The stars over the open locations twinkle with the frames drawn, which the updates do
      // not fix: a few per cent of the picture may differ.
      [](App& app) {
        EXPECT_TRUE(frame_matches(app, "map", {8, 0.03}));
      });
  testing_support::start_level_directly(script, "brook", 0);
  script.after(
      "the level's picture", 1500,
      [](App& app) {
        Level* level = GameSession::current()->current_level();
        return top_as<GameScreen>(app) && level && level->board_manager() &&
               testing_support::board_still(*level);
      },
      [](App& app) {
        EXPECT_TRUE(frame_matches(app, "level"));
        // The developer key's win: the level-complete effect.
        GameSession::current()->game_screen()->force_win();
      });
  script.after(
      "the level-complete picture", 150,
      [](App&) { return GameSession::current()->game_screen()->won(); },
      // The menu button slides out and the decor fades by the screens' own steps, which follow
      // the clock's time between the updates the script counts: a few per cent may differ.
      [](App& app) {
        EXPECT_TRUE(frame_matches(app, "level_complete", {8, 0.03}));
      });
  EXPECT_EQ(play(script), 0);
  EXPECT_EQ(script.failure, "");
  EXPECT_TRUE(script.finished()) << script.progress();
}

}  // namespace

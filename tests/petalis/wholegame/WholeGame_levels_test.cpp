// A level of each kind the board player plays, from the game's own data set, started directly by
// the test's switch (the location opened and moved on to the level) and played through the
// pointer to its end: the level that runs is of the kind named, it is won, its finish effect
// plays, and the map comes back with the location one level further. Each kind is a suite of its
// own, so that they run side by side. A failed level is played again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <typeinfo>

#include "petalis/board/LevelData.h"
#include "petalis/map/GlobalMapScreen.h"
#include "petalis/screens/GameScreen.h"
#include "petalis/screens/MessageScreens.h"
#include "petalis/session/ClearingLevels.h"
#include "petalis/session/FindPairsLevel.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameState.h"
#include "petalis/session/GatherFlowersLevel.h"
#include "petalis/session/Level.h"
#include "petalis/session/PuzzleLevel.h"
#include "petalis/session/ShootFlowersLevel.h"
#include "platform/MessageBox.h"
#include "support/petalis/wholegame/WholeGame.h"

namespace {

using namespace vorna::petalis;
using testing_support::BoardPlayer;
using testing_support::Hands;
using testing_support::Script;
using testing_support::top_as;

struct LevelCase {
  const char* kind;
  const char* location;
  int index;
  // The class of the level the kind makes.
  const std::type_info& type;
};

class WholeGameLevel : public testing_support::WholeGameFixture {
 protected:
  void play_level(const LevelCase& c) {
    SCOPED_TRACE(std::string(c.kind) + ": " + c.location + " " + std::to_string(c.index));
    software_window();
    clock_speed = 10;
    Script script;
    start_a_new_game(script);
    read_the_story(script);
    start_level_directly(script, c.location, c.index);
    std::string ending;
    // What the level that runs is: its description's kind and its class.
    std::string kind;
    std::string type;
    script.add(
        "the level played",
        [player = BoardPlayer(600), &ending, &kind, &type](App& app) mutable {
          const GameSession* session = GameSession::current();
          if (const Level* level = session ? session->current_level() : nullptr;
              level && kind.empty()) {
            kind = level->description().mode;
            type = typeid(*level).name();
          }
          if (!player(app)) return false;
          ending = player.ending + " after " + std::to_string(player.moves) + " moves";
          return true;
        },
        30000);
    int progress = -1;
    script.add(
        "the map again",
        [&progress, location = std::string(c.location), updates = 0](App& app) mutable {
          if (top_as<GlobalMapScreen>(app)) {
            progress = GameSession::current()->game_state()->location_progress(location);
            return true;
          }
          // The finished level waits for a key.
          if (++updates % 40 == 0) Hands(app).key(uintptr_t(platform::VK_RETURN));
          return false;
        },
        6000);
    const testing_support::KeyPathTexts keys;
    EXPECT_EQ(play(script), 0);
    EXPECT_TRUE(keys.empty()) << "key paths shown as texts:" << keys.listed();
    EXPECT_EQ(script.failure, "");
    EXPECT_TRUE(script.finished()) << script.progress();
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(type, c.type.name());
    EXPECT_EQ(ending.substr(0, 4), "won ") << ending;
    EXPECT_EQ(progress, c.index + 1);
    EXPECT_TRUE(platform::headless_message_box().requests().empty());
    // Every sound the level played was in the data set: nothing was written beside the
    // program (the test's folder holds the program's data), not even for a missing sound.
    EXPECT_FALSE(std::filesystem::exists(mData.file("data")));
  }
};

class WholeGameLevelGather : public WholeGameLevel {};
class WholeGameLevelWeed : public WholeGameLevel {};
class WholeGameLevelWeb : public WholeGameLevel {};
class WholeGameLevelFairy : public WholeGameLevel {};
class WholeGameLevelShoot : public WholeGameLevel {};
class WholeGameLevelPuzzle : public WholeGameLevel {};
class WholeGameLevelPairs : public WholeGameLevel {};

TEST_F(WholeGameLevelGather, AGatheringLevelIsWonThroughThePointer) {
  play_level({"gather_flowers", "fairy_wood", 1, typeid(GatherFlowersLevel)});
}
TEST_F(WholeGameLevelWeed, AWeedLevelIsWonThroughThePointer) {
  play_level({"clear_weed", "fairy_wood", 2, typeid(ClearWeedLevel)});
}
TEST_F(WholeGameLevelWeb, AWebLevelIsWonThroughThePointer) {
  play_level({"clear_web", "fairy_wood", 4, typeid(ClearWebLevel)});
}
TEST_F(WholeGameLevelFairy, AFairyLevelIsWonThroughThePointer) {
  play_level({"fairy", "brook", 0, typeid(FairyLevel)});
}
// The shortest of each of the other kinds: the first shooting gallery (twelve flowers of one
// kind), the four-kind puzzle and the memory game of sixteen spots.
TEST_F(WholeGameLevelShoot, AShootingLevelIsWonByClicksOnTheFallingFlowers) {
  play_level({"shoot_flowers", "meadow", 0, typeid(ShootFlowersLevel)});
}
TEST_F(WholeGameLevelPuzzle, APuzzleIsWonThroughThePointer) {
  play_level({"puzzle", "meadow", 1, typeid(PuzzleLevel)});
}
TEST_F(WholeGameLevelPairs, AMemoryGameIsWonByClicksOnItsSpots) {
  play_level({"find_pairs", "meadow", 3, typeid(FindPairsLevel)});
}

// A new player offered the cut bonus meets its tip at the bonus bar as the board arrives; the
// game waits until the player clicks the tip away, then the board takes turns again (the level
// may even be won by them).
class WholeGameLevelBonusTip : public testing_support::WholeGameFixture {};

TEST_F(WholeGameLevelBonusTip, TheCutTipShowsOnceAndTheBoardPlaysAfterItsClose) {
  software_window();
  clock_speed = 10;
  Script script;
  start_a_new_game(script);
  read_the_story(script);
  script.when(
      "the cut bonus is offered", [](App& app) { return top_as<GlobalMapScreen>(app) != nullptr; },
      [](App&) { GameSession::current()->game_state()->bonus_registry().enable("cut"); });
  start_level_directly(script, "fairy_wood", 1);
  std::string tip;
  script.add("the tip shows", [&tip](App&) {
    GameScreen* screen = GameSession::current()->game_screen();
    if (!screen || !screen->bonus_tips().is_showing()) return false;
    tip = screen->bonus_tips().tip_text();
    return true;
  });
  int moves = 0;
  script.add(
      "a few turns",
      [player = BoardPlayer(4), &moves](App& app) mutable {
        if (!player(app)) return false;
        moves = player.moves;
        return true;
      },
      20000);
  bool shown = false;
  bool showing = true;
  script.add("the tip is gone", [&shown, &showing](App&) {
    GameSession& session = *GameSession::current();
    shown = session.current_user()->has_shown("cut_bonus");
    showing = session.game_screen()->bonus_tips().is_showing();
    return true;
  });
  EXPECT_EQ(play(script), 0);
  EXPECT_EQ(script.failure, "");
  EXPECT_TRUE(script.finished()) << script.progress();
  EXPECT_EQ(tip, "root/tutorial/@select_bonus_cut");
  EXPECT_GT(moves, 0);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(showing);
}

// A failed adventure level (the developer key's failure) asks whether to play it again; yes
// starts it afresh on a new level screen, with the location where it was.
class WholeGameLevelRetry : public testing_support::WholeGameFixture {};

TEST_F(WholeGameLevelRetry, AFailedLevelIsPlayedAgainFromTheStart) {
  software_window();
  clock_speed = 10;
  Script script;
  start_a_new_game(script);
  read_the_story(script);
  start_level_directly(script, "fairy_wood", 2);
  const Level* failed_level = nullptr;
  script.add("the level fails", [&failed_level, played = 0](App& app) mutable {
    GameScreen* screen = GameSession::current()->game_screen();
    Level* level = GameSession::current()->current_level();
    if (!screen || !level) return false;
    if (!top_as<GameScreen>(app)) {
      if (++played % 20 == 0) testing_support::answer_pop_up(app);
      return false;
    }
    if (++played < 300) return false;
    failed_level = level;
    screen->force_fail();
    return true;
  });
  // The question takes its answer once it has arrived: yes now and then until the level runs
  // again.
  std::string again;
  script.add(
      "yes to playing it again",
      [&again, asked = false, updates = 0](App& app) mutable {
        GameScreen* screen = GameSession::current()->game_screen();
        Level* level = GameSession::current()->current_level();
        if (!screen || !level) return false;
        if (asked && !top_as<GameScreen>(app) && !top_as<MessageScreen>(app)) {
          // The level's tutorial again, over the fresh level.
          if (++updates % 20 == 0) testing_support::answer_pop_up(app);
          return false;
        }
        if (MessageScreen* question = top_as<MessageScreen>(app)) {
          asked = asked || screen->level_failed_message() == question;
          if (++updates % 20 == 0) Hands(app).click(question->yes_button_control());
          return false;
        }
        if (!asked || !top_as<GameScreen>(app) || screen->failed()) return false;
        again = GameSession::current()->game_state()->location_progress("fairy_wood") == 2 &&
                        !level->is_failed() && level->dead_count() == 0
                    ? "afresh"
                    : "not afresh";
        return true;
      },
      6000);
  EXPECT_EQ(play(script), 0);
  EXPECT_EQ(script.failure, "");
  EXPECT_TRUE(script.finished()) << script.progress();
  EXPECT_NE(failed_level, nullptr);
  EXPECT_EQ(again, "afresh");
  EXPECT_TRUE(platform::headless_message_box().requests().empty());
}

}  // namespace

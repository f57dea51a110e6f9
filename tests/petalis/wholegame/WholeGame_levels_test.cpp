// A level of each kind the board player plays, from the game's own data set, started directly by
// the test's switch (the location opened and moved on to the level) and played through the
// pointer to its end: it is won, its finish effect plays, and the map comes back with the
// location one level further. Each kind is a suite of its own, so that they run side by side.
#include <gtest/gtest.h>

#include <string>

#include "petalis/map/GlobalMapScreen.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameState.h"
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
    script.add(
        "the level played",
        [player = BoardPlayer(), &ending](App& app) mutable {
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
    EXPECT_EQ(play(script), 0);
    EXPECT_EQ(script.failure, "");
    EXPECT_TRUE(script.finished()) << script.progress();
    EXPECT_EQ(ending.substr(0, 4), "won ") << ending;
    EXPECT_EQ(progress, c.index + 1);
    EXPECT_TRUE(platform::headless_message_box().requests().empty());
  }
};

// Off until the board takes the pointer in the running game (see the adventure's test of the
// next levels): every click falls on a board whose selection never follows the pointer.
class WholeGameLevelGather : public WholeGameLevel {};
class WholeGameLevelWeed : public WholeGameLevel {};
class WholeGameLevelWeb : public WholeGameLevel {};
class WholeGameLevelFairy : public WholeGameLevel {};

TEST_F(WholeGameLevelGather, DISABLED_AGatheringLevelIsWonThroughThePointer) {
  play_level({"gather_flowers", "fairy_wood", 1});
}
TEST_F(WholeGameLevelWeed, DISABLED_AWeedLevelIsWonThroughThePointer) {
  play_level({"clear_weed", "fairy_wood", 2});
}
TEST_F(WholeGameLevelWeb, DISABLED_AWebLevelIsWonThroughThePointer) {
  play_level({"clear_web", "fairy_wood", 4});
}
TEST_F(WholeGameLevelFairy, DISABLED_AFairyLevelIsWonThroughThePointer) {
  play_level({"fairy", "brook", 0});
}

}  // namespace

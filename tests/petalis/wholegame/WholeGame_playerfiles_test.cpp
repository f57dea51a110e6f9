// The players' files in the whole game under everyday mishaps: a disk that is full from the start
// and a saved game that cannot be read when the player continues it. The player hears of each in
// the game's own message box, and plays on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "petalis/screens/MainMenuScreen.h"
#include "petalis/screens/MessageScreens.h"
#include "petalis/session/GameFileSlot.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/User.h"
#include "platform/Text.h"
#include "support/petalis/wholegame/WholeGame.h"
#include "support/platform/FileFaults.h"
#include "vorna/tindra/gui/TextSpot.h"

namespace {

using namespace vorna::petalis;
using testing_support::Hands;
using testing_support::Script;
using testing_support::top_as;
namespace fs = std::filesystem;

class WholeGamePlayerFiles : public testing_support::WholeGameFixture {};

// The text of the message box on top, or "" when there is none.
std::string message_on_top(App& app) {
  auto* box = top_as<MessageScreen>(app);
  return box ? platform::wide_to_utf8(box->text_spot().text()) : std::string();
}

// A step that waits for the message box whose text starts so, keeps its text and answers OK;
// the box takes clicks once it has come in.
void answer_message(Script& script, const std::string& start, std::string* shown) {
  script.add("the message \"" + start + "\"", [start, shown, updates = 0](App& app) mutable {
    const std::string text = message_on_top(app);
    if (text.rfind(start, 0) == 0) {
      *shown = text;
      if (++updates % 50 == 0) Hands(app).click(top_as<MessageScreen>(app)->ok_button_control());
      return false;
    }
    return !shown->empty();
  });
}

// With the disk full from the start, the new player's list is the first save to fail: the player
// is told once, with the system's reason, and plays on; the saves that fail after it (the last
// player's name, the high-score table of the new game) say nothing more.
TEST_F(WholeGamePlayerFiles, ProgressThatCannotBeSavedIsToldOnceARun) {
  software_window();
  auto full = testing_support::ScopedFileFaults::failing_writes("/profiles/");
  std::string shown;
  bool told_again = false;
  Script script;
  testing_support::name_a_new_player(script);
  answer_message(script, "Your progress could not be saved", &shown);
  script.when(
      "Play on the main menu",
      [&told_again](App& app) {
        told_again = told_again || !message_on_top(app).empty();
        return top_as<MainMenuScreen>(app) != nullptr;
      },
      [](App& app) { Hands(app).click(top_as<MainMenuScreen>(app)->play_button()); });
  script.add("the new game", [&told_again, updates = 0](App& app) mutable {
    told_again = told_again || !message_on_top(app).empty();
    return GameSession::current()->has_game() && ++updates > 200;
  });
  EXPECT_EQ(play(script), 0);
  EXPECT_EQ(script.failure, "");
  EXPECT_NE(shown.find("(No space left on device)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("users.id"), std::string::npos) << shown;
  EXPECT_FALSE(told_again);
}

// A saved game damaged between two runs: "continue" sets it aside, says where it was kept, and
// the player is back on the main menu, where a new game can start.
TEST_F(WholeGamePlayerFiles, AContinuedGameThatCannotBeReadIsSetAsideAndSaid) {
  software_window();
  std::string folder;
  {
    Script script;
    testing_support::name_a_new_player(script);
    script.when(
        "the main menu", [](App& app) { return top_as<MainMenuScreen>(app) != nullptr; },
        [&folder](App&) { folder = GameSession::current()->current_user()->folder(); });
    EXPECT_EQ(play(script), 0);
    EXPECT_EQ(script.failure, "");
  }
  ASSERT_FALSE(folder.empty());
  const std::string game = GameFileSlot::path(folder, "adventure");
  mData.write(fs::relative(game, mData.path()).string(), "not a saved game");

  forget_found_paths();
  std::string shown;
  Script script;
  testing_support::play_until_asked_to_continue(script);
  // The question takes clicks once it has come in.
  script.add("continue the saved game", [updates = 0](App& app) mutable {
    if (!message_on_top(app).empty()) return true;
    if (auto* question = top_as<NewOrContinueGameScreen>(app); question && ++updates % 50 == 0)
      Hands(app).click(question->continue_button());
    return false;
  });
  answer_message(script, "Your saved game could not be read", &shown);
  script.add("the main menu again", [](App& app) {
    return top_as<MainMenuScreen>(app) != nullptr && !GameSession::current()->has_game();
  });
  EXPECT_EQ(play(script), 0);
  EXPECT_EQ(script.failure, "");
  EXPECT_NE(shown.find(game + ".bad"), std::string::npos) << shown;
  EXPECT_EQ(testing_support::TempDir::read(game + ".bad"), "not a saved game");
  EXPECT_FALSE(fs::exists(game));
}

}  // namespace

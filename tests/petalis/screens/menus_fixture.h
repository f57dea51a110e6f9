#pragma once
// The game's application (not started) with a game session whose players, saved games and
// high-score tables live in a temporary profiles folder, over a main skin whose content the test
// gives. Every font key the menus read is the fixture's fixed-width font, except the score
// tables' "root/highscores/font", which is a second one so that its drawing can be told apart;
// the in-game icon is a 16 by 12 picture. The temporary folder is the working folder, so
// whatever the buttons' sounds write stays in it.
#include <memory>
#include <string>
#include <vector>

#include "lark/graphics/MemoryImage.h"
#include "petalis/screens/screens_fixture.h"
#include "petalis/session/GamePaths.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/HighScoresData.h"
#include "petalis/session/UsersManager.h"
#include "support/platform/TempDir.h"

namespace screens_test {

class MenusFixture : public GameScreensFixture {
 public:
  explicit MenusFixture(const std::string& skin_content)
      : GameScreensFixture(skin_content), working_folder(dir.path()) {
    vorna::petalis::set_profiles_dir(profiles());
    for (const char* key : {"root/title/font", "root/header/font", "root/fonts/headers",
                            "root/select_user/list_box/font", "root/loading/font",
                            "root/adventure_complete_screen/table/font", "root/message_screen/font",
                            "root/new_user/edit/font"})
      skin.resources.fonts[key] = &font;
    skin.resources.fonts["root/highscores/font"] = &table_font;
    icon.Create(16, 12);
    icon.Clear();
    skin.resources.images["root/highscores/in_game"] = &icon;
    session = std::make_unique<vorna::petalis::GameSession>(app);
  }
  ~MenusFixture() {
    app.screen_system().pop_all_screens();
    app.screen_system().calculate();
    session.reset();
    vorna::petalis::HighScoresData::release_all();
    vorna::petalis::set_profiles_dir("");
  }

  std::string profiles() const { return dir.path().string() + "/profiles"; }
  // Players made through a separate list, as an earlier run would have left them.
  void add_players(const std::vector<std::string>& names, const std::string& last) {
    vorna::petalis::UsersManager earlier(profiles());
    for (const std::string& name : names) earlier.save_user(*earlier.create_user(name));
    if (!last.empty()) earlier.set_last_user(last);
    session = std::make_unique<vorna::petalis::GameSession>(app);
  }

  testing_support::TempDir dir;
  testing_support::ScopedCurrentFolder working_folder;
  testing_support::FixedWidthFont table_font;
  Lark::MemoryImage icon;
  std::unique_ptr<vorna::petalis::GameSession> session;
};

}  // namespace screens_test

// The main menu: what each showing does (the return-to-menu save, the player selection, the
// score pop-up of a finished game, the first fade only with known players), the log-off button,
// the buttons' pop-ups, the exit that empties the stack, and the publisher's address.
#include "petalis/screens/MainMenuScreen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/Widget.h"
#include "lark/widgets/WidgetManager.h"
#include "petalis/screens/HighScoresScreen.h"
#include "petalis/screens/MessageScreens.h"
#include "petalis/screens/UserScreens.h"
#include "petalis/screens/menus_fixture.h"
#include "petalis/session/GameFileSlot.h"
#include "petalis/session/GameState.h"
#include "petalis/session/User.h"
#include "platform/Links.h"
#include "support/petalis/session/GameWorld.h"
#include "vorna/properties/Properties.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/tindra/Input.h"
#include "vorna/tindra/gui/EditBox.h"
#include "vorna/tindra/gui/ImagePushButton.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/StringButton.h"
#include "vorna/tindra/gui/StringPushButton.h"

namespace {

using namespace vorna::petalis;
namespace fs = std::filesystem;

// The log-off button's style names the fixture's font; its label is "Bye %name%".
const char* const kMainMenuScreenSkin =
    "<main_menu><publisher/>"
    "<cursor_menu_star><t0 play_time=\"0.5\"/><t1 play_time=\"0.5\"/>"
    "<t2 play_time=\"0.5\"/><t3 play_time=\"0.5\"/></cursor_menu_star></main_menu>";

class MainMenuTest : public ::testing::Test, public screens_test::MenusFixture {
 protected:
  MainMenuTest() : MenusFixture(kMainMenuScreenSkin) {
    vorna::petalis::set_levels_xml_path(dir.write("levels.xml", session_test::level_file_text()));
    vorna::tindra::skin()->set_text("root/buttons/menu_logoff/@label", L"Bye %name%");
    style_.get_value("normal_font", "font");
  }
  ~MainMenuTest() override {
    screens().pop_all_screens();
    calculate();
    menu_.reset();
    vorna::petalis::set_levels_xml_path("");
  }

  MainMenuScreen& open_menu() {
    menu_ = std::make_unique<MainMenuScreen>(*session);
    screens().push_screen(menu_.get());
    calculate();
    return *menu_;
  }
  std::string logged_in() const {
    return session->current_user() ? session->current_user()->name() : std::string("(none)");
  }
  // One frame as the loop runs it: the screens' calculation, then a drawing of the fader.
  void frame() {
    calculate();
    if (menu_->fader() != nullptr) {
      Lark::MemoryImage target;
      target.Create(4, 4);
      Lark::Graphics g(&target);
      menu_->fader()->on_draw(&g);
    }
  }

  // The log-off button's style in the language properties.
  vorna::tindra::TindraPropertyHolder style_{vorna::tindra::kLangPropertyManagerId,
                                             "root/button_styles/logoff"};
  std::unique_ptr<MainMenuScreen> menu_;
};

// A click: the button is selected (which clicks it) and let go.
void press(vorna::tindra::BasicButton& button) {
  button.set_selected(true);
  button.set_selected(false);
}

// A first start without players: the selection opens with the name entry, no fade plays and the
// log-off button stays hidden until a player is created; then it carries the name, centred.
TEST_F(MainMenuTest, AFirstStartAsksForAPlayerWithoutFading) {
  MainMenuScreen& menu = open_menu();
  auto* select = dynamic_cast<SelectUserScreen*>(menu.popup());
  ASSERT_NE(select, nullptr);
  calculate();
  EXPECT_EQ(menu.fader(), nullptr);
  EXPECT_TRUE(menu.control()->is_visible());
  EXPECT_FALSE(menu.logoff_button().is_visible());
  auto* entry = dynamic_cast<NewUserScreen*>(select->popup());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(screens().top_screen(), entry);

  entry->edit().set_text(L"Ann");
  entry->on_ok();
  for (int i = 0; i < 3; ++i) calculate();
  EXPECT_EQ(screens().top_screen(), &menu);
  EXPECT_EQ(menu.popup(), nullptr) << "the closed selection was let go";
  EXPECT_EQ(logged_in(), "Ann");
  EXPECT_TRUE(menu.logoff_button().is_visible());
  EXPECT_EQ(menu.logoff_button().label(), L"Bye Ann");
  const int width = menu.logoff_button().dimensions().width;
  EXPECT_GT(width, 0);
  EXPECT_EQ(menu.logoff_button().position().x, 400 - width / 2);
  EXPECT_EQ(menu.logoff_button().position().y, 550);
  EXPECT_EQ(menu.zone(5).position(), menu.logoff_button().position());
}

// With known players the last one is logged in at once and the menu fades in over black for a
// second of drawn frames; the trail follows only afterwards.
TEST_F(MainMenuTest, KnownPlayersAreLoggedInAndTheMenuFadesInOnce) {
  add_players({"Ann"}, "Ann");
  MainMenuScreen& menu = open_menu();
  ASSERT_NE(menu.fader(), nullptr);
  EXPECT_FALSE(menu.control()->is_visible());
  calculate();  // the selection logs Ann in and leaves
  calculate();
  EXPECT_EQ(logged_in(), "Ann");
  int frames = 0;
  while (menu.fader() != nullptr && frames < 500) {
    frame();
    ++frames;
  }
  EXPECT_EQ(menu.fader(), nullptr);
  EXPECT_GE(frames, 100) << "one second of 10 ms steps";
  EXPECT_LE(frames, 103);
  EXPECT_TRUE(menu.control()->is_visible());

  // Later showings do not fade.
  menu.on_highscores();
  calculate();
  dynamic_cast<HighScoresScreen*>(menu.popup())->close();
  calculate();
  EXPECT_EQ(menu.fader(), nullptr);
  EXPECT_EQ(menu.popup(), nullptr);
}

// What the loop draws: a still menu alone on top marks nothing, so the loop draws nothing new
// for it; the star trail marks the part of the screen its stars cover while it has any: a
// cursor resting in the window sparkles on, drawn again every update for as long as it rests,
// and the trail fades after the cursor leaves the window; under the scores, which draw only
// what changes, it is drawn again only with them.
TEST_F(MainMenuTest, AStillMenuAloneOnTopDrawsNothingNew) {
  add_players({"Ann"}, "Ann");
  MainMenuScreen& menu = open_menu();
  std::optional<vorna::math::Point2<int>> pointer;
  menu.cursor().set_cursor_source([&pointer] { return pointer; });
  Lark::WidgetManager& manager = *app.mWidgetManager;
  Lark::MemoryImage picture;
  picture.Create(800, 600);
  // One update as the loop runs it; true when it left something to draw (which is then drawn).
  auto update_draws = [&] {
    frame();
    manager.UpdateOnce();
    bool dirty = manager.mDirtyArea.mWidth > 0 && manager.mDirtyArea.mHeight > 0;
    manager.mDirtyArea = Lark::Rect();
    for (Lark::Widget* widget : manager.GetChildren()) {
      dirty = dirty || (widget->mVisible && widget->mDirty);
      widget->mDirty = false;
    }
    // The drawing clears the marks below the top.
    Lark::Graphics g(&picture);
    manager.DrawInto(&g);
    return dirty;
  };
  auto drawn_updates = [&](int updates) {
    int drawn = 0;
    for (int i = 0; i < updates; ++i) drawn += update_draws() ? 1 : 0;
    return drawn;
  };
  // The fade in draws every frame, and ends.
  EXPECT_GE(drawn_updates(150), 100);
  ASSERT_EQ(menu.fader(), nullptr);
  ASSERT_EQ(screens().top_screen(), &menu);
  EXPECT_FALSE(menu.redrawn_each_update());

  EXPECT_EQ(drawn_updates(100), 0) << "a still menu with the pointer outside the window";

  auto move_to = [&](int x, int y) {
    pointer = vorna::math::Point2<int>(x, y);
    screens().input().set_position(*pointer);
    menu.cursor().on_process_event(vorna::tindra::PositionEvent(screens().input(), {0, 0}));
  };
  move_to(300, 200);
  // Longer than a star lives: the resting pointer's new stars keep the trail going.
  EXPECT_EQ(drawn_updates(300), 300) << "a pointer resting in the window sparkles on";
  EXPECT_FALSE(menu.cursor().stars().empty());

  move_to(340, 220);
  update_draws();
  EXPECT_FALSE(menu.cursor().stars().empty());
  pointer.reset();
  int updates = 0;
  while (!menu.cursor().stars().empty() && updates < 1000) {
    EXPECT_TRUE(update_draws()) << "a fading trail is drawn until its last star is gone";
    ++updates;
  }
  EXPECT_TRUE(menu.cursor().stars().empty()) << "the update that erased the last one drew";
  EXPECT_EQ(drawn_updates(100), 0);

  // Under a pop-up that draws only its changes (the scores) the menu is drawn again only with
  // them: once the pop-up has arrived, nothing; alone again, the same.
  menu.on_highscores();
  drawn_updates(100);
  EXPECT_FALSE(menu.redrawn_each_update());
  EXPECT_EQ(drawn_updates(100), 0);
  dynamic_cast<HighScoresScreen*>(menu.popup())->close();
  drawn_updates(3);
  ASSERT_EQ(screens().top_screen(), &menu);
  EXPECT_FALSE(menu.redrawn_each_update());
  EXPECT_EQ(drawn_updates(100), 0);
}

// Each showing: a game that asked for the menu is saved and closed; a finished game's result
// shows its score table before anything else.
TEST_F(MainMenuTest, AShowingSavesAReturningGameAndShowsAFinishedGamesScores) {
  add_players({"Ann"}, "Ann");
  MainMenuScreen& menu = open_menu();
  calculate();
  ASSERT_EQ(logged_in(), "Ann");

  session->start_adventure();
  calculate();
  ASSERT_TRUE(session->has_game());
  session->set_return_to_menu(true);
  screens().pop_screen();  // the map leaves
  calculate();
  EXPECT_FALSE(session->return_to_menu());
  EXPECT_FALSE(session->has_game());
  EXPECT_TRUE(fs::exists(GameFileSlot::path(session->current_user()->folder(), "adventure")));

  session->start_survival();
  calculate();
  session->end_game();
  screens().pop_screen();  // the level screen and the map under it leave, as a game over does
  screens().pop_screen();
  calculate();
  auto* scores = dynamic_cast<HighScoresScreen*>(menu.popup());
  ASSERT_NE(scores, nullptr);
  EXPECT_EQ(screens().top_screen(), scores);
  EXPECT_EQ(scores->mode(), "survival");
  EXPECT_EQ(scores->rank(), 0);
  scores->close();
  calculate();
  EXPECT_EQ(menu.popup(), nullptr) << "shown once";
}

TEST_F(MainMenuTest, ButtonsOpenTheirPopUps) {
  add_players({"Ann"}, "Ann");
  MainMenuScreen& menu = open_menu();
  calculate();
  ASSERT_EQ(logged_in(), "Ann");

  press(menu.survival_button());
  calculate();
  ASSERT_NE(dynamic_cast<MessageScreen*>(menu.popup()), nullptr) << "survival is locked";
  EXPECT_FALSE(session->has_game());
  dynamic_cast<MessageScreen*>(menu.popup())->answer(MessageScreen::ok);
  calculate();

  session->current_user()->enable_mode("survival");
  press(menu.survival_button());
  EXPECT_TRUE(session->has_game());
  EXPECT_EQ(session->game_state()->name(), "survival");
  screens().pop_screen();
  calculate();
  session->close_game();

  press(menu.highscores_button());
  calculate();
  auto* scores = dynamic_cast<HighScoresScreen*>(menu.popup());
  ASSERT_NE(scores, nullptr);
  EXPECT_EQ(scores->mode(), "");
  EXPECT_EQ(scores->rank(), -1);
  EXPECT_EQ(scores->points(), -1);
  scores->on_escape();
  calculate();

  press(menu.play_button());
  EXPECT_TRUE(session->has_game());
  EXPECT_EQ(session->game_state()->name(), "adventure");
}

// Log-off from the button opens the selection at once; from the exit pop-up when it has closed.
// Both leave nobody logged in and the list waiting for a choice.
TEST_F(MainMenuTest, LoggingOffOpensTheSelectionWithoutLoggingInAgain) {
  add_players({"Ann", "Bob"}, "Ann");
  MainMenuScreen& menu = open_menu();
  calculate();
  ASSERT_EQ(logged_in(), "Ann");

  menu.on_logoff();
  calculate();
  EXPECT_EQ(logged_in(), "(none)");
  EXPECT_FALSE(menu.logoff_button().is_visible());
  auto* select = dynamic_cast<SelectUserScreen*>(menu.popup());
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(screens().top_screen(), select);
  select->list().set_selected_index(1);
  select->on_ok();
  calculate();
  ASSERT_EQ(logged_in(), "Bob");

  menu.on_escape();
  calculate();
  auto* exit = dynamic_cast<MenuExitScreen*>(menu.popup());
  ASSERT_NE(exit, nullptr);
  exit->on_logoff();
  calculate();
  EXPECT_EQ(logged_in(), "(none)");
  select = dynamic_cast<SelectUserScreen*>(menu.popup());
  ASSERT_NE(select, nullptr);
  calculate();
  EXPECT_EQ(screens().top_screen(), select) << "no automatic log-in after a log-off";
  EXPECT_EQ(select->list().selected_index(), 1);
}

TEST_F(MainMenuTest, ExitEmptiesTheStack) {
  add_players({"Ann"}, "Ann");
  MainMenuScreen& menu = open_menu();
  calculate();
  press(menu.exit_button());
  calculate();
  auto* exit = dynamic_cast<MenuExitScreen*>(menu.popup());
  ASSERT_NE(exit, nullptr);
  exit->on_exit();
  calculate();
  EXPECT_TRUE(screens().stack_empty());
  EXPECT_TRUE(app.no_screens_left());
}

// The publisher button is always offered; it opens the address of the working folder's
// "website.url" with the desktop's browser, and only an http or https one. A named pipe under
// the name is not waited on: the click opens nothing and the menu goes on.
TEST_F(MainMenuTest, ThePublisherButtonOpensTheWebAddressOfTheShortcutFile) {
  add_players({"Ann"}, "Ann");
  MainMenuScreen& menu = open_menu();
  EXPECT_TRUE(menu.publisher_button().is_visible());
  std::vector<std::string> opened;
  platform::set_link_launcher([&opened](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  struct Case {
    const char* what;
    std::optional<std::string> file;  // none: no file
    const char* opened;               // empty: nothing opened
  };
  const Case cases[] = {
      {"no file", std::nullopt, ""},
      {"a shortcut", "[InternetShortcut]\r\nURL=https://example.invalid/petalis\r\n",
       "https://example.invalid/petalis"},
      {"a mark, other case, spaces and other keys",
       "\xEF\xBB\xBF[internetshortcut]\nIconIndex=0\n  url = http://example.invalid/a?b=c \n",
       "http://example.invalid/a?b=c"},
      {"a file address", "[InternetShortcut]\nURL=file:///etc/passwd\n", ""},
      {"a script address", "[InternetShortcut]\nURL=javascript:alert(1)\n", ""},
      {"an address with a space", "[InternetShortcut]\nURL=https://example.invalid/a b\n", ""},
      {"outside the section", "URL=https://example.invalid/\n[Other]\nURL=https://x.invalid/\n",
       ""},
      {"an empty file", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir.file("website.url"));
    if (c.file) dir.write("website.url", *c.file);
    opened.clear();
    press(menu.publisher_button());
    const std::vector<std::string> expected =
        *c.opened != 0 ? std::vector<std::string>{c.opened} : std::vector<std::string>{};
    EXPECT_EQ(opened, expected);
    EXPECT_TRUE(menu.publisher_button().is_visible());
  }
  fs::remove(dir.file("website.url"));
  ASSERT_EQ(mkfifo(dir.file("website.url").c_str(), 0600), 0);
  opened.clear();
  press(menu.publisher_button());
  EXPECT_TRUE(opened.empty());
  platform::set_link_launcher(nullptr);
}

}  // namespace

// The player screens: who is logged in by itself at a start, the name entry's limits, the
// duplicate check, names outside Latin-1, the list's order and deleting a player.
#include "petalis/screens/UserScreens.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/Widget.h"
#include "lark/widgets/WidgetManager.h"
#include "petalis/common/CommonControls.h"
#include "petalis/screens/MessageScreens.h"
#include "petalis/screens/menus_fixture.h"
#include "petalis/session/User.h"
#include "vorna/tindra/gui/EditBox.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/StringButton.h"
#include "vorna/tindra/gui/TextSpot.h"

namespace {

using namespace vorna::petalis;
namespace fs = std::filesystem;

class UserScreensTest : public ::testing::Test, public screens_test::MenusFixture {
 protected:
  UserScreensTest() : MenusFixture("") {
    vorna::tindra::skin()->set_text("root/delete_confirmation/@text", L"Delete %name%?");
    under_ = std::make_unique<vorna::tindra::BasicScreen>(screens(), std::string());
    screens().push_screen(under_.get());
    calculate();
  }
  ~UserScreensTest() override {
    screens().pop_all_screens();
    calculate();
  }

  // The selection screen pushed as the main menu pushes it, and shown.
  SelectUserScreen& open_selection(bool first_start) {
    select_ = std::make_unique<SelectUserScreen>(*session, first_start);
    screens().push_modal_screen(select_.get());
    calculate();
    return *select_;
  }
  std::string logged_in() const {
    return session->current_user() ? session->current_user()->name() : std::string("(none)");
  }
  std::vector<std::wstring> lines() const {
    std::vector<std::wstring> out;
    for (int i = 0; i < select_->list().line_count(); ++i)
      out.push_back(select_->list().item(unsigned(i)));
    return out;
  }
  NewUserScreen& name_entry() {
    auto* entry = dynamic_cast<NewUserScreen*>(select_->popup());
    EXPECT_NE(entry, nullptr);
    return *entry;
  }

  std::unique_ptr<vorna::tindra::BasicScreen> under_;
  std::unique_ptr<SelectUserScreen> select_;
};

TEST_F(UserScreensTest, AStartLogsInTheLastPlayerOrTheOnlyOne) {
  struct Case {
    const char* name;
    std::vector<std::string> players;
    std::string last;
    std::string expected;  // "(none)": the list stays open
    int selected;
  };
  const Case cases[] = {
      {"one player, not the last one", {"Ann"}, "Bob", "Ann", 0},
      {"several, the last among them", {"Cid", "Ann", "Bob"}, "Bob", "Bob", 1},
      {"several, the last one gone", {"Cid", "Ann"}, "Bob", "(none)", -1},
      {"several, nobody played yet", {"Cid", "Ann"}, "", "(none)", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(profiles());
    add_players(c.players, c.last);
    SelectUserScreen& select = open_selection(true);
    EXPECT_EQ(logged_in(), c.expected);
    EXPECT_EQ(select.list().selected_index(), c.selected);
    const bool closing = c.expected != "(none)";
    EXPECT_EQ(screens().top_screen() == &select, !closing || !screens().commands_empty());
    calculate();
    EXPECT_EQ(screens().contains(&select), !closing);
    if (closing) {
      EXPECT_EQ(session->users().last_user(), c.expected);
    } else {
      EXPECT_FALSE(select.ok_button().is_enabled());
      EXPECT_FALSE(select.delete_button().is_enabled());
    }
    screens().pop_all_screens();
    calculate();
    screens().push_screen(under_.get());
    calculate();
    session->set_user({});
  }
}

// After a log-off the list shows with the last player selected; nothing happens until the
// player confirms, and a second confirmation does nothing more.
TEST_F(UserScreensTest, AfterALogOffTheLastPlayerIsSelectedAndWaitsForOk) {
  add_players({"Bob", "Ann"}, "Bob");
  SelectUserScreen& select = open_selection(false);
  EXPECT_EQ(lines(), (std::vector<std::wstring>{L"Ann", L"Bob"})) << "ascending by name";
  EXPECT_EQ(select.list().selected_index(), 1);
  EXPECT_EQ(logged_in(), "(none)");
  select.list().set_selected_index(0);
  select.on_ok();
  EXPECT_EQ(logged_in(), "Ann");
  session->set_user({});
  select.on_ok();
  EXPECT_EQ(logged_in(), "(none)") << "one log-in per screen";
  EXPECT_EQ(session->users().last_user(), "Ann");
}

// Without players the name entry opens at once, without its arrival effect; cancelling it
// leaves an empty list in which only "new" can be used.
TEST_F(UserScreensTest, AFirstStartAsksForANameAndANewPlayerIsLoggedIn) {
  SelectUserScreen& select = open_selection(true);
  NewUserScreen& entry = name_entry();
  EXPECT_EQ(screens().top_screen(), &entry);
  EXPECT_EQ(entry.create_push_effect(), nullptr);
  entry.on_cancel();
  calculate();
  EXPECT_EQ(screens().top_screen(), &select);
  EXPECT_EQ(select.list().line_count(), 0);
  EXPECT_FALSE(select.ok_button().is_enabled());
  EXPECT_TRUE(select.new_button().is_enabled());

  select.on_new();
  calculate();
  NewUserScreen& second = name_entry();
  EXPECT_NE(second.create_push_effect(), nullptr) << "a later entry arrives like any pop-up";
  // Typed into the field, confirmed with Return in it.
  for (const wchar_t c : std::wstring(L"Zoë Åsa")) second.edit().CharInput(c);
  calculate();
  EXPECT_TRUE(second.ok_button().is_enabled());
  second.edit().KeyDown(Lark::KEYCODE_RETURN);
  calculate();  // the entry leaves; the selection sees the player and leaves too
  calculate();
  EXPECT_EQ(logged_in(), "Zo\xC3\xAB \xC3\x85sa");
  EXPECT_FALSE(screens().contains(&select));
  EXPECT_EQ(session->users().last_user(), "Zo\xC3\xAB \xC3\x85sa");
  // The record written holds the name as typed.
  UsersManager again(profiles());
  ASSERT_EQ(again.users().size(), 1u);
  EXPECT_EQ(again.get_user("Zo\xC3\xAB \xC3\x85sa")->name(), "Zo\xC3\xAB \xC3\x85sa");
}

// A still name entry over the list draws only when its caret blinks (a few frames in a second
// of 10 ms updates), a typed key draws at once, and whenever it draws, everything below it (the
// list's shade and screen, the screen under them) is drawn again with it, so that no shade or
// pop-up edge blends over its own last picture.
TEST_F(UserScreensTest, AStillNameEntryDrawsOnlyWhatChangesWithWhatLiesBelow) {
  // The screen below covers the window, as the main menu does.
  under_->control()->set_dimensions({800, 600});
  under_->set_redrawn_each_update(false);
  open_selection(true);
  NewUserScreen& entry = name_entry();
  ASSERT_EQ(screens().top_screen(), &entry);
  // The test skin gives the field no size; a blink redraws the field's own part of the window.
  entry.edit().Resize(300, 280, 200, 24);
  drawn_updates(*under_, 10);
  const int second = drawn_updates(*under_, 100);
  EXPECT_GE(second, 1) << "the caret blinks";
  EXPECT_LE(second, 5) << "a still entry draws a few frames a second";
  entry.edit().CharInput(L'A');
  EXPECT_TRUE(update_draws(*under_)) << "a typed key is drawn at once";
  EXPECT_LE(drawn_updates(*under_, 100), 5);
  // A button's change (as a hover's) is drawn at once, over the layers below drawn again.
  entry.ok_button().set_enabled(false);
  EXPECT_TRUE(update_draws(*under_));
}

TEST_F(UserScreensTest, TheNameHoldsEightCharactersAndMustBeNewToTheLetter) {
  add_players({"Ann"}, "");
  NewUserScreen entry(screens(), *session, false);
  struct Case {
    const wchar_t* typed;
    const char* name;
    bool acceptable;
  };
  const Case cases[] = {
      {L"", "", false},
      {L"Ann", "Ann", false},
      {L"ann", "ann", true},
      {L"Annabella", "Annabell", true},
      {L"\u4E2D\u6587\u540D\u5B57\u4E2D\u6587\u540D\u5B57\u4E2D",
       "\xE4\xB8\xAD\xE6\x96\x87\xE5\x90\x8D\xE5\xAD\x97\xE4\xB8\xAD\xE6\x96\x87\xE5\x90\x8D\xE5"
       "\xAD\x97",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    entry.edit().set_text(L"");
    for (const wchar_t* typed = c.typed; *typed != 0; ++typed) entry.edit().CharInput(*typed);
    entry.on_calculate();
    EXPECT_EQ(entry.name(), c.name);
    EXPECT_EQ(entry.ok_button().is_enabled(), c.acceptable);
  }
  // Return with a taken name creates nobody.
  entry.edit().set_text(L"Ann");
  entry.on_enter();
  EXPECT_EQ(session->users().users().size(), 1u);
  EXPECT_EQ(logged_in(), "(none)");
}

TEST_F(UserScreensTest, DeletingAsksWithTheNameAndRemovesOnlyThatPlayer) {
  add_players({"Ann", "Bob"}, "Bob");
  const std::string ann_folder = session->users().users()[0].folder;
  const std::string bob_folder = session->users().users()[1].folder;
  SelectUserScreen& select = open_selection(false);
  ASSERT_EQ(select.list().selected_index(), 1);

  select.on_delete();
  calculate();
  auto* question = dynamic_cast<MessageScreen*>(select.popup());
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->text_spot().text(), L"Delete Bob?");
  question->answer(MessageScreen::no);
  calculate();
  EXPECT_EQ(lines(), (std::vector<std::wstring>{L"Ann", L"Bob"}));
  EXPECT_TRUE(fs::exists(bob_folder));

  select.on_delete();
  calculate();
  dynamic_cast<MessageScreen*>(select.popup())->answer(MessageScreen::yes);
  calculate();
  EXPECT_EQ(lines(), (std::vector<std::wstring>{L"Ann"}));
  EXPECT_FALSE(fs::exists(bob_folder));
  EXPECT_TRUE(fs::exists(ann_folder + "/user.dat"));
  ASSERT_EQ(select.list().selected_index(), 0) << "the selection moves to the remaining line";
  select.on_ok();
  EXPECT_EQ(logged_in(), "Ann");
}

}  // namespace

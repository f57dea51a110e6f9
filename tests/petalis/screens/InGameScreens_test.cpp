// The in-game pop-ups: the time text of the game-over table, the menu's choices (once each, the
// layout without restart, the options closing the menu), the pause screen's keys and clicks, and
// the game-over table of a finished game.
#include "petalis/screens/InGameScreens.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "lark/Helpers.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/screens/OptionsScreen.h"
#include "petalis/screens/screens_fixture.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameStat.h"
#include "petalis/session/GameState.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/tindra/Input.h"
#include "vorna/tindra/gui/StringButton.h"
#include "vorna/tindra/gui/StringSpot.h"
#include "vorna/tindra/gui/StringTableSpot.h"
#include "vorna/tindra/gui/TextSpot.h"

namespace {

using namespace vorna::petalis;
using vorna::screens::ScreenCommand;

// Minutes and seconds are cut, not rounded: 75.9 s is 75 whole seconds, so "01:15". From 3600 s
// the hours are shown, and they may take more than two digits (360000 s is 100 hours). A negative
// time shows as zero.
TEST(FormatTime, TruncatesEachPartAndShowsHoursFromOneHourOn) {
  const struct {
    float seconds;
    const char* text;
  } cases[] = {
      {0, "00:00"},          {59.5f, "00:59"},   {75.9f, "01:15"},   {599.99f, "09:59"},
      {3599.9f, "59:59"},    {3600, "01:00:00"}, {3725, "01:02:05"}, {36000, "10:00:00"},
      {360000, "100:00:00"}, {-5, "00:00"},
  };
  // Streaming the seconds puts the failing case into the failure message.
  for (const auto& c : cases) EXPECT_EQ(format_time(c.seconds), c.text) << c.seconds;
}

// The game_over positions are checked by the game-over test, which expects the table at 30, 40.
// The other tags give the screens their skin paths, among them the menu's without_restart layout.
const char* const kInGameScreensSkin =
    "<game_menu><restart/><without_restart/></game_menu>"
    "<pause_screen/>"
    "<game_over><header position=\"5; 6\"/><table position=\"30; 40\"/></game_over>"
    "";

class InGameScreensTest : public ::testing::Test, public screens_test::GameScreensFixture {
 protected:
  // Each font and image the screens look up by skin path points at the fixture's own. The 10 by 10
  // thumb serves the two volume bars of the options screen that the menu can open.
  InGameScreensTest() : GameScreensFixture(kInGameScreensSkin), session(app) {
    skin.resources.fonts["root/fonts/headers"] = &font;
    skin.resources.fonts["root/game_over/table/font"] = &font;
    skin.resources.fonts["root/options/labels/font"] = &font;
    thumb.Create(10, 10);
    for (const char* bar : {"music_volume", "sound_volume"})
      skin.resources.images[std::string("root/options/") + bar + "/thumb"] = &thumb;
    // The pause and game-over screens read these texts by key, and the expectations below compare
    // against these literal strings.
    const char* const texts[][2] = {
        {"root/pause_screen/@text", "Paused"},  {"root/level_stat/@points", "Points"},
        {"root/level_stat/@turns", "Turns"},    {"root/level_stat/@max_avalanche", "Chain"},
        {"root/level_stat/@combs", "Combs"},    {"root/level_stat/@butterflyes", "Butterflies"},
        {"root/level_stat/@time_text", "Time"}, {"root/headers/@game_over", "Game over"},
    };
    for (const auto& t : texts) vorna::tindra::skin()->set_text(t[0], Lark::WidenString(t[1]));
    // A plain screen sits at the bottom of the stack. Once a pop has been carried out, finding
    // this screen on top shows that the pop-up closed.
    under = std::make_unique<vorna::tindra::BasicScreen>(screens(), std::string());
    screens().push_screen(under.get());
    // calculate() carries out the queued screen commands; queued() sees them before it runs.
    calculate();
  }
  ~InGameScreensTest() override {
    // The stack is emptied before the members go, so no screen is still pushed when under is
    // destroyed.
    screens().pop_all_screens();
    calculate();
  }
  // Returns the kinds of the commands still waiting, in order. A single pop shows that a pop-up
  // asked to close exactly once.
  std::vector<int> queued() {
    std::vector<int> kinds;
    for (const ScreenCommand& c : app.screen_system().commands()) kinds.push_back(c.kind);
    return kinds;
  }

  GameSession session;
  Lark::MemoryImage thumb;
  std::unique_ptr<vorna::tindra::BasicScreen> under;
};

TEST_F(InGameScreensTest, EachMenuChoiceClosesTheMenuOnceAndLeavesItsFlag) {
  using Choose = std::function<void(GameMenuScreen&)>;
  const struct {
    const char* name;
    Choose choose;
    bool exit;
    bool restart;
  } cases[] = {
      {"exit", [](GameMenuScreen& m) { m.exit_button().set_selected(true); }, true, false},
      {"restart", [](GameMenuScreen& m) { m.restart_button()->set_selected(true); }, false, true},
      {"cancel", [](GameMenuScreen& m) { m.cancel_button().set_selected(true); }, false, false},
      {"escape", [](GameMenuScreen& m) { m.on_escape(); }, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh menu, so no flag from an earlier choice carries over.
    GameMenuScreen menu(session);
    screens().push_modal_screen(&menu);
    calculate();
    c.choose(menu);
    // A second answer before the pop has run changes nothing.
    menu.exit_button().set_selected(true);
    menu.on_escape();
    // Only one pop is queued, and the flags keep the first choice: for cancel, the later exit
    // selection leaves exit_chosen false.
    EXPECT_EQ(queued(), std::vector<int>{ScreenCommand::pop});
    EXPECT_EQ(menu.exit_chosen(), c.exit);
    EXPECT_EQ(menu.restart_chosen(), c.restart);
    calculate();
    // Once calculate() runs the pop, the base screen is on top again.
    EXPECT_EQ(screens().top_screen(), under.get());
  }
}

TEST_F(InGameScreensTest, WithoutRestartTheOtherThreeTakeTheirOwnPlaces) {
  GameMenuScreen menu(session);
  ASSERT_NE(menu.restart_button(), nullptr);
  EXPECT_EQ(menu.exit_button().name(), "root/game_menu/exit_game");
  // remove_restart drops the restart button and remakes the other three under the without_restart
  // skin path, as their names show.
  menu.remove_restart();
  EXPECT_EQ(menu.restart_button(), nullptr);
  EXPECT_EQ(menu.exit_button().name(), "root/game_menu/without_restart/exit_game");
  EXPECT_EQ(menu.options_button().name(), "root/game_menu/without_restart/options");
  EXPECT_EQ(menu.cancel_button().name(), "root/game_menu/without_restart/cancel");
  screens().push_modal_screen(&menu);
  calculate();
  // The exit button is selected only after the push, and the remade button still sets the flag.
  menu.exit_button().set_selected(true);
  EXPECT_TRUE(menu.exit_chosen()) << "the rebuilt buttons answer";
}

TEST_F(InGameScreensTest, ClosingTheOptionsClosesTheMenuToo) {
  GameMenuScreen menu(session);
  screens().push_modal_screen(&menu);
  calculate();
  // Selecting options opens the options screen above the menu once calculate() runs.
  menu.options_button().set_selected(true);
  calculate();
  ASSERT_NE(menu.options_screen(), nullptr);
  EXPECT_EQ(screens().top_screen(), menu.options_screen());
  // Cancelling the options also takes the menu off the stack after the next calculate().
  menu.options_screen()->on_cancel();
  calculate();
  EXPECT_EQ(menu.options_screen(), nullptr) << "dropped when the menu shows again";
  EXPECT_EQ(screens().top_screen(), under.get()) << "the menu closed behind the options";
  EXPECT_FALSE(menu.exit_chosen() || menu.restart_chosen()) << "the level resumes";
}

// Takes every key press and click and handles it.
class Claiming : public vorna::tindra::Control {
 public:
  // The control is sized 800 by 600. It accepts every event in the filter pass and marks each one
  // handled in processing.
  explicit Claiming(vorna::tindra::Control* parent) : Control(parent, "", "") {
    set_dimensions({800, 600});
  }
  vorna::tindra::events::AcceptResult on_filter_event(
      const vorna::tindra::events::Event&) override {
    return vorna::tindra::events::AcceptResult().set(true);
  }
  vorna::tindra::events::HandleResult on_process_event(
      const vorna::tindra::events::Event&) override {
    return vorna::tindra::events::HandleResult().set(true);
  }
};

TEST_F(InGameScreensTest, ThePauseTextTakesItsFontsSizeAndItsPlace) {
  // The font and the text position are put under the pause screen's paths before the screen is
  // made, since it reads them when constructed. The width is six letters at six pixels each.
  vorna::tindra::TindraPropertyHolder layout("root/pause_screen", false);
  layout.get_value("text_font", "font");
  vorna::tindra::TindraPropertyHolder text("root/pause_screen/text", false);
  text.get_position("position", {120, 200});
  PauseScreen pause(screens());
  EXPECT_EQ(pause.text().dimensions(), (vorna::math::Dimensions2<int>{6 * 6, 10}))
      << "\"Paused\" in the 6 by 10 font";
  EXPECT_EQ(pause.text().position(), (vorna::math::Point2<int>{120, 200}));
}

// A key closes the pause only when no other control handled it. A left click closes it even then,
// and a right click never does.
TEST_F(InGameScreensTest, ThePauseEndsOnAClickOrOnAKeyNoControlHandled) {
  vorna::tindra::Input& input = screens().input();
  const struct {
    const char* name;
    std::function<std::unique_ptr<vorna::tindra::events::Event>()> make;
    bool handled_before;
    bool closes;
  } cases[] = {
      {"key", [&] { return std::make_unique<vorna::tindra::KeyPressEvent>(input, 65, false); },
       false, true},
      {"handled key",
       [&] { return std::make_unique<vorna::tindra::KeyPressEvent>(input, 65, false); }, true,
       false},
      {"click", [&] { return std::make_unique<vorna::tindra::SelectPressEvent>(input); }, false,
       true},
      {"click another control took",
       [&] { return std::make_unique<vorna::tindra::SelectPressEvent>(input); }, true, true},
      {"right click", [&] { return std::make_unique<vorna::tindra::ContextPressEvent>(input); },
       false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PauseScreen pause(screens());
    EXPECT_EQ(pause.text().text(), L"Paused");
    screens().push_modal_screen(&pause);
    calculate();
    // A control above the pause's own handler that takes the event first.
    std::unique_ptr<Claiming> other;
    // Made as a child of the pause control, the claiming control sees the event before the pause's
    // own handler.
    if (c.handled_before) other = std::make_unique<Claiming>(pause.control());
    std::unique_ptr<vorna::tindra::events::Event> event = c.make();
    screens().deliver(*event);
    // Closing queues exactly one command; otherwise nothing is queued.
    EXPECT_EQ(queued().size(), c.closes ? 1u : 0u);
    EXPECT_EQ(pause.closing(), c.closes);
    if (c.closes) {
      EXPECT_NE(event->processed_by(), nullptr) << "claimed: the game screen's space waits";
    } else {
      // When the pause stays open the test pops it itself, so every case starts over the base
      // screen.
      screens().pop_screen();
    }
    calculate();
    EXPECT_EQ(screens().top_screen(), under.get());
  }
}

TEST_F(InGameScreensTest, TheGameOverTableShowsTheGamesTotals) {
  // One level's stats: 1234 points, 17 turns, a chain of 6, two combs and one butterfly. The
  // 3725.5 s of play shows as "01:02:05" because format_time cuts the half second.
  GameState game("survival");
  LevelStat level;
  level.add_points(1234);
  for (int i = 0; i < 17; ++i) level.inc_turns();
  level.update_max_avalanche(6);
  level.inc_combs();
  level.inc_combs();
  level.inc_butterflies();
  game.stat().add_level_stat(level);
  game.stat().add_time(3725.5f);
  GameOverScreen over(app, game.stat());
  // Rows follow the order the screen lays them out, with labels taken from the fixture's texts.
  const wchar_t* const expected[GameOverScreen::kRows][2] = {
      {L"Points", L"1234"}, {L"Turns", L"17"},      {L"Chain", L"6"},
      {L"Combs", L"2"},     {L"Butterflies", L"1"}, {L"Time", L"01:02:05"},
  };
  for (int row = 0; row < GameOverScreen::kRows; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(over.table().cell(row, 0)->text, expected[row][0]);
    EXPECT_EQ(over.table().cell(row, 1)->text, expected[row][1]);
    EXPECT_EQ(over.table().cell(row, 1)->align, 2) << "values right-aligned";
  }
  EXPECT_EQ(over.header().text(), L"Game over");
  // The table's position comes from the skin's "30; 40".
  EXPECT_EQ(over.table().position(), (vorna::math::Point2<int>{30, 40}));

  for (const char* way : {"escape", "return", "ok"}) {
    SCOPED_TRACE(way);
    GameOverScreen screen(app, game.stat());
    screens().push_modal_screen(&screen);
    calculate();
    const std::string w = way;
    // Each way is used twice; the second request must not queue another pop.
    for (int twice = 0; twice < 2; ++twice) {
      if (w == "escape") screen.on_escape();
      if (w == "return") screen.on_enter();
      if (w == "ok") screen.ok_button().set_selected(true);
    }
    EXPECT_EQ(queued(), std::vector<int>{ScreenCommand::pop});
    calculate();
  }
}

}  // namespace

// The level screen's way from play to the next screen, step by step on the toolkit's update:
// won levels (effect, slide-out, a key, the pop and the game's progress), failed adventure levels
// (yes plays again with every flag of the failed attempt gone, no returns), the survival game
// over (two pops and the score), the menu's exit and restart, the pause (space, the lost focus,
// only in a level with a time limit), the developer keys (only with the setting), the level's
// end held while a tutorial that asks for moves is open over it, and the warning balloon's
// timing.
#include "petalis/screens/GameScreen.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/CellGenerator.h"
#include "petalis/common/CommonControls.h"
#include "petalis/effects/FloatStringForSubmitController.h"
#include "petalis/effects/TooltipWithDagger.h"
#include "petalis/screens/InGameScreens.h"
#include "petalis/screens/LocalBonusTutorial.h"
#include "petalis/screens/MessageScreens.h"
#include "petalis/screens/TutorialScreens.h"
#include "petalis/screens/screens_fixture.h"
#include "petalis/session/GameFileSlot.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameState.h"
#include "petalis/session/GatherFlowersLevel.h"
#include "petalis/session/Level.h"
#include "petalis/session/User.h"
#include "petalis/session/UsersManager.h"
#include "petalis/view/BoardPresentation.h"
#include "petalis/view/CellSelector.h"
#include "support/petalis/TestLevel.h"
#include "support/petalis/session/GameWorld.h"
#include "support/petalis/session/RunBot.h"
#include "support/vorna/tindra/ScreenTestSupport.h"
#include "vorna/tindra/Input.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/StringButton.h"
#include "vorna/tindra/gui/TextSpot.h"
#include "vorna/tindra/gui/Tooltip.h"
#include "vorna/xml/XmlConfig.h"

namespace {

using namespace vorna::petalis;

const char* const kGameScreenSkin =
    "<game><menu_button/></game>"
    "<tooltips><tooltip><font id=\"font\"/></tooltip></tooltips>"
    "<message_screen><text position=\"100; 50\" dimensions=\"300; 200\"/><font id=\"font\"/>"
    "</message_screen>"
    "<game_menu/><pause_screen/>"
    "<game_over><header position=\"0; 0\"/><table position=\"0; 0\"/></game_over>";

constexpr int kKeySpace = 32;
constexpr int kKeyF11 = 122;
constexpr int kKeyControl = 17;
constexpr int kEnough = 5000;  // steps: far more than any effect of a level takes

class GameScreenTest : public session_test::SessionTest, public screens_test::GameScreensFixture {
 public:
  GameScreenTest() : GameScreensFixture(kGameScreenSkin), session(app) {
    decor.Create(8, 8);
    skin.resources.images["root/game/decor"] = &decor;
    skin.resources.fonts["root/fonts/headers"] = &font;
    skin.resources.fonts["root/game_over/table/font"] = &font;
    session.set_user(session.users().create_user("Ann"));
    GameSession::set_current(&session);
  }
  ~GameScreenTest() override {
    screens().pop_all_screens();
    calculate();
    GameSession::set_current(nullptr);
    set_cheats(false);
  }

  static void set_cheats(bool on) {
    vorna::tindra::app_config().set_bool("debug/@cheats_enable", on);
    vorna::tindra::app_config().load_values();
  }

  // A new game with its first level running on the game screen, over the map: the survival
  // game's level is current as it starts, the adventure's is chosen here; the map opens the
  // level screen when it shows.
  void open(bool survival) {
    if (survival) {
      session.start_survival();
    } else {
      session.start_adventure();
      // The level is chosen here instead of the start location the map would open.
      session.go_to_location("", false);
      ASSERT_TRUE(session.game_state()->start_level("prehistory", level_index));
    }
    show_level_screen();
  }
  // A new adventure whose current level is a test level of type L over the first level's
  // description, its flowers from a generator of the fixture's.
  template <class L>
  L& install_level() {
    session.start_adventure();
    session.go_to_location("", false);
    EXPECT_TRUE(game().start_level("prehistory", 0));
    description = session.current_level()->description();
    generator = std::make_unique<SimpleCellGenerator>(description);
    auto owned = std::make_unique<L>(game(), description, *generator);
    L& level = *owned;
    game().set_current_level(std::move(owned));
    return level;
  }
  // The map shows and opens the level screen of the current level.
  void show_level_screen() {
    calculate();
    screen = session.game_screen();
    ASSERT_NE(screen, nullptr);
    // The screen's cross-fade, played by the window's updates after drawings (into a small
    // target here); the screen shows when it ends.
    Lark::MemoryImage target;
    target.Create(8, 8);
    for (int i = 0; i < 100 && !screen->control()->is_visible(); ++i) {
      Lark::Graphics g(&target);
      screen->create_push_effect()->draw(&g);
      screen->create_push_effect()->update(0.1f);
      calculate();
    }
    ASSERT_TRUE(screen->control()->is_visible());
    ASSERT_EQ(screens().top_screen(), screen);
  }
  // Back to no game.
  void close() {
    screens().pop_all_screens();
    calculate();
    session.close_game();
  }
  // Steps until the condition holds; false when it never does.
  bool run_until(const std::function<bool()>& done) {
    for (int i = 0; i < kEnough; ++i) {
      if (done()) return true;
      calculate();
    }
    return done();
  }
  void press_key(int key, bool control = false) {
    vorna::tindra::Input& input = screens().input();
    input.set_key_down(kKeyControl, control);
    vorna::tindra::KeyPressEvent event(input, key, false);
    screens().deliver(event);
    input.set_key_down(kKeyControl, false);
  }
  void click(int x, int y) {
    using namespace testing_support;
    auto& system = app.screen_system();
    system.process_message(kMouseMove, 0, at(x, y));
    system.process_message(kLeftDown, 1, at(x, y));
    system.process_message(kLeftUp, 0, at(x, y));
  }
  size_t stack() { return app.screen_system().stack().size(); }
  GameState& game() { return *session.game_state(); }

  // The installed level's description and flowers: made before the session, so that they
  // outlive the levels reading them.
  LevelDescription description;
  std::unique_ptr<SimpleCellGenerator> generator;
  GameSession session;
  Lark::MemoryImage decor;
  GameScreen* screen = nullptr;
  int level_index = 0;
};

TEST_F(GameScreenTest, AWonLevelCelebratesWaitsForAKeyAndCountsTheLevel) {
  open(false);
  for (int i = 0; i < 10; ++i) calculate();
  EXPECT_FALSE(screen->won());
  screen->force_win();
  calculate();
  ASSERT_TRUE(screen->won());
  EXPECT_TRUE(screen->decor_alpha() <= 1.0f);
  ASSERT_TRUE(run_until([&] { return screen->press_any_key() != nullptr; }));
  EXPECT_TRUE(screen->win_effect_done());
  EXPECT_TRUE(screen->leaving());
  EXPECT_TRUE(screen->level_ended());
  // Nothing happens until a key is pressed.
  for (int i = 0; i < 100; ++i) calculate();
  ASSERT_EQ(screens().top_screen(), screen);
  EXPECT_NE(session.current_level(), nullptr);
  press_key('A');
  calculate();
  EXPECT_EQ(session.current_level(), nullptr) << "the won level is dropped";
  EXPECT_EQ(game().location_progress("prehistory"), 1);
  EXPECT_NE(screen->last_screen_image(), nullptr);
  const size_t before = stack();
  calculate();
  EXPECT_EQ(stack(), before - 1) << "the screen popped itself, the map stays";
  EXPECT_EQ(session.game_screen(), nullptr);
}

TEST_F(GameScreenTest, AGatherLevelPlayedToItsGoalEndsOnTheScreen) {
  vorna::srand(11);
  open(false);
  auto* level = dynamic_cast<GatherFlowersLevel*>(session.current_level());
  ASSERT_NE(level, nullptr);
  const auto still = [&] {
    BoardManager& board = *level->board_manager();
    return !level->board_sliding_in() && board.is_settled() && board.falls_in_progress() == 0 &&
           board.removals_in_progress() == 0 && board.arrivals_in_progress() == 0 &&
           board.rotations_in_progress() == 0 && level->gather_effect()->flights().empty() &&
           level->gathering().empty();
  };
  int turns = 0;
  while (!screen->won()) {
    ASSERT_TRUE(run_until([&] { return screen->won() || still(); })) << turns << " turns";
    if (screen->won()) break;
    ASSERT_LT(turns, 300);
    ASSERT_TRUE(testing_support::play_a_run_turn(*level) || testing_support::play_any_turn(*level));
    ++turns;
  }
  EXPECT_GT(turns, 0) << "won by playing";
  for (const auto& [kind, n] : level->gathered()) EXPECT_GE(n, 3) << "gathered kind " << kind;
  const int points = game().stat().points();
  EXPECT_GT(points, 0);
  ASSERT_TRUE(run_until([&] { return screen->press_any_key() != nullptr; }));
  press_key('X');
  calculate();
  EXPECT_EQ(session.current_level(), nullptr);
  EXPECT_EQ(game().location_progress("prehistory"), 1);
  EXPECT_GE(game().stat().total_points(), points) << "the level's totals joined the game's";
  calculate();
  EXPECT_NE(screens().top_screen(), screen);
}

TEST_F(GameScreenTest, WinningTheLastLevelOfALocationCompletesIt) {
  level_index = 1;
  open(false);
  ASSERT_TRUE(game().is_location_open("prehistory"));
  screen->force_win();
  ASSERT_TRUE(run_until([&] { return screen->press_any_key() != nullptr; }));
  press_key(' ');
  calculate();
  EXPECT_FALSE(game().is_location_open("prehistory"));
  EXPECT_TRUE(game().is_location_open("forest")) << "the location's list applied";
}

TEST_F(GameScreenTest, AFailedAdventureLevelAsksWhetherToPlayItAgain) {
  struct Case {
    MessageScreen::ButtonType answer;
    bool plays_again;
  };
  for (const Case c : {Case{MessageScreen::yes, true}, Case{MessageScreen::no, false}}) {
    SCOPED_TRACE(c.plays_again ? "yes" : "no");
    open(false);
    screen->force_fail();
    calculate();
    ASSERT_TRUE(screen->failed());
    EXPECT_FALSE(screen->fail_effect_done());
    ASSERT_TRUE(run_until([&] { return screen->level_failed_message() != nullptr; }));
    EXPECT_FALSE(screen->failed());
    EXPECT_TRUE(screen->level_ended());
    EXPECT_EQ(screen->decor_alpha(), 0.0f) << "the decor faded before the question";
    calculate();
    ASSERT_EQ(screens().top_screen(), screen->level_failed_message());
    const size_t with_message = stack();
    screen->level_failed_message()->answer(c.answer);
    calculate();
    calculate();
    if (c.plays_again) {
      EXPECT_EQ(screens().top_screen(), screen);
      ASSERT_NE(session.current_level(), nullptr);
      EXPECT_EQ(session.current_level()->location_name(), "prehistory");
      EXPECT_EQ(screen->decor_alpha(), 1.0f);
      EXPECT_FALSE(screen->level_ended() || screen->failed() || screen->won());
      EXPECT_FALSE(screen->fail_effect_done() || screen->win_effect_done());
      EXPECT_EQ(screen->level_failed_message(), nullptr);
    } else {
      EXPECT_EQ(stack(), with_message - 2) << "the message and the screen";
      EXPECT_EQ(session.current_level(), nullptr);
      EXPECT_EQ(session.game_screen(), nullptr);
      EXPECT_NE(session.map_screen()->closing_fade(), nullptr) << "the screen's last picture";
    }
    close();
  }
}

TEST_F(GameScreenTest, ASecondFailureAfterARestartPlaysItsOwnFinish) {
  open(false);
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    screen->force_fail();
    calculate();
    ASSERT_TRUE(screen->failed());
    EXPECT_FALSE(screen->fail_effect_done()) << "waits for this attempt's own effect";
    EXPECT_FALSE(screen->level_ended());
    ASSERT_TRUE(run_until([&] { return screen->level_failed_message() != nullptr; }));
    screen->level_failed_message()->answer(MessageScreen::yes);
    calculate();
    calculate();
    ASSERT_EQ(screens().top_screen(), screen);
  }
}

TEST_F(GameScreenTest, TheEndOfASurvivalGameShowsTheTotalsThenRecordsTheScore) {
  open(true);
  for (int i = 0; i < 10; ++i) calculate();
  screen->force_fail();
  ASSERT_TRUE(run_until([&] { return screen->game_over_screen() != nullptr; }));
  EXPECT_EQ(session.current_level(), nullptr);
  calculate();
  ASSERT_EQ(screens().top_screen(), screen->game_over_screen());
  const size_t with_game_over = stack();
  screen->game_over_screen()->on_enter();
  calculate();
  calculate();
  EXPECT_EQ(stack(), with_game_over - 3) << "the game over, the screen and the map";
  ASSERT_NE(session.last_result(), nullptr);
  EXPECT_EQ(session.last_result()->mode, "survival");
  EXPECT_FALSE(session.has_game());
}

TEST_F(GameScreenTest, TheMenusExitLeavesForTheMainMenuAndItsRestartPlaysAgain) {
  open(false);
  screen->on_escape();
  calculate();
  ASSERT_NE(screen->game_menu(), nullptr);
  EXPECT_FALSE(screen->updates_enabled());
  EXPECT_NE(screen->game_menu()->restart_button(), nullptr);
  Level* first = session.current_level();
  screen->game_menu()->restart_button()->set_selected(true);
  calculate();
  calculate();
  EXPECT_EQ(screen->game_menu(), nullptr);
  EXPECT_TRUE(screen->updates_enabled());
  ASSERT_NE(session.current_level(), nullptr);
  EXPECT_NE(session.current_level(), first) << "made again";
  EXPECT_FALSE(session.return_to_menu());

  const size_t playing = stack();
  screen->on_escape();
  calculate();
  screen->game_menu()->exit_button().set_selected(true);
  calculate();
  calculate();
  EXPECT_TRUE(session.return_to_menu());
  EXPECT_EQ(stack(), playing - 2) << "the screen and the map";
}

TEST_F(GameScreenTest, TheFloatingStringsLayerDrawsTheBoardsEffectsOfEachAttempt) {
  open(false);
  FloatStringsControl* layer = screen->float_strings_layer();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->dimensions(), (vorna::math::Dimensions2<int>{800, 600})) << "over the screen";
  BoardPresentation* board = session.current_level()->board_presentation();
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->submit_effects().parent(), layer) << "the effects redraw their layer";
  // A restart makes the level and its board again: the new board's effects get a new layer.
  screen->on_escape();
  calculate();
  ASSERT_NE(screen->game_menu(), nullptr);
  screen->game_menu()->restart_button()->set_selected(true);
  calculate();
  calculate();
  ASSERT_NE(screen->float_strings_layer(), nullptr);
  BoardPresentation* again = session.current_level()->board_presentation();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->submit_effects().parent(), screen->float_strings_layer());
}

TEST_F(GameScreenTest, AMenuOpenedAfterTheEndHasNoRestart) {
  open(false);
  screen->force_fail();
  calculate();
  screen->open_game_menu();
  calculate();
  ASSERT_NE(screen->game_menu(), nullptr);
  EXPECT_EQ(screen->game_menu()->restart_button(), nullptr);
}

TEST_F(GameScreenTest, RotatingIllCellsAsksFirstAndWarnsOfTheLastDeath) {
  vorna::tindra::skin()->set_text("root/rotate_ill_warning/@text", L"ill");
  vorna::tindra::skin()->set_text("root/rotate_ill_warning/@text_last", L"last");
  const CellList cells = {{0, 0}, {1, 0}, {0, 1}};
  struct Case {
    int ill;  // of the three; the level's dead limit is 3
    MessageScreen::ButtonType answer;
    const wchar_t* text;
    bool turns;
  };
  for (const Case c :
       {Case{1, MessageScreen::no, L"ill", false}, Case{3, MessageScreen::no, L"last", false},
        Case{1, MessageScreen::yes, L"ill", true}}) {
    SCOPED_TRACE(testing::Message() << c.ill << " ill, answer " << c.answer);
    open(false);
    ASSERT_TRUE(run_until([&] { return !session.current_level()->board_sliding_in(); }));
    Level& level = *session.current_level();
    for (int i = 0; i < c.ill; ++i) level.board().at(cells[size_t(i)]).set_state(kStateIll);
    EXPECT_FALSE(screen->confirm_ill_rotation(*level.board_manager(), cells));
    calculate();
    ASSERT_NE(screen->ill_rotation_confirmation(), nullptr);
    EXPECT_EQ(screen->ill_rotation_confirmation()->text_spot().text(), c.text);
    EXPECT_FALSE(screen->updates_enabled());
    EXPECT_EQ(level.board_manager()->rotations_in_progress(), 0) << "nothing turns before";
    screen->ill_rotation_confirmation()->answer(c.answer);
    calculate();
    EXPECT_EQ(screen->ill_rotation_confirmation(), nullptr);
    EXPECT_TRUE(screen->updates_enabled());
    EXPECT_EQ(level.board_manager()->rotations_in_progress() > 0, c.turns);
    close();
  }
}

// A level with one screen of its own to show, and what ran when it closed.
class ExtraScreenLevel : public testing_support::TestLevel {
 public:
  using TestLevel::TestLevel;
  boost::shared_ptr<ExtraScreen> extra_screen(GameSession&) override {
    ++asked;
    if (!screen) return {};
    return boost::make_shared<ExtraScreen>(std::move(screen), [this] { ++closed; });
  }
  boost::shared_ptr<vorna::screens::Screen> screen;
  int asked = 0;
  int closed = 0;
};

TEST_F(GameScreenTest, ALevelsExtraScreenIsPushedAndItsCallbackRunsWhenItCloses) {
  ExtraScreenLevel& level = install_level<ExtraScreenLevel>();
  auto extra = boost::make_shared<vorna::tindra::BasicScreen>(screens(), std::string());
  vorna::tindra::BasicScreen* extra_screen = extra.get();
  level.screen = extra;
  extra.reset();
  show_level_screen();
  calculate();
  ASSERT_EQ(screens().top_screen(), extra_screen);
  EXPECT_EQ(level.closed, 0);
  const int asked = level.asked;
  for (int i = 0; i < 5; ++i) calculate();
  EXPECT_EQ(level.asked, asked) << "not asked again while its screen is open";
  screens().pop_screen();
  calculate();
  EXPECT_EQ(level.closed, 1);
  EXPECT_EQ(screens().top_screen(), screen);
  calculate();
  EXPECT_GT(level.asked, asked) << "asked again once the screen is back on top";
  // The game's level goes with the game, before its cell generator.
  screens().pop_all_screens();
  calculate();
  session.close_game();
}

// A level with one tutorial to show as it starts, whose goal and failure the test sets.
class TutorialLevel : public testing_support::TestLevel {
 public:
  using TestLevel::TestLevel;
  std::unique_ptr<vorna::screens::Screen> show_intro(GameSession&) override {
    return std::move(tutorial);
  }
  bool is_goal_reached() override { return goal; }
  bool is_failed() override { return failing; }
  std::unique_ptr<vorna::screens::Screen> tutorial;
  bool goal = false;
  bool failing = false;
};

// A tutorial that asks for moves on the board.
class MovesTutorial : public vorna::tindra::BasicScreen, public BoardMovesTutorial {
 public:
  using BasicScreen::BasicScreen;
};

// The run a move the tutorial asked for starts may reach the goal (or the level may fail) while
// the tutorial still waits for the player's next move: the level ends only once that tutorial
// has closed, so the board stays for the moves it asks for. A tutorial that only shows a
// message does not hold the end.
TEST_F(GameScreenTest, ALevelDoesNotEndUnderATutorialThatAsksForMoves) {
  struct Case {
    const char* name;
    bool asks_for_moves;
    bool won;
  };
  for (const Case c : {Case{"goal reached", true, true}, Case{"failed", true, false},
                       Case{"goal reached under a message", false, true}}) {
    SCOPED_TRACE(c.name);
    TutorialLevel& level = install_level<TutorialLevel>();
    if (c.asks_for_moves)
      level.tutorial = std::make_unique<MovesTutorial>(screens(), std::string());
    else
      level.tutorial = std::make_unique<vorna::tindra::BasicScreen>(screens(), std::string());
    const vorna::screens::Screen* tutorial = level.tutorial.get();
    show_level_screen();
    calculate();
    ASSERT_EQ(screens().top_screen(), tutorial);
    (c.won ? level.goal : level.failing) = true;
    for (int i = 0; i < 50; ++i) calculate();
    EXPECT_EQ(screen->won() || screen->failed(), !c.asks_for_moves);
    EXPECT_EQ(screens().top_screen(), tutorial);
    // The tutorial closes: the level ends as it would have.
    screens().pop_screen();
    calculate();
    calculate();
    EXPECT_EQ(screen->won(), c.won);
    EXPECT_EQ(screen->failed(), !c.won);
    screens().pop_all_screens();
    calculate();
    session.close_game();
  }
}

// The bonus tips over the running level. The cut bonus is offered with a button on the bar: its
// tip shows once the board has arrived, and while it is up the game's clock stands, the board
// takes no selection and the menu button does not react. A click on the tip closes it and the
// game goes on. Under a tutorial that asks for moves on the board no tip shows (it would take
// the board from the tutorial); the tip follows once the tutorial has closed.
TEST_F(GameScreenTest, ABonusTipHoldsTheGameAndWaitsForATutorialThatAsksForMoves) {
  for (const bool under_tutorial : {false, true}) {
    SCOPED_TRACE(under_tutorial ? "under a tutorial that asks for moves" : "on the board");
    // A player who has seen no tip.
    session.set_user(session.users().create_user(under_tutorial ? "Bo" : "Cy"));
    TutorialLevel& level = install_level<TutorialLevel>();
    game().bonus_registry().enable("cut");
    level.bonus_buttons["cut"] = {300, 400};
    if (under_tutorial) level.tutorial = std::make_unique<MovesTutorial>(screens(), std::string());
    const vorna::screens::Screen* tutorial = level.tutorial.get();
    show_level_screen();
    // The screen's size comes from its skin; this one has none.
    screen->control()->set_dimensions({800, 600});
    LocalBonusTutorial& tips = screen->bonus_tips();
    if (under_tutorial) {
      // The board arrives and settles under the tutorial: no tip.
      for (int i = 0; i < 200; ++i) calculate();
      EXPECT_EQ(screens().top_screen(), tutorial);
      EXPECT_FALSE(tips.is_showing());
      EXPECT_FALSE(session.current_user()->has_shown("cut_bonus"));
      EXPECT_TRUE(level.board_control()->get_selector()->enabled());
      screens().pop_screen();
    }
    ASSERT_TRUE(run_until([&tips] { return tips.is_showing(); }));
    EXPECT_EQ(tips.tip_text(), "root/tutorial/@select_bonus_cut");
    EXPECT_TRUE(session.current_user()->has_shown("cut_bonus"));
    EXPECT_FALSE(level.board_control()->get_selector()->enabled());
    ASSERT_NE(screen->menu_button(), nullptr);
    EXPECT_FALSE(screen->menu_button()->is_enabled());
    const float clock = game().stat().time();
    for (int i = 0; i < 20; ++i) calculate();
    EXPECT_EQ(game().stat().time(), clock);
    EXPECT_TRUE(tips.is_showing());

    const vorna::tindra::Control& text = *tips.tip()->get_control().content();
    const vorna::math::Point2<int> at = text.absolute_position();
    click(at.x + 2, at.y + 2);
    calculate();
    EXPECT_FALSE(tips.is_showing());
    EXPECT_TRUE(level.board_control()->get_selector()->enabled());
    EXPECT_TRUE(screen->menu_button()->is_enabled());
    calculate();
    EXPECT_GT(game().stat().time(), clock);
    // Shown once: the next level's board offers it no more.
    for (int i = 0; i < 50; ++i) calculate();
    EXPECT_FALSE(tips.is_showing());
    close();
  }
}

// The tips hear the board's events of the game being played, and leave its listeners with the
// screen: a new game lets the old one and its map (with the screen) go, and neither game's list
// keeps the tips.
TEST_F(GameScreenTest, TheBonusTipsLeaveTheGamesListenersWithTheScreen) {
  open(false);
  const GameEventsListener* tips = &screen->bonus_tips();
  EXPECT_TRUE(game().listeners().contains(tips));
  const boost::shared_ptr<GameState> first = session.slot()->state();
  session.on_new_or_continue(0, false);
  calculate();
  ASSERT_NE(session.slot()->state(), first);
  EXPECT_EQ(session.game_screen(), nullptr);
  EXPECT_FALSE(first->listeners().contains(tips));
  EXPECT_FALSE(game().listeners().contains(tips));
  close();
}

TEST_F(GameScreenTest, SpaceAndTheLostFocusPauseOnlyALevelWithATimeLimit) {
  struct Case {
    const char* name;
    bool survival;  // the survival level has a time limit, the adventure's gather level none
    std::function<void(GameScreenTest&)> act;
    bool pauses;
  };
  const Case cases[] = {
      {"space, timed", true, [](GameScreenTest& t) { t.press_key(kKeySpace); }, true},
      {"lost focus, timed", true, [](GameScreenTest& t) { t.app.LostFocus(); }, true},
      {"space, untimed", false, [](GameScreenTest& t) { t.press_key(kKeySpace); }, false},
      {"lost focus, untimed", false, [](GameScreenTest& t) { t.app.LostFocus(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.survival);
    c.act(*this);
    EXPECT_EQ(screen->paused(), c.pauses);
    calculate();
    if (c.pauses) {
      ASSERT_EQ(screens().top_screen(), screen->pause_screen());
      const float clock = game().stat().time();
      for (int i = 0; i < 50; ++i) calculate();
      EXPECT_EQ(game().stat().time(), clock) << "the level stands still";
      // Space again closes the pause and does not open another.
      press_key(kKeySpace);
      calculate();
      calculate();
      EXPECT_FALSE(screen->paused());
      EXPECT_EQ(screens().top_screen(), screen);
    }
    close();
  }
}

TEST_F(GameScreenTest, DeveloperKeysWorkOnlyWithTheSetting) {
  struct Case {
    bool cheats;
    bool control;
  };
  for (const Case c :
       {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "cheats " << c.cheats << " ctrl " << c.control);
    set_cheats(c.cheats);
    open(false);
    press_key(kKeyF11, c.control);
    calculate();
    EXPECT_EQ(screen->won(), c.cheats && !c.control);
    EXPECT_EQ(screen->failed(), c.cheats && c.control);
    const int gold = game().stat().gold();
    press_key('G', c.control);
    EXPECT_EQ(game().stat().gold() - gold, c.cheats ? (c.control ? -100 : 100) : 0);
    close();
  }
}

// -- the warning balloon's queue

// A balloon view that starts `height` pixels above the top edge.
struct FakeBalloon : WarningBalloons::View {
  explicit FakeBalloon(int height) : y_(-height) {}
  int y() const override { return y_; }
  void set_y(int y) override { y_ = y; }
  int y_;
};

TEST(WarningBalloons, SlideInStayAndMakeRoomForTheNext) {
  const float step = 0.01f;
  WarningBalloons balloons([](const std::string&) { return std::make_unique<FakeBalloon>(30); });
  balloons.show("first");
  ASSERT_TRUE(balloons.shown());
  EXPECT_EQ(balloons.view()->y(), -30);
  // 100 pixels a second: one pixel a step, 30 steps to the top edge.
  int steps = 0;
  while (balloons.view()->y() != 0 && steps < 1000) {
    balloons.update(step);
    ++steps;
  }
  EXPECT_EQ(steps, 30);
  EXPECT_FLOAT_EQ(balloons.remaining(), 45.0f);
  for (int i = 0; i < 1000; ++i) balloons.update(step);  // 10 s
  EXPECT_NEAR(balloons.remaining(), 35.0f, 0.01f);
  balloons.show("second");
  EXPECT_EQ(balloons.shown_text(), "first");
  EXPECT_FLOAT_EQ(balloons.remaining(), 15.0f) << "cut to 15 s by the waiting text";
  balloons.show("third");
  EXPECT_FLOAT_EQ(balloons.remaining(), 15.0f);
  int waited = 0;
  while (balloons.shown_text() == "first" && waited < 2000) {
    balloons.update(step);
    ++waited;
  }
  EXPECT_NEAR(waited, 1500, 1) << "15 s of 10 ms steps";
  EXPECT_EQ(balloons.shown_text(), "second");
  EXPECT_EQ(balloons.view()->y(), -30) << "the next slides in from above";
  EXPECT_FLOAT_EQ(balloons.remaining(), 45.0f);
  EXPECT_EQ(balloons.queued().size(), 1u);
  balloons.clear();
  EXPECT_FALSE(balloons.shown());
  EXPECT_TRUE(balloons.queued().empty());
}

TEST(WarningBalloons, AShortTimeWaitsForTheSlideAndALongStepStopsAtTheEdge) {
  WarningBalloons balloons([](const std::string&) { return std::make_unique<FakeBalloon>(10); });
  balloons.show("only");
  balloons.update(0.5f);  // 50 pixels would pass the edge
  EXPECT_EQ(balloons.view()->y(), 0);
  EXPECT_FLOAT_EQ(balloons.remaining(), 45.0f) << "the sliding step does not count";
  balloons.update(44.9f);
  EXPECT_TRUE(balloons.shown());
  balloons.update(0.2f);
  EXPECT_FALSE(balloons.shown());
  // Fractions of a pixel add up.
  balloons.show("slow");
  for (int i = 0; i < 3; ++i) balloons.update(0.004f);
  EXPECT_EQ(balloons.view()->y(), -9) << "1.2 pixels so far";
}

TEST_F(GameScreenTest, TheScreensBalloonRunsOnItsUpdateStepAndGoesAtTheEnd) {
  open(false);
  screen->set_warning_balloon_maker(
      [](const std::string&) { return std::make_unique<FakeBalloon>(20); });
  screen->show_warning_balloon("look");
  EXPECT_TRUE(screen->has_warning_balloon());
  for (int i = 0; i < 20; ++i) calculate();
  EXPECT_EQ(screen->warning_balloons().view()->y(), 0) << "one pixel per 10 ms step";
  screen->show_warning_balloon("waiting");
  screen->force_win();
  calculate();
  EXPECT_FALSE(screen->has_warning_balloon()) << "the win clears the balloons";
  EXPECT_TRUE(screen->warning_balloons().queued().empty());
}

}  // namespace

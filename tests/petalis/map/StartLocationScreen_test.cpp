// The location pop-up: the page set of each progress, paging and the OK button, the page
// memory, the idle hints at their delays, and Return and Escape doing what OK does.
#include "petalis/map/StartLocationScreen.h"

#include <gtest/gtest.h>

#include <functional>

#include "lark/widgets/WidgetManager.h"
#include "petalis/map/MapAnimations.h"
#include "petalis/map/map_fixture.h"
#include "petalis/session/GameConstants.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/User.h"
#include "petalis/session/UsersManager.h"
#include "support/petalis/session/GameWorld.h"
#include "vorna/tindra/gui/ImagePushButton.h"
#include "vorna/tindra/gui/ImageSpot.h"
#include "vorna/tindra/gui/StringButton.h"
#include "vorna/tindra/gui/TextSpot.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace {

using namespace vorna::petalis;
using vorna::screens::ScreenCommand;

class StartLocationTest : public session_test::SessionTest, public map_test::MapFixture {
 protected:
  StartLocationTest() {
    // Progress 0 has three phrase pages, and its second page names its own picture. Progress 1 has
    // one plain text, and progress 2 has one phrase page.
    const std::string cave = "root/start_location/cave/";
    text(cave + "p0/@ph0", L"First page");
    text(cave + "p0/@ph1", L"Second page");
    text(cave + "p0/@ph2", L"Last page");
    text(cave + "p1/@text", L"All on one page");
    text(cave + "p2/@ph0", L"The only page");
    text(cave + "p0/@image1", L"cave_dark");
    image("root/start_location/cave", 200, 150);
    image("root/start_location/cave_dark", 100, 50);
    // The page buttons are placed here; the balloon test below measures against the next button's
    // (400, 300) and 40 by 40.
    put("root/start_location/prev", {{"position", "100; 300"}, {"dimensions", "40; 40"}});
    put("root/start_location/next", {{"position", "400; 300"}, {"dimensions", "40; 40"}});
    // Ann is a new player, so her first page hint waits 2 s, and the test reads her record of it.
    ann_ = session_.users().create_user("Ann");
    session_.set_user(ann_);
    // An empty screen lies under the pop-up, so after closing the top screen can be compared with
    // it.
    under_ = std::make_unique<vorna::tindra::BasicScreen>(screens(), std::string());
    screens().push_screen(under_.get());
    calculate();
  }
  ~StartLocationTest() override {
    // Popping every screen and running the commands leaves no screen behind after the fixture.
    screens().pop_all_screens();
    calculate();
  }

  std::unique_ptr<StartLocationScreen> open(int progress) {
    // All pop-ups share memory_, so a second open for the same location and progress can see what
    // the first one reached.
    auto screen = std::make_unique<StartLocationScreen>(session_, "cave", progress, &memory_);
    screens().push_modal_screen(screen.get());
    // Running the queued commands puts the pop-up on top before the test reads it.
    calculate();
    return screen;
  }
  // The button's visible and enabled states, as "hidden", "off" or "on".
  static std::string state(const vorna::tindra::Control& c) {
    if (!c.is_visible()) return "hidden";
    return c.is_enabled() ? "on" : "off";
  }
  bool pop_queued() {
    // Reads only the queued commands; nothing is popped until calculate runs them.
    for (const ScreenCommand& c : screens().commands())
      if (c.kind == ScreenCommand::pop) return true;
    return false;
  }
  bool balloon_shown(DelayedBalloon* hint) {
    return hint != nullptr && hint->balloon() &&
           app.mWidgetManager->HasWidget(hint->balloon()->widget());
  }
  // Updates of the screen for that many seconds of the usual 10 ms step.
  void run(StartLocationScreen& screen, float seconds) {
    // Rounded to the nearest whole update: 1.9 s makes 190 updates and 59.9 s makes 5990.
    for (int i = 0; i < static_cast<int>(seconds * 100.0f + 0.5f); ++i) screen.on_calculate();
  }

  GameSession session_{app};
  boost::shared_ptr<User> ann_;
  StartLocationScreen::PageMemory memory_;
  std::unique_ptr<vorna::tindra::BasicScreen> under_;
};

TEST_F(StartLocationTest, EachProgressShowsItsOwnPageSet) {
  struct Case {
    int progress;
    std::wstring text;
    std::string previous, next;
    bool ok;
    bool hint;
  };
  // Progress 2 keeps its buttons in place but disabled; it also gets a hint, while the single text
  // of progress 1 gets neither buttons nor hint.
  const Case cases[] = {
      {0, L"First page", "off", "on", false, true},
      {1, L"All on one page", "hidden", "hidden", true, false},
      {2, L"The only page", "off", "off", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress);
    auto screen = open(c.progress);
    EXPECT_EQ(screen->page(), 0);
    EXPECT_EQ(screen->text().text(), c.text);
    EXPECT_EQ(state(screen->previous_button()), c.previous);
    EXPECT_EQ(state(screen->next_button()), c.next);
    EXPECT_EQ(screen->ok_button().is_visible(), c.ok);
    EXPECT_EQ(screen->next_hint() != nullptr, c.hint);
    EXPECT_EQ(screen->picture().image(), skin.resources.images["root/start_location/cave"]);
    EXPECT_EQ(screen->picture().dimensions(), vorna::math::Dimensions2<int>(200, 150));
    // Closed and run, so the next case opens on top of under_ again.
    screen->accept();
    calculate();
  }
}

TEST_F(StartLocationTest, PagingReachesTheLastPageAndTheMemoryRemembersIt) {
  auto screen = open(0);
  screen->next_page();
  EXPECT_EQ(screen->text().text(), L"Second page");
  // The second page shows cave_dark rather than the cave picture.
  EXPECT_EQ(screen->picture().image(), skin.resources.images["root/start_location/cave_dark"])
      << "the page's own picture";
  EXPECT_EQ(state(screen->previous_button()), "on");
  EXPECT_FALSE(screen->ok_button().is_visible());
  screen->next_page();
  EXPECT_EQ(screen->text().text(), L"Last page");
  EXPECT_EQ(state(screen->next_button()), "off");
  EXPECT_TRUE(screen->ok_button().is_visible()) << "the last page";
  // Reaching the last page records progress 0 for the cave.
  EXPECT_EQ(memory_["cave"], std::set<int>{0});
  screen->previous_page();
  EXPECT_EQ(screen->text().text(), L"Second page");
  EXPECT_TRUE(screen->ok_button().is_visible()) << "stays once shown";
  screen->accept();
  calculate();

  // The same location and progress again: OK from the first page.
  auto again = open(0);
  // Because of the memory, OK shows at once on the first page.
  EXPECT_EQ(again->page(), 0);
  EXPECT_TRUE(again->ok_button().is_visible());
}

TEST_F(StartLocationTest, OkReturnAndEscapeCloseOnlyWhileOkShowsAndOnce) {
  using Press = std::function<void(StartLocationScreen&)>;
  const std::pair<const char*, Press> presses[] = {
      {"OK",
       [](StartLocationScreen& s) {
         s.ok_button().deselect();
         s.ok_button().set_selected(true);
       }},
      {"Return", [](StartLocationScreen& s) { s.on_enter(); }},
      {"Escape", [](StartLocationScreen& s) { s.on_escape(); }},
  };
  for (const auto& [name, press] : presses) {
    SCOPED_TRACE(name);
    // A cleared memory makes OK hidden again on the first page.
    memory_.clear();
    auto screen = open(0);
    press(*screen);
    // On the first page, before OK shows, each key does nothing.
    EXPECT_FALSE(pop_queued()) << "an unread page set";
    screen->next_page();
    screen->next_page();
    press(*screen);
    EXPECT_TRUE(pop_queued());
    // The count after the first close; a second press and accept must not add to it.
    const size_t queued = screens().commands().size();
    press(*screen);
    screen->accept();
    EXPECT_EQ(screens().commands().size(), queued) << "one close only";
    EXPECT_FALSE(session_.current_level()) << "no level starts";
    calculate();
    // Running the commands takes the pop-up down, leaving the empty screen on top.
    EXPECT_EQ(screens().top_screen(), under_.get());
  }
}

TEST_F(StartLocationTest, TheNextPageHintComesAfterTwoSecondsForANewPlayerAndSixtyOtherwise) {
  auto screen = open(0);
  ASSERT_TRUE(screen->next_hint());
  run(*screen, 1.9f);
  EXPECT_FALSE(balloon_shown(screen->next_hint()));
  // Now 2.1 s in all, past Ann's 2 s delay.
  run(*screen, 0.2f);
  ASSERT_TRUE(balloon_shown(screen->next_hint()));
  EXPECT_TRUE(ann_->has_shown(tutorial::kDialogPage)) << "recorded as it shows";
  // The balloon's bottom right corner (less its inner margin) stands above the button's middle.
  const vorna::tindra::Tooltip& balloon = *screen->next_hint()->balloon();
  const auto root = screen->control()->position();
  // The next button's middle is 400 + 20; the balloon's right edge, less its left padding, stands
  // there, and its bottom stands on the button's top at 300.
  EXPECT_EQ(balloon.position().x + balloon.dimensions().width - balloon.padding_left(),
            root.x + 400 + 20);
  EXPECT_EQ(balloon.position().y + balloon.dimensions().height, root.y + 300);

  // Turning the page takes the hint away; a player who has seen it gets no previous-page hint.
  const boost::shared_ptr<vorna::tindra::Tooltip> shown = screen->next_hint()->balloon();
  screen->next_page();
  // The page turn drops the hint and takes its balloon off the screen; having seen it, Ann gets no
  // previous-page hint either.
  EXPECT_FALSE(screen->next_hint());
  EXPECT_FALSE(screen->previous_hint());
  EXPECT_FALSE(app.mWidgetManager->HasWidget(shown->widget()));
  screen->accept();
  calculate();

  memory_.clear();
  auto later = open(0);
  // Ann has seen the hint now, so the delay is 60 s: nothing shows at 59.9 s, and the balloon
  // shows at 60.1 s.
  run(*later, 59.9f);
  EXPECT_FALSE(balloon_shown(later->next_hint()));
  run(*later, 0.2f);
  EXPECT_TRUE(balloon_shown(later->next_hint()));
}

TEST_F(StartLocationTest, APlayerWhoTurnsBeforeTheHintGetsThePreviousPageHint) {
  auto screen = open(0);
  // Turning before the 2 s pass takes away the next-page hint and gives the previous-page one in
  // its place.
  screen->next_page();
  EXPECT_FALSE(screen->next_hint());
  ASSERT_TRUE(screen->previous_hint());
  // 2.1 s: past the previous-page hint's delay.
  run(*screen, 2.1f);
  ASSERT_TRUE(balloon_shown(screen->previous_hint()));
  EXPECT_FALSE(ann_->has_shown(tutorial::kDialogPage)) << "the previous-page hint records nothing";
  DelayedBalloon* hint = screen->previous_hint();
  const boost::shared_ptr<vorna::tindra::Tooltip> balloon = hint->balloon();
  // Going back drops the previous-page hint and takes its balloon off the screen.
  screen->previous_page();
  EXPECT_FALSE(screen->previous_hint());
  EXPECT_FALSE(app.mWidgetManager->HasWidget(balloon->widget()));
}

}  // namespace

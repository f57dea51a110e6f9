// The adventure map against a scripted game: the clamp of the map position, the content
// rebuilt as locations open and levels are won, the decisions of the show hook (a new
// adventure opens its first location, completed locations open the next and announce modes,
// survival unlocks by play time, the last completion ends the adventure, the menu's exit), the
// zoom into a level, and a level that does not start.
#include "petalis/map/GlobalMapScreen.h"

#include <gtest/gtest.h>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/WidgetManager.h"
#include "petalis/common/CommonControls.h"
#include "petalis/map/MapControls.h"
#include "petalis/map/map_fixture.h"
#include "petalis/screens/MessageScreens.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "petalis/session/User.h"
#include "petalis/session/UsersManager.h"
#include "platform/Clock.h"
#include "support/petalis/session/GameWorld.h"
#include "support/vorna/LogCapture.h"
#include "vorna/tindra/gui/StaticImage.h"
#include "vorna/tindra/gui/TextSpot.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace {

using namespace vorna::petalis;
using Point = vorna::math::Point2<int>;
using vorna::screens::ScreenCommand;
using vorna::tindra::BasicScreen;

// The first location has no levels and tells its story; then a location of three levels that
// opens two more; one of them unlocks survival and leaves the finale for when all are done.
std::string map_levels() {
  std::string cells;
  for (int i = 0; i < 6 * 5; ++i) cells += i ? ";1" : "1";
  return R"(<?xml version="1.0" encoding="utf-8"?>
<root>
  <boards><b6 width="6" height="5" cells=")" +
         cells + R"(" position="150,100" dimensions="300,250"/></boards>
  <comb_prob small="1"/>
  <comb_price small="10" quadro="20" penta="30" large="40"/>
  <adventure board="b6" flowers_count="4" mode="gather_flowers" count="3" turns_to_ill="5"
             dead_limit="3">
    <prehistory map="fairy_wood" enable="brook"/>
    <brook enable="meadow;lake"><l/><l/><l/></brook>
    <meadow enable_mode="survival" on_all_complete="finale"><l/></meadow>
    <lake><l/></lake>
    <finale><l/></finale>
    <secret><l/></secret>
  </adventure>
  <survival board="b6" flowers_count="5" mode="survival" dead_limit="3">
    <survival><l/></survival>
  </survival>
  <survival_time time="90" enable_min="50"/>
</root>
)";
}

// The clock stands still from before the application is made, so the play time is the test's.
struct StillClock {
  platform::FakeClock clock{1'000'000'000};
  platform::ScopedClock scoped{clock};
};

struct LevelScreen : BasicScreen {
  explicit LevelScreen(App& app) : BasicScreen(app.screen_system(), ""), zoom(this, app) {}
  AdventureStartLevelPushScreenEffect zoom;
};

// The screens other parts of the game provide, as plain screens that record their use.
class ScriptedScreens : public MapScreens {
 public:
  explicit ScriptedScreens(App& app) : app_(app) { picture->Create(8, 8); }
  std::shared_ptr<BasicScreen> make_level_screen(GameSession&) override {
    ++levels;
    level = std::make_shared<LevelScreen>(app_);
    return level;
  }
  AdventureStartLevelPushScreenEffect* zoom_effect(BasicScreen& screen) override {
    return &static_cast<LevelScreen&>(screen).zoom;
  }
  boost::shared_ptr<Lark::Image> closing_image(BasicScreen&) override { return picture; }
  std::shared_ptr<BasicScreen> make_game_menu(GameSession&) override {
    return std::make_shared<BasicScreen>(app_.screen_system(), "");
  }
  bool exit_chosen(BasicScreen&) override { return exit; }
  std::shared_ptr<BasicScreen> make_adventure_complete(GameSession&) override {
    ++completes;
    return std::make_shared<BasicScreen>(app_.screen_system(), "");
  }

  int levels = 0;
  int completes = 0;
  bool exit = false;
  std::shared_ptr<LevelScreen> level;
  boost::shared_ptr<Lark::MemoryImage> picture = boost::make_shared<Lark::MemoryImage>();

 private:
  App& app_;
};

class GlobalMapTest : public StillClock,
                      public session_test::SessionTest,
                      public map_test::MapFixture {
 protected:
  GlobalMapTest() {
    vorna::petalis::set_levels_xml_path(dir_.write("map_levels.xml", map_levels()));
    location("brook", 800, 600);
    location("meadow", 1000, 200);
    location("lake", 200, 900);
    location("finale", 1400, 1000);
    put("root/global_map/locations/secret", {{"position", "5; 5"}});
    frame_.Create(800, 600);
    previous_ = set_map_screens(scripted_);
    ann_ = session_.users().create_user("Ann");
    session_.set_user(ann_);
  }
  ~GlobalMapTest() override {
    screens().pop_all_screens();
    calculate();
    set_map_screens(previous_);
  }

  // Screen system steps with the framework's update and drawing between them, until nothing
  // is queued, no location waits to open and the map stands still.
  void settle() {
    for (int i = 0; i < 300; ++i) {
      calculate();
      app.mWidgetManager->UpdateOnce();
      Lark::Graphics g(&frame_);
      app.mWidgetManager->DrawInto(&g);
      GlobalMapScreen* map = session_.map_screen();
      if (screens().commands_empty() &&
          !(map && (map->start_pending() || map->scroller().is_jumping())))
        return;
    }
    ADD_FAILURE() << "the screens never settled";
  }
  // A plain screen pushed over the map and closed again: the map's show hook runs once more.
  void cover_and_uncover() {
    BasicScreen cover(screens(), "");
    screens().push_modal_screen(&cover);
    settle();
    screens().pop_screen();
    settle();
  }
  GlobalMapScreen& map() { return *session_.map_screen(); }
  GameState& game() { return *session_.game_state(); }
  std::vector<std::string> open_controls() {
    std::vector<std::string> names;
    for (const auto& c : map().location_controls()) names.push_back(c->get_name());
    return names;
  }
  size_t level_icons(const std::string& map_name) {
    for (const auto& [control, icons] : map().level_icons())
      if (control->get_name() == map_name) return icons.size();
    return 0;
  }
  std::string screen_kind(const vorna::screens::Screen* s) {
    if (s == session_.map_screen()) return "map";
    if (s == map().start_location_screen()) return "start location";
    if (s == map().mode_message()) return "mode message";
    if (s == scripted_->level.get()) return "level";
    if (s == map().adventure_complete_screen()) return "adventure complete";
    return "other";
  }

  std::shared_ptr<ScriptedScreens> scripted_ = std::make_shared<ScriptedScreens>(app);
  std::shared_ptr<MapScreens> previous_;
  GameSession session_{app};
  boost::shared_ptr<User> ann_;
  Lark::MemoryImage frame_;
};

TEST_F(GlobalMapTest, TheMapPositionStaysInsideThePicture) {
  struct Case {
    Point map_size;
    Point asked;
    Point result;
  };
  const Case cases[] = {
      {{1600, 1200}, {800, 600}, {800, 600}},
      {{1600, 1200}, {0, 0}, {400, 300}},
      {{1600, 1200}, {399, 301}, {400, 301}},
      {{1600, 1200}, {5000, 5000}, {1200, 900}},
      {{1600, 1200}, {1201, -7}, {1200, 300}},
      // Narrower and lower than the screen: the upper bound wins, the right and bottom edges
      // lie on the screen's.
      {{600, 400}, {0, 0}, {200, 100}},
      {{600, 400}, {900, 900}, {200, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.map_size.x << " x " << c.map_size.y << " asked "
                                    << c.asked.x << ", " << c.asked.y);
    image("root/global_map/bkg", c.map_size.x, c.map_size.y);
    GlobalMapScreen screen(&session_);
    screen.set_map_position(c.asked);
    EXPECT_EQ(screen.get_map_position(), c.result);
    EXPECT_EQ(screen.background().position(), Point(400 - c.result.x, 300 - c.result.y));
  }
}

TEST_F(GlobalMapTest, AnAdventureLeadsAcrossTheMapToItsEnd) {
  // A new adventure opens its first location once the map has faded in: the location has no
  // levels, so it is completed and tells its story.
  session_.start_adventure();
  settle();
  ASSERT_TRUE(session_.map_screen());
  ASSERT_TRUE(map().start_location_screen());
  EXPECT_EQ(screen_kind(screens().top_screen()), "start location");
  EXPECT_FALSE(game().is_location_open("prehistory"));
  EXPECT_TRUE(game().is_location_open("brook"));
  EXPECT_EQ(map().pending_location(), "");

  map().start_location_screen()->accept();
  settle();
  EXPECT_EQ(screen_kind(screens().top_screen()), "map");
  EXPECT_FALSE(map().start_location_screen()) << "let go once the map shows";
  EXPECT_EQ(open_controls(), std::vector<std::string>{"brook"});
  EXPECT_EQ(level_icons("brook"), 3u);
  EXPECT_EQ(map().closed_areas().size(), 4u) << "fairy_wood, finale, lake, meadow; not secret";
  ASSERT_EQ(map().navigator()->points().size(), 1u);
  EXPECT_EQ(map().get_map_position(), Point(832, 632)) << "the one open location, centred";
  EXPECT_TRUE(map().control()->is_visible());

  // The icons stand in a row centred on the bottom edge of the location.
  const LocationControl& brook = *map().location_controls().front();
  EXPECT_EQ(brook.position(), Point(400 - 32, 300 - 32));
  const auto& icons = map().level_icons().begin()->second;
  for (size_t i = 0; i < icons.size(); ++i)
    EXPECT_EQ(icons[i]->position(), Point(368 + 32 - 30 + 20 * static_cast<int>(i), 268 + 64 - 20));

  // A click starts the next level, zooming from the map into the location.
  map().set_map_position({600, 500});
  map().select_location("brook");
  ASSERT_TRUE(session_.current_level());
  EXPECT_EQ(session_.current_level()->location_name(), "brook");
  EXPECT_EQ(session_.current_level()->index(), 0);
  ASSERT_EQ(scripted_->levels, 1);
  const AdventureStartLevelPushScreenEffect& zoom = scripted_->level->zoom;
  EXPECT_TRUE(zoom.is_armed());
  EXPECT_EQ(zoom.source_rect(), Lark::Rect(200, 200, 800, 600))
      << "the zoom starts from the part of the map the screen showed";
  EXPECT_EQ(map().get_map_position(), Point(832, 632)) << "centred on the location";
  settle();
  EXPECT_EQ(screen_kind(screens().top_screen()), "level");

  // The level is won; when its screen closes the map shows one icon less and fades the
  // level's last picture out.
  game().advance_location("brook");
  game().drop_level();
  screens().pop_screen();
  settle();
  EXPECT_EQ(screen_kind(screens().top_screen()), "map");
  EXPECT_EQ(level_icons("brook"), 2u);
  EXPECT_TRUE(map().closing_fade()) << "the level's last picture fades out";
  EXPECT_TRUE(map().control()->is_visible());

  // Completing the location opens the next two; one of them unlocks survival, announced by a
  // message the next time the map shows.
  game().complete_location("brook");
  cover_and_uncover();
  EXPECT_EQ(open_controls(), (std::vector<std::string>{"lake", "meadow"}));
  EXPECT_EQ(map().navigator()->points().size(), 2u);
  game().complete_location("meadow");
  EXPECT_TRUE(ann_->is_survival_enabled());
  cover_and_uncover();
  ASSERT_TRUE(map().mode_message());
  EXPECT_EQ(screen_kind(screens().top_screen()), "mode message");
  EXPECT_EQ(map().mode_message()->text_spot().text(), L"root/mode_enabled/@survival");
  map().mode_message()->answer(MessageScreen::ok);
  settle();
  EXPECT_EQ(screen_kind(screens().top_screen()), "map");
  EXPECT_FALSE(map().mode_message());

  // With every location done, the locations left for the end open; after those, the adventure
  // is complete, and closing its screen ends the game and takes the map away.
  game().complete_location("lake");
  cover_and_uncover();
  EXPECT_EQ(open_controls(), std::vector<std::string>{"finale"});
  game().complete_location("finale");
  cover_and_uncover();
  EXPECT_EQ(scripted_->completes, 1);
  EXPECT_EQ(screen_kind(screens().top_screen()), "adventure complete");
  screens().pop_screen();
  settle();
  EXPECT_FALSE(session_.has_game());
  ASSERT_TRUE(session_.last_result());
  EXPECT_EQ(session_.last_result()->mode, "adventure");
  EXPECT_FALSE(screens().contains(session_.map_screen()));
}

TEST_F(GlobalMapTest, ALevelThatDoesNotStartLeavesTheMapOnTop) {
  session_.start_adventure();
  settle();
  map().start_location_screen()->accept();
  settle();
  for (int i = 0; i < 3; ++i) game().advance_location("brook");
  testing_support::LogCapture log;
  map().select_location("brook");
  EXPECT_FALSE(session_.current_level());
  EXPECT_EQ(scripted_->levels, 0) << "no level screen";
  EXPECT_TRUE(screens().commands_empty());
  EXPECT_NE(log.text().find("level 3 of \"brook\""), std::string::npos) << log.text();
  settle();
  EXPECT_EQ(screen_kind(screens().top_screen()), "map");
  EXPECT_TRUE(map().control()->is_visible());

  // Without a level screen to open, a started level is let go and the map stays as well.
  set_map_screens(nullptr);
  game().open_location("lake");
  map().select_location("lake");
  EXPECT_FALSE(session_.current_level());
  EXPECT_TRUE(screens().commands_empty());
}

TEST_F(GlobalMapTest, SurvivalUnlocksOnceAfterItsPlayTime) {
  session_.start_adventure();
  settle();
  map().start_location_screen()->accept();
  settle();
  cover_and_uncover();
  EXPECT_FALSE(map().mode_message()) << "50 minutes not played yet";

  clock.advance_ms(50 * 60 * 1000 + 1000);
  cover_and_uncover();
  EXPECT_TRUE(ann_->is_survival_enabled());
  ASSERT_TRUE(map().mode_message());
  map().mode_message()->answer(MessageScreen::ok);
  settle();
  cover_and_uncover();
  EXPECT_FALSE(map().mode_message()) << "once per player";
}

TEST_F(GlobalMapTest, TheIdleBalloonComesAfterTwoSecondsOnTopThenAfterTen) {
  session_.start_adventure();
  settle();
  map().start_location_screen()->accept();
  settle();
  const auto run = [&](int updates) {
    for (int i = 0; i < updates; ++i) map().on_calculate();
  };
  // The idle time counts from the map's last show, in steps of 10 ms.
  const auto left = [&](float delay) {
    return static_cast<int>((delay - map().hint().elapsed()) * 100.0f);
  };
  ASSERT_GT(left(2.0f), 2);
  run(left(2.0f) - 2);
  EXPECT_FALSE(map().hint().balloon());
  run(4);
  ASSERT_TRUE(map().hint().balloon());
  // Its bottom right corner, less its inner margin, on the anchor (700, 500).
  const vorna::tindra::Tooltip& balloon = *map().hint().balloon();
  EXPECT_EQ(balloon.position().x + balloon.dimensions().width - balloon.padding_left(), 700);
  EXPECT_EQ(balloon.position().y + balloon.dimensions().height, 500);
  EXPECT_FLOAT_EQ(map().hint().delay(), 10.0f);

  // A pop-up over the map takes the balloon down; its time runs only while the map is on top.
  BasicScreen cover(screens(), "");
  screens().push_modal_screen(&cover);
  settle();
  EXPECT_FALSE(map().hint().balloon());
  run(1100);
  EXPECT_FALSE(map().hint().balloon());
  screens().pop_screen();
  settle();
  run(left(10.0f) - 2);
  EXPECT_FALSE(map().hint().balloon());
  run(4);
  EXPECT_TRUE(map().hint().balloon());
}

TEST_F(GlobalMapTest, TheMenusExitTakesTheMapAwayAndAnyOtherCloseKeepsIt) {
  session_.start_adventure();
  settle();
  map().start_location_screen()->accept();
  settle();
  for (const bool exit : {false, true}) {
    SCOPED_TRACE(exit);
    scripted_->exit = exit;
    map().on_escape();
    ASSERT_TRUE(map().game_menu());
    settle();
    screens().pop_screen();
    settle();
    EXPECT_EQ(session_.return_to_menu(), exit);
    EXPECT_EQ(screens().contains(session_.map_screen()), !exit);
  }
}

}  // namespace

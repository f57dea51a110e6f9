// The buyers over a test skin: the state machine as a table of events, the wish held while the
// cursor rests on a buyer, the picture choice and its fallback, the panel's own end, the
// balloon click carried out on the next frame, a skin without buyer pictures, and the stored
// state.
#include "petalis/view/BouquetsControl.h"

#include <gtest/gtest.h>

#include "lark/widgets/WidgetManager.h"
#include "petalis/board/Comb.h"
#include "petalis/board/CombsManager.h"
#include "petalis/controls/controls_fixture.h"
#include "petalis/effects/FloatStringForSubmitController.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "petalis/session/PlayerFile.h"
#include "petalis/view/BoardPresentation.h"
#include "support/petalis/session/GameWorld.h"
#include "vorna/Random.h"
#include "vorna/stream_bytes_fixture.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace {

using namespace vorna::petalis;
using Balloon = BouquetsControl::Balloon;

// Fixture that joins a game session with a control test skin, so a real "market" level can build
// its own buyers panel from the pictures, fonts and properties set up in the constructor; each
// test calls start() first and then drives the panel by updates and clicks.
class BuyersTest : public session_test::SessionTest, public controls_test::ControlsFixture {
 protected:
  // The gathered flowers control gets an opening animation of 0.5 s; every resource the level's
  // controls ask for must exist in the skin before start(), or building them fails.
  BuyersTest()
      : ControlsFixture(
            "<gathered_flowers_control><open_anim play_time=\"0.5\"/></gathered_flowers_control>") {
    // Three buyer pictures whose colours differ by i, so each is a distinct image; pick_look and
    // count_looks later rely on exactly these three paths.
    for (int i = 0; i < 3; ++i)
      picture("root/buyers/buyer_" + std::to_string(i), 20, 30, 0xFF808000u + uint32_t(i));
    font_at("root/buyers/font");
    font_at("root/dead_limit_control/font");
    font_at("root/tooltips/tooltip/font");
    font_at("root/float_points/font");
    picture("root/bouquets/roll", 40, 100, 0xFF406080u);
    picture("root/dead_limit_control/spider", 10, 10, 0xFFFF0000u);
    for (const char* part : {"back", "fill", "open_anim"})
      picture(std::string("root/gathered_flowers_control/") + part, 10, 10, 0xFF00FF00u);
    picture("root/tooltips/buyer_baloon", 12, 12, 0xFFFFFFFFu);
    for (const char* path : {"root/buyers/gold_path", "root/buyers/comb_path",
                             "root/gathered_flowers_control/star_path"})
      picture(path, 4, 4, 0u);
    // The panel sits at (600, 100), 40 x 300, and holds slots buyer_1 to buyer_3 at y = 60, 120
    // and 180, each 40 x 50; note that slots count from 1 while the pictures count from 0.
    property("root/bouquets", {{"position", "600; 100"}, {"dimensions", "40; 300"}});
    for (int i = 1; i <= 3; ++i)
      property("root/bouquets/buyer_" + std::to_string(i),
               {{"position", "0; " + std::to_string(i * 60)}, {"dimensions", "40; 50"}});
  }
  // Comb prices and the preview scale are set before the level starts, so the level reads them
  // when it builds its combs; the controls are created on a parent of 800 x 600, and the level's
  // panel is returned.
  BouquetsControl& start(int index = 0) {
    load_comb_prices(levels_xml_path());
    set_comb_preview_scale(0.5f);
    EXPECT_TRUE(game_.start_level("market", index));
    Level& level = *game_.current_level();
    parent_.set_size({800, 600});
    level.create_controls(parent_);
    EXPECT_TRUE(level.bouquets_control());
    return *level.bouquets_control();
  }
  Level& level() { return *game_.current_level(); }
  // Buyer i as the table reads it.
  static std::string status(const BouquetsControl::Buyer& b) {
    // The checks run in order: an absent buyer is "absent" whatever else it holds, a prize
    // outranks an order, and only a buyer with neither is told apart by its balloon.
    if (!b.is_present()) return "absent";
    if (b.has_prize()) return "served";
    if (b.order()) return "ordered";
    return b.balloon_kind() == Balloon::wish ? "wishing" : "present";
  }
  // Known delays in place of the random ones: buyer 0 comes at 0.5 s and wishes 1 s later,
  // buyer 1 at 1 s and 2 s later, buyer 2 (when there is room) 3 s after it came.
  static void known_delays(BouquetsControl& panel) {
    // Only the delays are set; the other state fields keep their defaults when restored.
    std::vector<BouquetsControl::BuyerState> delays(3);
    delays[0].arrive_delay = 0.5f;
    delays[0].order_delay = 1;
    delays[1].arrive_delay = 1;
    delays[1].order_delay = 2;
    delays[2].arrive_delay = 1.5f;
    delays[2].order_delay = 3;
    panel.restore_buyers(delays);
  }
  // Runs updates of 0.1 s while t < seconds - 0.005, so wait(1.2f) gives exactly 12 updates and
  // wait(0.6f) gives 6; the margin keeps float drift in the sum from adding one more step.
  void wait(BouquetsControl& panel, float seconds) {
    for (float t = 0; t < seconds - 0.005f; t += 0.1f) panel.update(0.1f);
  }

  GameState game_{"adventure"};
  GameControl parent_;
};

TEST_F(BuyersTest, TheBuyersStateMachine) {
  BouquetsControl& panel = start();  // two combs wanted
  known_delays(panel);
  struct Step {
    const char* event;
    const char* buyer0;
    const char* buyer1;
    const char* buyer2;
    int active;
  };
  // Traced with known_delays: at 1.2 s buyers 0 (came at 0.5) and 1 (came at 1) are present, and
  // buyer 2 stays out because only two combs are wanted. At 2.2 s buyer 0 wishes (0.5 + 1), while
  // buyer 1 wishes only from 3 s (1 + 2).
  const Step steps[] = {
      {"start", "absent", "absent", "absent", 0},
      // No more come than bouquets remain to be made.
      {"wait 1.2", "present", "present", "absent", 2},
      {"wait 1", "wishing", "present", "absent", 2},
      {"click 0", "ordered", "present", "absent", 2},
      {"click 0", "ordered", "present", "absent", 2},  // an ordered buyer ignores clicks
      // Served, the buyer leaves the count: the third comes.
      {"deliver 0", "served", "present", "absent", 1},
      {"wait 1", "served", "wishing", "present", 2},
      {"wait 28.5", "served", "wishing", "wishing", 2},
      {"wait 1", "absent", "wishing", "wishing", 2},
  };
  // Holds the comb ordered by the first click, so the delivery step can hand it back.
  boost::shared_ptr<Comb> comb;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.event);
    const std::string event = step.event;
    // rfind with position 0 is a prefix test; the number after "wait " is the time in seconds.
    if (event.rfind("wait ", 0) == 0) wait(panel, std::stof(event.substr(5)));
    if (event == "click 0") {
      panel.click(0);
      // The comb is taken only when the click produced an order, so the ignored second click does
      // not replace it.
      if (panel.buyer(0).order()) comb = panel.buyer(0).order();
    }
    if (event == "deliver 0") {
      // The level hears the comb formed at board place (0,0) before the panel is told it was
      // delivered, matching the order of a real move.
      level().on_comb(*level().board_manager(), comb, CombPlace{{{0, 0}}, comb});
      panel.on_comb_delivered(comb);
    }
    EXPECT_EQ(status(panel.buyer(0)), step.buyer0);
    EXPECT_EQ(status(panel.buyer(1)), step.buyer1);
    EXPECT_EQ(status(panel.buyer(2)), step.buyer2);
    EXPECT_EQ(panel.active_buyers(), step.active);
  }
  // The uncollected prize was collected by itself: its points reached both statistics.
  EXPECT_EQ(game_.stat().points(), 10);
  EXPECT_EQ(level().stat().points(), 10);
  // A buyer that left keeps no picture and waits at least 4 s before it comes again.
  EXPECT_EQ(panel.buyer(0).look(), "");
  EXPECT_GE(panel.buyer(0).arrive_delay(), 4.0f);
  EXPECT_EQ(panel.buyer_centre(comb), (vorna::math::Point2<int>{0, 0})) << "served: no order";
}

TEST_F(BuyersTest, AHoveredBuyerHoldsItsWishAndAPrizeIsClicked) {
  BouquetsControl& panel = start();
  known_delays(panel);
  // Six updates reach 0.6 s; buyer 0 has been present since 0.5 s.
  wait(panel, 0.6f);
  BouquetsControl::Buyer& buyer = panel.buyer(0);
  ASSERT_TRUE(buyer.is_present());
  const vorna::math::Point2<int> on = buyer.absolute_position();
  // The cursor lands 5 pixels inside the buyer. The position event is not consumed (false), yet it
  // marks the buyer hovered.
  screens().input().set_position({on.x + 5, on.y + 5});
  vorna::tindra::PositionEvent move(screens().input(), {0, 0});
  EXPECT_FALSE(buyer.on_process_event(move).value());
  ASSERT_TRUE(buyer.hovered());
  wait(panel, 8);
  EXPECT_EQ(status(buyer), "present") << "the wish waits while the cursor rests";
  // While hovered, the wish delay is held at 0.01 s instead of running out.
  EXPECT_FLOAT_EQ(buyer.order_delay(), 0.01f);
  screens().input().set_position({0, 0});
  vorna::tindra::PositionEvent away(screens().input(), {0, 0});
  buyer.on_process_event(away);
  // Once the cursor has left, one update of 0.02 s, longer than the 0.01 s held, brings the wish.
  panel.update(0.02f);
  EXPECT_EQ(status(buyer), "wishing");
  ASSERT_TRUE(buyer.balloon());
  // The balloon stands left of the buyer, the buyer's half width above its top.
  const vorna::math::Dimensions2<int> size = buyer.balloon()->dimensions();
  // With the buyer 40 wide, the balloon's bottom edge, position.y + height, lies at on.y + 20.
  EXPECT_EQ(buyer.balloon()->position().y, on.y + 20 - size.height);
  EXPECT_LT(buyer.balloon()->position().x, on.x);
}

TEST_F(BuyersTest, ABalloonClickIsCarriedOutOnTheNextFrame) {
  BouquetsControl& panel = start();
  known_delays(panel);
  // Sixteen updates reach 1.6 s, just past buyer 0's wish at 1.5 s.
  wait(panel, 1.6f);
  BouquetsControl::Buyer& buyer = panel.buyer(0);
  ASSERT_EQ(status(buyer), "wishing");
  ASSERT_TRUE(buyer.balloon_input());
  Lark::WidgetManager* manager = app.mWidgetManager;
  ASSERT_TRUE(manager->HasWidget(buyer.balloon()->widget()));
  // Puts the cursor 1 pixel inside the balloon handler, checks that the filter accepts the press,
  // and returns whether the handler processed it.
  auto click_balloon = [&] {
    BaloonInputHandler& handler = *buyer.balloon_input();
    const vorna::math::Point2<int> at = handler.absolute_position();
    screens().input().set_position({at.x + 1, at.y + 1});
    vorna::tindra::SelectPressEvent press(screens().input());
    EXPECT_TRUE(handler.on_filter_event(press).value());
    return handler.on_process_event(press).value();
  };
  EXPECT_TRUE(click_balloon());
  EXPECT_EQ(status(buyer), "wishing") << "nothing inside the handler's own event";
  // The deferred click runs in the level's controllers update, not in the handler.
  level().controllers().update(0.01f);
  EXPECT_EQ(status(buyer), "ordered");
  EXPECT_EQ(buyer.balloon_kind(), Balloon::comb);
  EXPECT_FALSE(buyer.balloon_input()) << "a comb balloon takes no click";

  // A delivered comb turns the balloon into a prize, which takes clicks again.
  panel.on_comb_delivered(buyer.order());
  ASSERT_TRUE(buyer.balloon_input());
  Lark::Widget* prize = buyer.balloon()->widget();
  const vorna::tindra::Control& content = *buyer.balloon()->content();
  const vorna::math::Point2<int> corner = content.absolute_position();
  // The expected start of the floating points: the content's corner plus half its width and
  // height, as floats.
  const vorna::math::Point2<float> middle{float(corner.x + content.dimensions().width / 2),
                                          float(corner.y + content.dimensions().height / 2)};
  const FloatStringForSubmitController& effects = level().board_presentation()->submit_effects();
  // The mover count is taken before the click, so the one the click adds can be found at the back.
  const size_t floating = effects.movers().size();
  EXPECT_TRUE(click_balloon());
  level().controllers().update(0.01f);
  EXPECT_EQ(status(buyer), "absent");
  // The prize's "+10" floats from the balloon's middle up and to the left.
  ASSERT_EQ(effects.movers().size(), floating + 1);
  const MoveImageController2& points = *effects.movers().back();
  EXPECT_EQ(points.label(), L"+10");
  EXPECT_EQ(points.start(), middle);
  // The label ends 75 pixels left of and 20 pixels above where it started.
  EXPECT_EQ(points.end(), (vorna::math::Point2<float>{middle.x - 75, middle.y - 20}));
  EXPECT_GT(points.source()->GetWidth(), 1) << "the points drawn in their font";
  EXPECT_FALSE(buyer.balloon());
  EXPECT_FALSE(manager->HasWidget(prize)) << "the balloon left the widget manager";
  EXPECT_EQ(game_.stat().points(), 10);

  // A click whose buyer went before the next frame does nothing.
  wait(panel, 12);
  BouquetsControl::Buyer* wishing = nullptr;
  for (int i = 0; i < 3; ++i)
    if (status(panel.buyer(i)) == "wishing") wishing = &panel.buyer(i);
  ASSERT_TRUE(wishing);
  BaloonInputHandler& handler = *wishing->balloon_input();
  const vorna::math::Point2<int> at = handler.absolute_position();
  screens().input().set_position({at.x + 1, at.y + 1});
  vorna::tindra::SelectPressEvent press(screens().input());
  // The press is queued here; stopping the panel before the next controllers update makes the
  // queued click do nothing.
  EXPECT_TRUE(handler.on_process_event(press).value());
  const size_t combs = level().combs().combs().size();
  panel.stop();
  level().controllers().update(0.01f);
  EXPECT_EQ(level().combs().combs().size(), combs) << "no order from a buyer gone";
}

TEST_F(BuyersTest, PicturesInUseAreAvoidedForTwentyTriesThenTheFirstIsTaken) {
  BouquetsControl& panel = start();
  EXPECT_EQ(BouquetsControl::count_looks(), 3);
  // Three buyers hold all three pictures (restored), so every try misses.
  std::vector<BouquetsControl::BuyerState> states(3);
  // All three pictures are held by restored buyers with a 3 s wish delay, so no free picture
  // exists.
  for (int i = 0; i < 3; ++i) states[size_t(i)].look = "root/buyers/buyer_" + std::to_string(i);
  states[0].order_delay = 3;
  states[1].order_delay = 3;
  states[2].order_delay = 3;
  panel.restore_buyers(states);
  // Seed 7, then compare the draw after pick_look with the 21st draw of a fresh seed 7: this
  // proves pick_look used exactly twenty draws before falling back to buyer_0.
  vorna::srand(7);
  EXPECT_EQ(panel.pick_look(), "root/buyers/buyer_0");
  const int after = vorna::rand();
  vorna::srand(7);
  for (int i = 0; i < 20; ++i) vorna::rand();
  EXPECT_EQ(after, vorna::rand()) << "exactly twenty draws";
  // With one picture free it is found.
  BouquetsControl other("root/bouquets", level(), nullptr);
  states[1].look.clear();
  other.restore_buyers(states);
  for (int seed = 1; seed < 5; ++seed) {
    vorna::srand(seed);
    EXPECT_EQ(other.pick_look(), "root/buyers/buyer_1");
  }
}

TEST_F(BuyersTest, ThePanelEndsWhenEveryBouquetIsPaidAndFadesForOneSecond) {
  BouquetsControl& panel = start();
  known_delays(panel);
  // At 3.1 s both buyers wish: buyer 0 since 1.5 s, buyer 1 since 3 s.
  wait(panel, 3.1f);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(panel.click(i));
    const boost::shared_ptr<Comb> comb = panel.buyer(i).order();
    // Formed on the board: every listener hears of it (the combs manager wants one fewer).
    game_.listeners().comb(*level().board_manager(), comb, CombPlace{{{0, 0}}, comb});
    panel.on_comb_delivered(comb);
  }
  // Both bouquets are paid, but the panel waits until both prizes are clicked away; only after the
  // second click does it stop.
  panel.update(0.01f);
  EXPECT_FALSE(panel.is_stopped()) << "prizes still shown";
  panel.click(0);
  panel.update(0.01f);
  EXPECT_FALSE(panel.is_stopped());
  panel.click(1);
  panel.update(0.01f);
  ASSERT_TRUE(panel.is_stopped());
  // Nine updates of 0.1 s leave a fade of 0.1 from a one second fade; the tenth ends it at 0.
  for (int i = 0; i < 9; ++i) panel.update(0.1f);
  EXPECT_FALSE(panel.is_finished());
  EXPECT_NEAR(panel.fade(), 0.1f, 1e-4);
  panel.update(0.1f);
  EXPECT_TRUE(panel.is_finished());
  EXPECT_EQ(panel.fade(), 0);
}

TEST_F(BuyersTest, ASkinWithoutBuyerPicturesRefusesThePanel) {
  start();
  // Erasing buyer_0's picture makes building a new panel throw, and the message names the missing
  // path.
  skin.resources.images.erase("root/buyers/buyer_0");
  try {
    BouquetsControl panel("root/bouquets", level(), nullptr);
    ADD_FAILURE() << "made without pictures";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("root/buyers/buyer_0"), std::string::npos) << e.what();
  }
}

TEST_F(BuyersTest, BuyerStateRecord) {
  BouquetsControl::BuyerState state;
  state.prize = "points";
  state.prize_points = 7;
  state.look = "root/buyers/buyer_2";
  state.order_delay = 0.5f;
  state.arrive_delay = 2.0f;
  const std::string bytes =
      player_file_bytes([&state](vorna::io::OStream& out) { write_buyer_state(out, state); });
  const std::string golden = stream_test::Bytes()
                                 .header()
                                 .i32(0)
                                 // no order: an empty reference and an empty count block
                                 .head(0)
                                 .head(0)
                                 .text("points")
                                 .i32(7)
                                 .text("root/buyers/buyer_2")
                                 .raw(std::string("\0\0\0\x40", 4))  // arrive delay 2
                                 .raw(std::string("\0\0\0\x3f", 4))  // order delay 0.5
                                 .str();
  EXPECT_EQ(bytes, golden);
  // Read back with the saved data mask after the header; the arrive delay comes before the order
  // delay in the record, and the read must restore both in that order.
  stream_test::MemoryIn in(golden, vorna::io::Stream::kSavedDataMask);
  in.stream.read_header();
  BouquetsControl::BuyerState read;
  read_buyer_state(in.stream, read);
  ASSERT_TRUE(in.stream.ok());
  EXPECT_EQ(read.prize, "points");
  EXPECT_EQ(read.prize_points, 7);
  EXPECT_EQ(read.look, "root/buyers/buyer_2");
  EXPECT_EQ(read.arrive_delay, 2.0f);
  EXPECT_EQ(read.order_delay, 0.5f);

  // A cut record fails the stream and leaves the state as it was.
  stream_test::MemoryIn cut(golden.substr(0, golden.size() - 2), vorna::io::Stream::kSavedDataMask);
  cut.stream.read_header();
  BouquetsControl::BuyerState kept;
  kept.look = "kept";
  EXPECT_ANY_THROW(read_buyer_state(cut.stream, kept));
  EXPECT_EQ(kept.look, "kept");
}

}  // namespace

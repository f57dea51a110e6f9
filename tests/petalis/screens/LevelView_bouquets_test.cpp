// A level with buyers: delivered combs fly to their buyers, a comb always leaves the active
// combs, and the buyers outlive the level's screen in memory and in the saved game.
#include <gtest/gtest.h>

#include "lark/graphics/MemoryImage.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/Comb.h"
#include "petalis/board/CombsManager.h"
#include "petalis/controls/GameControls.h"
#include "petalis/screens/LevelKindViews.h"
#include "petalis/screens/TutorialScreens.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameState.h"
#include "petalis/session/GatherFlowersLevel.h"
#include "petalis/session/PlayerFile.h"
#include "petalis/session/User.h"
#include "petalis/session/UsersManager.h"
#include "petalis/view/BoardPresentation.h"
#include "petalis/view/BouquetsControl.h"
#include "petalis/view/CellView.h"
#include "support/petalis/session/GameWorld.h"
#include "vorna/stream_bytes_fixture.h"
#include "vorna/tindra/ScreenSystem.h"

namespace {

using namespace vorna::petalis;

class BouquetsLevelTest : public session_test::SessionTest {
 protected:
  BouquetsLevelTest() {
    load_comb_prices(levels_xml_path());
    set_comb_preview_scale(0.5f);
    flower_.Create(40, 36);
  }
  // The market's level on screen: cells of 40 x 36 with spacing (4, -6), the buyers shown.
  GatherFlowersLevel& open(GameState& game) {
    auto& level = dynamic_cast<GatherFlowersLevel&>(*game.current_level());
    level.skin().set_cell_geometry({40, 36}, {4, -6});
    for (CellType kind = 0; kind < kFlowerKindCount; ++kind)
      level.skin().set_image(kind, kStateNormal, &flower_);
    level.create_controls(parent_);
    level.create_visualizers(layer_);
    return level;
  }
  // The first buyer who came orders a small comb, which then lies at the places given and is
  // submitted.
  boost::shared_ptr<Comb> order_and_deliver(Level& level, const CellList& cells) {
    BouquetsControl& buyers = *level.bouquets_control();
    wait_for_wishes(buyers);
    first_ = present(buyers, 0);
    EXPECT_TRUE(buyers.click(first_));
    boost::shared_ptr<Comb> comb = buyers.buyer(first_).order();
    level.on_comb(*level.board_manager(), comb, CombPlace{cells, comb});
    return comb;
  }
  // The index of the first present buyer from `from` on.
  static int present(BouquetsControl& buyers, int from) {
    for (int i = from; i < BouquetsControl::kBuyers; ++i)
      if (buyers.buyer(i).is_present()) return i;
    return -1;
  }
  // Every order delay has run out (the buyers came after 1 to 2 s and wish 1 to 6 s later).
  static void wait_for_wishes(BouquetsControl& buyers) {
    for (int i = 0; i < 810; ++i) buyers.update(0.01f);
  }
  std::string bytes_of(const GameState& game) {
    return player_file_bytes([&game](vorna::io::OStream& out) { game.write(out); });
  }

  Lark::MemoryImage flower_;
  int first_ = -1;
  GameControl parent_;
  FlyFlowersEffectLayer layer_;
};

TEST_F(BouquetsLevelTest, ADeliveredCombFliesShrunkToItsBuyer) {
  GameState game("adventure");
  ASSERT_TRUE(game.start_level("market", 0));
  Level& level = open(game);
  const boost::shared_ptr<Comb> comb = order_and_deliver(level, {{2, 1}});
  // A small comb previews at 42 x 33 at scale 0.5: the picture is 84 x 66 and ends at 34 x 26.
  ASSERT_EQ(comb->width(), 42);
  ASSERT_EQ(level.fly_comb_controller()->flights().size(), 1u);
  const FlyCombController::Flight& flight = level.fly_comb_controller()->flights().front();
  EXPECT_EQ(flight.image_size, (vorna::math::Dimensions2<int>{84, 66}));
  EXPECT_EQ(flight.end_size, (vorna::math::Dimensions2<int>{34, 26}));
  const vorna::math::Point2<int> cell = level.board_presentation()->view().at(2, 1).get_position();
  EXPECT_EQ(flight.start, (vorna::math::Point2<int>{cell.x + 150, cell.y + 100}));
  const vorna::math::Point2<int> buyer = level.bouquets_control()->buyer_centre(comb);
  EXPECT_EQ(flight.target, (vorna::math::Point2<int>{buyer.x - 17, buyer.y - 13}));
  EXPECT_TRUE(level.combs().combs().empty());
  EXPECT_EQ(level.last_comb_cells(), (CellList{{2, 1}}));
  for (int i = 0; i < 120; ++i) level.controllers().update(0.01f);
  EXPECT_TRUE(level.bouquets_control()->buyer(first_).has_prize());
  EXPECT_EQ(level.bouquets_control()->buyer(first_).prize_points(), 10);
}

TEST_F(BouquetsLevelTest, ACombLeavesTheActiveCombsWithoutAFlightToo) {
  GameState game("adventure");
  ASSERT_TRUE(game.start_level("market", 0));
  Level& level = *game.current_level();
  level.create_controls(parent_);  // no visualizers: nothing flies
  const boost::shared_ptr<Comb> comb = order_and_deliver(level, {{0, 0}});
  EXPECT_FALSE(level.fly_comb_controller());
  EXPECT_TRUE(level.combs().combs().empty());
}

TEST_F(BouquetsLevelTest, BuyersSurviveTheScreenAndTheSavedGame) {
  GameState game("adventure");
  ASSERT_TRUE(game.start_level("market", 0));
  Level& level = open(game);
  order_and_deliver(level, {{1, 1}});
  const int second = present(*level.bouquets_control(), first_ + 1);
  ASSERT_TRUE(level.bouquets_control()->click(second));  // a second order, not delivered
  ASSERT_EQ(level.fly_comb_controller()->flights().size(), 1u);
  // The screen closes (the menu saves afterwards): the flying comb is delivered first.
  level.release_controls();
  ASSERT_EQ(level.saved_buyers().size(), 3u);
  EXPECT_EQ(level.saved_buyers()[size_t(first_)].prize, "points");
  EXPECT_EQ(level.saved_buyers()[size_t(first_)].prize_points, 10);
  EXPECT_TRUE(level.saved_buyers()[size_t(second)].order);
  const std::string bytes = bytes_of(game);
  GameState again("adventure");
  {
    stream_test::MemoryIn in(bytes, vorna::io::Stream::kSavedDataMask);
    in.stream.read_header();
    again.read(in.stream);
  }
  EXPECT_EQ(bytes_of(again), bytes);
  Level& reread = *again.current_level();
  ASSERT_EQ(reread.saved_buyers().size(), 3u);
  EXPECT_EQ(reread.saved_buyers()[size_t(second)].order, reread.combs().combs().at(0));
  // The screen opens again: the buyers come back when the board has arrived.
  GameControl parent;
  reread.create_controls(parent);
  reread.board_arrive();
  for (int i = 0; i < 8; ++i) reread.update(0.01f);
  ASSERT_TRUE(reread.bouquets_control());
  EXPECT_TRUE(reread.saved_buyers().empty());
  EXPECT_EQ(reread.bouquets_control()->buyer(second).order(), reread.combs().combs().at(0));
  EXPECT_TRUE(reread.bouquets_control()->buyer(first_).has_prize());
  EXPECT_NEAR(reread.bouquets_control()->buyer(first_).prize_left(), 30, 0.05)
      << "a saved prize shows again for 30 seconds";
  // A comb formed after the load serves the buyer who ordered it.
  const boost::shared_ptr<Comb> comb = reread.combs().combs().at(0);
  reread.bouquets_control()->on_comb_delivered(comb);
  EXPECT_TRUE(reread.bouquets_control()->buyer(second).has_prize());
}

TEST_F(BouquetsLevelTest, LeavingTheLevelKeepsTheBuyersForTheSavedGame) {
  GameState game("adventure");
  ASSERT_TRUE(game.start_level("market", 0));
  Level& level = open(game);
  const boost::shared_ptr<Comb> delivered = order_and_deliver(level, {{1, 1}});
  const int second = present(*level.bouquets_control(), first_ + 1);
  ASSERT_TRUE(level.bouquets_control()->click(second));
  const boost::shared_ptr<Comb> waiting = level.bouquets_control()->buyer(second).order();
  // The player leaves for the menu while the first comb still flies.
  level.leave([] {});
  EXPECT_TRUE(level.bouquets_control()->is_stopped());
  level.release_controls();
  ASSERT_EQ(level.saved_buyers().size(), 3u);
  EXPECT_EQ(level.saved_buyers()[size_t(first_)].prize, "points") << "the flight served it";
  EXPECT_FALSE(level.saved_buyers()[size_t(first_)].order);
  EXPECT_EQ(level.saved_buyers()[size_t(second)].order, waiting);
  EXPECT_NE(delivered, waiting);
}

TEST_F(BouquetsLevelTest, BuyerTutorials) {
  // The tutorials go on a toolkit screen system (nothing is pushed).
  vorna::tindra::ScreenSystem screens(nullptr, nullptr);
  GameSession session(&screens);
  boost::shared_ptr<User> ann = session.users().create_user("Ann");
  session.set_user(ann);
  GameState game("adventure");
  ASSERT_TRUE(game.start_level("market", 0));
  Level& level = open(game);
  BouquetsControl& buyers = *level.bouquets_control();
  EXPECT_FALSE(level.show_intro(session));
  wait_for_wishes(buyers);
  const int buyer = present(buyers, 0);
  ASSERT_TRUE(buyers.click(buyer));
  auto screen = level.show_intro(session);
  auto* comb_tutorial = dynamic_cast<TutorialSimpleScreen*>(screen.get());
  ASSERT_TRUE(comb_tutorial);
  EXPECT_EQ(comb_tutorial->id(), "bouquets_buers_comb");
  // Without a skin the buyer shows no balloon: only its picture is cut out.
  ASSERT_EQ(comb_tutorial->veil().holes.size(), 1u);
  EXPECT_EQ(comb_tutorial->veil().holes[0].point, buyers.buyer(buyer).absolute_position());
  EXPECT_TRUE(comb_tutorial->flip_vertically());
  EXPECT_FALSE(level.show_intro(session));  // once
  const boost::shared_ptr<Comb> comb = buyers.buyer(buyer).order();
  level.on_comb(*level.board_manager(), comb, CombPlace{{{1, 0}, {2, 0}}, comb});
  screen = level.show_intro(session);
  auto* first = dynamic_cast<TutorialSimpleScreen*>(screen.get());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->id(), "bouquets_first_comb");
  EXPECT_EQ(first->veil().holes.size(), 3u);  // the buyer's picture, two cells
  ann->add_shown(first->id());                // as its end does
  for (int i = 0; i < 120; ++i) level.controllers().update(0.01f);
  screen = level.show_intro(session);
  auto* gold = dynamic_cast<TutorialSimpleScreen*>(screen.get());
  ASSERT_TRUE(gold);
  EXPECT_EQ(gold->id(), "bouquets_gold");
  EXPECT_FALSE(level.show_intro(session));
  EXPECT_TRUE(level.last_comb_cells().empty());
}

}  // namespace

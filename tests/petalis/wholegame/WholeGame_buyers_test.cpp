// The buyers of a level with bouquets over the game's own data set, as the player sees them:
// where their panel stands beside the board and the goal panel, where their balloons open, the
// bouquets tutorial's veil over the panel, and how a wishing buyer of the first level with
// buyers takes an order at a click.
//
// VORNA_KEEP_FRAMES names a folder to keep every picture in (as <name>.png), for a look by eye;
// VORNA_UPDATE_GOLDEN=1 records the goldens anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/App.h"
#include "petalis/board/Comb.h"
#include "petalis/board/CombsManager.h"
#include "petalis/board/LevelData.h"
#include "petalis/common/CommonControls.h"
#include "petalis/controls/GameControls.h"
#include "petalis/controls/GatheredFlowersControl.h"
#include "petalis/map/GlobalMapScreen.h"
#include "petalis/screens/GameScreen.h"
#include "petalis/screens/TutorialScreens.h"
#include "petalis/session/BuyerState.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameState.h"
#include "petalis/session/GatherFlowersLevel.h"
#include "petalis/session/Level.h"
#include "petalis/session/User.h"
#include "petalis/view/BouquetsControl.h"
#include "petalis/view/CellSkin.h"
#include "support/lark/PngImage.h"
#include "support/petalis/ScreensDataSetTest.h"
#include "support/vorna/tindra/ScreenTestSupport.h"
#include "vorna/Random.h"
#include "vorna/tindra/ScreenSystem.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace vorna::petalis {
namespace {

using BuyerBalloon = BouquetsControl::Balloon;

// A rectangle on the screen.
struct ScreenBox {
  int x = 0, y = 0, width = 0, height = 0;

  static ScreenBox of(const tindra::Control& control) {
    const math::Point2<int> at = control.absolute_position();
    const math::Dimensions2<int> size = control.dimensions();
    return {at.x, at.y, size.width, size.height};
  }
  bool overlaps(const ScreenBox& o) const {
    return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
  }
  bool on_screen() const { return x >= 0 && y >= 0 && x + width <= 800 && y + height <= 600; }
  std::string text() const {
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ") " + std::to_string(width) +
           " x " + std::to_string(height);
  }
};

class BuyersPictures : public testing_support::LevelPicturesTest {
 protected:
  BuyersPictures() : LevelPicturesTest("wholegame/buyers") {}

  // The first level with buyers, opened from the map; `seen` are the hints the player has
  // seen already.
  void open_market(const std::vector<std::string>& seen) {
    start_adventure_on_the_map();
    for (const std::string& id : seen) session_->current_user()->add_shown(id);
    GameState& game = *session_->game_state();
    game.open_location("polyana_06");
    vorna::srand(1);
    session_->map_screen()->select_location("polyana_06");
  }
  BouquetsControl* panel() {
    Level* level = session_->current_level();
    return level != nullptr ? level->bouquets_control() : nullptr;
  }
  bool all_wish() {
    BouquetsControl* buyers = panel();
    if (buyers == nullptr) return false;
    for (int i = 0; i < BouquetsControl::kBuyers; ++i)
      if (buyers->buyer(i).balloon_kind() != BuyerBalloon::wish) return false;
    return true;
  }

  // Where a buyer's figure shows: the box of its picture's visible pixels.
  static ScreenBox figure(const BouquetsControl::Buyer& buyer) {
    const std::unique_ptr<Lark::MemoryImage> pixels =
        tindra::copy_to_memory_image(const_cast<Lark::Image*>(buyer.picture()));
    const int w = pixels->GetWidth();
    const int h = pixels->GetHeight();
    int left = w, top = h, right = -1, bottom = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((pixels->GetBits()[y * w + x] >> 24) > 64) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    const math::Point2<int> at = buyer.absolute_position();
    return {at.x + left, at.y + top, right - left + 1, bottom - top + 1};
  }

  // Every buyer's balloon lies on the screen, clear of every buyer's figure, of the other
  // balloons and of the goal panel.
  void expect_balloons_clear(const ScreenBox& goal) {
    BouquetsControl& buyers = *panel();
    for (int i = 0; i < BouquetsControl::kBuyers; ++i) {
      const tindra::Tooltip* balloon = buyers.buyer(i).balloon();
      ASSERT_NE(balloon, nullptr) << "buyer " << i;
      const ScreenBox box = ScreenBox::of(*balloon);
      EXPECT_TRUE(box.on_screen()) << "buyer " << i << "'s balloon at " << box.text();
      EXPECT_FALSE(box.overlaps(goal)) << "buyer " << i << "'s balloon at " << box.text();
      for (int j = 0; j < BouquetsControl::kBuyers; ++j) {
        const ScreenBox other = figure(buyers.buyer(j));
        EXPECT_FALSE(box.overlaps(other)) << "buyer " << i << "'s balloon at " << box.text()
                                          << " covers buyer " << j << " at " << other.text();
        if (j != i && buyers.buyer(j).balloon() != nullptr) {
          EXPECT_FALSE(box.overlaps(ScreenBox::of(*buyers.buyer(j).balloon())))
              << "the balloons of buyers " << i << " and " << j;
        }
      }
    }
  }
};

// The panel stands at the screen's right edge, clear of the board and of the goal panel's
// flowers; the buyers' wishes and an order open left of them, on the screen.
TEST_F(BuyersPictures, ThePanelAndItsBalloonsStandClearOfTheBoardAndTheGoal) {
  open_market(
      {"bouquets_buers_order", "bouquets_buers_comb", "bouquets_gold", "bouquets_first_comb"});
  ASSERT_TRUE(frames_until([&] { return all_wish(); })) << "the buyers never wished";
  auto& level = dynamic_cast<GatherFlowersLevel&>(*session_->current_level());
  BouquetsControl& buyers = *panel();
  const ScreenBox roll = ScreenBox::of(buyers);
  const ScreenBox board{level.cell_skin().get_board_position().x,
                        level.cell_skin().get_board_position().y,
                        level.cell_skin().get_board_dimensions().width,
                        level.cell_skin().get_board_dimensions().height};
  ASSERT_NE(level.counter(), nullptr);
  const ScreenBox goal = ScreenBox::of(*level.counter());
  EXPECT_TRUE(roll.on_screen()) << roll.text();
  EXPECT_FALSE(roll.overlaps(board)) << "panel " << roll.text() << ", board " << board.text();
  EXPECT_FALSE(roll.overlaps(goal)) << "panel " << roll.text() << ", goal " << goal.text();
  EXPECT_FALSE(board.overlaps(goal)) << "board " << board.text() << ", goal " << goal.text();
  for (int i = 0; i < BouquetsControl::kBuyers; ++i) {
    const ScreenBox figure_box = figure(buyers.buyer(i));
    EXPECT_TRUE(figure_box.on_screen()) << "buyer " << i << " at " << figure_box.text();
    EXPECT_FALSE(figure_box.overlaps(goal)) << "buyer " << i << " at " << figure_box.text();
  }
  expect_balloons_clear(goal);

  // The second buyer orders: its comb opens where its wish was.
  for (int i = 0; i < 10 && !buyers.buyer(1).order(); ++i) {
    click(middle(buyers.buyer(1)));
    frame();
  }
  ASSERT_TRUE(buyers.buyer(1).order());
  frames(5);
  expect_balloons_clear(goal);
  EXPECT_TRUE(matches("panel"));
}

// A new player's first level with buyers: the tutorial's veil leaves the panel bright where it
// stands (and nothing else), and its message hangs under the panel, on the screen.
TEST_F(BuyersPictures, TheTutorialLeavesThePanelBright) {
  open_market({});
  TutorialBouquetsScreen* tutorial = nullptr;
  ASSERT_TRUE(frames_until([&] {
    tutorial = dynamic_cast<TutorialBouquetsScreen*>(app_->screen_system().top_screen());
    return tutorial != nullptr && tutorial->mode() == 2;
  })) << "no bouquets tutorial";
  const Lark::MemoryImage& veil = tutorial->veil();
  auto alpha = [&veil](math::Point2<int> at) {
    return int(const_cast<Lark::MemoryImage&>(veil).GetBits()[at.y * veil.GetWidth() + at.x] >> 24);
  };
  BouquetsControl& buyers = *panel();
  for (int i = 0; i < BouquetsControl::kBuyers; ++i)
    EXPECT_LT(alpha(middle(buyers.buyer(i))), 40) << "buyer " << i << " lies under the veil";
  const ScreenBox roll = ScreenBox::of(buyers);
  for (const math::Point2<int> dark : {math::Point2<int>{650, 40}, math::Point2<int>{400, 300},
                                       math::Point2<int>{roll.x - 10, roll.y + 10}})
    EXPECT_EQ(alpha(dark), 125) << dark.x << ", " << dark.y;
  const ScreenBox message = ScreenBox::of(tutorial->balloon()->tooltip());
  EXPECT_TRUE(message.on_screen()) << message.text();
  for (int i = 0; i < BouquetsControl::kBuyers; ++i)
    EXPECT_FALSE(message.overlaps(figure(buyers.buyer(i)))) << "buyer " << i;
  // The frame as the game draws it: the level, the tutorial's veil over it, the balloon on top.
  frames(5);
  EXPECT_TRUE(matches("tutorial"));
}

// What a control draws on the screen: the box of its pixels of alpha 64 or more.
ScreenBox buyers_drawn_box(const tindra::Control& control) {
  auto& c = const_cast<tindra::Control&>(control);
  const math::Dimensions2<int> size = c.dimensions();
  Lark::MemoryImage canvas;
  canvas.Create(std::max(1, size.width), std::max(1, size.height));
  canvas.Clear();
  {
    Lark::Graphics g(&canvas);
    c.draw_at(&g, 0, 0);
  }
  int left = canvas.GetWidth(), top = canvas.GetHeight(), right = -1, bottom = -1;
  for (int y = 0; y < canvas.GetHeight(); ++y)
    for (int x = 0; x < canvas.GetWidth(); ++x)
      if ((canvas.GetBits()[y * canvas.GetWidth() + x] >> 24) >= 64) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < left) return {};
  const math::Point2<int> at = c.absolute_position();
  return {at.x + left, at.y + top, right - left + 1, bottom - top + 1};
}

// Every level with buyers, as a player meets it with the buyers' hints seen: the board, the
// buyers' panel, each buyer and each balloon a buyer shows (its wish, an order of every kind of
// comb, the largest prize) and the Menu button stand clear of each other and inside the picture,
// with a few pixels between them.
TEST_F(BuyersPictures, EveryLevelWithBuyersKeepsItsBoardItsBuyersAndTheMenuApart) {
  struct Case {
    const char* location;
    int index;
  };
  constexpr int kGap = 3;
  for (const Case& c : {Case{"polyana_06", 0}, Case{"polyana_06", 1}, Case{"polyana_06", 2},
                        Case{"polyana_06", 4}, Case{"brook", 4}, Case{"snow_peak", 3}}) {
    const std::string level_name = std::string(c.location) + "_" + std::to_string(c.index);
    SCOPED_TRACE(level_name);
    start_adventure_on_the_map();
    for (const char* id : {"bouquets_buers_order", "bouquets_buers_comb", "bouquets_gold",
                           "bouquets_first_comb", "clear_web", "clear_weed", "clear_weed_fairy",
                           "cut_bonus", "heal_all_bonus", "whirl_bonus"})
      session_->current_user()->add_shown(id);
    GameState& game = *session_->game_state();
    game.open_location(c.location);
    while (game.location_progress(c.location) < c.index) game.advance_location(c.location);
    vorna::srand(1);
    session_->map_screen()->select_location(c.location);
    settled_screen();
    Level& level = *session_->current_level();
    // As many buyers come as the level wants bouquets, three at most.
    const int coming = std::min(BouquetsControl::kBuyers, level.combs().remaining());
    ASSERT_TRUE(frames_until([&] {
      int wishing = 0;
      for (int i = 0; panel() != nullptr && i < BouquetsControl::kBuyers; ++i)
        wishing += panel()->buyer(i).balloon_kind() == BuyerBalloon::wish;
      return wishing == coming;
    })) << "the buyers never wished";
    BouquetsControl& buyers = *panel();
    // The layout holds for three buyers at once, also where fewer come.
    std::vector<std::string> looks(BouquetsControl::kBuyers);
    std::vector<BuyerState> wishing(BouquetsControl::kBuyers);
    for (int i = 0; i < BouquetsControl::kBuyers; ++i) {
      looks[size_t(i)] = buyers.buyer(i).is_present() ? buyers.buyer(i).look()
                                                      : "root/buyers/buyer_" + std::to_string(i);
      wishing[size_t(i)].look = looks[size_t(i)];
    }
    buyers.restore_buyers(wishing);
    ASSERT_NE(level.board_control(), nullptr);
    ASSERT_NE(session_->game_screen()->menu_button(), nullptr);
    const ScreenBox board = buyers_drawn_box(*level.board_control());
    const ScreenBox menu = buyers_drawn_box(*session_->game_screen()->menu_button());
    const ScreenBox roll = buyers_drawn_box(buyers);
    std::vector<std::pair<std::string, ScreenBox>> standing{{"the board", board},
                                                            {"the Menu button", menu}};
    for (int i = 0; i < BouquetsControl::kBuyers; ++i)
      standing.emplace_back("buyer " + std::to_string(i), figure(buyers.buyer(i)));
    auto apart = [](const ScreenBox& a, const ScreenBox& b) {
      return !ScreenBox{a.x - kGap, a.y - kGap, a.width + 2 * kGap, a.height + 2 * kGap}.overlaps(
          b);
    };
    EXPECT_TRUE(apart(roll, board))
        << "the panel at " << roll.text() << ", the board at " << board.text();
    EXPECT_TRUE(apart(roll, menu))
        << "the panel at " << roll.text() << ", the Menu at " << menu.text();
    for (size_t a = 0; a < standing.size(); ++a) {
      EXPECT_TRUE(standing[a].second.on_screen())
          << standing[a].first << " at " << standing[a].second.text();
      for (size_t b = a + 1; b < standing.size(); ++b)
        EXPECT_TRUE(apart(standing[a].second, standing[b].second))
            << standing[a].first << " at " << standing[a].second.text() << ", " << standing[b].first
            << " at " << standing[b].second.text();
    }
    // Every buyer's balloon of one kind at once: clear of what stands and of each other.
    auto expect_balloons_apart = [&](const std::string& kind) {
      frames(2);
      std::vector<ScreenBox> balloons;
      for (int i = 0; i < BouquetsControl::kBuyers; ++i) {
        const tindra::Tooltip* balloon = buyers.buyer(i).balloon();
        ASSERT_NE(balloon, nullptr) << kind << ", buyer " << i;
        const ScreenBox box = buyers_drawn_box(*balloon);
        EXPECT_TRUE(box.on_screen()) << kind << " of buyer " << i << " at " << box.text();
        for (const auto& [what, other] : standing)
          EXPECT_TRUE(apart(box, other)) << kind << " of buyer " << i << " at " << box.text()
                                         << " covers " << what << " at " << other.text();
        for (size_t j = 0; j < balloons.size(); ++j)
          EXPECT_TRUE(apart(box, balloons[j]))
              << "the " << kind << "s of buyers " << j << " and " << i << " at "
              << balloons[j].text() << " and " << box.text();
        balloons.push_back(box);
      }
      keep("apart_" + level_name + "_" + kind);
    };
    expect_balloons_apart("wish");

    std::vector<int> numbers;
    level.cell_generator().kinds(numbers);
    const std::vector<CellType> kinds(numbers.begin(), numbers.end());
    const CombKindTable table(level.game_state().holder());
    int price = 0;
    for (const char* name : {"small", "quadro", "penta", "large"}) {
      std::vector<BuyerState> ordering(BouquetsControl::kBuyers);
      for (int i = 0; i < BouquetsControl::kBuyers; ++i) {
        BuyerState& state = ordering[size_t(i)];
        state.look = looks[size_t(i)];
        state.order = table.create(name, kinds);
        ASSERT_TRUE(state.order) << name;
        state.order->make_preview();
        price = std::max(price, state.order->price());
      }
      buyers.restore_buyers(ordering);
      expect_balloons_apart(std::string(name) + "_order");
    }
    std::vector<BuyerState> paying(BouquetsControl::kBuyers);
    for (int i = 0; i < BouquetsControl::kBuyers; ++i) {
      paying[size_t(i)].look = looks[size_t(i)];
      paying[size_t(i)].prize = "points";
      paying[size_t(i)].prize_points = price;
    }
    buyers.restore_buyers(paying);
    expect_balloons_apart("prize");
    app_->screen_system().pop_all_screens();
    app_->screen_system().calculate();
  }
}

// The first level with buyers: every buyer who wishes takes an order at the player's first
// click (a comb the board holds already is never ordered, so the level's combs must be ones
// that a new board seldom holds).
TEST_F(BuyersPictures, EveryWishingBuyerOfTheFirstMarketTakesAnOrderAtOnce) {
  open_market(
      {"bouquets_buers_order", "bouquets_buers_comb", "bouquets_gold", "bouquets_first_comb"});
  ASSERT_TRUE(frames_until([&] { return all_wish(); })) << "the buyers never wished";
  BouquetsControl& buyers = *panel();
  for (int i = 0; i < BouquetsControl::kBuyers; ++i) {
    click(middle(buyers.buyer(i)));
    frames(3);
    EXPECT_TRUE(buyers.buyer(i).order()) << "buyer " << i << " still only wishes";
  }
}

// A buyer never orders a comb the board holds already. On a level of each of the market's and the
// fair's sets of combs (the first buyers' set has its test above), every comb of the set can be
// ordered, one after another, on the level's board as it first comes to rest: a set of combs that
// a board often holds would leave the buyers with nothing to order once the rest is taken.
TEST_F(BuyersPictures, EveryCombOfALevelsSetCanBeOrderedOnItsBoard) {
  struct Case {
    const char* location;
    int index;
  };
  for (const Case& c : {Case{"polyana_06", 1}, Case{"polyana_06", 4}}) {
    SCOPED_TRACE(std::string(c.location) + " " + std::to_string(c.index));
    open_level(c.location, c.index);
    Level& level = *session_->current_level();
    ASSERT_FALSE(level.description().comb_set.empty());
    std::vector<int> numbers;
    level.cell_generator().kinds(numbers);
    const std::vector<CellType> kinds(numbers.begin(), numbers.end());
    const CombKindTable table(level.game_state().holder());
    std::map<std::string, int> set = level.comb_set();
    std::string ordered;
    while (!set.empty()) {
      std::string name;
      const boost::shared_ptr<Comb> comb = BouquetsControl::pick_order(
          table, kinds, set, true, level.combs(), level.board_manager()->places(), name);
      std::string left;
      for (const auto& [kind, count] : set) left += " " + kind + " x" + std::to_string(count);
      ASSERT_TRUE(comb) << "ordered:" << ordered << "; left with nothing to order:" << left;
      ordered += " " + name;
    }
  }
}

}  // namespace
}  // namespace vorna::petalis

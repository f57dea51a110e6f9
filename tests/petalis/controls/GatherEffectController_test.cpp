// The flights to the counters and the buyers: a straight flight of 400 pixels takes 0.5 s and
// counts on the next update, clearing drops flights uncounted; a comb starts from rest, gains
// 4000 pixels per second each second along the skin's path and shrinks with the distance
// travelled; completing every flight serves every buyer.
#include "petalis/controls/GatherEffectController.h"

#include <gtest/gtest.h>

#include "controls_fixture.h"

namespace {

using namespace vorna::petalis;
using Point = vorna::math::Point2<int>;

// Four strips t0 to t3, each playing 0.3 s; the stars of a straight flight end with these
// animations.
const char* const kGatherEffectControllerSkin =
    "<gather_effect><t0 play_time=\"0.3\"/><t1 play_time=\"0.3\"/><t2 play_time=\"0.3\"/>"
    "<t3 play_time=\"0.3\"/></gather_effect>";

class FlightsTest : public ::testing::Test, public controls_test::ControlsFixture {
 protected:
  FlightsTest() : ControlsFixture(kGatherEffectControllerSkin) {
    // The comb path: 101 pixels along a row, ordered by their values.
    Lark::MemoryImage* comb = picture("root/buyers/comb_path", 101, 1, 0);
    // Pixel x holds the value x + 1 under full alpha, so the 101 pixels are read as a 101-point
    // path in x order.
    for (int x = 0; x <= 100; ++x) comb->GetBits()[x] = 0xFF000000u + uint32_t(x + 1);
    comb->MarkBitsChanged();
    Lark::MemoryImage* star = picture("root/gathered_flowers_control/star_path", 3, 1, 0);
    // Only pixels 0 and 2 carry values, 1 and 2; the middle pixel stays 0.
    star->GetBits()[0] = 0xFF000001u;
    star->GetBits()[2] = 0xFF000002u;
    star->MarkBitsChanged();
    for (int i = 0; i < 4; ++i) picture("root/gather_effect/t" + std::to_string(i), 4, 4, ~0u);
    picture("root/buyers/gold_path", 2, 2, 0);
    // A 10 by 10 green flower, the picture both kinds of flight carry.
    flower_ = picture("flower", 10, 10, 0xFF00FF00u);
  }
  Lark::MemoryImage* flower_;
};

TEST_F(FlightsTest, AStraightFlightTakesItsTimeThenCountsOnTheNextUpdate) {
  vorna::tindra::Control layer;
  GatherEffectController flights(&layer);
  int counted = 0;
  // 400 pixels from (100, 100) to (500, 100) at 800 pixels per second take 0.5 s, the five updates
  // of 0.1 s below.
  flights.fly(flower_, {100, 100}, {500, 100}, {20, 20}, [&counted] { ++counted; });
  for (int i = 0; i < 5; ++i) flights.update(0.1f);
  ASSERT_EQ(flights.flights().size(), 1u);
  EXPECT_FLOAT_EQ(flights.flights()[0].progress, 1.0f) << "400 pixels at 800 per second";
  EXPECT_FLOAT_EQ(flights.flights()[0].position.x, 500.0f);
  EXPECT_EQ(counted, 0);
  EXPECT_EQ(flights.stars().size(), 5u) << "one star per update of a running flight";
  // The sixth update removes the finished flight and only then runs its callback.
  flights.update(0.1f);
  EXPECT_EQ(counted, 1);
  EXPECT_TRUE(flights.flights().empty());
  EXPECT_FALSE(flights.stars().empty());
  // Ten more updates add 1 s, longer than the 0.3 s star animations, so every star is gone.
  for (int i = 0; i < 10; ++i) flights.update(0.1f);
  EXPECT_TRUE(flights.stars().empty()) << "stars end with their animations";

  flights.fly(flower_, {0, 0}, {100, 0}, {20, 20}, [&counted] { ++counted; });
  // The 100-pixel flight needs 0.125 s, so only this zero-length one counts during the 0.01 s
  // update, taking counted from 1 to 2.
  flights.fly(flower_, {5, 5}, {5, 5}, {20, 20}, [&counted] { ++counted; });
  flights.update(0.01f);
  EXPECT_EQ(counted, 2) << "a flight of no length counts at its first update";
  flights.clear();
  // A whole second would have finished the 100-pixel flight, but clear dropped it together with
  // its stars.
  flights.update(1);
  EXPECT_EQ(counted, 2) << "cleared flights are not counted";
  EXPECT_TRUE(flights.stars().empty());
}

TEST_F(FlightsTest, ACombStartsFromRestAndShrinksAlongThePath) {
  FlyCombController combs;
  ASSERT_EQ(combs.comb_path().size(), 101u);
  int served = 0;
  // The no-op deleter leaves the picture with the fixture. It grows from 20 by 20 towards 100 by
  // 100 as the flight goes on, over the 200 pixels from (10, 10) to (210, 10).
  combs.fly(boost::shared_ptr<Lark::Image>(flower_, [](Lark::Image*) {}), {100, 100}, {10, 10},
            {210, 10}, {20, 20}, [&served] { ++served; });
  const FlyCombController::Flight& flight = combs.flights().front();
  // Speed starts at 0, so the first update leaves x at 10 and only raises the speed to 4000 x 0.1
  // = 400 pixels per second.
  combs.update(0.1f);
  EXPECT_FLOAT_EQ(flight.position.x, 10.0f) << "no speed at the first update";
  // 400 pixels per second for 0.1 s moves 40 pixels to x 50, and 40 of 200 pixels gives progress
  // 0.2.
  combs.update(0.1f);
  EXPECT_FLOAT_EQ(flight.position.x, 50.0f) << "400 pixels per second for 0.1 s";
  EXPECT_FLOAT_EQ(flight.controller->progress(), 0.2f);
  // Drawn at 20 + 80 x (1 - 0.2) = 84 pixels square.
  auto canvas = std::make_unique<Lark::MemoryImage>();
  canvas->Create(200, 120);
  Lark::Graphics g(canvas.get());
  combs.draw(g);
  // The 84-pixel square starts at (50, 10), so its last pixel (133, 93) is green and x 135 lies
  // past its right edge.
  EXPECT_EQ(at(*canvas, 50 + 83, 10 + 83), 0xFF00FF00u);
  EXPECT_NE(at(*canvas, 50 + 85, 10 + 40), 0xFF00FF00u);
  // Capped at ten updates, so a flight that never arrives fails the check instead of looping
  // forever.
  for (int i = 0; i < 10 && served == 0; ++i) combs.update(0.1f);
  EXPECT_EQ(served, 1);
  EXPECT_TRUE(combs.flights().empty());
}

TEST_F(FlightsTest, CompletingServesEveryBuyerStillWaiting) {
  FlyCombController combs;
  std::vector<int> served;
  for (int i = 0; i < 3; ++i)
    combs.fly(nullptr, {10, 10}, {0, 0}, {300, 0}, {4, 4}, [&served, i] { served.push_back(i); });
  combs.update(0.1f);
  // After one partial update, complete_all serves all three buyers in the order they were added
  // and leaves no flight.
  combs.complete_all();
  EXPECT_EQ(served, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(combs.flights().empty());
  GetGoldEffectController gold;
  EXPECT_TRUE(gold.has_no_flight());
}

}  // namespace

// The map's animations: jumps that always end on their (clamped) target, even where the speed
// runs out just short of it; the stars' refill, rise and end; the idle balloon's timing.
#include "petalis/map/MapAnimations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <boost/make_shared.hpp>

#include "lark/widgets/WidgetManager.h"
#include "petalis/map/MapControls.h"
#include "petalis/map/map_fixture.h"
#include "vorna/tindra/gui/AnimationSpot.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace {

using namespace vorna::petalis;
using Point = vorna::math::Point2<int>;

// A map whose position stays inside (400..1200, 300..900), as a 1600 by 1200 picture on an 800
// by 600 screen.
class FakeMap : public MapScroller::Map {
 public:
  Point get_map_position() const override { return position; }
  void set_map_position(const Point& p) override {
    position = p;
    // Counts every write, so a test can tell whether the scroller still touches the map after its
    // jump has ended.
    ++sets;
  }
  // Clamps each axis on its own: the target (5000, -70) becomes (1200, 300), the corner that the
  // fourth case's expected end asks for.
  Point clamp_map_position(const Point& p) const override {
    return {std::clamp(p.x, 400, 1200), std::clamp(p.y, 300, 900)};
  }
  // Starts at the lowest allowed place, so a fresh map is already inside the range.
  Point position{400, 300};
  int sets = 0;
};

// Ten milliseconds. The update counts below, such as the 104 for 800 pixels, hold only at this
// step.
constexpr float kMapAnimationsStep = 0.01f;

// Updates until the jump ends (at most `limit` updates); the number of updates it took.
int run_jump(MapScroller& scroller, int limit) {
  // The limit turns a jump that never ends into a failed expectation instead of a test that hangs;
  // the caller checks is_jumping afterwards.
  int updates = 0;
  while (scroller.is_jumping() && updates < limit) {
    scroller.update(kMapAnimationsStep);
    ++updates;
  }
  return updates;
}

// Each case gets its own map and scroller, so no case starts from another case's jump.
TEST(MapScrollerTest, EveryJumpEndsOnItsClampedTarget) {
  struct Case {
    const char* why;
    Point from;
    Point target;
    Point end;
  };
  // The last case jumps nowhere: a jump of zero pixels must still end and leave the map where it
  // was.
  const Case cases[] = {
      {"800 pixels", {400, 300}, {1200, 300}, {1200, 300}},
      {"200 pixels: the speed runs out just short of the target",
       {400, 300},
       {600, 300},
       {600, 300}},
      {"a few pixels", {400, 300}, {403, 304}, {403, 304}},
      {"a diagonal", {500, 500}, {1100, 850}, {1100, 850}},
      {"outside the map: the nearest allowed place", {800, 600}, {5000, -70}, {1200, 300}},
      {"to where the map is", {700, 700}, {700, 700}, {700, 700}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    FakeMap map;
    map.position = c.from;
    MapScroller scroller(&map);
    scroller.jump_to(c.target);
    // Asserted because the next line dereferences the jump; jump_to sets one even when the target
    // equals the current place.
    ASSERT_TRUE(scroller.jump());
    // The clamping happens already at jump_to: the jump's own target is the nearest allowed place,
    // not only where it ends.
    EXPECT_EQ(scroller.jump()->to, c.end);
    // 2000 updates is 20 s of play, far past the 104 updates an 800-pixel jump takes.
    const int updates = run_jump(scroller, 2000);
    EXPECT_FALSE(scroller.is_jumping()) << "stalled after " << updates << " updates at "
                                        << map.position.x << ", " << map.position.y;
    EXPECT_EQ(map.position, c.end);
    // Once ended, the scroller leaves the map alone: a place set meanwhile (the zoom into a
    // level centres the map on its location) stays.
    map.position = {1000, 800};
    // Any write after the end would raise this count and also overwrite (1000, 800).
    const int sets = map.sets;
    for (int i = 0; i < 5; ++i) scroller.update(kMapAnimationsStep);
    EXPECT_EQ(map.position, Point(1000, 800));
    EXPECT_EQ(map.sets, sets);
  }
}

TEST(MapScrollerTest, AJumpAcceleratesToHalfWayThenSlowsDown) {
  FakeMap map;
  MapScroller scroller(&map);
  scroller.jump_to({1200, 300});
  // For this 800-pixel jump the scroller must store exactly 25/800, compared with float tolerance.
  EXPECT_FLOAT_EQ(scroller.jump()->acceleration, 25.0f / 800.0f);
  EXPECT_EQ(run_jump(scroller, 2000), 104) << "800 pixels at the usual step of 10 ms";

  // The position follows the progress, rounded; the speed grows until past half way.
  scroller.jump_to({400, 300});
  std::vector<int> xs;
  while (scroller.is_jumping()) {
    scroller.update(kMapAnimationsStep);
    xs.push_back(map.position.x);
    if (scroller.is_jumping()) {
      // The jump is read only while one is running.
      if (scroller.jump()->progress <= 0.5f) {
        EXPECT_GT(scroller.jump()->acceleration, 0.0f);
      }
    }
  }
  // Reversed and sorted means x never rises: each update keeps x or moves it towards 400, with no
  // overshoot and return.
  EXPECT_TRUE(std::is_sorted(xs.rbegin(), xs.rend())) << "always towards the target";
  EXPECT_EQ(xs.back(), 400);
}

TEST(MapScrollerTest, ASecondJumpStartsWhereTheFirstHasBroughtTheMap) {
  FakeMap map;
  MapScroller scroller(&map);
  scroller.jump_to({1200, 300});
  // 40 updates are 0.4 s, well short of the 104 updates the full jump needs, so the map stands
  // somewhere between the ends.
  for (int i = 0; i < 40; ++i) scroller.update(kMapAnimationsStep);
  const Point between = map.position;
  ASSERT_GT(between.x, 400);
  ASSERT_LT(between.x, 1200);
  scroller.jump_to({400, 900});
  // The new jump starts from where the map stands now, not from the first jump's start, and its
  // progress starts again at zero.
  EXPECT_EQ(scroller.jump()->from, between);
  EXPECT_EQ(scroller.jump()->progress, 0.0f);
  run_jump(scroller, 2000);
  EXPECT_EQ(map.position, Point(400, 900));
}

class HighlightsTest : public ::testing::Test, public map_test::MapFixture {
 protected:
  HighlightsTest() {
    // The fixture places meadow at (500, 500); fairy_wood takes its place from the fixture's own
    // properties, (300, 400) at 64 by 64.
    location("meadow", 500, 500);
    root_.set_dimensions({800, 600});
    wood_ = std::make_unique<LocationControl>(&root_, "fairy_wood",
                                              "root/global_map/locations/fairy_wood", nullptr);
    meadow_ = std::make_unique<LocationControl>(&root_, "meadow",
                                                "root/global_map/locations/meadow", nullptr);
  }
  vorna::tindra::Control root_;
  std::unique_ptr<LocationControl> wood_;
  std::unique_ptr<LocationControl> meadow_;
  LocationHighlights highlights_;
};

TEST_F(HighlightsTest, EachLocationKeepsTenStarsThatRiseInAConeAndEndWithTheirAnimation) {
  highlights_.add(wood_.get());
  highlights_.add(meadow_.get());
  // The location gets its entry at once, but its stars come only with the next update.
  EXPECT_TRUE(highlights_.stars().at(wood_.get()).empty()) << "stars come with the update";
  highlights_.update(kMapAnimationsStep);
  for (const auto& [location, stars] : highlights_.stars())
    EXPECT_EQ(stars.size(), 10u) << location->name();

  // 0.41 s on: every star stands above the location's centre, started inside 45 degrees
  // of straight up at 100 pixels per second and pulled down at 25; the animations (0.5 s, no loop)
  // end, and the next update refills.
  for (int i = 0; i < 40; ++i) highlights_.update(kMapAnimationsStep);
  // The wood's centre: its corner (300, 400) plus half of its 64-pixel size on each axis.
  const float cx = 300 + 32;
  const float cy = 400 + 32;
  for (const LocationHighlights::Star& star : highlights_.stars().at(wood_.get())) {
    const vorna::math::Point2<float> at = star.animation->position_f();
    const float dx = at.x + 4 - cx;
    // Screen y grows downwards, so dy is positive above the centre.
    const float dy = cy - (at.y + 4);
    const float p = star.progress;
    // One update plus forty, at 0.01 s each: 0.41 s.
    EXPECT_FLOAT_EQ(p, 0.41f);
    // For a star started 45 degrees off straight up: 0.41 × (70.71 − 10.25) ≈ 24.79, so at least
    // 24.29 pixels above the centre once the half-pixel margin is taken off.
    EXPECT_GE(dy, p * (100.0f * std::cos(0.785398f) - 25.0f * p) - 0.5f);
    // Sideways, at most 0.41 × 70.71 + 0.5 ≈ 29.49 pixels from the centre.
    EXPECT_LE(std::fabs(dx), p * 100.0f * std::sin(0.785398f) + 0.5f);
  }
  // Fifteen more updates make 0.56 s, past the 0.5 s animations, so every first star has ended and
  // been replaced.
  for (int i = 0; i < 15; ++i) highlights_.update(kMapAnimationsStep);
  for (const auto& [location, stars] : highlights_.stars())
    EXPECT_EQ(stars.size(), 10u) << "replaced as they end";

  // A location that moves carries its stars along.
  const float before = highlights_.stars().at(meadow_.get()).front().animation->position_f().x;
  meadow_->set_position({meadow_->position().x - 100, meadow_->position().y});
  // An update of zero time moves no star by itself, so the whole shift comes from the location's
  // move.
  highlights_.update(0);
  EXPECT_NEAR(highlights_.stars().at(meadow_.get()).front().animation->position_f().x, before - 100,
              0.01f);

  // Clearing drops the locations' entries as well, not only their stars.
  highlights_.clear();
  EXPECT_TRUE(highlights_.stars().empty());
}

class BalloonTest : public ::testing::Test, public map_test::MapFixture {
 protected:
  bool shown(const DelayedBalloon& b) {
    // Shown means built and also held by the widget manager.
    return b.balloon() && manager_.HasWidget(b.balloon()->widget());
  }
  Lark::WidgetManager& manager_ = *app.mWidgetManager;
};

TEST_F(BalloonTest, TheBalloonShowsOnceAfterItsDelayUntilTheNextReset) {
  int built = 0;
  bool give = true;
  // The builder counts its calls, and while `give` is false it returns no balloon.
  DelayedBalloon balloon(app, 2.0f, [&]() -> boost::shared_ptr<vorna::tindra::Tooltip> {
    ++built;
    if (!give) return nullptr;
    return boost::make_shared<vorna::tindra::Tooltip>();
  });
  // 1.5 s, still short of the 2 s delay.
  for (int i = 0; i < 3; ++i) balloon.update(0.5f);
  EXPECT_FALSE(balloon.balloon()) << "1.5 s";
  // 2.0 s: reaching the delay exactly is enough.
  balloon.update(0.5f);
  EXPECT_TRUE(shown(balloon)) << "2 s";
  for (int i = 0; i < 10; ++i) balloon.update(0.5f);
  EXPECT_EQ(built, 1) << "one balloon per reset";

  balloon.reset();
  EXPECT_FALSE(balloon.balloon());
  EXPECT_EQ(manager_.GetChildren().size(), 0u) << "the shown balloon left the screen";
  // The new delay counts from the reset; the builder is then called once at 1 s, gives nothing,
  // and is not asked again for the other nine updates.
  balloon.set_delay(1.0f);
  give = false;
  for (int i = 0; i < 10; ++i) balloon.update(0.5f);
  EXPECT_EQ(built, 2);
  EXPECT_FALSE(balloon.balloon()) << "a builder without a balloon shows nothing until a reset";

  balloon.reset();
  give = true;
  // One update of exactly the new 1 s delay.
  balloon.update(1.0f);
  EXPECT_TRUE(shown(balloon));
}

TEST_F(BalloonTest, DestroyingTheOwnerTakesTheBalloonDown) {
  {
    // A single 0.01 s update passes this delay.
    DelayedBalloon balloon(app, 0.001f,
                           [] { return boost::make_shared<vorna::tindra::Tooltip>(); });
    balloon.update(0.01f);
    ASSERT_TRUE(shown(balloon));
  }
  // The balloon's scope has ended here, and with it the widget manager's last child.
  EXPECT_EQ(manager_.GetChildren().size(), 0u);
}

}  // namespace

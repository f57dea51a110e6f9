// The game's push effects: where a pop-up starts for each side and how it moves in, the
// cross-fade and the zoom advancing only after a drawing, and the zoom's source rectangles.
#include "petalis/screens/PushEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/screens/screens_fixture.h"
#include "vorna/tindra/BasicScreen.h"
#include "vorna/tindra/gui/Control.h"

namespace {

using namespace vorna::petalis;
using Point = vorna::math::Point2<int>;

class PushEffectTest : public ::testing::Test, public screens_test::GameScreensFixture {
 protected:
  PushEffectTest() : GameScreensFixture("") {
    screen_ = std::make_unique<vorna::tindra::BasicScreen>(screens(), std::string());
    screen_->control()->set_dimensions({200, 100});
    target_.Create(8, 8);
    target_.Clear();
  }
  // Drawn into a small target: the effects draw the whole window, the clip keeps it cheap.
  void draw(vorna::tindra::ScreenEffect& effect) {
    Lark::Graphics g(&target_);
    effect.draw(&g);
  }

  std::unique_ptr<vorna::tindra::BasicScreen> screen_;
  Lark::MemoryImage target_;
};

// A 200 by 100 pop-up in the 800 by 600 window: its place is (300, 250). Each side starts wholly
// outside the window, also on the right and below.
TEST_F(PushEffectTest, APopUpStartsOutsideTheWindowOnItsSideAndSlidesToItsPlace) {
  struct Case {
    int direction;
    Point start;
  };
  const Case cases[] = {
      {ArriveOutsidePushScreenEffect::from_left, {-200, 250}},
      {ArriveOutsidePushScreenEffect::from_right, {800, 250}},
      {ArriveOutsidePushScreenEffect::from_above, {300, -100}},
      {ArriveOutsidePushScreenEffect::from_below, {300, 600}},
      {7, {300, 250}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    sounds.clear();
    ArriveOutsidePushScreenEffect effect(screen_.get(), app, 0.15f, c.direction);
    effect.start();
    EXPECT_EQ(effect.target_position(), Point(300, 250));
    EXPECT_EQ(effect.start_position(), c.start);
    EXPECT_EQ(effect.position(), c.start);
    EXPECT_EQ(sounds, std::vector<std::string>{"data/sounds/screen/modal_screen_arrive"});
    // Steps of 0.01 s: a fifteenth of the way each, truncated; the 15th step ends it.
    int steps = 0;
    while (effect.step()) {
      ++steps;
      const float t = 0.01f * static_cast<float>(steps) / 0.15f;
      EXPECT_NEAR(effect.position().x, c.start.x + (300 - c.start.x) * t, 1.0);
      EXPECT_NEAR(effect.position().y, c.start.y + (250 - c.start.y) * t, 1.0);
      ASSERT_LT(steps, 20);
    }
    EXPECT_NEAR(steps, 14, 1);
  }
}

TEST_F(PushEffectTest, ARandomSideIsOneOfTheFour) {
  const Point starts[] = {{-200, 250}, {800, 250}, {300, -100}, {300, 600}};
  bool seen[4] = {};
  for (int i = 0; i < 40; ++i) {
    ArriveOutsidePushScreenEffect effect(screen_.get(), app, 0.15f,
                                         ArriveOutsidePushScreenEffect::random);
    effect.start();
    ASSERT_GE(effect.direction(), 0);
    ASSERT_LT(effect.direction(), 4);
    EXPECT_EQ(effect.start_position(), starts[effect.direction()]);
    seen[effect.direction()] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);
}

TEST_F(PushEffectTest, TheCrossFadeAdvancesOnlyAfterADrawing) {
  NonModalFaderPushScreenEffect fade(screen_.get(), app, 0.5f);
  fade.start();
  fade.update(0.25f);
  EXPECT_EQ(fade.alpha(), 0.0f) << "the first frame shows at alpha 0";
  draw(fade);
  fade.update(0.25f);
  EXPECT_FLOAT_EQ(fade.alpha(), 0.5f);
  fade.update(0.25f);
  EXPECT_FLOAT_EQ(fade.alpha(), 0.5f) << "a stalled frame skips nothing";
  EXPECT_TRUE(fade.step());
  draw(fade);
  fade.update(0.4f);
  EXPECT_EQ(fade.alpha(), 1.0f);
  EXPECT_FALSE(fade.step());
  // A new push starts from the beginning.
  fade.start();
  EXPECT_EQ(fade.alpha(), 0.0f);
  EXPECT_TRUE(fade.step());
}

TEST_F(PushEffectTest, TheZoomGoesFromTheViewToTheStartPointThenFades) {
  Lark::MemoryImage map;
  map.Create(1600, 1200);
  map.Clear();
  AdventureStartLevelPushScreenEffect zoom(screen_.get(), app);
  EXPECT_FALSE(zoom.is_armed());
  zoom.set_source_image(&map);
  EXPECT_TRUE(zoom.is_armed());
  zoom.set_start_point({500, 400});
  zoom.set_view_offset({100, 50});
  zoom.set_zoom_factor(2.5f);
  zoom.start();

  const Lark::Rect first = zoom.source_rect();
  EXPECT_EQ(first.mX, 100);
  EXPECT_EQ(first.mY, 50);
  EXPECT_EQ(first.mWidth, 800);
  EXPECT_EQ(first.mHeight, 600);

  zoom.update(0.01f);
  EXPECT_EQ(zoom.zoom(), 0.0f) << "nothing before the first drawing";
  int updates = 0;
  while (zoom.step() && updates < 200) {
    draw(zoom);
    zoom.update(0.01f);
    ++updates;
    if (zoom.zoom() < AdventureStartLevelPushScreenEffect::kFadeStart) {
      EXPECT_EQ(zoom.fade(), 0.0f);
    }
  }
  // 0.75 s of zoom and 0.75 s of fade, the fade beginning at three quarters of the zoom.
  EXPECT_NEAR(updates, 132, 2);
  EXPECT_EQ(zoom.zoom(), 1.0f);
  const Lark::Rect last = zoom.source_rect();
  EXPECT_EQ(last.mWidth, 320);
  EXPECT_EQ(last.mHeight, 240);
  // Centred on the start point, magnified 2.5 times.
  EXPECT_EQ(last.mX + last.mWidth / 2, 500);
  EXPECT_EQ(last.mY + last.mHeight / 2, 400);
}

}  // namespace

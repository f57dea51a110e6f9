// The floating images of a submission: the mover's progress and speed, the two stages of a
// floating image, its trail, and a golden picture of floating texts at a fixed time.
#include "petalis/effects/FloatStringForSubmitController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <boost/make_shared.hpp>

#include "lark/Color.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/board/TextImage.h"
#include "support/lark/FixedWidthFont.h"
#include "support/lark/PngImage.h"
#include "vorna/Random.h"

namespace {

using vorna::math::Point2;
using vorna::petalis::FloatStringForSubmitController;
using vorna::petalis::MoveImageController2;

// Makes a solid red test image of the given size, filled so every pixel is set.
boost::shared_ptr<Lark::Image> box(int width, int height) {
  auto image = boost::make_shared<Lark::MemoryImage>();
  image->Create(width, height);
  Lark::Graphics g(image.get());
  g.SetColor(Lark::Color(255, 0, 0));
  g.FillRect(0, 0, width, height);
  return image;
}

TEST(MoveImageController2, ProgressFollowsTheSpeedAndTheSpeedNeverDropsBelowTen) {
  struct Case {
    const char* why;
    float speed, acceleration;
    int length;
    int updates;     // of 0.1 s
    float progress;  // after them
    float speed_after;
  };
  // Worked traces with 0.1 s updates: steady 100 px/s moves 10 px an update, giving 50 of 100
  // after five. Accelerating moves 10 then 11 px, giving 21 of 100, with speed 120 after. A start
  // at 5 px/s moves 0.5 px of 100 and is then raised to 10.
  const Case cases[] = {
      {"steady", 100, 0, 100, 5, 0.5f, 100},
      {"accelerating: each update moves by the speed before it", 100, 100, 100, 2, 0.21f, 120},
      // 100, 95, ... 15 for 18 updates, then 10 twice: 105.5 pixels.
      {"braking stops at the floor", 100, -50, 1000, 20, 0.1055f, 10},
      {"a start below the floor is raised after the first step", 5, 0, 100, 1, 0.005f, 10},
  };
  for (const Case& c : cases) {
    // The path is a straight vertical line of c.length pixels from the origin, so the y position
    // equals length × progress.
    MoveImageController2 mover(box(4, 4), {0, 0}, {0, c.length});
    mover.set_speed(c.speed);
    mover.set_acceleration(c.acceleration);
    for (int i = 0; i < c.updates; ++i) mover.update(0.1f);
    EXPECT_NEAR(mover.progress(), c.progress, 1e-4f) << c.why;
    EXPECT_NEAR(mover.speed(), c.speed_after, 1e-3f) << c.why;
    EXPECT_NEAR(mover.position().y, float(c.length) * c.progress, 1e-2f) << c.why;
  }
}

// Start and end coincide, so there is nothing to travel: the first update sets progress to 1, and
// the mover rests there one update before it is done.
TEST(MoveImageController2, AMoverWithoutLengthArrivesAtOnceAndFinishesAtTheNextUpdate) {
  MoveImageController2 mover(box(4, 4), {10, 10}, {10, 10});
  mover.update(0.01f);
  EXPECT_EQ(mover.progress(), 1);
  EXPECT_FALSE(mover.is_done());
  mover.update(0.01f);
  EXPECT_TRUE(mover.is_done());
}

// After 0.5 s at 100 px/s over 100 pixels the progress is 0.5. That gives half scale, so 20 × 10
// becomes 10 × 5, and alpha halfway from 1 to 0.
TEST(MoveImageController2, TheImageScalesAndFadesWithTheProgress) {
  const boost::shared_ptr<Lark::Image> source = box(20, 10);
  MoveImageController2 mover(source, {0, 0}, {0, 100});
  mover.set_scale_from(0);
  mover.set_alpha_from(1);
  mover.set_alpha_to(0);
  mover.set_speed(100);
  ASSERT_NE(mover.current_image(), nullptr);
  EXPECT_EQ(mover.current_image()->GetWidth(), 0) << "scale 0 at the start";
  mover.update(0.5f);
  EXPECT_EQ(mover.current_image()->GetWidth(), 10);
  EXPECT_EQ(mover.current_image()->GetHeight(), 5);
  EXPECT_FLOAT_EQ(mover.alpha(), 0.5f);
  mover.update(0.5f);
  EXPECT_EQ(mover.current_image(), source.get()) << "scale 1 draws the source itself";
}

// Several seeds give different random directions. Each end must lie 100 pixels from the start,
// above it, and within 45 degrees of straight up, measured by atan2(dx, -dy) from the upward
// vertical.
TEST(FloatStringForSubmitController, AnImageWithoutTargetRisesAHundredPixelsWithin45Degrees) {
  for (unsigned seed : {1u, 2u, 3u, 77u}) {
    vorna::srand(seed);
    FloatStringForSubmitController effects;
    effects.float_image(box(8, 8), {400, 300});
    ASSERT_EQ(effects.movers().size(), 1u);
    // The listed mover is the first stage, and its end sets the direction of the rise.
    const MoveImageController2& grow = *effects.movers().front();
    const float dx = grow.end().x - 400, dy = grow.end().y - 300;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 100, 1.0f) << seed;
    EXPECT_LT(dy, 0) << seed;
    EXPECT_LE(std::abs(std::atan2(dx, -dy)), std::numbers::pi_v<float> / 4 + 0.01f) << seed;
  }
}

TEST(FloatStringForSubmitController, TheSecondStageStartsInTheUpdateThatFindsTheFirstDone) {
  FloatStringForSubmitController effects;
  const Point2<int> target(100, 50);
  // The image starts at (100, 100) with a target 50 pixels above and the label +5. The drift stage
  // is chained as the first stage's successor.
  effects.float_image(box(8, 8), {100, 100}, &target, L"+5");
  const boost::shared_ptr<MoveImageController2> grow = effects.movers().front();
  const auto drift = boost::dynamic_pointer_cast<MoveImageController2>(grow->next());
  ASSERT_TRUE(drift);
  int updates = 0;
  // Runs until the first stage reaches its end, capped at 100 updates.
  while (grow->progress() < 1 && updates < 100) {
    effects.update(0.01f);
    ++updates;
  }
  EXPECT_TRUE(effects.trails().size() > 0) << "the growing stage leaves a trail";
  // The image rests one update at its end, and the next update finds the first stage done
  // and runs the second in its place.
  effects.update(0.01f);
  EXPECT_TRUE(grow->is_done());
  EXPECT_EQ(drift->progress(), 0);
  effects.update(0.01f);
  EXPECT_GT(drift->progress(), 0);
  // The drift stage has taken the first stage's place at the front of the sequences.
  EXPECT_EQ(effects.sequences().stages().front(), drift);
  EXPECT_EQ(drift->start(), (Point2<float>{100, 50}));
  // The drift runs from the target to 100 pixels above it, carrying the label.
  EXPECT_EQ(drift->end(), (Point2<float>{100, -50}));
  EXPECT_EQ(drift->label(), L"+5");
  // Runs until every sequence has ended, by which point the drift has faded fully out.
  for (int i = 0; i < 1000 && !effects.has_no_sequences(); ++i) effects.update(0.01f);
  EXPECT_TRUE(effects.has_no_sequences());
  EXPECT_FLOAT_EQ(drift->alpha(), 0);
  // The trails fade within a third of a second once nothing moves.
  for (int i = 0; i < 40; ++i) effects.update(0.01f);
  // 40 updates of 0.01 s after the movers end are enough for every trail to go.
  EXPECT_TRUE(effects.trails().empty());
}

// A word floated from near the picture's edges without a target (a rating word, a cell's
// points) is drawn whole inside the 800 x 600 picture at every step of both stages, where the
// draw's fixed clip would cut it. (A target is where the caller sends the image, and is kept.)
TEST(FloatStringForSubmitController, AFloatingImageStaysWholeInsideThePicture) {
  // The starts lie near each edge and corner of the 800 x 600 picture. With a 121 × 31 image, a
  // centre at x 10 would put the left edge at 10 − 60, outside the picture, unless the float is
  // kept inside.
  const Point2<int> starts[] = {{10, 10}, {790, 20}, {795, 300}, {40, 570}, {400, 60}, {60, 130}};
  for (unsigned seed : {1u, 2u, 3u}) {
    for (const Point2<int>& from : starts) {
      vorna::srand(seed);
      FloatStringForSubmitController effects;
      effects.float_image(box(121, 31), from);
      // Checks the rectangle drawn centred on the position, with half sizes rounded down by
      // integer division (121 gives 60). A null image is skipped.
      const auto whole = [&](const Point2<float>& centre, const Lark::Image* image) {
        if (!image) return;
        const int left = int(centre.x) - image->GetWidth() / 2;
        const int top = int(centre.y) - image->GetHeight() / 2;
        EXPECT_TRUE(left >= 0 && top >= 0 && left + image->GetWidth() <= 800 &&
                    top + image->GetHeight() <= 600)
            << "seed " << seed << " from " << from.x << ", " << from.y << ": drawn at " << left
            << ", " << top;
      };
      for (int i = 0; i < 1000 && !effects.has_no_sequences(); ++i) {
        effects.update(0.01f);
        // The cast skips stages that are not movers, and trails are checked the same way below.
        for (const auto& stage : effects.sequences().stages())
          if (const auto* mover = dynamic_cast<const MoveImageController2*>(stage.get()))
            whole(mover->position(), mover->current_image());
        for (const auto& trail : effects.trails()) whole(trail.position, trail.image.get());
      }
      EXPECT_TRUE(effects.has_no_sequences());
    }
  }
}

// Two rendered texts are floated towards fixed targets, run for 25 updates of 0.01 s, drawn over a
// solid background and compared pixel by pixel with a stored golden picture.
TEST(FloatStringForSubmitController, FloatingTextsAtAFixedTime) {
  testing_support::FixedWidthFont font;
  FloatStringForSubmitController effects;
  const Point2<int> up(60, 40), aside(140, 70);
  effects.float_image(vorna::petalis::render_text_image(&font, L"+25", Lark::Color(255, 255, 255)),
                      {60, 90}, &up);
  effects.float_image(vorna::petalis::render_text_image(&font, L"good", Lark::Color(255, 200, 0)),
                      {120, 110}, &aside);
  for (int i = 0; i < 25; ++i) effects.update(0.01f);
  Lark::MemoryImage canvas;
  canvas.Create(200, 150);
  Lark::Graphics g(&canvas);
  g.SetColor(Lark::Color(20, 40, 80));
  g.FillRect(0, 0, 200, 150);
  effects.draw(&g);
  EXPECT_TRUE(testing_support::MatchesGoldenPng("petalis/effects/floating_texts.png", 200, 150,
                                                canvas.GetBits()));
}

}  // namespace

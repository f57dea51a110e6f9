// Star bursts: how many stars, how fast they fly, and the layer going idle.
#include "petalis/effects/StarExplosionControl.h"

#include <gtest/gtest.h>

#include "vorna/Random.h"
#include "vorna/tindra/gui/AnimationSpot.h"

namespace {

using vorna::petalis::StarExplosionControl;

TEST(StarExplosionControl, ABurstStartsItsStarsAtTheCentreWithTheirRates) {
  // Each rate is speed / distance, spread either way by half the spread factor: 100 / 400 = 0.25
  // with spread 0.1 gives 0.25 ± 0.0125, and 50 / 100 = 0.5 with spread 1 gives 0.25 to 0.75.
  const struct {
    int count, speed;
    float spread;
    int distance;
    float min_rate, max_rate;
  } bursts[] = {
      {100, 300, 0, 800, 0.375f, 0.375f},
      {10, 100, 0.1f, 400, 0.2375f, 0.2625f},
      {1, 50, 1, 100, 0.25f, 0.75f},
  };
  // A fixed seed makes the drawn rates repeat from run to run.
  vorna::srand(9);
  for (const auto& b : bursts) {
    StarExplosionControl layer(nullptr, "root/explosion/t", 4);
    EXPECT_EQ(layer.dimensions(), (vorna::math::Dimensions2<int>{800, 600}));
    layer.explode({400, 300}, b.count, b.speed, b.spread, b.distance);
    ASSERT_EQ(int(layer.stars().size()), b.count) << b.count;
    for (const auto& star : layer.stars()) {
      EXPECT_EQ(star.start, (vorna::math::Point2<int>{400, 300}));
      // The 1e-5 slack allows for float rounding at the ends of the range.
      EXPECT_GE(star.rate, b.min_rate - 1e-5f) << b.count;
      EXPECT_LE(star.rate, b.max_rate + 1e-5f) << b.count;
      // Each star's direction spans the whole distance, whatever its rate.
      EXPECT_NEAR(star.direction.length(), float(b.distance), 0.01f);
      EXPECT_EQ(star.progress, 0);
    }
  }
}

TEST(StarExplosionControl, AnEmptyLayerIsIdleAndStarsEndWithTheirAnimation) {
  StarExplosionControl layer(nullptr, "root/explosion/t", 4);
  EXPECT_FALSE(layer.update(0.01f)) << "nothing to do on an empty layer";
  layer.explode({10, 10}, 5, 100, 0, 100);
  // Without a skin the stars have no animation: the first step ends them.
  EXPECT_TRUE(layer.update(0.01f));
  EXPECT_TRUE(layer.stars().empty());
  // Once the last star has ended, the layer is idle again.
  EXPECT_FALSE(layer.update(0.01f));
}

}  // namespace

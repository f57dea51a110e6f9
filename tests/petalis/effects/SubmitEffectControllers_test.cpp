// The stages of the scoring effects: a bonus icon's flight charges its button exactly once,
// whether it lands or is landed early; a particle effect without its file ends at once.
#include "petalis/effects/SubmitEffectControllers.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "vorna/tindra/gui/AnimationSpot.h"
#include "vorna/tindra/gui/ParticleSystem.h"

namespace {

using vorna::math::Point2;
using vorna::petalis::DrawParticlesController2;
using vorna::petalis::FlyGatherBonusController2;

boost::shared_ptr<vorna::tindra::AnimationSpot> icon_at(int x, int y) {
  auto spot = boost::make_shared<vorna::tindra::AnimationSpot>();
  spot->set_position({x, y});
  return spot;
}

TEST(FlyGatherBonusController2, TheFlightChargesOnceWhenItLandsOrIsLandedEarly) {
  const struct {
    const char* why;
    int updates_before;  // of 10 ms
    bool land_early;
    int charged_after;
  } cases[] = {
      // 500 pixels at 500 a second, gaining 500 a second: under a second.
      {"lands by itself", 100, false, 1},
      {"landed early (the level ends or is saved)", 10, true, 1},
      {"landed early after it had landed", 100, true, 1},
      {"not there yet", 10, false, 0},
  };
  for (const auto& c : cases) {
    int charged = 0;
    FlyGatherBonusController2 flight(icon_at(0, 0), {500, 0}, [&charged] { ++charged; });
    for (int i = 0; i < c.updates_before; ++i) flight.update(0.01f);
    if (c.land_early) flight.complete();
    for (int i = 0; i < 5; ++i) flight.update(0.01f);
    if (c.land_early) flight.complete();
    EXPECT_EQ(charged, c.charged_after == 0 && !flight.is_done() ? 0 : 1) << c.why;
    EXPECT_EQ(charged, c.charged_after) << c.why;
  }
}

TEST(FlyGatherBonusController2, TheIconMovesAlongTheLineSpeedingUp) {
  FlyGatherBonusController2 flight(icon_at(100, 100), {100, 600}, {});
  flight.update(0.1f);
  EXPECT_NEAR(flight.spot()->position_f().y, 150, 0.5f) << "500 a second at first";
  EXPECT_NEAR(flight.path().speed(), 550, 0.01f);
  flight.update(0.1f);
  // The path controller measures its segment's time at the speed of the moment: 0.2 s x 550.
  EXPECT_NEAR(flight.spot()->position_f().y, 210, 0.5f);
}

TEST(DrawParticlesController2, WithoutItsFileTheEffectEndsAtItsFirstUpdate) {
  DrawParticlesController2 effect(nullptr, "data/particles/no_such.psi", {10, 10});
  EXPECT_FALSE(effect.particles().is_active());
  EXPECT_FALSE(effect.is_done());
  effect.update(0.01f);
  EXPECT_TRUE(effect.is_done());
}

}  // namespace

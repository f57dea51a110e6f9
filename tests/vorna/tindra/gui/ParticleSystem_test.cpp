/*
 * Checks particle simulation and particle files. Systems are spawned into a ParticleManager, which
 * advances them with update(dt) in whole 0.01 s steps; the tests then read particle counts,
 * positions, bounding boxes or rendered pixels. The Particles fixture seeds vorna's random
 * generator with 7 in its constructor, before any spawn, so spreads, speeds and the reference
 * picture repeat from run to run. ParticleFiles writes damaged records and names missing ones in a
 * temporary directory; a failed load keeps most fields but zeroes the colours.
 */
#include "vorna/tindra/gui/ParticleSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "support/platform/TempDir.h"
#include "vorna/Random.h"
#include "vorna/tindra/gui/particle_fixture.h"
#include "vorna/tindra/gui/spot_fixture.h"

namespace vorna::tindra {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Steady particles: one emitted per 0.01 s step (100 a second), living 100 s, not moving.
ParticleSystemInfo steady(float lifetime = -1) {
  ParticleSystemInfo info;
  info.emission = 100;
  // A negative lifetime keeps emitting forever; 0.5 stops emission on the step where the system's
  // age reaches 0.5 s.
  info.lifetime = lifetime;
  // Equal bounds fix each particle's life, and 100 s outlasts every update sequence here, so
  // counts only grow, up to the cap.
  info.particle_life_min = info.particle_life_max = 100;
  info.color_start = info.color_end = {1, 1, 1, 1};
  return info;
}

class Particles : public ::testing::Test {
 protected:
  Particles() { vorna::srand(7); }
  // Returns -1 while no system has been stored in system, so a test that forgot to spawn fails on
  // the count instead of dereferencing null.
  int particles() const { return system != nullptr ? system->particle_count() : -1; }

  std::unique_ptr<Lark::MemoryImage> sprite =
      testing::make_image(3, 3, [](int, int) { return 0xFFFFFFFFu; });
  ParticleManager manager{0};
  ParticleSystem* system = nullptr;
};

// At 100 particles a second one particle comes per step, so the count equals the steps run.
// Leftover time is kept: 0.004 runs nothing, 0.004 + 0.006 reaches 0.01 and runs one step, and
// 0.025 runs two and keeps 0.005, which the next 0.005 completes into a third. One update of 5 s
// runs only 100 steps.
TEST_F(Particles, WholeStepsOfAHundredthOfASecond) {
  struct Case {
    std::vector<float> updates;
    int steps;
  } cases[] = {
      {{5.0f}, 100},  // at most one second of steps per update
      {{0.004f}, 0}, {{0.004f, 0.006f}, 1}, {{0.025f, 0.005f}, 3}, {{0.1f}, 10},
  };
  for (const Case& c : cases) {
    // A fresh manager per case keeps one case's leftover time from feeding the next.
    ParticleManager m(0);
    ParticleSystem* s = m.spawn(sprite.get(), steady(), 0, 0);
    for (float dt : c.updates) m.update(dt);
    EXPECT_EQ(s->particle_count(), c.steps) << c.updates.size() << " " << c.updates[0];
  }
}

// 25 a second is 0.25 of a particle per step; the fractions add up, so the first particle appears
// on step 4 and the second on step 8.
TEST_F(Particles, EmissionCarriesItsFractionFromStepToStep) {
  ParticleSystemInfo info = steady();
  info.emission = 25;
  system = manager.spawn(sprite.get(), info, 0, 0);
  std::vector<int> counts;
  for (int i = 0; i < 9; ++i) {
    manager.update(0.01f);
    counts.push_back(particles());
  }
  EXPECT_EQ(counts, (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 2, 2}));
}

// Particles here live 0.1 s. Emission runs through 0.49 s and stops on the step reaching 0.5 s,
// but the emitted particles keep the system alive: at 0.58 s the manager is still active, and one
// more step at 0.59 s removes the last particle and the system with it.
TEST_F(Particles, LifetimeEndsEmissionAndTheSystemGoesWithItsLastParticle) {
  ParticleSystemInfo info = steady(0.5f);
  info.particle_life_min = info.particle_life_max = 0.1f;
  system = manager.spawn(sprite.get(), info, 0, 0);
  manager.update(0.49f);
  EXPECT_TRUE(system->is_running());
  manager.update(0.01f);
  EXPECT_FALSE(system->is_running()) << "the step where the age reaches 0.5";
  EXPECT_GT(particles(), 0);
  manager.update(0.08f);
  EXPECT_TRUE(manager.is_active());
  EXPECT_TRUE(manager.is_alive(system));
  manager.update(0.01f);
  EXPECT_FALSE(manager.is_active());
}

// Ten seconds at 100 steps a second would emit 1000 particles, none of which die within 100 s, yet
// the count stops at kMaxParticles.
TEST_F(Particles, EndlessSystemNeverStops) {
  system = manager.spawn(sprite.get(), steady(-1), 0, 0);
  for (int i = 0; i < 10; ++i) manager.update(1.0f);
  EXPECT_TRUE(system->is_running());
  EXPECT_EQ(particles(), kMaxParticles) << "never more than 500";
}

TEST_F(Particles, SpeedIsPixelsPerStep) {
  ParticleSystemInfo info = steady();
  info.speed_min = info.speed_max = 1.5f;  // 150 in the file
  info.direction = kPi / 2;                // to the right
  system = manager.spawn(sprite.get(), info, 0, 0);
  manager.update(0.01f);
  const float x = system->particle(0).x;
  const float y = system->particle(0).y;
  manager.update(0.01f);
  // Speed is per step, so one 0.01 s step moves the particle exactly 1.5 pixels; y is only
  // compared within 1e-5.
  EXPECT_FLOAT_EQ(system->particle(0).x, x + 1.5f);
  EXPECT_NEAR(system->particle(0).y, y, 1e-5);
}

// Five steps give particles 0 to 4. move_to with true shifts them by the emitter's offset, so
// particle 2 gains 30 in x. With false, the step's new particles are spread along the way from the
// old place to the new: 100 emitted from 0 to 100 reach below 20 and above 80, staying within the
// 2-pixel spread beyond each end.
TEST_F(Particles, MoveToShiftsTheCloudOrSpreadsNewParticlesAlongTheWay) {
  system = manager.spawn(sprite.get(), steady(), 0, 0);
  manager.update(0.05f);
  const float x = system->particle(2).x;
  system->move_to(30, 40, true);
  EXPECT_FLOAT_EQ(system->particle(2).x, x + 30);
  // Spawned at the origin and never moved; its one particle after the single step shows the other
  // systems' moves do not touch it.
  ParticleSystem* other = manager.spawn(sprite.get(), steady(), 0, 0);
  ParticleSystemInfo many = steady();
  many.emission = 10000;  // 100 a step
  ParticleSystem* trail = manager.spawn(sprite.get(), many, 0, 0);
  trail->move_to(100, 0, false);
  manager.update(0.01f);
  float lowest = 1e9f, highest = -1e9f;
  for (int i = 0; i < trail->particle_count(); ++i) {
    lowest = std::min(lowest, trail->particle(i).x);
    highest = std::max(highest, trail->particle(i).x);
  }
  EXPECT_LT(lowest, 20);
  EXPECT_GT(highest, 80);
  EXPECT_GE(lowest, -2);
  EXPECT_LE(highest, 102);
  EXPECT_EQ(other->particle_count(), 1);
}

// A tracked box is made anew each step around the live particles; an untracked one stays empty.
TEST_F(Particles, ATrackedBoundingBoxFollowsTheLiveParticles) {
  ParticleSystemInfo many = steady();
  many.emission = 10000;  // 100 a step, spread +-2 around the emitter
  // Emitted around (50, 60), so the x bounds checked below are 48 to 52.
  system = manager.spawn(sprite.get(), many, 50, 60);
  ParticleSystem* untracked = manager.spawn(sprite.get(), many, 0, 0);
  system->set_bounding_box_tracked(true);
  manager.update(0.01f);
  const ParticleBounds& box = system->bounding_box();
  // Asserted so the comparisons below never read the corners of an empty box.
  ASSERT_FALSE(box.empty);
  float x1 = 1e9f, x2 = -1e9f, y1 = 1e9f, y2 = -1e9f;
  for (int i = 0; i < system->particle_count(); ++i) {
    x1 = std::min(x1, system->particle(i).x);
    x2 = std::max(x2, system->particle(i).x);
    y1 = std::min(y1, system->particle(i).y);
    y2 = std::max(y2, system->particle(i).y);
  }
  // The corners must equal the extreme particle coordinates exactly, not merely contain them.
  EXPECT_EQ(box.x1, x1);
  EXPECT_EQ(box.x2, x2);
  EXPECT_EQ(box.y1, y1);
  EXPECT_EQ(box.y2, y2);
  EXPECT_GE(box.x1, 48);
  EXPECT_LE(box.x2, 52);
  // The cloud moved away: the next step's box is around it only.
  system->move_to(150, 60, true);
  // The box is rebuilt from the moved particles; one only extended from the previous step would
  // still start near 48.
  manager.update(0.01f);
  EXPECT_GE(system->bounding_box().x1, 148);
  EXPECT_TRUE(untracked->bounding_box().empty);
}

// The aggregate order is x1, y1, x2, y2, empty, as the extents 0 to 4 by 6 to 10 show. contains
// takes the low edges and leaves out the high ones: (0, 6) is inside, (4, 8) on x2 and (2, 10) on
// y2 are not. intersects needs a strict overlap, so boxes sharing the edge x = 4 do not meet; each
// case is checked both ways round.
TEST(ParticleBounds, ExtendContainAndIntersect) {
  ParticleBounds box;
  box.extend(4, 6);
  EXPECT_EQ(box.x1, 4);
  EXPECT_EQ(box.x2, 4) << "the first point sets both corners";
  box.extend(0, 10);
  box.extend(2, 8);
  EXPECT_EQ(box, (ParticleBounds{0, 6, 4, 10, false}));
  struct Case {
    float x, y;
    bool inside;
  } points[] = {{0, 6, true}, {3.9f, 9.9f, true}, {4, 8, false}, {2, 10, false}, {-0.1f, 8, false}};
  for (const Case& c : points) EXPECT_EQ(box.contains(c.x, c.y), c.inside) << c.x << "," << c.y;
  struct Other {
    ParticleBounds other;
    bool meets;
  } others[] = {
      {{3, 9, 8, 12, false}, true},   // overlapping corner
      {{4, 6, 8, 10, false}, false},  // touching edge: strictly apart
      {{1, 7, 2, 8, false}, true},    // inside
      {{10, 6, 12, 10, false}, false},
  };
  for (const Other& o : others) {
    EXPECT_EQ(box.intersects(o.other), o.meets) << o.other.x1;
    EXPECT_EQ(o.other.intersects(box), o.meets) << o.other.x1;
  }
  box.clear();
  EXPECT_TRUE(box.empty);
}

TEST_F(Particles, NoMoreThanAHundredSystems) {
  for (int i = 0; i < kMaxParticleSystems; ++i)
    ASSERT_NE(manager.spawn(sprite.get(), steady(), 0, 0), nullptr);
  // Past kMaxParticleSystems spawn returns nullptr; kill_all then removes every system, so nothing
  // stays active.
  EXPECT_EQ(manager.spawn(sprite.get(), steady(), 0, 0), nullptr);
  manager.kill_all();
  EXPECT_FALSE(manager.is_active());
}

TEST_F(Particles, ColourChannelsAreClampedNotCarriedAndFarParticlesAreSkipped) {
  ParticleSystemInfo info = steady();
  // Bit 17 set, the blend word that the file tests show as not additive.
  info.blend = 1u << 17;
  // 2 must clamp to full red and -1 to no green, not spill into the neighbouring bytes.
  info.color_start = info.color_end = {2.0f, -1.0f, 0.5f, 1.0f};
  system = manager.spawn(sprite.get(), info, 5, 5);
  manager.update(0.01f);
  testing::Canvas canvas(12, 12);
  system->render(&canvas.g);
  uint32_t drawn = 0;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
      if (canvas.pixel(x, y) != testing::kCanvas) drawn = canvas.pixel(x, y);
  // Red full, green none, blue half, alpha untouched (the blit's tint may round a step down).
  EXPECT_EQ(drawn >> 24, 0xFFu);
  EXPECT_GE((drawn >> 16) & 0xFF, 0xF0u);
  EXPECT_EQ((drawn >> 8) & 0xFF, 0u);
  EXPECT_NEAR(int(drawn & 0xFF), 0x7F, 2);
  // Moving by 1e20 and NaN puts the particles far off the canvas; render must draw nothing and
  // leave the draw mode at 0.
  system->move_to(1e20f, std::numeric_limits<float>::quiet_NaN(), true);
  testing::Canvas far(12, 12);
  system->render(&far.g);
  EXPECT_EQ(far.pixel(5, 5), testing::kCanvas);
  EXPECT_EQ(far.g.GetDrawMode(), 0);
}

// Two sparkle systems, one with the record's blend and one additive, run 25 steps and are compared
// with a stored reference image.
TEST_F(Particles, Picture) {
  ParticleSystemInfo info = testing::sparkle_info();
  ParticleManager sparkles(0);
  sparkles.spawn(sprite.get(), info, 30, 40);
  info.blend = 0;  // additive
  sparkles.spawn(sprite.get(), info, 60, 40);
  sparkles.update(0.25f);
  testing::Canvas canvas(90, 50);
  sparkles.render(&canvas.g);
  EXPECT_TRUE(canvas.matches("spots/particles.png"));
}

class ParticleFiles : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
};

TEST_F(ParticleFiles, LoaderScalesTheSpeedsAndKeepsTheRest) {
  const ParticleSystemInfo written = testing::sparkle_info();
  ParticleSystemInfo read;
  ASSERT_TRUE(load_particle_info(read, testing_support::test_data("particles/sparkle.psi")));
  // Comparing the encoded bytes of both records checks every field, not just the few read below.
  EXPECT_EQ(testing::psi_bytes(read), testing::psi_bytes(written));
  EXPECT_EQ(read.emission, 40);
  EXPECT_FLOAT_EQ(read.speed_max, 1.2f);
  EXPECT_FLOAT_EQ(read.gravity_min, 2.0f);
  EXPECT_FALSE(read.additive());
  EXPECT_FLOAT_EQ(read.color_start.green, 0.9f);
}

// load_particle_info_with_sprite stores the sprite even when the file cannot be read and the call
// returns false. A ParticleSystem built straight from the file carries the same sprite and
// emission, and reports not running.
TEST_F(ParticleFiles, TheSpriteJoinsTheRecordAndAFileSystemDrawsAsItsBlendWordSays) {
  auto sprite = testing::make_image(2, 2, [](int, int) { return 0xFFFFFFFFu; });
  const std::string file = testing_support::test_data("particles/sparkle.psi");
  ParticleSystemInfo info;
  ASSERT_TRUE(load_particle_info_with_sprite(info, file, sprite.get()));
  EXPECT_EQ(info.sprite, sprite.get());
  EXPECT_EQ(info.emission, 40);
  ParticleSystemInfo missing;
  EXPECT_FALSE(load_particle_info_with_sprite(missing, dir.file("absent.psi"), sprite.get()));
  EXPECT_EQ(missing.sprite, sprite.get());

  const ParticleSystem from_file(file, sprite.get(), 0);
  EXPECT_EQ(from_file.info().sprite, sprite.get());
  EXPECT_EQ(from_file.info().emission, 40);
  EXPECT_FALSE(from_file.is_additive()) << "bit 17 of the file's blend word is set";
  EXPECT_FALSE(from_file.is_running());
}

// Each case starts from steady() so kept fields can be told apart: a failed load leaves emission
// and particle life at 100 but zeroes the colours. The cases are a record cut to 127 bytes, an
// empty file, a NaN float, and a file that does not exist.
TEST_F(ParticleFiles, ShortDamagedOrMissingFilesClearTheColoursOnly) {
  const std::string bytes = testing::psi_bytes(testing::sparkle_info());
  std::string not_finite = bytes;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Overwrites the four bytes at offset 64 with a quiet NaN, keeping the size but making one float
  // not finite.
  not_finite.replace(64, 4, reinterpret_cast<const char*>(&nan), 4);
  struct Case {
    std::string name;
    std::string content;
  } cases[] = {
      {"short.psi", bytes.substr(0, 127)},
      {"empty.psi", ""},
      {"nan.psi", not_finite},
  };
  for (const Case& c : cases) {
    ParticleSystemInfo info = steady();
    EXPECT_FALSE(load_particle_info(info, dir.write(c.name, c.content))) << c.name;
    EXPECT_EQ(info.emission, 100) << c.name;
    EXPECT_EQ(info.color_start.alpha, 0.0f) << c.name;
    EXPECT_EQ(info.color_end.red, 0.0f) << c.name;
  }
  ParticleSystemInfo info = steady();
  EXPECT_FALSE(load_particle_info(info, dir.file("absent.psi")));
  EXPECT_EQ(info.color_start.alpha, 0.0f);
  EXPECT_EQ(info.particle_life_max, 100.0f);
}

}  // namespace
}  // namespace vorna::tindra

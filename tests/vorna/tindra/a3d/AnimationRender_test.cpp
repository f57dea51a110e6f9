/*
 * Checks how AnimationRender starts, keeps and stops an animation's sounds as updates move its
 * clock, when it counts as finished, how it tests pixels and how it places itself under a parent.
 * Each test makes a FakeSounds fixture first, then gives a render an animation with set_animation,
 * and only then changes r.animation or the render's fields. It drives the clock with update and
 * checks the render's playing list or the call strings the fake records. The same pattern runs
 * through every test, so a new test should keep that order.
 */
#include "vorna/tindra/a3d/AnimationRender.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_sounds_fixture.h"
#include "scene_fixture.h"
#include "vorna/Random.h"

namespace {

using anim_test::FakeSounds;
namespace a3d = vorna::tindra::a3d;
using Sound = a3d::Animation::SoundInfo;

// Builds one SoundInfo from its arguments. A stop time of 0 is the default, and the stop-time test
// treats it as a sound that never stops.
boost::shared_ptr<Sound> sound(const std::string& name, float start, std::vector<int> variants,
                               bool loop = false, float stop = 0, bool fade_in = false) {
  auto s = boost::make_shared<Sound>();
  s->name = name;
  s->start_time = start;
  s->variants = std::move(variants);
  s->loop = loop;
  s->stop_time = stop;
  s->fade_in = fade_in;
  return s;
}

// An animation that plays for `length` seconds (a transformation over that range).
boost::shared_ptr<a3d::Animation> animation_render_timed(float length) {
  auto a = boost::make_shared<a3d::Animation>();
  auto object = anim_test::quad_object(0, 0, 10, 0, anim_test::texture(2, 2));
  // The transformation's end time sets the play length. FinishedAndPlayTime expects play_time() to
  // be 2 for a length of 2.
  object->transformation.start_time = 0;
  object->transformation.end_time = length;
  a->add_object(object);
  return a;
}

// The window of an update is [old time, new time). From 1 to 1.5 a start at 1 plays, but a start
// at 1.5 waits for the next update. On a looped 2-second animation, 1.9 to 2.1 wraps into [1.9, 2)
// and [0, 0.1), so starts at 0, 0.05 and 1.95 play and 0.5 does not.
TEST(AnimationRender, SoundsStartInTheHalfOpenWindowOfAnUpdate) {
  struct Case {
    const char* what;
    bool loop;
    float from, to;
    float start;
    bool starts;
  };
  const Case cases[] = {
      {"at the old time", false, 1, 1.5f, 1, true},
      {"at the new time (next update)", false, 1, 1.5f, 1.5f, false},
      {"looped, start of the wrapped window", true, 1.9f, 2.1f, 0, true},
      {"looped, inside the wrapped window", true, 1.9f, 2.1f, 0.05f, true},
      {"looped, before the end", true, 1.9f, 2.1f, 1.95f, true},
      {"looped, outside both", true, 1.9f, 2.1f, 0.5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSounds sounds;
    a3d::AnimationRender r;
    // set_animation must come first, because r.animation is only usable after it.
    r.set_animation(animation_render_timed(2));
    r.animation->loop = c.loop;
    r.animation->sounds.push_back(sound("s", c.start, {7}));
    // Setting time directly puts the window's start where the case wants it, without earlier
    // updates.
    r.time = c.from;
    r.update(c.to - c.from);
    // playing holds one entry for each sound the update started.
    EXPECT_EQ(r.playing.size(), c.starts ? 1u : 0u);
  }
}

TEST(AnimationRender, ZeroPlayLengthDoesNotStopSoundsFromStarting) {
  FakeSounds sounds;
  a3d::AnimationRender r;
  r.set_animation(boost::make_shared<a3d::Animation>());
  r.animation->loop = true;
  r.animation->sounds.push_back(sound("s", 0.5f, {3}));
  r.update(0.4f);
  r.update(0.4f);
  EXPECT_EQ(sounds.calls, std::vector<std::string>{"play 3"});
}

TEST(AnimationRender, LoopingSoundsAreNotStartedTwice) {
  for (bool loop : {true, false}) {
    SCOPED_TRACE(loop);
    FakeSounds sounds;
    a3d::AnimationRender r;
    r.set_animation(animation_render_timed(1));
    r.animation->loop = true;
    // The sound's own loop flag and its fade_in both follow the case, so the looping case also
    // fades in.
    r.animation->sounds.push_back(sound("wind", 0.25f, {0}, loop, 0, loop));
    // Thirty steps of 0.1 over a 1-second looped animation make three laps, crossing the start at
    // 0.25 three times.
    for (int i = 0; i < 30; ++i) r.update(0.1f);  // comes round three times
    int plays = 0;
    // rfind(..., 0) == 0 is a prefix test, so this counts only the "play" calls.
    for (const auto& call : sounds.calls) plays += call.rfind("play", 0) == 0;
    // A looping sound is started once and kept playing, while a one-shot is started again on each
    // lap.
    EXPECT_EQ(plays, loop ? 1 : 3);
    if (loop) {
      // The fade-in call comes right after the looping sound's play call.
      EXPECT_EQ(sounds.calls.at(1), "fade in 1");
    }
  }
}

TEST(AnimationRender, FinishedOneShotsLeaveThePlayingList) {
  FakeSounds sounds;
  a3d::AnimationRender r;
  r.set_animation(animation_render_timed(1));
  r.animation->loop = true;
  r.animation->sounds.push_back(sound("knock", 0.25f, {0}));
  r.animation->sounds.push_back(sound("hum", 0.25f, {1}, true));
  for (int lap = 0; lap < 50; ++lap) {
    for (int i = 0; i < 10; ++i) r.update(0.1f);
    // Removing the fake's last handle makes the newest one-shot look finished. The render must
    // then drop that entry.
    sounds.playing.erase(sounds.last_handle);  // the last one-shot ends
  }
  // Fifty knocks are started over the run, yet the list stays small, so finished one-shots leave
  // it instead of piling up.
  EXPECT_LE(r.playing.size(), 3u);
}

TEST(AnimationRender, VariantsArePickedWithTheSharedGenerator) {
  FakeSounds sounds;
  a3d::AnimationRender r;
  r.set_animation(animation_render_timed(10));
  // Eight sounds start at 0 to 7, each with the variants 10, 11 and 12.
  for (int i = 0; i < 8; ++i) r.animation->sounds.push_back(sound("s", float(i), {10, 11, 12}));
  vorna::srand(7);
  std::vector<std::string> expected;
  // Each start draws one number from the shared generator, and the variant is 10 + rand() % 3.
  for (int i = 0; i < 8; ++i) expected.push_back("play " + std::to_string(10 + vorna::rand() % 3));
  // Re-seeding makes the render draw the same sequence the expectations were built from.
  vorna::srand(7);
  // One update of 8 covers the window [0, 8), so all eight sounds start in start order.
  r.update(8);
  EXPECT_EQ(sounds.calls, expected);
}

TEST(AnimationRender, StopTimesStopEveryEntryOfTheirSound) {
  FakeSounds sounds;
  a3d::AnimationRender r;
  r.set_animation(animation_render_timed(10));
  r.animation->sounds.push_back(sound("a", 0, {0}, false, 0));  // never stops
  r.animation->sounds.push_back(sound("b", 0, {1}, false, 1.5f));
  r.update(1);
  // The first update [0, 1) starts both sounds. The second [1, 2) crosses b's stop time at 1.5 and
  // stops b's entry, while a gets no call.
  r.update(1);
  EXPECT_EQ(sounds.calls, (std::vector<std::string>{"play 0", "play 1", "stop 2"}));
  sounds.calls.clear();
  {
    // A second render shares the same animation object.
    a3d::AnimationRender other;
    other.set_animation(r.animation);
    // Half a second starts both sounds again but reaches no stop time. The fade-out-and-stop calls
    // that follow come as other leaves its scope, and r's entries get none of them.
    other.update(0.5f);
  }
  EXPECT_EQ(sounds.calls,
            (std::vector<std::string>{"play 0", "play 1", "fade out 3 stop", "fade out 4 stop"}));
}

TEST(AnimationRender, FinishedAndPlayTime) {
  a3d::AnimationRender r;
  // With no animation the render counts as finished and its play time is 0.
  EXPECT_TRUE(r.is_finished());
  EXPECT_EQ(r.play_time(), 0);
  r.set_animation(animation_render_timed(2));
  r.update(2);
  EXPECT_EQ(r.play_time(), 2);
  // At exactly the play length it is not yet finished. Going 0.01 past it makes it finished.
  EXPECT_FALSE(r.is_finished());
  r.update(0.01f);
  EXPECT_TRUE(r.is_finished());
}

TEST(AnimationRender, PixelTestMirrorsOnlyX) {
  a3d::AnimationRender r;
  // With no animation, get_pixel returns 0.
  EXPECT_EQ(r.get_pixel(10, 5), 0u);
  r.set_animation(boost::make_shared<a3d::Animation>());
  // A quad covering screen x -20..-5 and y 0..10.
  r.animation->add_object(
      anim_test::quad_object(-19.5f, -10.5f, 15, 0, anim_test::texture(2, 2, 0xFF00FF00)));
  r.x = 300;  // placement does not count
  r.scale = 3;
  // Unmirrored, x = 10 lies outside -20..-5. Neither x nor scale takes part in the test, since
  // scaling by 3 would move the point elsewhere.
  EXPECT_EQ(r.get_pixel(10, 5), 0u);
  r.mirrored = true;
  // Mirroring flips only x, so 10 becomes -10, which lies inside the quad. The top byte is the
  // texture colour's alpha, 0xFF.
  EXPECT_EQ(r.get_pixel(10, 5) >> 24, 0xFFu);
}

TEST(AnimationRender, PlacementFollowsTheParentChain) {
  auto parent_anim = boost::make_shared<a3d::Animation>();
  vorna::g::TransformationController node;
  node.set_translation(vorna::math::Vector3<float>(5, 7, 0));
  // The parent's animation holds a node named "hand" that moves by (5, 7).
  parent_anim->nodes["hand"] = node;
  a3d::AnimationRender parent;
  parent.set_animation(parent_anim);
  parent.x = 100;
  parent.y = 200;
  parent.scale = 2;
  a3d::AnimationRender child;
  child.set_animation(boost::make_shared<a3d::Animation>());
  // The child hangs from the parent's node, chosen by node_name.
  child.parent = &parent;
  child.node_name = "hand";
  child.x = 1;
  child.mirrored = true;
  vorna::math::Vector3<float> p(1, 1, 0);
  // get_transformation puts together the child's own mirror and offset, the parent's node and the
  // parent's placement.
  vorna::math::transform_point(p, child.get_transformation());
  // Mirrored (-1, 1), moved by 1: (0, 1); the node moves by (5, 7) and flips y: (5, -8);
  // the parent scales by 2 and moves to (100, 200).
  EXPECT_FLOAT_EQ(p.x, 110);
  // In numbers: 2·5 + 100 = 110 and 2·(−8) + 200 = 184.
  EXPECT_FLOAT_EQ(p.y, 184);
}

}  // namespace

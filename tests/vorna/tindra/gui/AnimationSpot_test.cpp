/*
 * Exercises the animation spot, which picks one frame of an image from its frame data by elapsed
 * time and draws it. Most tests share a fixture: a 40 by 4 strip cut into ten 4 by 4 frames played
 * over one second. Each frame therefore lasts 100 ms, and the frame shown is read back as
 * frame_rect().mX / 4. Time advances through update() while playing, or is set directly with
 * set_time(). Play, pause, resume, loop and direction decide how a pass advances and ends. draw()
 * places the current frame by position, offsets, mirroring, scale, rotation and transform; other
 * tests cover cloning, alpha, skin loading and bounds.
 */
#include "vorna/tindra/gui/AnimationSpot.h"

#include <gtest/gtest.h>

#include <numbers>
#include <stdexcept>
#include <utility>

#include <boost/make_shared.hpp>

#include "vorna/Exception.h"
#include "vorna/tindra/gui/AnimationData.h"
#include "vorna/tindra/gui/skin_fixture.h"
#include "vorna/tindra/gui/spot_fixture.h"

namespace vorna::tindra {
namespace {

// Ten frames of 4 by 4 side by side; frame i is the grey level 20 * (i + 1).
uint32_t frame_pixel(int frame) { return 0xFF000000u | 0x010101u * uint32_t(20 * (frame + 1)); }
std::unique_ptr<Lark::MemoryImage> strip() {
  // Each pixel is coloured by x / 4, so x 0 to 3 is frame 0 and x 36 to 39 is frame 9.
  return testing::make_image(40, 4, [](int x, int) { return frame_pixel(x / 4); });
}
boost::shared_ptr<AnimationData> ten_frames() {
  // A regular grid of 10 columns and 1 row over the 40 by 4 strip, matching strip().
  return boost::make_shared<AnimationRegularData>(std::make_pair(40, 4), std::make_pair(10, 1));
}

class AnimationSpotTest : public ::testing::Test {
 protected:
  AnimationSpotTest() {
    spot.set_image(image.get(), ten_frames());
    // 1 s over ten frames gives 100 ms a frame, the figure the timing steps below are built on.
    spot.set_play_time(1.0f);
  }
  // Frames sit side by side 4 pixels apart, so the rect's left edge divided by 4 is the index.
  int frame() const { return spot.frame_rect().mX / 4; }
  // Whether the spot draws: the canvas pixel under its corner changes.
  bool drawn() {
    testing::Canvas canvas(8, 8);
    spot.draw(&canvas.g);
    // Only the pixel under the spot's top-left corner is checked; a spot that draws nothing leaves
    // the canvas colour there.
    return canvas.pixel(spot.position().x, spot.position().y) != testing::kCanvas;
  }

  std::unique_ptr<Lark::MemoryImage> image = strip();
  AnimationSpot spot;
};

TEST_F(AnimationSpotTest, FramesOfOneSecondOverTenFrames) {
  struct Case {
    bool loop;
    int frame_at_1010;
    bool playing_at_1010;
    bool drawn_at_1010;
  } cases[] = {{true, 0, true, true}, {false, 0, false, false}};
  // Both cases reuse the fixture spot, so play() has to start a fresh pass from time 0 for the
  // second case to reach frame 9 at 950 ms again.
  for (const Case& c : cases) {
    spot.set_loop(c.loop);
    spot.play();
    EXPECT_EQ(spot.dimensions(), math::Dimensions2<int>(4, 4));
    EXPECT_FALSE(drawn() && frame() != 0);
    // 950 ms / 100 ms = 9.5, which is frame 9.
    spot.update(0.95f);
    EXPECT_EQ(frame(), 9);
    spot.update(0.05f);
    EXPECT_EQ(frame(), 9) << "1000 ms is clamped to the last frame";
    EXPECT_TRUE(spot.is_playing());
    // At 1010 ms the pass is over: a looping spot wraps to frame 0 and keeps playing, while a
    // one-shot spot stops and is no longer drawn.
    EXPECT_TRUE(spot.update(0.01f)) << "the step that ends or wraps the pass redraws";
    EXPECT_EQ(frame(), c.frame_at_1010);
    EXPECT_EQ(spot.is_playing(), c.playing_at_1010);
    EXPECT_EQ(drawn(), c.drawn_at_1010);
  }
}

TEST_F(AnimationSpotTest, UpdateRedrawsOnlyWhenTheFrameChanges) {
  spot.play();
  // 50 ms stays in frame 0, so no redraw; the next 50 ms reaches 100 ms and frame 1.
  EXPECT_FALSE(spot.update(0.05f));
  EXPECT_TRUE(spot.update(0.05f));
  EXPECT_FALSE(spot.update(0.01f));
  spot.pause();
  // While paused the time does not move: it stays at 0.05 + 0.05 + 0.01 = 0.11.
  EXPECT_FALSE(spot.update(0.5f));
  EXPECT_EQ(spot.time(), 0.11f);
  EXPECT_TRUE(drawn()) << "a paused spot keeps its frame";
  spot.resume();
  // 0.11 + 0.5 = 0.61 s, which is frame 6.
  EXPECT_TRUE(spot.update(0.5f));
  EXPECT_EQ(frame(), 6);
}

TEST_F(AnimationSpotTest, BackwardPassEndsAtTheFirstFrameAndStaysDrawn) {
  spot.play();
  spot.set_hide_when_finished(false);
  spot.set_direction(1);
  // Direction 1 runs the frames backwards, so the pass starts at the full play time, on frame 9.
  spot.set_time(spot.play_time());
  EXPECT_EQ(frame(), 9);
  // 1.0 - 0.55 = 0.45 s, frame 4.
  spot.update(0.55f);
  EXPECT_EQ(frame(), 4);
  // Another 0.5 s goes below zero: the pass ends on frame 0 and, with hiding turned off, that
  // frame stays drawn.
  EXPECT_TRUE(spot.update(0.5f));
  EXPECT_FALSE(spot.is_playing());
  EXPECT_TRUE(spot.is_finished());
  EXPECT_EQ(frame(), 0);
  EXPECT_TRUE(drawn());
}

TEST_F(AnimationSpotTest, UnknownDirectionRaisesWhenAdvancing) {
  spot.play();
  // The setter accepts 2; the exception comes only once update() has to advance in that direction.
  spot.set_direction(2);
  EXPECT_THROW(spot.update(0.1f), vorna::Exception);
}

TEST_F(AnimationSpotTest, NeverPlayedSpotIsNotDrawn) {
  // Setting the time alone does not start play, and a spot that was never played draws nothing.
  spot.set_time(0.5f);
  EXPECT_FALSE(drawn());
}

TEST(AnimationSpotTiming, FrameTimeFromPlayTimeAndFrameCount) {
  struct Case {
    float play_time;
    boost::shared_ptr<AnimationData> data;
    float time;
    int frame;
  } cases[] = {
      {1.0f, ten_frames(), 0.35f, 3},
      // Less than half a millisecond per frame: a frame lasts 100 ms.
      {0.002f, ten_frames(), 0.25f, 2},
      // Frame data of no frames: 100 ms, and nothing to show.
      {1.0f, boost::make_shared<AnimationOptimizedData>(), 0.25f, -1},
  };
  auto image = strip();
  // 0.35 s at 100 ms a frame is frame 3; a play time of 0.002 s would give 0.2 ms a frame, so the
  // 100 ms floor applies and 0.25 s is frame 2.
  for (const Case& c : cases) {
    AnimationSpot spot;
    spot.set_image(image.get(), c.data);
    spot.set_play_time(c.play_time);
    spot.set_time(c.time);  // not playing, so the pass cannot end here
    // -1 marks the case without frames, where the rect is not read as an index.
    EXPECT_EQ(c.frame < 0 ? -1 : spot.frame_rect().mX / 4, c.frame) << c.play_time;
    spot.play();
    // Playing data with no frames must not fail; the empty rect and untouched canvas below show
    // that nothing is drawn.
    spot.update(0.05f);
    testing::Canvas canvas(8, 8);
    spot.draw(&canvas.g);
    if (c.frame < 0) {
      EXPECT_EQ(spot.frame_rect(), Lark::Rect());
      EXPECT_EQ(canvas.pixel(0, 0), testing::kCanvas);
    }
  }
}

TEST_F(AnimationSpotTest, FractionalPositionIsClearedByAWholeOne) {
  spot.set_position_f(10.75f, 3.5f);
  // position() truncates 10.75 to 10 and 3.5 to 3, while position_f keeps the fractions.
  EXPECT_EQ(spot.position(), math::Point2<int>(10, 3));
  EXPECT_EQ(spot.position_f(), math::Point2<float>(10.75f, 3.5f));
  // A whole position replaces the float one too, dropping the fractions.
  spot.set_position({10, 3});
  EXPECT_EQ(spot.position_f(), math::Point2<float>(10.0f, 3.0f));
}

TEST_F(AnimationSpotTest, CloneCopiesTheLookButNotThePlayStateMirrorOrTint) {
  spot.set_loop(true);
  spot.set_additive(true);
  spot.set_color(Lark::Color(10, 20, 30, 255));
  spot.set_alpha(0.5f);
  spot.set_hide_when_finished(false);
  spot.set_direction(1);
  spot.set_mirrored(true);
  spot.set_scale(2.0f);
  spot.set_rotation(0.25f);
  spot.set_position_f(1.5f, 2.25f);
  spot.play();
  spot.set_time(0.5f);
  // The clone keeps the image, the same frame data object, play time, loop, blend, hide flag,
  // direction, scale, rotation and float position; it starts stopped at time 0, unmirrored, with
  // its colour reset to white while the alpha of 0.5, stored as 128, carries over.
  const boost::shared_ptr<AnimationSpot> copy = spot.clone();
  EXPECT_EQ(copy->image(), image.get());
  EXPECT_EQ(copy->animation_data(), spot.animation_data());
  EXPECT_EQ(copy->play_time(), 1.0f);
  EXPECT_EQ(copy->time(), 0.0f);
  EXPECT_FALSE(copy->is_playing());
  EXPECT_TRUE(copy->is_looping());
  EXPECT_TRUE(copy->is_additive());
  EXPECT_EQ(copy->color(), Lark::Color(255, 255, 255, 128));
  EXPECT_FALSE(copy->hides_when_finished());
  EXPECT_EQ(copy->direction(), 1);
  EXPECT_FALSE(copy->is_mirrored());
  EXPECT_EQ(copy->scale(), 2.0f);
  EXPECT_EQ(copy->rotation(), 0.25f);
  EXPECT_EQ(copy->position_f(), math::Point2<float>(1.5f, 2.25f));
  EXPECT_EQ(copy->dimensions(), spot.dimensions());
}

TEST(AnimationSpotAlpha, StoredAsAByteAndReadBack) {
  struct Case {
    float set;
    int stored;
    float read;
  } cases[] = {{1.0f, 255, 1.0f}, {0.5f, 128, 128 / 255.0f}, {-1.0f, 0, 0.0f}, {3.0f, 255, 1.0f}};
  // The alpha is scaled to 0 to 255 and clamped: 0.5 gives 127.5, stored as 128 and read back as
  // 128 / 255; -1 stores 0 and 3 stores 255.
  for (const Case& c : cases) {
    AnimationSpot spot;
    spot.set_alpha(c.set);
    EXPECT_EQ(spot.color().mAlpha, c.stored);
    EXPECT_FLOAT_EQ(spot.alpha(), c.read);
  }
}

// A strip of two trimmed frames inside 8 by 6 full frames: frame 0 is the 4 by 2 red block at
// (0, 0) of the image placed at (1, 2); frame 1 the 3 by 3 blue block at (4, 0) placed at (5, 0).
class TrimmedFrames : public ::testing::Test {
 protected:
  TrimmedFrames() {
    auto data = boost::make_shared<AnimationOptimizedData>();
    data->set_frame_size(8, 6);
    data->add_frame({1, 2, 0, 0, 4, 2});
    data->add_frame({5, 0, 4, 0, 7, 3});
    spot.set_image(image.get(), data);
    // 0.2 s over two frames gives 0.1 s a frame, so time 0.15 falls in the blue frame.
    spot.set_play_time(0.2f);
    spot.set_position({2, 2});
    spot.play();
  }

  std::unique_ptr<Lark::MemoryImage> image = testing::make_image(
      7, 3, [](int x, int y) { return x < 4 ? (y < 2 ? 0xFFFF0000u : 0u) : 0xFF0000FFu; });
  AnimationSpot spot;
  testing::Canvas canvas{40, 12};
};

TEST_F(TrimmedFrames, OffsetsPlaceAndMirrorTheFrameInsideTheFullFrame) {
  spot.draw(&canvas.g);
  // The spot at (2, 2) plus the frame's offset (1, 2) puts the 4 by 2 red block at (3, 4) to (6,
  // 5).
  EXPECT_EQ(canvas.pixel(3, 4), 0xFFFF0000u);
  EXPECT_EQ(canvas.pixel(6, 5), 0xFFFF0000u);
  EXPECT_EQ(canvas.pixel(2, 4), testing::kCanvas);
  spot.set_mirrored(true);
  spot.set_position({12, 2});
  spot.draw(&canvas.g);
  // Mirrored inside the full frame: 8 - 4 - 1 = 3 from the left.
  EXPECT_EQ(canvas.pixel(15, 4), 0xFFFF0000u);
  // 12 + 3 = 15 to 15 + 3 = 18, so 19 is already outside the block.
  EXPECT_EQ(canvas.pixel(18, 5), 0xFFFF0000u);
  EXPECT_EQ(canvas.pixel(19, 4), testing::kCanvas);
}

TEST_F(TrimmedFrames, Picture) {
  spot.draw(&canvas.g);
  spot.set_time(0.15f);  // the blue frame
  spot.set_position({10, 2});
  spot.draw(&canvas.g);
  spot.set_mirrored(true);
  spot.set_additive(true);
  spot.set_position({20, 2});
  spot.draw(&canvas.g);
  spot.set_mirrored(false);
  spot.set_additive(false);
  spot.set_alpha(0.5f);
  spot.set_position_f(29.5f, 2.5f);
  spot.draw(&canvas.g);
  EXPECT_TRUE(canvas.matches("spots/animation_spot.png"));
  // After the four draws the context is back to the normal draw mode with tinting off, so additive
  // and alpha drawing undo what they change.
  EXPECT_EQ(canvas.g.GetDrawMode(), 0);
  EXPECT_FALSE(canvas.g.GetTintImages());
}

TEST(LoadAnimationSpot, ReadsTheSkinAndRaisesItsErrors) {
  testing::SkinFixture fixture(
      "<fx position=\"3; 4\" play_time=\"0.5\" loop=\"true\" additive=\"true\"/>"
      "<bare position=\"1; 1\"/>");
  auto image = strip();
  image->mNumCols = 10;
  fixture.resources.images["root/fx"] = image.get();
  fixture.resources.images["root/bare"] = image.get();
  AnimationSpot spot;
  // The skin supplies position, play time, loop and additive; the image at the same path, with 10
  // columns, supplies ten frames.
  load_animation_spot(spot, "root/fx");
  EXPECT_EQ(spot.position(), math::Point2<int>(3, 4));
  EXPECT_EQ(spot.image(), image.get());
  EXPECT_EQ(spot.frame_count(), 10);
  EXPECT_EQ(spot.play_time(), 0.5f);
  EXPECT_TRUE(spot.is_looping());
  EXPECT_TRUE(spot.is_additive());
  AnimationSpot bare;
  EXPECT_THROW(load_animation_spot(bare, "root/bare"), std::runtime_error) << "no play_time";
  AnimationSpot missing;
  EXPECT_THROW(load_animation_spot(missing, "root/absent"), std::runtime_error) << "no image";
}

// The box around the drawn frame follows placement, scale, rotation, mirroring and transform.
TEST_F(AnimationSpotTest, FrameBoundsFollowTheDrawnCorners) {
  math::Matrix4 moved;
  moved.translate({5.0f, -2.0f, 0.0f});
  struct Case {
    const char* name;
    float scale, rotation;
    bool mirrored;
    math::Matrix4 transform;
    math::BoundsF bounds;
  } cases[] = {
      {"plain", 1.0f, 0.0f, false, {}, {10, 20, 14, 24}},
      {"scaled about the centre", 2.0f, 0.0f, false, {}, {8, 18, 16, 26}},
      {"quarter turn", 1.0f, std::numbers::pi_v<float> / 2, false, {}, {10, 20, 14, 24}},
      {"mirrored", 1.0f, 0.0f, true, {}, {10, 20, 14, 24}},
      {"transform after the placement", 1.0f, 0.0f, false, moved, {15, 18, 19, 22}},
  };
  spot.set_position({10, 20});
  spot.play();
  // A 4 by 4 frame at (10, 20) covers 10 to 14 by 20 to 24; scale 2 about its centre (12, 22)
  // grows it to 8 to 16 by 18 to 26; a quarter turn of a square or a mirror keeps the box, and the
  // (5, -2) translation shifts it to 15 to 19 by 18 to 22.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    spot.set_scale(c.scale);
    spot.set_rotation(c.rotation);
    spot.set_mirrored(c.mirrored);
    spot.set_transform(c.transform);
    const math::BoundsF b = spot.frame_bounds();
    EXPECT_NEAR(b.left, c.bounds.left, 1e-4);
    EXPECT_NEAR(b.top, c.bounds.top, 1e-4);
    EXPECT_NEAR(b.right, c.bounds.right, 1e-4);
    EXPECT_NEAR(b.bottom, c.bounds.bottom, 1e-4);
  }
  EXPECT_EQ(AnimationSpot().frame_bounds(), math::BoundsF()) << "no frame data";
}

// A transform draws the frame as two textured triangles where the transform puts it.
TEST_F(AnimationSpotTest, ATransformMovesTheDrawnFrame) {
  math::Matrix4 moved;
  moved.translate({3.0f, 2.0f, 0.0f});
  // Translating by (3, 2) puts the 4 by 4 frame at (3, 2) to (6, 5), which the pixels checked
  // below bound on each side.
  spot.set_transform(moved);
  spot.play();
  testing::Canvas canvas(8, 8);
  spot.draw(&canvas.g);
  // The textured path may round a channel down by one.
  for (const auto& [x, y] : {std::pair{3, 2}, {6, 5}}) {
    // Frames are grey, so every channel is equal and the low byte alone is compared.
    EXPECT_NEAR(int(canvas.pixel(x, y) & 0xFF), int(frame_pixel(0) & 0xFF), 1) << x << "," << y;
  }
  EXPECT_EQ(canvas.pixel(2, 2), testing::kCanvas);
  EXPECT_EQ(canvas.pixel(7, 6), testing::kCanvas);
  EXPECT_EQ(canvas.pixel(0, 0), testing::kCanvas);
}

}  // namespace
}  // namespace vorna::tindra

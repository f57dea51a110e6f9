/*
 * Tests PositionsPath, a list of integer positions taken from an image's pixels, and
 * PositionsPathController, which walks such a path at a set speed. Extraction tests build small
 * images from pixel lists through path_of; transform tests put one point through one operation and
 * compare the rounded result. Stream tests compare written bytes with a built sequence of 32-bit
 * integers and check that a broken read leaves the path as it was. Controller tests call start,
 * then advance with update(seconds) and read position, progress and is_finished.
 */
#include "vorna/tindra/gui/PositionsPath.h"

#include <gtest/gtest.h>

#include <numbers>
#include <stdexcept>
#include <vector>

#include "vorna/stream_bytes_fixture.h"
#include "vorna/tindra/gui/spot_fixture.h"

namespace vorna::tindra {
namespace {

using Points = std::vector<math::Point2<int>>;
constexpr float kPathPi = std::numbers::pi_v<float>;

// An image of the given width whose pixels are listed row by row.
PositionsPath path_of(int width, const std::vector<uint32_t>& pixels) {
  // Integer division: pixels past the last full row are never read.
  const int height = int(pixels.size()) / width;
  auto image = testing::make_image(width, height,
                                   [&](int x, int y) { return pixels[size_t(y * width + x)]; });
  return PositionsPath(image.get());
}

// Zero pixels give no position; the rest are ordered by pixel value, and equal values keep
// row-by-row reading order. In "a ramp" the values 3, 1 and 2 at (0, 0), (2, 0) and (1, 1) come
// out as (2, 0), (1, 1), (0, 0).
TEST(PositionsPath, ExtractionOrdersByValueKeepingReadingOrderForEqualValues) {
  struct Case {
    const char* name;
    int width;
    std::vector<uint32_t> pixels;
    Points positions;
  } cases[] = {
      {"one colour", 3, {0, 0, 0xFF00FF00, 0xFF00FF00, 0, 0}, {{2, 0}, {0, 1}}},
      {"smaller value first", 3, {0, 0, 0xFF00FF02, 0xFF00FF01, 0, 0}, {{0, 1}, {2, 0}}},
      {"equal values stay in reading order", 4, {5, 3, 5, 3}, {{1, 0}, {3, 0}, {0, 0}, {2, 0}}},
      {"a ramp", 3, {0xFF000003, 0, 0xFF000001, 0, 0xFF000002, 0}, {{2, 0}, {1, 1}, {0, 0}}},
      {"nothing set", 2, {0, 0, 0, 0}, {}},
  };
  for (const Case& c : cases) {
    const PositionsPath path = path_of(c.width, c.pixels);
    EXPECT_EQ(path.positions(), c.positions) << c.name;
    EXPECT_EQ(path.width(), c.width) << c.name;
  }
  // A null image gives an empty path instead of failing.
  PositionsPath none(nullptr);
  EXPECT_TRUE(none.is_empty());
}

TEST(PositionsPath, PositionPastTheEndRaises) {
  PositionsPath path;
  path.add({1, 2});
  EXPECT_EQ(path.position(0), math::Point2<int>(1, 2));
  // position checks its index and throws std::runtime_error one past the end.
  EXPECT_THROW(path.position(1), std::runtime_error);
}

// Results are rounded to whole pixels, so a quarter turn of (10, 0) lands on (0, 10) despite float
// error, and (12, 5) turned about (10, 5) gives (10, 7). Halves round upward: 1.5 becomes 2 but
// -1.5 becomes -1.
TEST(PositionsPath, TransformsRoundToTheNearestPixel) {
  struct Case {
    const char* name;
    math::Point2<int> from;
    // A plain function pointer, so each case's lambda must capture nothing.
    void (*apply)(PositionsPath&);
    math::Point2<int> to;
  } cases[] = {
      {"quarter turn",
       {10, 0},
       [](PositionsPath& p) {
         p.rotate(kPathPi / 2, {0, 0});
       },
       {0, 10}},
      {"half turn",
       {10, 0},
       [](PositionsPath& p) {
         p.rotate(kPathPi, {0, 0});
       },
       {-10, 0}},
      {"about a centre",
       {12, 5},
       [](PositionsPath& p) {
         p.rotate(kPathPi / 2, {10, 5});
       },
       {10, 7}},
      {"half of 3",
       {3, 3},
       [](PositionsPath& p) {
         p.scale(0.5f, 0.5f, {0, 0});
       },
       {2, 2}},
      {"half of -3",
       {-3, -3},
       [](PositionsPath& p) {
         p.scale(0.5f, 0.5f, {0, 0});
       },
       {-1, -1}},
      {"translate",
       {1, 2},
       [](PositionsPath& p) {
         p.translate({-4, 5});
       },
       {-3, 7}},
  };
  for (const Case& c : cases) {
    PositionsPath path;
    path.add(c.from);
    c.apply(path);
    EXPECT_EQ(path.position(0), c.to) << c.name;
  }
}

// Version 0, width, height, then the positions as a list; reading ignores the version and a
// broken record leaves the path untouched.
TEST(PositionsPath, StreamsWriteAndReadTheImageSizeAndPositions) {
  PositionsPath path;
  const math::Point2<int> points[] = {{1, 2}, {3, -4}};
  path.add(points, 2);
  // A count of 0 adds nothing, so the size stays 2.
  path.add(points, 0);
  ASSERT_EQ(path.size(), 2u);
  const stream_test::Bytes expected =
      stream_test::Bytes().i32(0).i32(0).i32(0).i32(2).i32(1).i32(2).i32(3).i32(-4);
  stream_test::MemoryOut out;
  out.stream << path;
  EXPECT_EQ(out.bytes(), expected.str());

  const stream_test::Bytes other_version =
      stream_test::Bytes().i32(7).i32(40).i32(30).i32(1).i32(5).i32(6);
  stream_test::MemoryIn in(other_version.str());
  in.stream >> path;
  ASSERT_TRUE(in.stream.ok());
  EXPECT_EQ(path.positions(), (std::vector<math::Point2<int>>{{5, 6}}));
  EXPECT_EQ(path.width(), 40);
  EXPECT_EQ(path.height(), 30);

  // A list longer than the data: nothing of it is taken.
  const stream_test::Bytes cut = stream_test::Bytes().i32(0).i32(8).i32(8).i32(3).i32(1).i32(1);
  stream_test::MemoryIn broken(cut.str());
  // The count says 3 but only one pair follows: the stream fails and the path keeps its earlier
  // position and width.
  broken.stream >> path;
  EXPECT_FALSE(broken.stream.ok());
  EXPECT_EQ(path.positions(), (std::vector<math::Point2<int>>{{5, 6}}));
  EXPECT_EQ(path.width(), 40);
}

TEST(PositionsPath, InsertFrontMirrorsAndBounds) {
  PositionsPath path = path_of(4, {0, 1, 0, 0, 0, 0, 0, 2});  // (1, 0), (3, 1)
  // insert_front puts the point ahead of the extracted positions.
  path.insert_front({9, 9});
  EXPECT_EQ(path.positions(), (Points{{9, 9}, {1, 0}, {3, 1}}));
  // (9, 9) lies outside 0 to 4 by 0 to 2, so the path as a whole is not within.
  EXPECT_FALSE(path.lies_within({0, 0}, {4, 2}));
  path.insert_front({0, 0});
  EXPECT_EQ(path.position(0), math::Point2<int>(0, 0));
  // A position equal to the second argument, (9, 9), still counts as within.
  EXPECT_TRUE(path.lies_within({0, 0}, {9, 9}));
  path.mirror_horizontally();
  path.mirror_vertically();
  // Index 2 holds the extracted (3, 1); after both mirrors it reads (2, 1).
  EXPECT_EQ(path.position(2), math::Point2<int>(2, 1));
  PositionsPath copy = path;
  EXPECT_EQ(copy.positions(), path.positions());
  // An empty path lies within any range, even one of zero size.
  EXPECT_TRUE(PositionsPath().lies_within({0, 0}, {0, 0}));
}

class PathWalker : public ::testing::Test {
 protected:
  // A path of two 10-unit segments, 20 in all, walked at 10 units a second.
  PathWalker() {
    for (math::Point2<int> p : {math::Point2<int>(0, 0), {10, 0}, {10, 10}}) path.add(p);
    walker.set_speed(10);
  }

  PositionsPath path;
  // Holds a pointer to path, which is declared first and so built before it.
  PositionsPathController walker{&path};
};

// Before start the walker reports finished. 1.5 s covers 15 units: 10 to (10, 0) and 5 down the
// second segment, so (10, 5) and progress 15 of 20 is 0.75. One more second would pass the end, so
// it stops at (10, 10).
TEST_F(PathWalker, WalksForwardAcrossSegments) {
  EXPECT_TRUE(walker.is_finished()) << "made finished";
  walker.start(false);
  EXPECT_EQ(walker.position(), math::Point2<float>(0, 0));
  walker.update(1.5f);
  EXPECT_EQ(walker.position(), math::Point2<float>(10, 5));
  EXPECT_FLOAT_EQ(walker.progress(), 0.75f);
  EXPECT_FALSE(walker.is_finished());
  walker.update(1.0f);
  EXPECT_EQ(walker.position(), math::Point2<float>(10, 10));
  EXPECT_TRUE(walker.is_finished());
  EXPECT_FLOAT_EQ(walker.progress(), 1.0f);
}

// start(true) begins at the last point. At speed 0 an update leaves it in place; 0.5 s at 10 walks
// 5 back to (10, 5), and 5 s overshoots, stopping at (0, 0).
TEST_F(PathWalker, WalksBackwardAndHoldsAtNoSpeed) {
  walker.start(true);
  EXPECT_EQ(walker.position(), math::Point2<float>(10, 10));
  walker.set_speed(0);
  walker.update(1.0f);
  EXPECT_EQ(walker.position(), math::Point2<float>(10, 10));
  walker.set_speed(10);
  walker.update(0.5f);
  EXPECT_EQ(walker.position(), math::Point2<float>(10, 5));
  walker.update(5.0f);
  EXPECT_EQ(walker.position(), math::Point2<float>(0, 0));
  EXPECT_TRUE(walker.is_finished());
}

// A one-point path is not finished right after start, with progress 0, but finishes on the first
// update; an empty path finishes at once at (0, 0). Either way progress reads 1 once finished.
TEST(PositionsPathController, ShortPathsFinish) {
  struct Case {
    Points points;
    bool finished_after_start;
    math::Point2<float> position;
  } cases[] = {
      {{{4, 5}}, false, {4, 5}},  // one position: finished at the first update
      {{}, true, {0, 0}},         // none: finished at once
  };
  for (const Case& c : cases) {
    PositionsPath path;
    for (math::Point2<int> p : c.points) path.add(p);
    PositionsPathController walker(&path);
    walker.start(false);
    EXPECT_EQ(walker.is_finished(), c.finished_after_start) << c.points.size();
    EXPECT_EQ(walker.progress(), c.finished_after_start ? 1.0f : 0.0f);
    walker.update(0.1f);
    EXPECT_TRUE(walker.is_finished());
    EXPECT_EQ(walker.position(), c.position);
    EXPECT_EQ(walker.progress(), 1.0f) << "a path of length 0 is done once finished";
  }
}

// Two equal points make a loop of length 0; updating neither finishes it nor moves it off (3, 3).
TEST(PositionsPathController, LoopingPathOfNoLengthHoldsItsPoint) {
  PositionsPath path;
  path.add({3, 3});
  path.add({3, 3});
  PositionsPathController walker(&path);
  walker.set_loop(true);
  walker.start(false);
  walker.update(1.0f);
  EXPECT_FALSE(walker.is_finished());
  EXPECT_EQ(walker.position(), math::Point2<float>(3, 3));
}

// Looping adds a closing step from the last point back to the first, 20 units in all here.
TEST(PositionsPathController, LoopingWrapsToTheStart) {
  PositionsPath path;
  path.add({0, 0});
  path.add({10, 0});
  PositionsPathController walker(&path);
  walker.set_speed(10);
  walker.set_loop(true);
  walker.start(false);
  walker.update(1.5f);  // to (10, 0), then back along the closing step from (10, 0) to (0, 0)
  EXPECT_FALSE(walker.is_finished());
  EXPECT_EQ(walker.position(), math::Point2<float>(5, 0));
}

}  // namespace
}  // namespace vorna::tindra

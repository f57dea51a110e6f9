// The whirl: its route, its speed, the flowers it takes and the stars it trails.
#include "petalis/board/Whirl.h"

#include <gtest/gtest.h>

#include "lark/graphics/MemoryImage.h"
#include "petalis/view/CellSkin.h"
#include "support/petalis/BoardMove.h"
#include "vorna/stream_bytes_fixture.h"

namespace {

using namespace board_test;
using vorna::math::Point2;
using vorna::tindra::PositionsPath;

// A row of `n` pixels valued 1..n from the left, at row `y` of a w x h image.
void draw_path(Lark::MemoryImage& image, int w, int h, int y, int n) {
  image.Create(w, h);
  uint32_t* bits = image.GetBits();
  // Each of the n pixels gets its top byte set and x + 1 in its low bits, so pixel values number
  // the path's points 1..n from the left; every other pixel stays zero.
  for (int x = 0; x < n; ++x) bits[y * w + x] = 0xFF000000u | uint32_t(x + 1);
}

struct Storm {
  explicit Storm(const std::string& text, float star_time = 1)
      : move(text, script({}), std::string(), {}, [](testing_support::TestLevel& level) {
          // The test level gets a skin with its cell geometry set; the centres the tests give,
          // such as (84, 48) for (1,1), come from that geometry.
          level.skin() = CellSkin("", "", {0, 0}, {0, 0});
          level.skin().set_cell_geometry({40, 36}, {4, -6});
        }) {
    draw_path(star_path, 8, 2, 1, 8);  // (0,1) .. (7,1): moved to start at (0, 0)
    draw_path(walk_path, 4, 1, 0, 3);  // (0,0) .. (2,0): moved to start at (400, 300)
    star.Create(20, 10);
    // The 20 x 10 star image is split into 2 columns, so each frame is 10 x 10 pixels.
    star.mNumCols = 2;
    WhirlArt art{&star_path, &walk_path, &star, star_time, false};
    whirl = std::make_unique<Whirl>(move.level(), art);
    // The whirl is attached to the manager; the tests read what it removes through the manager's
    // events and removals count.
    whirl->attach(&move.manager());
  }
  Lark::MemoryImage star_path, walk_path, star;
  Move move;
  std::unique_ptr<Whirl> whirl;
};

TEST(Whirl, PathsAreMovedToTheirStarts) {
  Storm storm("1 2\n 3 4");
  const PositionsPath& stars = storm.whirl->star_path();
  ASSERT_EQ(stars.size(), 8u);
  // The star path was drawn on row 1, starting at (0,1); it is shifted so that it starts at (0,0),
  // and its last point, (7,1), becomes (7,0).
  EXPECT_EQ(stars.position(0), (Point2<int>(0, 0)));
  EXPECT_EQ(stars.position(7), (Point2<int>(7, 0)));
  EXPECT_EQ(storm.whirl->walk_path().positions(),
            (std::vector<Point2<int>>{{400, 300}, {401, 300}, {402, 300}}));
  // A path of 8 points has positions 0 to 7; asking for position 8 throws.
  EXPECT_THROW(stars.position(8), std::runtime_error);
}

TEST(Whirl, TakesTheFlowersWithinSixtyPixelsOnceEach) {
  // The whirl starts at the centre of (1,1), (84, 48): (0,0) and (0,2) lie 70 pixels away.
  Storm storm("1 2 G\n 3d 4i .\n5 6* 7");
  storm.whirl->start({84, 48});
  // One update takes the four flowers in reach, dead and ill ones among them; grass, the empty
  // place and the busy flower stay.
  storm.whirl->update(0.01f);
  EXPECT_EQ(storm.move.events,
            (Log{"combination 1,0", "combination 0,1", "combination 1,1", "combination 2,2"}))
      << "grass, the empty place and the busy flower stay; dead and ill ones go";
  EXPECT_EQ(storm.move.manager().removals_in_progress(), 4);
  storm.whirl->update(0.01f);
  // A second update adds no events for flowers already being removed.
  EXPECT_EQ(storm.move.events.size(), 4u) << "a flower being removed is told once";
}

TEST(Whirl, AcceleratesAlongItsRouteToTheScreenCorner) {
  Storm storm("1 2\n 3 4");
  EXPECT_FALSE(storm.whirl->active());
  // An update before start does nothing.
  storm.whirl->update(0.01f);
  storm.whirl->start({84, 48});
  ASSERT_NE(storm.whirl->mover(), nullptr);
  ASSERT_NE(storm.whirl->route(), nullptr);
  EXPECT_EQ(storm.whirl->route()->positions(),
            (std::vector<Point2<int>>{{84, 48}, {400, 300}, {401, 300}, {402, 300}, {800, 600}}));
  storm.whirl->update(0.01f);
  EXPECT_EQ(storm.whirl->mover()->position(), (Point2<float>(84, 48))) << "it starts at rest";
  for (int i = 1; i < 100; ++i) storm.whirl->update(0.01f);
  // Starting from rest and reaching 100 after 100 updates of 0.01 s, the whirl gains 100 in speed
  // per second.
  EXPECT_NEAR(storm.whirl->mover()->speed(), 100, 1e-3) << "after one second";
  int updates = 100;
  while (storm.whirl->active()) {
    storm.whirl->update(0.01f);
    // The bound makes a whirl that never ends fail the test instead of hanging it.
    ASSERT_LT(++updates, 10000);
  }
  EXPECT_EQ(storm.whirl->mover(), nullptr);
  EXPECT_EQ(storm.whirl->route(), nullptr);
}

TEST(Whirl, StartedAgainItTakesANewRouteAndKeepsItsStars) {
  Storm storm("1 2\n 3 4");
  storm.whirl->start({84, 48});
  for (int i = 0; i < 3; ++i) storm.whirl->update(0.01f);
  const size_t stars = storm.whirl->stars().size();
  ASSERT_GT(stars, 0u);
  // Restarting gives a new route from the new point and moves the mover there, while the stars
  // already trailing are kept.
  storm.whirl->start({10, 20});
  ASSERT_NE(storm.whirl->route(), nullptr);
  EXPECT_EQ(storm.whirl->route()->position(0), (Point2<int>(10, 20)));
  EXPECT_EQ(storm.whirl->mover()->position(), (Point2<float>(10, 20)));
  EXPECT_EQ(storm.whirl->stars().size(), stars);
  storm.whirl->update(0.01f);
  EXPECT_TRUE(storm.whirl->active());
}

TEST(Whirl, TenStarsAnUpdateDroppedWhenTheirPathOrAnimationEnds) {
  Storm storm("1 2\n 3 4");
  storm.whirl->start({84, 48});
  storm.whirl->update(0.01f);
  // Each update adds ten stars, each on a turned copy of the star path; its position is the start
  // point plus its path offset, less 5 on each axis.
  ASSERT_EQ(storm.whirl->stars().size(), 10u);
  // A star walks 4 pixels an update: its 7-pixel path ends in the second.
  for (const WhirlStar& star : storm.whirl->stars()) {
    const Point2<float>& offset = star.mover.position();
    EXPECT_NEAR(std::hypot(offset.x, offset.y), 4, 1.5) << "a turned copy of the star path";
    EXPECT_FLOAT_EQ(star.position.x, 84 + offset.x - 5);
    EXPECT_FLOAT_EQ(star.position.y, 48 + offset.y - 5);
  }
  storm.whirl->update(0.01f);
  // Turned and rounded, a path may run a pixel or two longer.
  EXPECT_GE(storm.whirl->stars().size(), 10u);
  EXPECT_LT(storm.whirl->stars().size(), 15u);
  for (const WhirlStar& star : storm.whirl->stars()) EXPECT_FALSE(star.mover.is_finished());

  Storm brief("1 2\n 3 4", 0.005f);
  brief.whirl->start({84, 48});
  brief.whirl->update(0.01f);
  // With an animation time of 0.005 s, shorter than one 0.01 s update, every star is dropped in
  // its first update.
  EXPECT_TRUE(brief.whirl->stars().empty()) << "their animation ended first";
}

TEST(Whirl, StoredAsAVersionOnly) {
  Storm storm("1 2\n 3 4");
  storm.whirl->start({84, 48});
  stream_test::MemoryOut out;
  storm.whirl->write(out.stream);
  // Only four zero bytes are written, so the route, the mover and the stars are not stored.
  EXPECT_EQ(out.bytes(), std::string(4, '\0'));
  Storm back("1 2\n 3 4");
  stream_test::MemoryIn in(out.bytes());
  back.whirl->read(in.stream);
  EXPECT_TRUE(in.stream.ok());
  EXPECT_FALSE(back.whirl->active()) << "a whirl under way is lost";
}

TEST(Whirl, WithoutASkinItsArtIsMissing) {
  Move move("1 2\n 3 4", script({}));
  // This move has no skin set, unlike Storm's, and building the whirl from the level alone throws.
  EXPECT_THROW(Whirl whirl(move.level()), std::exception);
}

}  // namespace

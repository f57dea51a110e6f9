// The shooting gallery: the kinds to shoot, shots driven by the test through the board
// control, flights counted on arrival, the clock, the hint, the fade at the end and the record.
#include "petalis/screens/LevelKindViews.h"
#include "petalis/session/ShootFlowersLevel.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "level_kinds_fixture.h"
#include "petalis/App.h"
#include "petalis/board/BoardManager.h"
#include "petalis/screens/GameScreen.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/PlayerFile.h"
#include "petalis/session/User.h"
#include "petalis/session/UsersManager.h"
#include "petalis/view/CellView.h"
#include "vorna/stream_bytes_fixture.h"

namespace {

using namespace vorna::petalis;

class ShootTest : public session_test::LevelKindsTest {
 protected:
  // A flower of the kind falling at a board point; the shot hits it.
  void shoot(ShootFlowersLevel& level, int kind, const vorna::math::Point2<int>& at = {40, 40}) {
    // The arrival controller belongs to the board control; the shot needs a falling flower there
    // to hit, so a missing controller ends the helper at once.
    ArriveCellForShootController* arrival = level.board_control()->get_arrival_controller();
    ASSERT_NE(arrival, nullptr);
    // Fixes the cell geometry at 40 x 40 before the flower is placed and the shot aimed, so both
    // go by the same layout.
    level.skin().set_cell_geometry({40, 40}, {0, 0});
    ASSERT_NE(arrival->add_flower(boost::make_shared<Cell>(CellType(kind), kStateNormal), at),
              nullptr);
    // Aims one pixel inside the flower's point, e.g. a flower at {40, 40} is shot at {41, 41}, so
    // the shot falls on the flower just added.
    level.board_control()->shoot({at.x + 1, at.y + 1});
  }
  // Counts the visualizer's flights; a level with no visualizer reports nothing in flight instead
  // of reaching through a null pointer.
  int flying(const ShootFlowersLevel& level) const {
    return level.visualizer() ? int(level.visualizer()->flights().size()) : 0;
  }
};

TEST_F(ShootTest, TheKindsToShootAndTheCounter) {
  auto& level = start<ShootFlowersLevel>("shoot");
  // "shoot" 3 of a generator with two kinds: both are entered.
  ASSERT_EQ(level.gathered().size(), 2u);
  int complete = 0;
  // Of the eight kinds checked, the six the level did not enter count as complete from the start,
  // which leaves only the two gathered kinds wanted.
  for (int kind = 0; kind < 8; ++kind) complete += level.counter()->is_kind_complete(kind);
  EXPECT_EQ(complete, 6);
  // The board control starts in shoot mode but inactive.
  EXPECT_TRUE(level.board_control()->shoot_mode());
  EXPECT_TRUE(level.board_control()->inactive());
  EXPECT_FALSE(level.back_board());
  EXPECT_FALSE(level.dead_limit_control());
  EXPECT_FALSE(level.select_bonus_control());
  EXPECT_TRUE(level.has_time_limit());
  // The clock starts at this level's limit of 30 seconds.
  EXPECT_FLOAT_EQ(level.clock()->get_time(), 30);
  // The board stands in place at once.
  level.board_arrive();
  level.update(0.01f);
  // After board_arrive and a single short update, the board control already stands at the skin's
  // board position.
  EXPECT_EQ(level.board_control()->position(), level.cell_skin().get_board_position());
}

TEST_F(ShootTest, ShotsFlyOnlyWhileTheKindIsWanted) {
  auto& level = start<ShootFlowersLevel>("shoot");
  // The first gathered kind is one the level wants.
  const int kind = level.gathered().begin()->first;
  int unwanted = 0;
  while (level.gathered().count(unwanted)) ++unwanted;
  sounds.clear();
  // No flower lies at {5, 5}, so the shot plays the empty-shot sound.
  level.board_control()->shoot({5, 5});
  EXPECT_EQ(sounds.back(), "data/sounds/board/shoot_flowers/empty_shot");
  shoot(level, unwanted);
  EXPECT_EQ(sounds.back(), "data/sounds/board/shoot_flowers/shot_not_gather");
  EXPECT_EQ(flying(level), 0);
  // Two are needed: two fly, the third is not wanted while they fly.
  shoot(level, kind);
  EXPECT_EQ(sounds.back(), "data/sounds/board/shoot_flowers/shot_and_gather");
  shoot(level, kind);
  // in_flight counts, per kind, the flowers on their way to the counter; gathered only grows when
  // one arrives, so it is still 0 below.
  EXPECT_EQ(level.in_flight().at(kind), 2);
  shoot(level, kind);
  EXPECT_EQ(sounds.back(), "data/sounds/board/shoot_flowers/shot_not_gather");
  EXPECT_EQ(flying(level), 2);
  EXPECT_EQ(level.gathered().at(kind), 0);
  // 100 updates of 0.01 s make one second, enough for both flights to land; arrival moves them
  // from in_flight into gathered and erases the kind's in_flight entry.
  for (int i = 0; i < 100; ++i) level.update(0.01f);
  EXPECT_EQ(level.gathered().at(kind), 2);
  EXPECT_EQ(level.in_flight().count(kind), 0u);
  EXPECT_TRUE(level.counter()->is_kind_complete(kind));
  EXPECT_EQ(flying(level), 0);
  // A complete kind is not wanted any more.
  shoot(level, kind);
  EXPECT_EQ(flying(level), 0);
  EXPECT_EQ(level.gathered().at(kind), 2);
}

TEST_F(ShootTest, TheClockFailsTheLevelAndLateArrivalsChangeNothing) {
  auto& level = start<ShootFlowersLevel>("shoot");
  const int kind = level.gathered().begin()->first;
  // 299 updates of 0.1 s spend 29.9 of the 30 seconds, so the level has not failed yet.
  for (int i = 0; i < 299; ++i) level.update(0.1f);
  EXPECT_FALSE(level.is_failed());
  // Far from its counter: the flower still flies when the level ends.
  shoot(level, kind, {700, 500});
  // Two more updates run past the limit; time_left stops at 0 rather than going below it.
  level.update(0.1f);
  level.update(0.1f);
  EXPECT_TRUE(level.is_failed());
  EXPECT_FLOAT_EQ(level.time_left(), 0);
  int done = 0;
  level.finish(
      parent_, [&done] { ++done; }, true);
  EXPECT_FALSE(level.counter());
  EXPECT_TRUE(level.countdown().stopped());
  EXPECT_TRUE(level.board_control()->get_arrival_controller()->arrivals_stopped());
  // After finish the late flight's arrival adds nothing to gathered, and the callback runs once.
  for (int i = 0; i < 100; ++i) level.update(0.01f);
  EXPECT_EQ(level.gathered().at(kind), 0);
  EXPECT_EQ(done, 1);
}

TEST_F(ShootTest, TheFadeRunsWhileAFallingFlowerIsVisible) {
  auto& level = start<ShootFlowersLevel>("shoot");
  ArriveCellForShootController* arrival = level.board_control()->get_arrival_controller();
  // The flower is added directly instead of shot; its view is kept to watch the fade that finish
  // starts.
  const auto* flower =
      arrival->add_flower(boost::make_shared<Cell>(CellType(0), kStateNormal), {0, 0});
  const boost::shared_ptr<CellView> view = flower->view;
  int done = 0;
  level.finish(
      parent_, [&done] { ++done; }, false);
  // No flower starts after the end.
  EXPECT_EQ(arrival->add_flower(boost::make_shared<Cell>(CellType(0), kStateNormal), {0, 0}),
            nullptr);
  // Five updates of 0.1 s bring the alpha to about half, and the callback waits while the flower
  // is still visible.
  for (int i = 0; i < 5; ++i) level.update(0.1f);
  EXPECT_NEAR(view->get_alpha(), 0.5f, 0.01f);
  EXPECT_EQ(done, 0);
  // By 1.2 seconds in total the view is fully transparent and only then does the callback run.
  for (int i = 0; i < 7; ++i) level.update(0.1f);
  EXPECT_FLOAT_EQ(view->get_alpha(), 0);
  EXPECT_EQ(done, 1);
}

TEST_F(ShootTest, TheHintIsShownOncePerUserWhenAGameScreenExists) {
  expect_hint_once_per_user<ShootFlowersLevel>("shoot", "shoot_flowers_mode",
                                               "root/tutorial/@shoot_flowers");
}

TEST_F(ShootTest, FlowersFlyingWhenSavedCountAtOnceAfterReading) {
  // Index 1 is used here; half a second later its clock, read back below, stands at 299.5 seconds.
  auto& level = start<ShootFlowersLevel>("shoot", 1);
  const int kind = level.gathered().begin()->first;
  // Far from its counter: half a second later the flower still flies.
  shoot(level, kind, {700, 500});
  level.update(0.5f);
  const std::string bytes = player_file_bytes([&](vorna::io::OStream& out) { level.write(out); });
  stream_test::MemoryOut generator;
  level.generator().write(generator.stream);
  // gathered {kind: 0}; in flight {kind: 1}; 299.5 seconds; the generator.
  const std::string fields = stream_test::Bytes()
                                 .i32(1)
                                 .i32(kind)
                                 .i32(0)
                                 .i32(1)
                                 .i32(kind)
                                 .i32(1)
                                 .raw(std::string("\0\xc0\x95\x43", 4))
                                 .str() +
                             generator.bytes();
  EXPECT_EQ(bytes.substr(bytes.size() - fields.size()), fields);
  GameState other("adventure");
  auto read = Level::create(other, "shoot", 1);
  {
    stream_test::MemoryIn in(bytes, vorna::io::Stream::kSavedDataMask);
    in.stream.read_header();
    read->read(in.stream);
    EXPECT_EQ(in.stream.remaining(), 0);
  }
  auto& shoot_level = dynamic_cast<ShootFlowersLevel&>(*read);
  EXPECT_EQ(shoot_level.in_flight().at(kind), 1);
  // create_controls, not read, turns the saved flights into arrivals: in_flight empties and
  // gathered, the counter and the clock take the saved values.
  GameControl parent;
  shoot_level.create_controls(parent);
  EXPECT_TRUE(shoot_level.in_flight().empty());
  EXPECT_EQ(shoot_level.gathered().at(kind), 1);
  EXPECT_EQ(shoot_level.counter()->get_kind_gathered(kind), 1);
  EXPECT_FLOAT_EQ(shoot_level.clock()->get_time(), 299.5f);
  shoot_level.release_controls();
  // Damaged records fail and leave the level as it was.
  const size_t at = bytes.size() - fields.size();
  struct Bad {
    const char* what;
    std::string bytes;
  };
  // Kind 8 lies past kinds 0 to 7, kind -1 below them, and a count of 100000 asks for more entries
  // than the bytes hold.
  for (const Bad& bad :
       {Bad{"gathered kind 8", bytes.substr(0, at) +
                                   stream_test::Bytes().i32(1).i32(8).i32(0).str() +
                                   bytes.substr(at + 12)},
        Bad{"in-flight kind -1", bytes.substr(0, at + 12) +
                                     stream_test::Bytes().i32(1).i32(-1).i32(1).str() +
                                     bytes.substr(at + 24)},
        Bad{"count past the data",
            bytes.substr(0, at) + stream_test::Bytes().i32(100000).str() + bytes.substr(at + 4)}}) {
    SCOPED_TRACE(bad.what);
    GameState third("adventure");
    auto damaged = Level::create(third, "shoot", 1);
    stream_test::MemoryIn in(bad.bytes);
    in.stream.read_header();
    damaged->read(in.stream);
    // A damaged record marks the stream failed and leaves gathered empty, so no part of the bad
    // record is kept.
    EXPECT_FALSE(in.stream.ok());
    EXPECT_TRUE(dynamic_cast<ShootFlowersLevel&>(*damaged).gathered().empty());
  }
}

}  // namespace

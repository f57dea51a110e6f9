// Gathering flowers: which cells fly, when they count, the goal, the end burst and the record.
#include "petalis/screens/LevelKindViews.h"
#include "petalis/session/GatherFlowersLevel.h"

#include <gtest/gtest.h>

#include "petalis/board/BoardManager.h"
#include "petalis/controls/GameControls.h"
#include "petalis/session/GameState.h"
#include "petalis/session/PlayerFile.h"
#include "support/petalis/session/GameWorld.h"
#include "vorna/stream_bytes_fixture.h"

namespace {

using namespace vorna::petalis;

// Each test starts a level of the adventure game and gives it controls and a flight layer under a
// parent placed at (10, 20).
class GatherTest : public session_test::SessionTest {
 protected:
  GatherFlowersLevel& start(const char* location = "prehistory", int index = 0) {
    EXPECT_TRUE(game_.start_level(location, index));
    auto& level = dynamic_cast<GatherFlowersLevel&>(*game_.current_level());
    // Because of the parent's place, a flight's end point is offset by 10 and 20.
    parent_.set_position({10, 20});
    level.create_controls(parent_);
    level.create_visualizers(layer_);
    return level;
  }
  BoardManager& manager() { return *game_.current_level()->board_manager(); }
  // A cell of the kind at the place, told as one combination.
  void combine(GatherFlowersLevel& level, int kind, const CellSet& cells) {
    // The level is given only the places, so the board has to hold the kind first.
    for (const CellIndex& p : cells) level.board().at(p.x, p.y) = Cell(kind, kStateNormal);
    level.on_combination(manager(), cells);
  }
  void run_flights(GatherFlowersLevel& level) {
    // At most 1000 steps of 0.01 are run, stopping once no flower flies.
    for (int i = 0; i < 1000 && !level.gather_effect()->flights().empty(); ++i)
      level.controllers().update(0.01f);
  }

  GameState game_{"adventure"};
  GameControl parent_;
  FlyFlowersEffectLayer layer_;
};

TEST_F(GatherTest, NothingToGatherIsWonAtOnce) {
  GatherFlowersLevel& level = start("none_wanted", 0);
  // With nothing wanted the goal holds at once, yet gathered() still lists kinds, and combine uses
  // the first of them.
  EXPECT_TRUE(level.is_goal_reached());
  EXPECT_TRUE(level.scores_minimum({0, 0}));
  combine(level, level.gathered().begin()->first, {{0, 0}, {1, 0}, {2, 0}});
  EXPECT_TRUE(level.gathering().empty());
}

TEST_F(GatherTest, KindsToGatherAndTheCounter) {
  GatherFlowersLevel& level = start();
  ASSERT_EQ(level.gathered().size(), 4u);  // the generator's four kinds
  const int wanted = level.gathered().begin()->first;
  int other = 0;
  while (level.gathered().count(other)) ++other;
  EXPECT_FALSE(level.is_goal_reached());
  EXPECT_FALSE(level.counter()->is_kind_complete(wanted));
  // A kind the level does not gather counts as complete.
  EXPECT_TRUE(level.counter()->is_kind_complete(other));
  level.board().at(0, 0) = Cell(wanted, kStateNormal);
  level.board().at(1, 0) = Cell(other, kStateNormal);
  // A cell of a complete kind scores the minimum; a cell of a wanted kind does not.
  EXPECT_FALSE(level.scores_minimum({0, 0}));
  EXPECT_TRUE(level.scores_minimum({1, 0}));
}

TEST_F(GatherTest, MarkedFlowersFlyAndCountOnArrival) {
  GatherFlowersLevel& level = start();
  const int kind = level.gathered().begin()->first;
  combine(level, kind, {{0, 1}, {1, 1}, {2, 1}});
  EXPECT_EQ(level.gathering().size(), 3u);
  EXPECT_TRUE(level.is_gathered_cell(manager(), {1, 1}));
  EXPECT_FALSE(level.is_gathered_cell(manager(), {1, 2}));
  // Removing a marked cell unmarks it and launches exactly one flight.
  level.on_cell_removed(manager(), {1, 1});
  EXPECT_FALSE(level.is_gathered_cell(manager(), {1, 1}));
  ASSERT_EQ(level.gather_effect()->flights().size(), 1u);
  const GatherEffectController::Flight& flight = level.gather_effect()->flights()[0];
  EXPECT_EQ(flight.from, (vorna::math::Point2<int>{150, 100}));  // the board's corner, no size
  vorna::math::Point2<int> marker;
  ASSERT_TRUE(level.counter()->get_kind_target(kind, marker));
  const vorna::math::Dimensions2<int> dim = level.counter()->get_flowers_dim();
  // The flight ends at the kind's marker, moved by the parent's (10, 20) and back by half the
  // flower size, so the flower centres on the marker.
  EXPECT_EQ(flight.to, (vorna::math::Point2<int>{marker.x + 10 - dim.width / 2,
                                                 marker.y + 20 - dim.height / 2}));
  // The flower counts only when its flight lands.
  EXPECT_EQ(level.gathered().at(kind), 0);
  EXPECT_EQ(sounds.back(), "data/sounds/board/gather_flowers");
  run_flights(level);
  EXPECT_EQ(level.gathered().at(kind), 1);
  EXPECT_EQ(level.counter()->get_kind_gathered(kind), 1);
  // The landing adds 10 sparkles.
  EXPECT_EQ(level.stars()->stars().size(), 10u);
  EXPECT_EQ(level.stars()->parent(), &parent_) << "the sparkles are drawn over the level";
  EXPECT_EQ(level.last_target(), marker);
  EXPECT_EQ(sounds.back(), "data/sounds/board/gather_flowers_detonate");
}

TEST_F(GatherTest, AKindCompletedBeforeTheRemovalEndsDoesNotFly) {
  GatherFlowersLevel& level = start();
  const int kind = level.gathered().begin()->first;
  combine(level, kind, {{0, 1}, {1, 1}, {2, 1}});
  level.on_cell_removed(manager(), {0, 1});  // flying
  // Completing the kind between two removals stops the second flight.
  level.counter()->complete_kind(kind);
  level.on_cell_removed(manager(), {1, 1});  // complete: no flight
  EXPECT_EQ(level.gather_effect()->flights().size(), 1u);
  run_flights(level);
  // The flower already flying still counts.
  EXPECT_EQ(level.gathered().at(kind), 1);
  combine(level, kind, {{3, 1}, {4, 1}, {5, 1}});
  // Cells of a completed kind are no longer marked.
  EXPECT_FALSE(level.is_gathered_cell(manager(), {3, 1}));
}

// A bonus strikes cells whatever they do: one the board cannot remove now (falling, or a gap not
// filled yet) is never removed as gathered, so marking it would leave the board never still
// and count the next flower removed at its place as the struck kind.
TEST_F(GatherTest, AStruckCellTheBoardCannotRemoveIsNotMarked) {
  GatherFlowersLevel& level = start();
  const int kind = level.gathered().begin()->first;
  // The locked place stands for a cell the board cannot remove now; it is struck while locked.
  manager().places().lock({1, 1});
  combine(level, kind, {{1, 1}});
  manager().places().unlock({1, 1});
  // An empty cell struck by the bonus is not marked either.
  level.board().at(2, 1).set_kind(kEmptyCell);
  level.on_combination(manager(), {{2, 1}});
  combine(level, kind, {{3, 1}});
  EXPECT_FALSE(level.is_gathered_cell(manager(), {1, 1}));
  EXPECT_FALSE(level.is_gathered_cell(manager(), {2, 1}));
  EXPECT_TRUE(level.is_gathered_cell(manager(), {3, 1}));
  // Only (3, 1) is left marked.
  EXPECT_EQ(level.gathering().size(), 1u);
}

TEST_F(GatherTest, WinningDropsFlightsAndBursts) {
  GatherFlowersLevel& level = start();
  const int kind = level.gathered().begin()->first;
  combine(level, kind, {{0, 1}, {1, 1}, {2, 1}});
  level.on_cell_removed(manager(), {0, 1});
  int finished = 0;
  level.finish(
      parent_, [&finished] { ++finished; }, false);
  // Finishing drops the flight in the air, so its flower never counts.
  EXPECT_TRUE(level.gather_effect()->flights().empty());
  EXPECT_FALSE(level.counter());
  ASSERT_TRUE(level.explosion());
  // The burst has 100 stars.
  EXPECT_EQ(level.explosion()->stars().size(), 100u);
  EXPECT_EQ(level.explosion()->parent(), &parent_) << "the burst is drawn over the level";
  EXPECT_EQ(sounds.back(), "data/sounds/board/gather_flowers_level_complete");
  level.update(0.01f);
  // One step is not enough for the callback; after about a second of steps it has run once.
  EXPECT_EQ(finished, 0);
  for (int i = 0; i < 100; ++i) level.update(0.01f);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(level.gathered().at(kind), 0);
  EXPECT_FALSE(level.is_goal_reached());
}

TEST_F(GatherTest, RecordKeepsGatheredAndRefusesStrangeKinds) {
  GatherFlowersLevel& level = start();
  const int kind = level.gathered().begin()->first;
  combine(level, kind, {{0, 1}, {1, 1}, {2, 1}});
  level.on_cell_removed(manager(), {0, 1});
  run_flights(level);
  const std::string bytes = player_file_bytes([&](vorna::io::OStream& out) { level.write(out); });
  GameState other("adventure");
  auto read = Level::create(other, "prehistory", 0);
  {
    stream_test::MemoryIn in(bytes, vorna::io::Stream::kSavedDataMask);
    in.stream.read_header();
    read->read(in.stream);
    EXPECT_EQ(in.stream.remaining(), 0);
  }
  auto& gather = dynamic_cast<GatherFlowersLevel&>(*read);
  EXPECT_EQ(gather.gathered(), level.gathered());
  GameControl parent;
  gather.create_controls(parent);
  EXPECT_EQ(gather.counter()->get_kind_gathered(kind), 1);
  // The gathered counts sit before the generator's record (version, four kinds) at the end.
  const size_t gathered = bytes.size() - (4 + 4 + 4 * 4) - (4 + 4 * 8);
  const struct {
    const char* why;
    size_t offset;
    int value;
  } damage[] = {
      {"a kind past 7", gathered + 4, 8},
      {"a negative kind", gathered + 4, -1},
      {"a count beyond the data", gathered, 1000000},
      {"a negative count", gathered, -3},
  };
  for (const auto& d : damage) {
    SCOPED_TRACE(d.why);
    std::string bad = bytes;
    // Each case overwrites one 4-byte field with the value and leaves the rest of the record as
    // written.
    const stream_test::Bytes value = stream_test::Bytes().i32(d.value);
    bad.replace(d.offset, 4, value.str());
    GameState game("adventure");
    auto damaged = Level::create(game, "prehistory", 0);
    stream_test::MemoryIn in(bad, vorna::io::Stream::kSavedDataMask);
    in.stream.read_header();
    // Each damaged value makes the read throw.
    EXPECT_THROW(damaged->read(in.stream), vorna::io::Failure);
  }
}

}  // namespace

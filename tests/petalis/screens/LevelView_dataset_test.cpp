// Every level of the game's own data set can be won: a player that knows only the rules (no
// look at what arrives next) plays each adventure level from the packed set, with the game's
// skin, to its goal within a bounded number of moves and finishes it. The test lists every
// level that was not won and why, rather than stopping at the first.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "lark/LarkAppBase.h"
#include "petalis/board/LevelData.h"
#include "petalis/controls/GameControls.h"
#include "petalis/effects/FlyFlowersEffectLayer.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "petalis/session/PuzzleLevel.h"
#include "support/petalis/DataSetTest.h"
#include "support/petalis/LevelBot.h"
#include "vorna/Random.h"
#include "vorna/tindra/ResourceManager.h"
#include "vorna/tindra/gui/SkinResourceAdapter.h"

namespace vorna::petalis {
namespace {

// Moves the player may make on a level: far more than a person needs, so a level it cannot
// win within them is a level a person would give up on.
constexpr int kMaxMoves = 600;

// The packed set with the game screen's resources loaded.
class DataSetLevels : public testing_support::DataSetTest {
 protected:
  void SetUp() override {
    DataSetTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    reset_puzzle_points();
    make_skins(&adapter_, {"Common", "root/game"});
  }
  void TearDown() override {
    release_skins();
    reset_puzzle_points();
    DataSetTest::TearDown();
  }

  Lark::LarkAppBase app_;
  tindra::ResourceManager manager_{&app_};
  tindra::SkinResourceAdapter adapter_{&manager_, &app_};
};

// Plays the adventure's locations whose place in the level file, counted from 0, leaves
// `shard` over `shards`, and lists the levels not won.
void play_locations(int shard, int shards) {
  const LevelData adventure("root/adventure");
  std::vector<std::string> lost;
  std::string played;
  int levels = 0;
  int place = 0;
  for (const auto& [name, location] : adventure.locations()) {
    if (place++ % shards != shard) continue;
    for (const LevelDescription& description : location.levels) {
      const std::string label =
          name + " " + std::to_string(description.index) + " (" + description.mode + ")";
      vorna::srand(unsigned(1000 + description.index));
      ++levels;
      GameState game("adventure");
      ASSERT_TRUE(game.start_level(name, description.index)) << label;
      GameControl parent;
      parent.set_size({Level::kScreenWidth, Level::kScreenHeight});
      FlyFlowersEffectLayer layer;
      const testing_support::LevelBotOutcome outcome =
          testing_support::play_level(game, parent, layer, kMaxMoves);
      char figures[64];
      std::snprintf(figures, sizeof figures, "%d moves, %.0f s of play", outcome.moves,
                    double(outcome.seconds));
      played += "\n  " + label + ": " + (outcome.won ? "won" : outcome.ending) + ", " + figures;
      if (!outcome.won) lost.push_back(label + ": " + outcome.ending + " after " + figures);
      game.current_level()->release_controls();
    }
  }
  EXPECT_GT(levels, 0);
  std::string listed;
  for (const std::string& l : lost) listed += "\n  " + l;
  EXPECT_TRUE(lost.empty()) << "levels the player could not win:" << listed;
  ::testing::Test::RecordProperty("levels", played);
}

// The adventure in three parts, each a suite of its own so that they run side by side.
constexpr int kShards = 3;
class DataSetLevels0 : public DataSetLevels {};
class DataSetLevels1 : public DataSetLevels {};
class DataSetLevels2 : public DataSetLevels {};

TEST_F(DataSetLevels0, EveryLevelOfTheFirstPartIsWonByAPlayerOfTheRules) {
  play_locations(0, kShards);
}
TEST_F(DataSetLevels1, EveryLevelOfTheSecondPartIsWonByAPlayerOfTheRules) {
  play_locations(1, kShards);
}
TEST_F(DataSetLevels2, EveryLevelOfTheThirdPartIsWonByAPlayerOfTheRules) {
  play_locations(2, kShards);
}

}  // namespace
}  // namespace vorna::petalis

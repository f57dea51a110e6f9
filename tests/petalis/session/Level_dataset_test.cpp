// Every level of the game's own data set can be won: a player that knows only the rules (no
// look at what arrives next) plays each adventure level from the packed set, with the game's
// skin, to its goal within a bounded number of moves and finishes it. The test lists every
// level that was not won and why, rather than stopping at the first.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lark/LarkAppBase.h"
#include "lark/data/PakInterface.h"
#include "petalis/GamePaths.h"
#include "petalis/PropertyFiles.h"
#include "petalis/board/GameSound.h"
#include "petalis/board/LevelData.h"
#include "petalis/controls/GameControls.h"
#include "petalis/effects/FlyFlowersEffectLayer.h"
#include "petalis/session/GameState.h"
#include "petalis/session/HighScoresData.h"
#include "petalis/session/Level.h"
#include "petalis/session/PuzzleLevel.h"
#include "support/petalis/LevelBot.h"
#include "support/platform/TempDir.h"
#include "support/vorna/properties/StandardManagers.h"
#include "vorna/Random.h"
#include "vorna/tindra/ResourceManager.h"
#include "vorna/tindra/base/Language.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/SkinResourceAdapter.h"

namespace vorna::petalis {
namespace {

#ifdef PETALIS_DATASET_DIR
const std::filesystem::path kDataSet = PETALIS_DATASET_DIR;
#else
const std::filesystem::path kDataSet;
#endif

// Moves the player may make on a level: far more than a person needs, so a level it cannot
// win within them is a level a person would give up on.
constexpr int kMaxMoves = 600;

// The packed set as the process's archive, read from an empty working folder, with the main
// skin and the properties skin over it and the game screen's resources loaded.
class DataSetLevels : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kDataSet.empty()) GTEST_SKIP() << "the data set is not part of this build";
    const std::filesystem::path archive = kDataSet.parent_path() / "main.pak";
    ASSERT_TRUE(std::filesystem::exists(archive))
        << archive << " is missing: build the target 'dataset'";
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    ASSERT_TRUE(pak_.AddArchive(archive.string()));
    set_profiles_dir(dir_.file("profiles"));
    set_levels_xml_path("");
    reset_puzzle_points();
    sound_ = set_game_sound_player([](const std::string&) {});
    managers_ = std::make_unique<testing_support::StandardManagers>();
    setup_property_files("en");
    tindra::set_language("en");
    tindra::set_skin_path("xml/en/skin_en.xml");
    tindra::set_language_text_path("xml/en/en.xml");
    tindra::set_resources_path("xml/resource.xml");
    tindra::set_properties_path("xml/properties.xml");
    tindra::set_screen_dimensions(800, 600);
    tindra::create_skin(&adapter_);
    tindra::create_properties_skin(&adapter_);
    for (const char* group : {"Common", "root/game"}) tindra::skin()->load_resources(group);
  }
  void TearDown() override {
    if (kDataSet.empty()) return;
    tindra::destroy_skin();
    tindra::destroy_properties_skin();
    tindra::set_language("");
    managers_.reset();
    reset_puzzle_points();
    HighScoresData::release_all();
    set_game_sound_player(sound_);
    set_profiles_dir("");
    std::filesystem::current_path(previous_);
  }

  testing_support::TempDir dir_;
  std::filesystem::path previous_;
  PakInterface pak_;
  GameSoundPlayer sound_;
  Lark::LarkAppBase app_;
  tindra::ResourceManager manager_{&app_};
  tindra::SkinResourceAdapter adapter_{&manager_, &app_};
  std::unique_ptr<testing_support::StandardManagers> managers_;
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

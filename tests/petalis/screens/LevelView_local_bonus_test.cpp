// The bonus an arriving flower carries, drawn by weight from the level file's table.
#include "petalis/board/LocalBonusGenerator.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "petalis/board/LevelData.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "support/petalis/TestLevel.h"
#include "support/platform/TempDir.h"
#include "vorna/Random.h"
#include "vorna/properties/Properties.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/TindraPropertyManager.h"

namespace {

using namespace vorna::petalis;
using testing_support::TempDir;
using vorna::tindra::PropertyManagerRegistry;

// A game over a level file with the given bonus table, and a running level of it.
struct LocalBonuses : testing::Test {
  TempDir dir;
  std::unique_ptr<PropertyManagerRegistry> registry = std::make_unique<PropertyManagerRegistry>();
  LevelDescription description;

  LocalBonuses() {
    vorna::tindra::set_property_manager_registry(registry.get());
    // Both property files are paths inside the temporary directory.
    registry->add(vorna::tindra::kCommonPropertyManagerId, dir.file("xml/properties.xml"));
    registry->add(vorna::tindra::kLangPropertyManagerId, dir.file("xml/en/properties_en.xml"));
  }
  ~LocalBonuses() override {
    registry.reset();
    vorna::tindra::set_property_manager_registry(nullptr);
  }

  std::string level_file(const std::string& table) {
    // The table is wrapped in a root with an empty boards element, so only the bonuses table
    // changes from test to test; the path of the written file is returned.
    return dir.write("levels.xml", "<root><boards/>" + table + "</root>");
  }

  // How often each name comes in `n` picks.
  static std::map<std::string, int> tally(const GameState& game, int n) {
    std::map<std::string, int> out;
    // A fixed seed makes each tally repeat from run to run.
    vorna::srand(17);
    for (int i = 0; i < n; ++i) ++out[const_cast<GameState&>(game).local_bonus_generator().pick()];
    return out;
  }
};

TEST_F(LocalBonuses, DrawsByWeightAmongTheAllowedBonuses) {
  // With weights 90 and 10, about one pick in ten should be a bomb: 2000 picks should give 200,
  // within 40.
  const std::string file = level_file(R"(<bonuses none="90" bomb="10"/>)");
  GameState game("adventure", file);
  SimpleCellGenerator generator(description);
  testing_support::TestLevel level(game, description, generator);
  game.set_current_level(&level);
  // The adventure game must enable a bonus before it can be picked, as the "not enabled by the
  // game" case shows.
  game.enabled_local_bonuses().insert("bomb");

  const auto allowed = tally(game, 2000);
  EXPECT_NEAR(allowed.at("bomb"), 200, 40);
  EXPECT_EQ(allowed.at("bomb") + allowed.at(""), 2000);

  // The deny is added after the level is built; the test expects it to take effect on the next
  // picks.
  description.deny_local_bonus.insert("bomb");
  EXPECT_EQ(tally(game, 200), (std::map<std::string, int>{{"", 200}}));
}

TEST_F(LocalBonuses, WhoAllowsABonus) {
  const std::string file = level_file(R"(<bonuses bomb="1" cut="1"/>)");
  const struct {
    const char* why;
    const char* game;
    bool level;
    bool enabled;
    bool denied;
    bool expected;
  } cases[] = {
      {"enabled and not denied", "adventure", true, true, false, true},
      {"denied by the level", "adventure", true, true, true, false},
      {"not enabled by the game", "adventure", true, false, false, false},
      {"no running level", "adventure", false, true, false, false},
      {"the survival game allows every other name", "survival", false, false, true, true},
  };
  for (const auto& c : cases) {
    // Each case builds a fresh game and level, so no case inherits enabled or denied names from
    // another.
    GameState game(c.game, file);
    LevelDescription d;
    if (c.denied) d.deny_local_bonus.insert("bomb");
    SimpleCellGenerator generator(d);
    testing_support::TestLevel level(game, d, generator);
    if (c.level) game.set_current_level(&level);
    if (c.enabled) game.enabled_local_bonuses().insert("bomb");
    EXPECT_EQ(game.is_bonus_enabled("bomb"), c.expected) << c.why;
  }
}

TEST_F(LocalBonuses, PickWalksTheTableInNameOrder) {
  // Weights in name order: bomb 1, none 1, sota 2 (total 4). r = 4 x rand / 32767.
  const std::string file = level_file(R"(<bonuses sota="2" none="1" bomb="1"/>)");
  GameState game("survival", file);
  const auto& entries = game.local_bonus_generator().entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0]->name, "bomb");
  EXPECT_EQ(entries[1]->name, "");
  EXPECT_EQ(entries[2]->name, "sota");
  // Seed 30091 draws 32767 first: r equals the total and no bonus comes.
  std::vector<uint32_t> seeds{30091};
  for (uint32_t seed = 1; seed < 40; ++seed) seeds.push_back(seed);
  for (uint32_t seed : seeds) {
    vorna::srand(seed);
    // The expected name is worked out from the seed's first draw; the generator is then reseeded,
    // so pick sees the same draw.
    const float r = 4.0f * float(vorna::rand()) / 32767.0f;
    const std::string expected = r < 1 ? "bomb" : r < 2 ? "" : r < 4 ? "sota" : "";
    vorna::srand(seed);
    const uint64_t before = vorna::rand_draws();
    EXPECT_EQ(game.local_bonus_generator().pick(), expected) << seed;
    // The draw counter shows that each pick uses exactly one random draw.
    EXPECT_EQ(vorna::rand_draws() - before, 1u);
  }
}

TEST_F(LocalBonuses, NoTableMeansNoBonus) {
  // An empty table, a table with no weights, truncated XML and a path that was never written all
  // give no entries, and every pick gives the empty name.
  for (const std::string& file :
       {level_file(""), level_file("<bonuses/>"), dir.write("broken.xml", "<root><bonuses bomb"),
        dir.file("missing.xml")}) {
    GameState game("survival", file);
    EXPECT_TRUE(game.local_bonus_generator().entries().empty()) << file;
    EXPECT_EQ(tally(game, 20), (std::map<std::string, int>{{"", 20}})) << file;
  }
}

TEST_F(LocalBonuses, ThePropertyFileOverridesAWeightAndFollowsChanges) {
  // The property is made before the game exists, so the game reads 0 for bomb instead of the
  // file's 1000; entries[0] is bomb because entries come in name order.
  vorna::properties::Properties* node =
      vorna::tindra::lang_property_manager()->create_properties("root/bonuses/bomb");
  node->add_property(boost::make_shared<vorna::properties::Property>("probability", "0"));
  const std::string file = level_file(R"(<bonuses none="1" bomb="1000"/>)");
  GameState game("survival", file);
  EXPECT_EQ(game.local_bonus_generator().entries()[0]->probability, 0.0f);
  // Bomb has weight 0 and none has weight 1, so all 50 picks give the empty name.
  EXPECT_EQ(tally(game, 50), (std::map<std::string, int>{{"", 50}}));

  // Without a property the level file's weight is written to the language file.
  const auto* none = vorna::tindra::lang_property_manager()->find_properties("root/bonuses/none");
  ASSERT_NE(none, nullptr);
  ASSERT_NE(none->own_property("probability"), nullptr);

  // Changing the property later also changes the entry's weight, with no new game built.
  node->own_property("probability")->set_value("1000");
  EXPECT_EQ(game.local_bonus_generator().entries()[0]->probability, 1000.0f);
}

}  // namespace

// The level file read into one game's locations and levels.
#include "petalis/board/LevelData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "petalis/board/GameError.h"
#include "petalis/board/LevelFilePath.h"
#include "support/platform/TempDir.h"

namespace {

using namespace vorna::petalis;
using Strings = std::vector<std::string>;

// Two top-level games, adventure and survival, plus the boards, puzzle maps and comb sets their
// levels name; prehistory appears twice, and forest's levels name a board and a comb set that do
// not exist.
constexpr const char* kLevels = R"(<?xml version="1.0" encoding="utf-8"?>
<root>
  <boards>
    <small width="2" height="1" cells="1;b" position="10,20" dimensions="60,30"/>
    <big width="3" height="2" cells="1;1;1;5;1;1"/>
  </boards>
  <puzzle_maps>
    <pic width="2" height="1" cells="1,8"/>
  </puzzle_maps>
  <comb_sets>
    <few small="2" quadro="3"/>
  </comb_sets>
  <adventure board="small" flowers_count="5" mode="gather_flowers" time="120.5" background="sky"
             deny_local_bonus="bomb; sota">
    <prehistory map="cave" background="rocks" enable="forest; sea;sea" money_prize="30"
                enable_mode="survival">
      <level/>
      <level board="big" flowers_count="6" background="sun" colour="blue" count="x7"/>
    </prehistory>
    <forest disable="prehistory" enable_local_bonus="x2">
      <a combs="9" comb_set="few" board="nowhere" puzzle_map="pic"/>
      <b combs="9" comb_set="nowhere"/>
    </forest>
    <prehistory money_prize="5">
      <c mode="puzzle"/>
    </prehistory>
    <dims>
      <l board_dim="6,5" large_selection="true"/>
      <l board_dim="6 5" large_selection="True"/>
      <l board_dim="6,5,4" large_selection="1"/>
      <l percent="0.25" ill=".5" grass="abc" turns_to_ill="7" dec_turns="3" dead_limit="4"
         butterfly="2" fairy_type="blue" shoot="0" skin_size_set="large" flowers_set="spring"/>
    </dims>
  </adventure>
  <survival>
    <survival><level mode="survival"/></survival>
  </survival>
  <survival_time time="45" enable_min="2"/>
</root>
)";

class LevelFile : public ::testing::Test {
 protected:
  // Writes the text to levels.xml in the temporary directory and reads the game under root/<game>,
  // so "adventure" and "survival" select different top-level elements.
  LevelData load(const std::string& game, const std::string& xml = kLevels) {
    return LevelData("root/" + game, dir.write("levels.xml", xml));
  }
  // Temporary directory for the level files; write returns the path that load passes to LevelData.
  testing_support::TempDir dir;
};

// A field comes from the level's own attribute, else from its location (the background here), else
// from the game element, else from the built-in defaults.
TEST_F(LevelFile, LevelsInheritTheGameDefaultsAndTheirLocationsBackground) {
  const LevelData data = load("adventure");
  EXPECT_EQ(data.path(), "root/adventure");
  // The empty level takes everything from its game element and its location.
  const LevelDescription& plain = data.level("prehistory", 0);
  EXPECT_EQ(plain.location, "prehistory");
  EXPECT_EQ(plain.index, 0);
  // The location's background wins over the game's sky.
  EXPECT_EQ(plain.background, "rocks");
  EXPECT_EQ(plain.flowers_count, 5);
  EXPECT_EQ(plain.mode, "gather_flowers");
  EXPECT_FLOAT_EQ(plain.time, 120.5f);
  EXPECT_EQ(plain.deny_local_bonus, (std::set<std::string>{"bomb", "sota"}));
  EXPECT_EQ(plain.board.width, 2);
  EXPECT_EQ(plain.board.flags, (std::vector<int>{1, 1}));
  // The cell text gives two cells of flag 1, and the second also carries the bomb bonus at (1, 0).
  EXPECT_EQ(plain.board.bonuses.at({1, 0}), "bomb");
  EXPECT_EQ(plain.board.position, (vorna::math::Point2<int>{10, 20}));
  EXPECT_EQ(plain.fairy_type, "red") << "built-in defaults";
  EXPECT_EQ(plain.shoot, 1);
  EXPECT_EQ(plain.board_dim, (vorna::math::Dimensions2<int>{4, 4}));

  // Attributes on the level itself override both levels of defaults, the board included: big is 3
  // by 2.
  const LevelDescription& own = data.level("prehistory", 1);
  EXPECT_EQ(own.background, "sun");
  EXPECT_EQ(own.flowers_count, 6);
  EXPECT_EQ(own.board.height, 2);
  EXPECT_EQ(own.count, 0) << "a bad number reads as 0";

  // Forest sets no background, so its levels get the game's.
  const LevelDescription& defaults_background = data.level("forest", 0);
  EXPECT_EQ(defaults_background.background, "sky");
  EXPECT_EQ(defaults_background.board.width, 2) << "an unknown board name changes nothing";
  // The puzzle map still resolves by name although the board name fails.
  EXPECT_EQ(defaults_background.puzzle_map.cells, (std::vector<int>{1, 8}));
}

TEST_F(LevelFile, LocationsOfOneNameAreMergedWithIndicesContinuing) {
  const LevelData data = load("adventure");
  // The second prehistory element adds its level after the first element's two, so that level gets
  // index 2 and the count becomes 3.
  ASSERT_EQ(data.level_count("prehistory"), 3);
  EXPECT_EQ(data.level("prehistory", 2).mode, "puzzle");
  EXPECT_EQ(data.level("prehistory", 2).index, 2);
  const LocationDescription& location = data.location("prehistory");
  // Lists split on semicolons with the spaces trimmed, and duplicates are kept.
  EXPECT_EQ(location.enable, (Strings{"forest", "sea", "sea"}));
  EXPECT_EQ(location.enable_mode, "survival");
  // enable and enable_mode stay from the first element because the second has neither; money_prize
  // is set by both, and the later 5 wins.
  EXPECT_EQ(location.money_prize, 5) << "read again from the second element";

  const LocationDescription& forest = data.location("forest");
  EXPECT_EQ(forest.map, "forest") << "a location without map is shown under its own name";
  EXPECT_EQ(forest.disable, (Strings{"prehistory"}));
  EXPECT_EQ(forest.enable_local_bonus, (Strings{"x2"}));
  EXPECT_EQ(forest.money_prize, 0);
}

TEST_F(LevelFile, ACombSetReplacesTheCombCount) {
  const LevelData data = load("adventure");
  const LevelDescription& with_set = data.level("forest", 0);
  // combs becomes the set's total, 2 small plus 3 quadro, and replaces the level's 9.
  EXPECT_EQ(with_set.combs, 5);
  EXPECT_EQ(with_set.comb_set, (std::map<std::string, int>{{"quadro", 3}, {"small", 2}}));
  const LevelDescription& unknown_set = data.level("forest", 1);
  // An unknown set name keeps the level's own count and leaves the set empty.
  EXPECT_EQ(unknown_set.combs, 9);
  EXPECT_TRUE(unknown_set.comb_set.empty());
}

TEST_F(LevelFile, PairsBoolsAndNumbers) {
  const LevelData data = load("adventure");
  const struct {
    int index;
    vorna::math::Dimensions2<int> board_dim;
    bool large_selection;
  } cases[] = {{0, {6, 5}, true}, {1, {4, 4}, false}, {2, {4, 4}, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(data.level("dims", c.index).board_dim, c.board_dim) << c.index;
    EXPECT_EQ(data.level("dims", c.index).large_selection, c.large_selection) << c.index;
  }
  const LevelDescription& l = data.level("dims", 3);
  EXPECT_FLOAT_EQ(l.percent, 0.25f);
  EXPECT_FLOAT_EQ(l.ill, 0.5f);
  // A grass value that is not a number reads as 0, like the bad count.
  EXPECT_FLOAT_EQ(l.grass, 0);
  EXPECT_EQ(l.turns_to_ill, 7);
  EXPECT_EQ(l.dec_turns, 3);
  EXPECT_EQ(l.dead_limit, 4);
  EXPECT_EQ(l.butterfly, 2);
  EXPECT_EQ(l.fairy_type, "blue");
  EXPECT_EQ(l.shoot, 0);
  EXPECT_EQ(l.skin_size_set, "large");
  EXPECT_EQ(l.flowers_set, "spring");

  EXPECT_FLOAT_EQ(data.survival_time(), 45);
  // enable_min 2 gives 120, sixty times the value.
  EXPECT_FLOAT_EQ(data.survival_enable_time(), 120);
  // The survival game reads its own top-level element.
  EXPECT_EQ(load("survival").level("survival", 0).mode, "survival");
}

TEST_F(LevelFile, LookupFailuresRaiseTheirFixedTexts) {
  const LevelData data = load("adventure");
  // Runs the call and returns the text of the GameError it throws, or "no error".
  const auto message = [](auto call) -> std::string {
    try {
      call();
    } catch (const GameError& e) {
      return e.what();
    }
    return "no error";
  };
  EXPECT_EQ(message([&] { data.location("atlantis"); }), "Location not exist");
  EXPECT_EQ(message([&] { data.level_count("atlantis"); }), "Location not exist");
  EXPECT_EQ(message([&] { data.level("atlantis", 0); }), "Level not exist");
  // Prehistory has indices 0 to 2, so both 3 and -1 miss.
  EXPECT_EQ(message([&] { data.level("prehistory", 3); }), "Level not exist");
  EXPECT_EQ(message([&] { data.level("prehistory", -1); }), "Level not exist");
}

TEST_F(LevelFile, WithoutBoardsNoLevelIsReadButTheSurvivalTimesAre) {
  const LevelData data = load("adventure", R"(<root>
    <adventure><prehistory><level/></prehistory></adventure>
    <survival_time enable_min="3"/>
  </root>)");
  EXPECT_TRUE(data.locations().empty());
  // Without a time attribute the survival time stays 60, while enable_min 3 still gives 180.
  EXPECT_FLOAT_EQ(data.survival_time(), 60);
  EXPECT_FLOAT_EQ(data.survival_enable_time(), 180);
}

TEST_F(LevelFile, AMissingOrBrokenFileGivesEmptyDataWithTheDefaultTimes) {
  // The file cut before forest and ended with an unclosed tag is malformed XML.
  const std::string broken = std::string(kLevels).substr(0, std::string(kLevels).find("<forest"));
  for (const std::string& file :
       {dir.file("none.xml"), dir.write("broken.xml", broken + "<forest a=\"1\" <"),
        dir.write("garbage.xml", "\x01\x02 not xml <<<")}) {
    const LevelData data("root/adventure", file);
    EXPECT_TRUE(data.locations().empty()) << file;
    EXPECT_FLOAT_EQ(data.survival_time(), 60);
    // Nothing is read, so the enable time keeps its default 3000 and every location lookup throws.
    EXPECT_FLOAT_EQ(data.survival_enable_time(), 3000);
    EXPECT_THROW(data.location("prehistory"), GameError);
  }
  EXPECT_EQ(levels_xml_path(), "xml/levels.xml");
}

}  // namespace

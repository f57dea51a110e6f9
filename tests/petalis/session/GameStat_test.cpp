// Scoring combinations and combs, and the statistics of a level and of a game.
#include "petalis/session/GameStat.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

#include "lark/graphics/MemoryImage.h"
#include "petalis/board/LevelData.h"
#include "petalis/session/BasicLevel.h"
#include "petalis/session/GameState.h"
#include "support/lark/FixedWidthFont.h"
#include "support/petalis/board/BoardText.h"
#include "support/platform/TempDir.h"
#include "support/vorna/tindra/SkinSupport.h"
#include "vorna/stream_bytes_fixture.h"
#include "vorna/tindra/gui/Skin.h"

namespace {

using namespace vorna::petalis;
using stream_test::Bytes;
using stream_test::MemoryIn;
using stream_test::MemoryOut;
using vorna::io::Failure;
using vorna::io::Stream;

// The points of every cell of the first row taken as one combination.
std::vector<int> row_points(const std::string& text, int chain, bool minimum = false,
                            CellList* doubled_out = nullptr, Board* board_out = nullptr) {
  Board board = testing_support::board_from_text(text);
  CellSet cells;
  // Every column of row 0 goes into one set, so the whole first row is scored as a single
  // combination and any lower rows of the text are left out.
  for (int x = 0; x < board.width(); ++x) cells.insert({x, 0});
  std::vector<CellPoints> points;
  CellList doubled;
  // The callback gives the same answer for every cell, so either all cells of the row take the
  // minimum or none does.
  score_combination(
      board, cells, chain, [&](const CellIndex&) { return minimum; }, points, doubled);
  std::vector<int> out;
  for (const CellPoints& p : points) out.push_back(p.points);
  // Both are copied out after score_combination has run, so the caller sees the doubled list and
  // the board as scoring left them; each call overwrites what an earlier call stored.
  if (doubled_out) *doubled_out = doubled;
  if (board_out) *board_out = board;
  return out;
}

// From the cases: the "two x2 multiply by four" case expects 40 over four cells, so four healthy
// cells at chain 1 score 10 each before the factor; an ill cell in a three-cell row scores 5 - 3 =
// 2; the minimum of 1 times two x2 factors gives 4.
TEST(Scoring, CombinationPointsPerCell) {
  const struct {
    const char* why;
    const char* row;
    int chain;
    bool minimum;
    std::vector<int> expected;
  } cases[] = {
      {"two cells score nothing", "1 1", 1, false, {}},
      {"three healthy cells, first combination", "1 1 1", 1, false, {5, 5, 5}},
      {"five cells", "1 1 1 1 1", 1, false, {15, 15, 15, 15, 15}},
      {"chain 2 over four: round(1.25) = 1", "1 1 1 1", 2, false, {11, 11, 11, 11}},
      {"chain 3 over three: round(3.33) = 3", "1 1 1", 3, false, {8, 8, 8}},
      {"chain 4 over three", "1 1 1", 4, false, {10, 10, 10}},
      {"ill cells score three less", "1i 1 1i", 1, false, {2, 5, 2}},
      {"one x2 doubles every cell", "1@x2 1 1", 1, false, {10, 10, 10}},
      {"two x2 multiply by four", "1@x2 1 1@x2 1", 1, false, {40, 40, 40, 40}},
      {"the minimum scores 1, even ill", "1i 1 1", 3, true, {1, 1, 1}},
      {"the minimum is multiplied too", "1@x2 1@x2 1", 1, true, {4, 4, 4}},
      {"another bonus does not double", "1@bomb 1 1", 1, false, {5, 5, 5}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(row_points(c.row, c.chain, c.minimum), c.expected) << c.why;
  }
}

// The doubled list holds the x2 cells in row order, and scoring clears their text while the bomb
// cell keeps its own.
TEST(Scoring, DoublingCellsLoseTheirText) {
  CellList doubled;
  Board board;
  row_points("1@x2 1@bomb 1@x2", 1, false, &doubled, &board);
  EXPECT_EQ(doubled, (CellList{{0, 0}, {2, 0}}));
  EXPECT_EQ(board.at(0, 0).text(), "");
  EXPECT_EQ(board.at(1, 0).text(), "bomb");
  EXPECT_EQ(board.at(2, 0).text(), "");

  // A combination too small to score keeps its x2.
  row_points("1@x2 1", 1, false, &doubled, &board);
  // Two cells score nothing, so no x2 is used up and the list from the first call is replaced by
  // an empty one.
  EXPECT_TRUE(doubled.empty());
  EXPECT_EQ(board.at(0, 0).text(), "x2");
}

// Four cells sharing 160 points means comb_cell_points(4) is 40.
TEST(Scoring, ACombOfFourCellsScores160) { EXPECT_EQ(4 * comb_cell_points(4), 160); }

// A level that only counts.
class CountingLevel : public BasicLevel {
 public:
  CountingLevel(GameState& game, const LevelDescription& description)
      : BasicLevel(game, description, SkinPictures::none) {}
  // No board is built, so the level exists only to be made current and receive statistics.
  void init_board() override {}
  bool is_goal_reached() override { return false; }
};

struct Stats : testing::Test {
  testing_support::TempDir dir;
  // Members are built in declaration order, so dir exists before the game is given a path inside
  // it; the test never writes that file.
  GameState game{"adventure", dir.file("missing.xml")};
};

TEST_F(Stats, GoldReachesTheRunningLevel) {
  GameStat& stat = game.stat();
  // The game's statistics are registered as one of its listeners before any level exists.
  EXPECT_TRUE(game.listeners().contains(&stat));
  stat.add_gold(3);
  LevelDescription description;
  CountingLevel level(game, description);
  game.set_current_level(&level);
  // The 3 gold came before the level was current and stays with the game only; these 4 reach both,
  // so the game has 7 and the level 4.
  stat.add_gold(4);
  EXPECT_EQ(stat.gold(), 7);
  EXPECT_EQ(level.stat().gold(), 4);
}

TEST_F(Stats, LevelTotalsKeepTheLongestChain) {
  GameStat stat(game);
  LevelStat level;
  level.add_points(100);
  level.add_gold(2);
  level.inc_turns();
  level.inc_combs();
  level.inc_butterflies();
  level.update_max_avalanche(5);
  // A smaller chain does not lower the maximum: 5 stays after 2.
  level.update_max_avalanche(2);
  EXPECT_EQ(level.max_avalanche(), 5);
  stat.add_level_stat(level);
  LevelStat shorter;
  shorter.update_max_avalanche(3);
  // This record adds only zeros to the totals and a chain of 3, which loses to the 5 already held.
  stat.add_level_stat(shorter);
  EXPECT_EQ(stat.max_avalanche(), 5);
  EXPECT_EQ(stat.total_points(), 100);
  EXPECT_EQ(stat.total_gold(), 2);
  EXPECT_EQ(stat.total_turns(), 1);
  EXPECT_EQ(stat.total_combs(), 1);
  EXPECT_EQ(stat.total_butterflies(), 1);

  GameStat other(game);
  LevelStat two;
  two.update_max_avalanche(2);
  // Here the order is 2 then 3, and the later, longer chain wins, so the maximum does not depend
  // on the order of the records.
  other.add_level_stat(two);
  other.add_level_stat(shorter);
  EXPECT_EQ(other.max_avalanche(), 3);
}

// The "x2" sign: the skin's text in the skin's font, in (100, 100, 255), on a cleared image of
// the text's width by the font's height, made once for the game.
TEST(GameStatSign, TheX2SignIsTheSkinsTextInBlue) {
  testing_support::SkinFixture skin;
  testing_support::TempDir dir;
  GameState game{"adventure", dir.file("missing.xml")};
  // The text is set under the bonus key, but the font is looked up under the x2 key checked below.
  vorna::tindra::skin()->set_text("root/bonus_float_string/@x2", L"x2!");
  try {
    // With the text set but no font registered, making the sign throws instead of returning an
    // image.
    game.stat().x2_image();
    ADD_FAILURE() << "no font, no sign";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Font resource not found: root/x2_float_string/font"),
              std::string::npos)
        << e.what();
  }

  testing_support::FixedWidthFont font;  // 6 pixels a character, ascent 8, height 10
  skin.resources.fonts["root/x2_float_string/font"] = &font;
  // Three characters of 6 pixels give the width of 18; the font's height of 10 gives the height.
  const boost::shared_ptr<Lark::MemoryImage> sign = game.stat().x2_image();
  ASSERT_NE(sign, nullptr);
  ASSERT_EQ(sign->GetWidth(), 18);
  ASSERT_EQ(sign->GetHeight(), 10);
  const uint32_t* bits = sign->GetBits();
  // Pixels are row-major: index row * 18 + column.
  EXPECT_EQ(bits[0], 0xFF6464FFu) << "the first character from the top left";
  // Row 7 is the last row above a baseline at ascent 8, and column 16 lies in the third character,
  // whose columns are 12 to 17.
  EXPECT_EQ(bits[7 * 18 + 16], 0xFF6464FFu) << "the last character down to the baseline";
  // Column 5 is the last column of the first character's 6-pixel cell, and it is left clear.
  EXPECT_EQ(bits[5], 0u) << "the gap after a character";
  // Row 8 is the first row below the baseline, so even the first character's column 1 is clear
  // there.
  EXPECT_EQ(bits[8 * 18 + 1], 0u) << "below the baseline";
  EXPECT_EQ(game.stat().x2_image(), sign) << "made once";
}

TEST_F(Stats, Records) {
  LevelStat level;
  level.add_points(7);
  level.add_gold(1);
  level.inc_turns();
  level.inc_turns();
  level.update_max_avalanche(4);
  level.inc_combs();
  level.inc_butterflies();
  // Seven 32-bit words, with a leading 0 first; the distinct values 7, 2 and 4 fix where the
  // points, the turns and the longest chain sit.
  const std::string level_bytes = Bytes().i32(0).i32(7).i32(1).i32(2).i32(4).i32(1).i32(1).str();
  MemoryOut out;
  level.write(out.stream);
  EXPECT_EQ(out.bytes(), level_bytes);
  LevelStat back;
  MemoryIn in(level_bytes, Stream::kSavedDataMask);
  back.read(in.stream);
  EXPECT_EQ(back.turns(), 2);
  EXPECT_EQ(back.max_avalanche(), 4);

  GameStat stat(game);
  stat.add_points(9);
  stat.set_gold(3);
  stat.add_level_stat(level);
  stat.add_time(12.5f);
  // 12.5 as a float32 is 0x41480000.
  const std::string game_bytes =
      Bytes().i32(0).i32(9).i32(3).i32(7).i32(1).i32(2).i32(4).i32(1).i32(1).i32(0x41480000).str();
  // The game record starts with 0, the game's own points 9 and gold 3, then follows with the level
  // totals 7, 1, 2, 4, 1, 1 without the level record's leading 0, and ends with the time.
  MemoryOut game_out;
  stat.write(game_out.stream);
  EXPECT_EQ(game_out.bytes(), game_bytes);
  GameStat read_back(game);
  MemoryIn game_in(game_bytes, Stream::kSavedDataMask);
  read_back.read(game_in.stream);
  EXPECT_EQ(read_back.time(), 12.5f);
  // The totals come from the added level and the points from add_points, and they are read back
  // into separate counters.
  EXPECT_EQ(read_back.total_points(), 7);
  EXPECT_EQ(read_back.points(), 9);

  // A short record fails the stream and changes nothing.
  MemoryIn cut(game_bytes.substr(0, game_bytes.size() - 2), Stream::kSavedDataMask);
  // Two bytes are cut from the float, so the last field cannot be read and the stream throws
  // Failure.
  EXPECT_THROW(read_back.read(cut.stream), Failure);
  EXPECT_EQ(read_back.time(), 12.5f);
  // Ten bytes are the leading word, the points word and half of the gold word.
  MemoryIn cut_level(level_bytes.substr(0, 10), Stream::kSavedDataMask);
  EXPECT_THROW(back.read(cut_level.stream), Failure);
  EXPECT_EQ(back.points(), 7);
}

}  // namespace

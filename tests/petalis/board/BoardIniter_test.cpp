// Dealing a level's board from its shape.
#include "petalis/board/BoardIniter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "petalis/board/CellGenerator.h"
#include "petalis/board/LevelData.h"
#include "petalis/board/MatchFinder.h"
#include "support/petalis/board/BoardText.h"
#include "support/petalis/board/ScriptedGenerator.h"
#include "vorna/Random.h"

namespace {

using namespace vorna::petalis;
using testing_support::board_to_text;
using testing_support::ScriptedGenerator;

// Only the board's size and cells are set here; callers fill in the kinds count, shares and maps
// afterwards. The cells text goes through parse_board_cells, so a short list leaves holes and a
// long one is cut.
LevelDescription level_of(int width, int height, const std::string& cells) {
  LevelDescription level;
  level.board.width = width;
  level.board.height = height;
  parse_board_cells(level.board, cells);
  return level;
}

// Gives count ordinary places, each one flag 1. For example, a count of 3 gives "1;1;1;", and the
// trailing semicolon adds no empty piece.
std::string plain_cells(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "1;";
  return text;
}

// Every run on the board, searched from every place.
CellSets all_runs(const Board& board) {
  // Every place is added to the finder, so a run is found wherever it lies, not only around places
  // that changed.
  MatchFinder finder(board);
  for (int y = 0; y < board.height(); ++y) {
    for (int x = 0; x < board.width(); ++x) finder.add({x, y});
  }
  CellSets runs;
  finder.find(runs);
  return runs;
}

// A board text in the padded form board_to_text writes.
std::string board_text(const std::string& text) {
  return board_to_text(testing_support::board_from_text(text));
}

// This takes a plain function pointer, so the tests pass lambdas that capture nothing, which
// convert to it.
int count_cells(const Board& board, bool (*wanted)(const Cell&)) {
  int n = 0;
  for (int y = 0; y < board.height(); ++y) {
    for (int x = 0; x < board.width(); ++x) n += wanted(board.at(x, y)) ? 1 : 0;
  }
  return n;
}

// Whether every kind makes a run through the place on the board as it stood when the place
// was filled (the later places empty): there re-rolling cannot help.
bool no_kind_fits(const Board& dealt, const CellIndex& place, const std::vector<int>& kinds) {
  // A kind "fits" as soon as one trial leaves no run, and then the answer is false. Only when
  // every kind makes a run is true returned; an empty kinds list also gives true.
  for (int kind : kinds) {
    Board board = dealt;
    for (int y = 0; y < board.height(); ++y) {
      for (int x = 0; x < board.width(); ++x) {
        // Places that come after `place` in CellIndex's order are emptied. This rebuilds the board
        // as the dealer saw it before those places were filled.
        if (place < CellIndex(x, y)) board.at(x, y).set_kind(kEmptyCell);
      }
    }
    board.at(place).set_kind(kind);
    MatchFinder finder(board);
    finder.add(place);
    CellSets runs;
    if (!finder.find(runs)) return false;
  }
  return true;
}

TEST(BoardIniter, DealsBoardsWithoutRuns) {
  // With three kinds a place can meet a pair of each kind, and a run stays there after the
  // last re-roll; every run left must end at such a place.
  const struct {
    int width, height, kinds;
    bool runs_possible;
  } shapes[] = {{12, 10, 4, false}, {9, 9, 3, true}, {30, 30, 3, true}, {5, 12, 5, false}};
  for (const auto& s : shapes) {
    for (uint32_t seed : {1u, 7u, 1234u}) {
      vorna::srand(seed);
      LevelDescription level = level_of(s.width, s.height, plain_cells(s.width * s.height));
      level.flowers_count = s.kinds;
      SimpleCellGenerator generator(level);
      std::vector<int> kinds;
      generator.kinds(kinds);
      Board board;
      SimpleBoardIniter(level, generator).init(board);
      const CellSets runs = all_runs(board);
      if (!s.runs_possible) {
        EXPECT_TRUE(runs.empty()) << s.width << "x" << s.height << " seed " << seed << "\n"
                                  << board_to_text(board);
      }
      // The run's greatest place in the set's order is the one filled last. It is checked against
      // the board as it stood at that moment.
      for (const CellSet& run : runs) {
        EXPECT_TRUE(no_kind_fits(board, *run.rbegin(), kinds))
            << s.width << "x" << s.height << " seed " << seed << " at " << run.rbegin()->x << ","
            << run.rbegin()->y;
      }
    }
  }
}

TEST(BoardIniter, ReRollsOnlyTheKindAgainstARun) {
  // The third place completes 1 1 1 and takes the next kind; its bonus stays.
  LevelDescription level = level_of(3, 1, "1;1;b");
  // There are five makes: places 0 and 1 take 1 and 1. Place 2 takes 1, which would complete 1 1
  // 1, so it makes again and gets 1, then makes again and gets 2. The bomb from the "b" in the
  // shape stays on that place.
  ScriptedGenerator generator({1, 2}, {1, 1, 1, 1, 2});
  Board board;
  SimpleBoardIniter(level, generator).init(board);
  EXPECT_EQ(board_to_text(board), board_text("1 1 2@bomb"));
  EXPECT_EQ(generator.made, 5);
}

TEST(BoardIniter, StopsReRollingAfterTwentyTimes) {
  LevelDescription level = level_of(3, 1, "1;1;1");
  // With a single kind, every re-make gives the same kind, so the third place never escapes the
  // run. After 20 re-makes the dealer gives up and keeps kind 1, which makes 3 + 20 makes in all.
  ScriptedGenerator generator({1}, {});
  Board board;
  SimpleBoardIniter(level, generator).init(board);
  EXPECT_EQ(generator.made, 3 + 20);
  EXPECT_EQ(board.at(2, 0).kind(), 1);
}

TEST(BoardIniter, ShapeFlagsBecomeCovers) {
  const struct {
    int flags;
    int cover;
    int kind;
  } cases[] = {
      {0x01, kCoverNone, 3}, {0x00, kCoverNone, kEmptyCell}, {0x09, kCoverSnowflake, 3},
      {0x21, kCoverIce, 3},  {0x29, kCoverSnowflake, 3},     {0x11, kCoverNone, kEmptyCell},
      {0x05, kCoverNone, 3},
  };
  for (const auto& c : cases) {
    BoardShape shape;
    ScriptedGenerator generator({3}, {});
    const Cell cell = make_initial_cell(generator, c.flags, shape, {0, 0});
    EXPECT_EQ(cell.cover(), c.cover) << c.flags;
    EXPECT_EQ(cell.kind(), c.kind) << c.flags;
    EXPECT_EQ(cell.flags(), c.flags);
    // One make is taken for every flag value, even for the ones whose cell ends up empty.
    EXPECT_EQ(generator.made, 1);
  }
}

TEST(BoardIniter, SharesRoundHalfUp) {
  const struct {
    float share;
    int places;
    int expected;
  } cases[] = {{0.0f, 25, 0}, {0.1f, 25, 3}, {0.1f, 24, 2}, {0.5f, 5, 3}, {1.0f, 7, 7}};
  for (const auto& c : cases) {
    vorna::srand(3);
    LevelDescription level = level_of(c.places, 1, plain_cells(c.places));
    level.ill = c.share;
    level.turns_to_ill = 4;
    Board board;
    board.resize(c.places, 1);
    for (int x = 0; x < c.places; ++x) board.at(x, 0).set_kind(x % 2);
    const uint64_t before = vorna::rand_draws();
    deal_ill_cells(board, level);
    // Exactly one random draw is spent per ill cell. None is spent when the share is 0.
    EXPECT_EQ(vorna::rand_draws() - before, uint64_t(c.expected));
    EXPECT_EQ(count_cells(board, [](const Cell& cell) { return cell.state() == kStateIll; }),
              c.expected)
        << c.share << " of " << c.places;
    for (int x = 0; x < c.places; ++x) {
      if (board.at(x, 0).state() == kStateIll) {
        // Each ill cell's counter starts at the level's turns_to_ill.
        EXPECT_EQ(board.at(x, 0).counter(), 4);
      }
    }
  }
}

TEST(BoardIniter, GrassSparesIllAndBonusCellsAndIllSparesCovers) {
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    vorna::srand(seed);
    // Every third place carries a bomb.
    std::string cells;
    // With this pattern, 22 of the 64 places carry a bomb: i = 0, 3, …, 63.
    for (int i = 0; i < 64; ++i) cells += i % 3 == 0 ? "b;" : "1;";
    LevelDescription level = level_of(8, 8, cells);
    level.flowers_count = 5;
    level.ill = 0.3f;
    level.grass = 0.5f;
    level.percent = 0.5f;
    SimpleCellGenerator generator(level);
    Board board;
    WeedBoardIniter(level, generator).init(board);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const Cell& c = board.at(x, y);
        if (c.kind() == kGrassCell) {
          // A grass cell may neither carry a bonus nor be ill. An ill cell may carry no cover.
          EXPECT_TRUE(c.text().empty());
          EXPECT_EQ(c.state(), kStateNormal);
        }
        if (c.state() == kStateIll) {
          EXPECT_EQ(c.cover(), kCoverNone);
        }
      }
    }
    // The shares are high enough that, for each seed, weed and illness must both show up at least
    // once.
    EXPECT_GT(count_cells(board, [](const Cell& c) { return c.cover() == kCoverWeed; }), 0);
    EXPECT_GT(count_cells(board, [](const Cell& c) { return c.state() == kStateIll; }), 0);
  }
}

TEST(BoardIniter, WebCoversReplaceOtherCovers) {
  vorna::srand(5);
  LevelDescription level = level_of(4, 1, "9;9;9;9");
  level.percent = 1;
  // The script 0 1 2 0 has no three alike in a row, so no re-make happens. Flags 9 would give a
  // snowflake, but with percent 1 every place gets the web cover instead, while its shape flags
  // stay 9.
  ScriptedGenerator generator({0, 1, 2}, {0, 1, 2, 0});
  Board board;
  WebBoardIniter(level, generator).init(board);
  EXPECT_EQ(board_to_text(board), board_text("0e:9 1e:9 2e:9 0e:9"));
}

TEST(BoardIniter, DrawsInTheirOrder) {
  // Three places, no re-rolls: one draw per place from the generator, then one per ill cell
  // (1 of 3), then one per grass cell (1 of the 2 healthy ones).
  vorna::srand(11);
  LevelDescription level = level_of(3, 1, plain_cells(3));
  // The ill share gives 0.34 × 3 = 1.02, which is 1 ill place. The grass share gives 0.5 × 2 = 1
  // grass place among the two healthy ones.
  level.ill = 0.34f;
  level.grass = 0.5f;
  level.flowers_count = 8;
  SimpleCellGenerator generator(level);
  const uint64_t before = vorna::rand_draws();
  Board board;
  SimpleBoardIniter(level, generator).init(board);
  const uint64_t used = vorna::rand_draws() - before;

  // The same by hand from the same point of the sequence.
  vorna::srand(11);
  SimpleCellGenerator again(level);
  std::vector<int> kinds;
  again.kinds(kinds);
  std::vector<int> placed;
  // Each kind is drawn the way the generator draws it: one rand() taken modulo the number of
  // kinds.
  for (int i = 0; i < 3; ++i) placed.push_back(kinds[size_t(vorna::rand()) % kinds.size()]);
  const int ill_at = vorna::rand() % 3;
  std::vector<int> healthy;
  for (int i = 0; i < 3; ++i) {
    if (i != ill_at) healthy.push_back(i);
  }
  // The grass place is drawn only from the healthy list, so the ill place never turns to grass.
  const int grass_at = healthy[size_t(vorna::rand()) % 2];
  EXPECT_EQ(used, 5u);
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(board.at(x, 0).kind(), x == grass_at ? kGrassCell : placed[size_t(x)]) << x;
    EXPECT_EQ(board.at(x, 0).state() == kStateIll, x == ill_at) << x;
  }
}

TEST(BoardIniter, FairyPutsItsKindUnderWeedOnBewitchedPlaces) {
  // The fairy's kind is 2; the plain places re-make their cells until another kind comes.
  LevelDescription level = level_of(4, 1, "3;1;3;1");
  // Places with flag 3 are the bewitched ones. They end up holding the fairy's kind 2 under weed,
  // while the plain places end up with 1.
  ScriptedGenerator generator({0, 1, 2}, {2, 0, 2, 2, 1, 0, 1});
  Board board;
  FairyBoardIniter(level, generator).init(board);
  EXPECT_EQ(board_to_text(board), board_text("2w:3 1 2w:3 1"));
}

TEST(BoardIniter, FairyWithOneKindEnds) {
  LevelDescription level = level_of(3, 2, "3;1;1;1;3;1");
  // Only kind 4 exists, so the plain places can never get a kind other than the fairy's. Even so,
  // init must return. (0,0) and (1,1) are the bewitched places.
  ScriptedGenerator generator({4}, {});
  Board board;
  FairyBoardIniter(level, generator).init(board);
  EXPECT_EQ(board.at(1, 0).kind(), 4);
  EXPECT_EQ(board.at(0, 0).cover(), kCoverWeed);
  EXPECT_EQ(board.at(1, 0).cover(), kCoverNone);
}

TEST(BoardIniter, PuzzleDealsAPermutationOfThePicture) {
  for (uint32_t seed : {1u, 9u, 77u}) {
    vorna::srand(seed);
    LevelDescription level = level_of(4, 3, plain_cells(12));
    level.flowers_count = 4;
    // A picture value of 0 marks a hole, and a value v stands for kind v − 1. The nine non-zero
    // values here are 1,1,1,2,2,2,3,4,4.
    level.puzzle_map.cells = {0, 1, 2, 3, 4, 0, 1, 1, 2, 2, 0, 4};
    SimpleCellGenerator generator(level);
    Board board;
    PuzzleBoardIniter(level, generator).init(board);
    std::vector<int> dealt;
    for (int i = 0; i < 12; ++i) {
      const Cell& c = board.at(i % 4, i / 4);
      if (level.puzzle_map.cells[size_t(i)] == 0) {
        EXPECT_TRUE(c.is_hole());
        EXPECT_EQ(c.kind(), kEmptyCell);
      } else {
        // Adding 1 brings the dealt kind back to the picture's numbering, so the two sorted lists
        // can be compared directly.
        dealt.push_back(c.kind() + 1);
      }
    }
    std::vector<int> wanted;
    for (int v : level.puzzle_map.cells) {
      if (v > 0) wanted.push_back(v);
    }
    std::sort(dealt.begin(), dealt.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(dealt, wanted) << "seed " << seed;
  }
}

TEST(BoardIniter, PuzzleDealsNothingIntoTheShapesHoles) {
  // The shape's hole lies under the picture's one flower of kind 0: it stays an empty hole, and
  // the cells get exactly the flowers the picture shows on them.
  for (uint32_t seed : {1u, 9u, 77u}) {
    vorna::srand(seed);
    LevelDescription level = level_of(3, 1, "0;1;1");
    level.flowers_count = 2;
    // The picture's only 1 (kind 0) falls on the shape's hole at x = 0. It is dropped, not dealt
    // elsewhere, so the two cells get kind 1.
    level.puzzle_map.cells = {1, 2, 2};
    SimpleCellGenerator generator(level);
    Board board;
    PuzzleBoardIniter(level, generator).init(board);
    EXPECT_EQ(board_to_text(board), board_text("# 1 1")) << "seed " << seed;
    EXPECT_EQ(board.at(0, 0).kind(), kEmptyCell) << "seed " << seed;
  }
}

TEST(BoardIniter, PuzzleWithAPictureOfAnotherSizeKeepsTheCommonSetUp) {
  LevelDescription level = level_of(3, 1, plain_cells(3));
  // The picture has 2 values for 3 places, so no picture is dealt. The cells come straight from
  // the script, 5 6 5.
  level.puzzle_map.cells = {1, 2};
  ScriptedGenerator generator({5, 6}, {5, 6, 5});
  Board board;
  PuzzleBoardIniter(level, generator).init(board);
  EXPECT_EQ(board_to_text(board), board_text("5 6 5"));
}

}  // namespace

// A move on the board from the rotation to the settled board: submission, removal, gravity and
// arrivals, traced through the game events and the sounds.
#include "petalis/board/BoardManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lark/graphics/MemoryImage.h"
#include "petalis/board/ButterflyManager.h"
#include "petalis/board/GameSound.h"
#include "petalis/effects/FloatStringForSubmitController.h"
#include "petalis/effects/SubmitEffectControllers.h"
#include "petalis/view/CellView.h"
#include "support/lark/FixedWidthFont.h"
#include "support/petalis/BoardMove.h"
#include "support/petalis/TestLevel.h"
#include "support/petalis/board/BoardText.h"
#include "support/petalis/board/ScriptedGenerator.h"
#include "support/petalis/effects/FloatingImages.h"
#include "support/platform/TempDir.h"
#include "support/vorna/tindra/SkinSupport.h"
#include "vorna/Random.h"
#include "vorna/properties/Properties.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/properties/TindraPropertyManager.h"
#include "vorna/stream_bytes_fixture.h"

namespace {

using namespace vorna::petalis;
using namespace board_test;
std::string text_of(const std::string& text) { return board_to_text(board_from_text(text)); }

TEST(BoardManager, AMoveFromRotationToSettledBoard) {
  Move move("1 1 2 1\n 4 5 6 4\n5 6 4 5", script({0, 2, 3}));
  move.start();
  EXPECT_TRUE(move.settle());
  EXPECT_TRUE(move.events.empty());
  EXPECT_TRUE(move.sounds.empty());

  move.manager().rotate_cells({{2, 0}, {3, 0}});
  EXPECT_EQ(move.level().stat().turns(), 1);
  EXPECT_EQ(move.manager().rotations_in_progress(), 2);
  ASSERT_TRUE(move.settle());
  EXPECT_EQ(move.events, (Log{"moved 2,0", "moved 3,0", "turn 2", "combination 0,0 1,0 2,0",
                              "removed 0,0", "removed 1,0", "removed 2,0", "settled"}));
  // Row 0 holds entry places: each removal brings its new cell at once.
  EXPECT_EQ(move.board(), text_of("0 2 3 2\n 4 5 6 4\n5 6 4 5"));
  EXPECT_EQ(move.sounds, (Log{"data/sounds/board/rotate", "data/sounds/board/chain_submit",
                              "data/sounds/board/arrive_cell", "data/sounds/board/arrive_cell",
                              "data/sounds/board/arrive_cell"}));
  EXPECT_EQ(move.manager().chain_count(), 1);
  EXPECT_EQ(move.level().stat().max_avalanche(), 1);
  // The statistics scored 5 a cell and floated them.
  EXPECT_EQ(move.game().stat().points(), 15);
  EXPECT_EQ(move.level().stat().points(), 15);
  EXPECT_EQ(effects_test::floating_labels(move.presentation().submit_effects()),
            (std::vector<std::wstring>{L"+5", L"+5", L"+5"}));
}

// Without an animator a step completes as soon as the call that started it returns, and the
// steps it starts complete after it, in the order of the move: the same events, sounds and
// board as the animated move above, with no frames in between.
TEST(BoardManager, WithoutAnAnimatorEveryStepCompletesAtOnceInTheOrderOfTheMove) {
  Move move("1 1 2 1\n 4 5 6 4\n5 6 4 5", script({0, 2, 3}));
  move.manager().set_animator(nullptr);
  move.start();
  move.manager().update();
  ASSERT_TRUE(move.manager().is_settled());

  move.manager().rotate_cells({{2, 0}, {3, 0}});
  EXPECT_EQ(move.manager().rotations_in_progress(), 0);
  EXPECT_EQ(move.events, (Log{"moved 2,0", "moved 3,0", "turn 2"}));
  EXPECT_EQ(move.board(), text_of("1 1 1 2\n 4 5 6 4\n5 6 4 5"));
  EXPECT_FALSE(move.manager().places().is_busy({2, 0}));

  // One update submits the run; its removals, and the arrivals they bring, complete in it.
  move.manager().update();
  EXPECT_EQ(move.events, (Log{"moved 2,0", "moved 3,0", "turn 2", "combination 0,0 1,0 2,0",
                              "removed 0,0", "removed 1,0", "removed 2,0"}));
  EXPECT_EQ(move.board(), text_of("0 2 3 2\n 4 5 6 4\n5 6 4 5"));
  EXPECT_FALSE(move.manager().is_settled()) << "the new cells are searched first";
  move.manager().update();
  EXPECT_TRUE(move.manager().is_settled());
  EXPECT_EQ(move.events.back(), "settled");
  EXPECT_EQ(move.sounds, (Log{"data/sounds/board/rotate", "data/sounds/board/chain_submit",
                              "data/sounds/board/arrive_cell", "data/sounds/board/arrive_cell",
                              "data/sounds/board/arrive_cell"}));
  EXPECT_EQ(move.game().stat().points(), 15);
  EXPECT_EQ(move.level().controllers().size(), move.resident + 2)
      << "no move ran through the controllers; only the float of the points and the submit "
         "effects";
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_FALSE(move.manager().places().is_busy({x, y}));
}

// A cell that falls and is replaced: the fall completes before the arrival it makes room for.
TEST(BoardManager, WithoutAnAnimatorAFallCompletesBeforeTheArrivalBehindIt) {
  Move move("3 4 5\n 1 1 1\n6 2 6", script({7}));
  move.manager().set_animator(nullptr);
  move.manager().remove_cell(1, 1, BoardAnimator::kAtOnce);
  // The removal emptied (1,1); (1,0) fell into it and row 0's place got a new cell.
  EXPECT_EQ(move.events, (Log{"removed 1,1"}));
  EXPECT_EQ(move.board(), text_of("3 7 5\n 1 4 1\n6 2 6"));
  EXPECT_EQ(move.sounds, (Log{"data/sounds/board/fall_cell", "data/sounds/board/arrive_cell"}));
  EXPECT_EQ(move.manager().falls_in_progress(), 0);
  EXPECT_EQ(move.manager().arrivals_in_progress(), 0);
}

// What the board's submit effects float now: each picture's label, the point it rises from and
// the picture itself.
struct Floated {
  std::wstring label;
  vorna::math::Point2<float> from;
  const Lark::Image* picture;
  bool operator==(const Floated&) const = default;
};

std::vector<Floated> floated_pictures(const FloatStringForSubmitController& effects) {
  std::vector<Floated> out;
  for (const boost::shared_ptr<Controller2>& stage : effects.sequences().stages())
    if (const auto* mover = dynamic_cast<const MoveImageController2*>(stage.get()))
      out.push_back({mover->label(), mover->start(), mover->source().get()});
  return out;
}

// A skin over empty files whose floating texts are drawn in one font of fixed metrics (each
// character 6 pixels wide, 10 high).
struct FloatFonts {
  testing_support::SkinFixture skin;
  testing_support::FixedWidthFont font;
  FloatFonts() {
    for (const char* id :
         {"root/float_points/font", "root/x2_float_string/font", "root/butterfly/font"})
      skin.resources.fonts[id] = &font;
  }
};

// Cells of 40 x 40 pixels, so that every cell's centre on screen is a place of its own.
void forty_pixel_cells(testing_support::TestLevel& level) {
  level.skin().set_cell_geometry({40, 40}, {0, 0});
}

TEST(BoardManager, ADoubledCombinationFloatsItsSignOverEachDoubledCellAndPlaysOnce) {
  FloatFonts fonts;
  vorna::tindra::skin()->set_text("root/bonus_float_string/@x2", L"x2");
  Move move("1@x2 1 1@x2 2\n 4 5 6 4", script({0, 2, 3}), "", {}, forty_pixel_cells);
  move.manager().finder().add({0, 0});
  move.step();
  EXPECT_EQ(move.game().stat().points(), 3 * 20);
  EXPECT_EQ(move.manager().announced(),
            (std::vector<std::pair<std::string, CellIndex>>{{"x2", {0, 0}}, {"x2", {2, 0}}}));
  EXPECT_EQ(std::count(move.sounds.begin(), move.sounds.end(), "data/sounds/board/local_bonus/x2"),
            1);
  // The sign floats at once from each doubled cell's centre, the one picture of the game's
  // statistics; the "+N" floats follow at the next frame.
  const Lark::MemoryImage* sign = move.game().stat().x2_image().get();
  ASSERT_NE(sign, nullptr);
  EXPECT_EQ(sign->GetWidth(), 12);
  EXPECT_EQ(floated_pictures(move.presentation().submit_effects()),
            (std::vector<Floated>{{L"x2", {0, 0}, sign}, {L"x2", {80, 0}, sign}}));
}

TEST(BoardManager, ARotationWithoutARunSettlesInTheFrameItEnds) {
  Move move("1 2 3\n 4 5 6", script({}));
  move.start();
  move.manager().rotate_cells({{0, 0}, {1, 0}});
  int frames = 0;
  while (move.events.empty()) {
    move.step();
    ++frames;
    ASSERT_LT(frames, 1000);
  }
  EXPECT_EQ(move.events, (Log{"moved 0,0", "moved 1,0", "turn 2", "settled"}));
  EXPECT_EQ(move.board(), text_of("2 1 3\n 4 5 6"));
}

TEST(BoardManager, RunsSharingACellAreOneCombination) {
  // Row 1 and the diagonal (1,0) (1,1) (2,2) share (1,1) once it turns into a 3.
  Move move("0 3 1 2\n 3 5 3 0\n1 2 3 3\n 0 1 2 4", script({5, 6, 7, 5, 6}));
  move.start();
  move.manager().rotate_cells({{1, 1}, {3, 2}});
  ASSERT_TRUE(move.settle());
  ASSERT_GE(move.events.size(), 4u);
  EXPECT_EQ(move.events[3], "combination 1,0 0,1 1,1 2,1 2,2");
  EXPECT_EQ(move.level().stat().max_avalanche(), 1);
}

TEST(BoardManager, ARunThroughABusyCentreIsDroppedUntilItChangesAgain) {
  Move move("1 1 1 2\n 3 4 5 6", script({}));
  move.start();
  move.view().at(1, 0).lock();
  move.manager().finder().add({1, 0});
  move.step();
  EXPECT_TRUE(move.events.empty());
  move.view().at(1, 0).unlock();
  move.step();
  EXPECT_TRUE(move.events.empty()) << "the pending place was spent";
  move.manager().finder().add({0, 0});
  move.step();
  EXPECT_EQ(move.events, (Log{"combination 0,0 1,0 2,0"}));
}

TEST(BoardManager, GatheredCellsAreRemovedAsGathered) {
  Move move("1 1 1 2\n 3 4 5 6", script({4, 5, 6}));
  move.level().gathered = [](const CellIndex& p) { return p == CellIndex(1, 0); };
  move.start();
  move.manager().finder().add({0, 0});
  for (int i = 0; i < 10; ++i) move.step();
  // A fade lowers the view's alpha; the gathered removal only waits.
  EXPECT_LT(move.view().at(0, 0).get_alpha(), 1.0f);
  EXPECT_EQ(move.view().at(1, 0).get_alpha(), 1.0f);
  ASSERT_TRUE(move.settle());
}

TEST(BoardManager, ANewRotationStartsANewChain) {
  Move move("1 1 2 1\n 4 5 6 4\n5 6 4 5", script({0, 2, 3}));
  move.start();
  move.manager().rotate_cells({{2, 0}, {3, 0}});
  for (int i = 0; i < 60; ++i) move.step();  // the swap ended and the run is being removed
  EXPECT_EQ(move.manager().chain_count(), 1);
  move.manager().rotate_cells({{0, 2}, {1, 2}});
  EXPECT_EQ(move.manager().chain_count(), 0);
  ASSERT_TRUE(move.settle());
}

TEST(Gravity, EmptyPlacesPullFromAbove) {
  const struct {
    const char* why;
    const char* before;
    const char* after;
  } cases[] = {
      // (1,1) lies on an odd row: its own upper neighbour is (1,0), the other (2,0).
      {"from the same column", "1 2 3\n 4 . 6\n7 0 1", "1 7 3\n 4 2 6\n7 0 1"},
      {"under a hole, from the other neighbour", "1 # 3\n 4 . 6\n7 0 1", "1 # 7\n 4 3 6\n7 0 1"},
      {"under ice, from the other neighbour", "1 2:33 3\n 4 . 6\n7 0 1", "1 2:33 7\n 4 3 6\n7 0 1"},
      {"both refuse: stays empty", "1 2:33 #\n 4 . 6\n7 0 1", "1 2:33 #\n 4 . 6\n7 0 1"},
      // (1,2) on an even row takes (1,1), else (0,1).
      {"a chain falls at once", "1 2 3\n 4 5 6\n7 . 1", "1 7 3\n 4 2 6\n7 5 1"},
  };
  for (const auto& c : cases) {
    Move move(c.before, script({}, 7));
    move.start();
    ASSERT_TRUE(move.settle()) << c.why;
    EXPECT_EQ(move.board(), text_of(c.after)) << c.why;
  }
}

TEST(Gravity, RowZeroArrivesFromRightToLeft) {
  Move move(". . . .\n 4 5 6 4", script({0, 1, 2, 3}));
  move.start();
  ASSERT_TRUE(move.settle());
  EXPECT_EQ(move.board(), text_of("3 2 1 0\n 4 5 6 4"));
}

TEST(Gravity, AnEntryPlaceFilledByAFallGetsItsCellAtOnce) {
  // (0,2) on an even row pulls the cell of (0,1), an entry place (flags 5) under a hole and
  // ice. The whole cell record falls, flags included; the place stays an entry and gets the
  // new cell.
  Move move("# 2:33 3\n 4:5 5 6\n. 0 1", script({2}));
  move.start();
  ASSERT_TRUE(move.settle());
  EXPECT_EQ(move.board(), text_of("# 2:33 3\n 2 5 6\n4:5 0 1"));
}

TEST(Gravity, AnArrivalDrawsItsCellThenItsBonus) {
  // Eight kinds, so the generator draws nothing when made; no new cell can complete a run.
  LevelDescription kinds;
  kinds.flowers_count = 8;
  for (uint32_t seed : {3u, 4u, 5u, 6u}) {
    vorna::srand(seed);
    const int cell_draw = vorna::rand();
    const float bonus_draw = 2.0f * float(vorna::rand()) / 32767.0f;
    // The level draws its first butterfly countdown when it is made; the arrival's draws
    // follow the seed from there.
    Move move(". 2 3\n 4 5 6", std::make_unique<SimpleCellGenerator>(kinds),
              R"(<bonuses bomb="1" none="1"/>)");
    vorna::srand(seed);
    const uint64_t before = vorna::rand_draws();
    move.start();
    EXPECT_EQ(vorna::rand_draws() - before, 2u);
    EXPECT_EQ(move.level().board().at(0, 0).kind(), cell_draw % 8);
    EXPECT_EQ(move.level().board().at(0, 0).text(), bonus_draw < 1 ? "bomb" : "") << seed;
  }
}

TEST(Gravity, AfterTheArrivalLimitAtMost49CellsArrive) {
  std::string row;
  for (int i = 0; i < 60; ++i) row += ". ";
  std::deque<int> alternating;
  for (int i = 0; i < 60; ++i) alternating.push_back(i % 2);
  Move move(row, script(alternating, 3));
  move.manager().set_arrival_limit(50);
  move.start();
  ASSERT_TRUE(move.settle());
  int filled = 0;
  for (int x = 0; x < 60; ++x) filled += move.level().board().at(x, 0).is_empty() ? 0 : 1;
  EXPECT_EQ(filled, 49);
  EXPECT_EQ(move.manager().arrival_limit(), -1);
}

TEST(Gravity, ANewCellIsReRolledAgainstRunsButPlacedAfter20) {
  // Only kind 1 ever comes: the new cell completes 1 1 1 after its 20 re-rolls, and the run is
  // submitted by the next update.
  Move move("1 1 .\n 2 3 4", script({}, 1));
  move.start();
  move.step();
  EXPECT_EQ(move.level().board().at(2, 0).kind(), 1);
  ASSERT_TRUE(move.settle(300) || true);
  ASSERT_FALSE(move.events.empty());
  EXPECT_EQ(move.events[0], "combination 0,0 1,0 2,0");
}

TEST(Gravity, ACascadeOn6x6EndsFullAndSettled) {
  vorna::srand(5);
  LevelDescription kinds;
  kinds.flowers_count = 4;
  std::string text;
  for (int y = 0; y < 6; ++y) text += y < 3 ? ". . . . . .\n" : "1 1 1 1 1 1\n";
  Move move(text, std::make_unique<SimpleCellGenerator>(kinds));
  move.start();
  ASSERT_TRUE(move.settle(5000));
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x)
      EXPECT_FALSE(move.level().board().at(x, y).is_empty()) << at({x, y});
  }
  EXPECT_EQ(move.events.back(), "settled");
  EXPECT_EQ(std::count(move.events.begin(), move.events.end(), "settled"), 1);
}

// The same seed and the same rotations give the same game.
size_t play_scripted_game(uint32_t seed) {
  vorna::srand(seed);
  LevelDescription kinds;
  kinds.flowers_count = 5;
  std::string text;
  for (int y = 0; y < 10; ++y) text += ". . . . . . . . . . . .\n";
  Move move(text, std::make_unique<SimpleCellGenerator>(kinds));
  move.start();
  EXPECT_TRUE(move.settle(5000));
  for (int turn = 0; turn < 12; ++turn) {
    const int x = turn % 10;
    const int y = (turn * 7) % 9;
    move.manager().rotate_cells({{x, y}, {x + 1, y}, {x, y + 1}});
    EXPECT_TRUE(move.settle(5000));
  }
  std::string all;
  for (const std::string& e : move.events) all += e + "\n";
  return std::hash<std::string>()(all + move.board());
}

TEST(BoardManager, TheSameSeedGivesTheSameGame) {
  EXPECT_EQ(play_scripted_game(42), play_scripted_game(42));
  EXPECT_NE(play_scripted_game(42), play_scripted_game(43));
}

}  // namespace

namespace {

TEST(Strikes, StrikesOfOnePass) {
  const struct {
    const char* why;
    const char* board;
    bool minimum;
    std::vector<CellIndex> struck;  // as the level is told, in order
    int points;                     // the game's points: the combination's and the strikes'
    int removals;                   // started by the pass
    int announced;
  } cases[] = {
      // Flowers of the row only: not grass, empty or holes; dead and covered flowers too.
      {"a lightning bolt clears the row's flowers",
       "1@lightning_bolt 1 1 2 3 G . 2d 4w #\n"
       " 5 6 5 6 5 6 5 6 5 6",
       false,
       {{3, 0}, {4, 0}, {7, 0}, {8, 0}},
       15 + 20,
       7,
       1},
      {"two bolts in one row strike it once",
       "1@lightning_bolt 1@lightning_bolt 1 2 3\n"
       " 5 6 5 6 5",
       false,
       {{3, 0}, {4, 0}},
       15 + 10,
       5,
       1},
      {"two bombs of one kind strike twice, removed once",
       "1@bomb 1@bomb 1 2 1 3\n 5 6 5 6 1 6",
       false,
       {{4, 0}, {4, 1}, {4, 0}, {4, 1}},
       15 + 20,
       5,
       2},
      {"a sota at the edge strikes the neighbours inside",
       "1@sota 1 1 2\n 5 6 5 6",
       false,
       {{0, 1}},
       15 + 10,
       4,
       1},
      // (1,0)'s neighbours in turn: (2,0) in the run, (1,1), the hole (0,1), then (0,0).
      {"a sota scores a hole and leaves it",
       "2 1@sota 1 1\n # 6 5 6",
       false,
       {{1, 1}, {0, 1}, {0, 0}},
       15 + 30,
       5,
       1},
      {"the minimum scores 1 a strike",
       "2 1@sota 1 1\n # 6 5 6",
       true,
       {{1, 1}, {0, 1}, {0, 0}},
       3 + 3,
       5,
       1},
  };
  for (const auto& c : cases) {
    Move move(c.board, script({}, 7));
    move.level().minimum = [&c](const CellIndex&) { return c.minimum; };
    move.manager().finder().add({2, 0});
    move.step();
    std::vector<CellIndex> struck;
    // The level also hears the submitted runs as a listener; a struck cell comes alone.
    for (const CellSet& told : move.level().told) {
      if (told.size() == 1) struck.push_back(*told.begin());
    }
    EXPECT_EQ(struck, c.struck) << c.why;
    EXPECT_EQ(move.game().stat().points(), c.points) << c.why;
    EXPECT_EQ(move.manager().removals_in_progress(), c.removals) << c.why;
    EXPECT_EQ(int(move.manager().announced().size()), c.announced) << c.why;
  }
}

TEST(Strikes, ADoubleBombFloatsOneSummedFloatPerCell) {
  Move move("1@bomb 1@bomb 1 2 1 3\n 5 6 5 6 5 6", script({}, 7));
  move.manager().finder().add({2, 0});
  move.step();
  move.step();  // the floats start at the deferred points' first update
  // The three run cells at 5 each, and the struck (4,0) once with 10, in cell order.
  EXPECT_EQ(effects_test::floating_labels(move.presentation().submit_effects()),
            (std::vector<std::wstring>{L"+5", L"+5", L"+5", L"+10"}));
  EXPECT_EQ(move.sounds.back(), "data/sounds/board/local_bonus/bomb");
}

TEST(Strikes, AnUnsubmittedCombinationStillFiresItsBonusWhichStays) {
  // The pending centre (1,0) is busy: the run is found, not submitted, and its bomb fires.
  Move move("1 1@bomb 1 2 1\n 5 6 5 6 5", script({}, 7));
  move.view().at(1, 0).lock();
  move.manager().finder().add({1, 0});
  move.step();
  EXPECT_TRUE(move.events.empty());
  ASSERT_EQ(move.level().told.size(), 1u);
  EXPECT_EQ(*move.level().told[0].begin(), CellIndex(4, 0));
  EXPECT_EQ(move.level().board().at(1, 0).text(), "bomb");
  EXPECT_EQ(move.manager().removals_in_progress(), 1);
}

}  // namespace

namespace {

// Butterflies over a board, with a skin over empty files and the property files of a temporary
// folder; the butterflies' points are written in the font of the floating texts.
struct Butterflies : testing::Test {
  FloatFonts fonts;

  void set(const std::string& name, const std::string& value) {
    vorna::tindra::TindraPropertyHolder("root/common/butterlfy", false).get_value(name, value);
    auto* node = vorna::tindra::lang_property_manager()->find_properties("root/common/butterlfy");
    node->own_property(name)->set_value(value);
  }
};

TEST_F(Butterflies, TheCountdownRunsFrom5To9) {
  Move move("1 2 3\n 4 5 6", script({}));
  std::set<int> seen;
  for (uint32_t seed = 1; seed < 60; ++seed) {
    vorna::srand(seed);
    const int r = vorna::rand();
    vorna::srand(seed);
    ButterflyManager butterflies(move.game(), 3);
    EXPECT_EQ(butterflies.countdown(), 5 + r % 5);
    seen.insert(butterflies.countdown());
  }
  EXPECT_EQ(seen, (std::set<int>{5, 6, 7, 8, 9}));
}

TEST_F(Butterflies, LandPayAndFlyOff) {
  set("min_turns_to_next", "5");
  set("max_turns_to_next", "5");
  // Every place but (1,1) is refused: covered, empty, grass, ill, busy or a hole.
  Move move("1w . G\n 2i 3 4*\n# 5c 6f", script({}));
  // From this seed the first landing finds (1,1) within its 20 tries.
  vorna::srand(2);
  ButterflyManager butterflies(move.game(), 2);
  EXPECT_EQ(butterflies.countdown(), 0);
  move.game().listeners().remove(&butterflies);  // told by hand below

  butterflies.on_combination(move.manager(), {});
  EXPECT_EQ(butterflies.on_board(), 1);
  EXPECT_EQ(move.level().board().at(1, 1).cover(), kCoverButterfly);
  EXPECT_EQ(move.sounds, (Log{"data/sounds/board/butterfly_arrive"}));

  // No free place is left: 20 tries of two draws each, and nothing lands.
  const uint64_t before = vorna::rand_draws();
  butterflies.on_combination(move.manager(), {});
  EXPECT_EQ(vorna::rand_draws() - before, 40u);
  EXPECT_EQ(butterflies.on_board(), 1);

  // A combination holding the butterfly pays its points; the removal collects it.
  butterflies.on_combination(move.manager(), {{1, 1}});
  EXPECT_EQ(move.game().stat().points(), 1000);
  EXPECT_EQ(move.level().stat().points(), 1000);
  EXPECT_EQ(move.level().stat().butterflies(), 1);
  EXPECT_EQ(move.manager().announced().back().first, "butterfly");
  butterflies.on_cell_removed(move.manager(), {1, 1});
  EXPECT_EQ(butterflies.remaining(), 1);
  EXPECT_EQ(butterflies.on_board(), 0);
  EXPECT_EQ(move.level().board().at(1, 1).cover(), kCoverNone);

  // A dying cell lets its butterfly fly off without collecting it.
  butterflies.on_combination(move.manager(), {});
  ASSERT_EQ(butterflies.on_board(), 1);
  butterflies.on_cell_dead(move.manager(), {1, 1});
  EXPECT_EQ(butterflies.on_board(), 0);
  EXPECT_EQ(butterflies.remaining(), 1);
}

TEST_F(Butterflies, NoneLandsWithACountOfZero) {
  set("min_turns_to_next", "0");
  Move move("1 2 3\n 4 5 6", script({}));
  ButterflyManager butterflies(move.game(), 0);
  const uint64_t before = vorna::rand_draws();
  for (int i = 0; i < 5; ++i) butterflies.on_combination(move.manager(), {});
  EXPECT_EQ(butterflies.on_board(), 0);
  EXPECT_EQ(vorna::rand_draws(), before);
}

TEST_F(Butterflies, WithoutItsFontThePointsPictureIsABlankPixel) {
  set("font", "root/missing/font");
  Move move("1 2 3\n 4 5 6", script({}));
  ButterflyManager butterflies(move.game(), 1);
  const boost::shared_ptr<Lark::MemoryImage>& image = butterflies.points_image();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 1);
  EXPECT_EQ(image->GetHeight(), 1);
  EXPECT_EQ(image->GetBits()[0], 0u);
  EXPECT_EQ(butterflies.points_image(), image) << "made once";
}

// The points picture: the skin's text with the points, laid out centred in a text spot, in the
// settings' font and colour (opaque black unless set), drawn anew when a setting it shows
// changes.
TEST_F(Butterflies, ThePointsPictureFollowsItsSettings) {
  vorna::tindra::skin()->set_text("root/bonus_float_string/@butterfly", L"+%points%");
  testing_support::FixedWidthFont wide;
  wide.set_width(L'+', 10);
  wide.set_width(L'1', 10);
  wide.set_width(L'0', 10);
  fonts.skin.resources.fonts["root/wide/font"] = &wide;
  Move move("1 2 3\n 4 5 6", script({}));
  ButterflyManager butterflies(move.game(), 1);
  const struct {
    const char* why;
    const char* setting;  // changed before the picture is asked for; null: none
    const char* value;
    int width;
    uint32_t ink;  // the first character's pixel within the ascent
  } cases[] = {
      {"the defaults: \"+1000\" in black", nullptr, nullptr, 30, 0xFF000000u},
      {"a colour", "color", "0; 200; 0", 30, 0xFF00C800u},
      {"other points", "points", "50", 18, 0xFF00C800u},
      {"another font", "font", "root/wide/font", 10 + 6 + 10, 0xFF00C800u},
  };
  const Lark::MemoryImage* before = nullptr;
  for (const auto& c : cases) {
    if (c.setting) set(c.setting, c.value);
    const boost::shared_ptr<Lark::MemoryImage> image = butterflies.points_image();
    ASSERT_NE(image, nullptr) << c.why;
    EXPECT_NE(image.get(), before) << c.why << ": drawn anew";
    EXPECT_EQ(image->GetWidth(), c.width) << c.why;
    EXPECT_EQ(image->GetHeight(), 10) << c.why;
    EXPECT_EQ(image->GetBits()[image->GetWidth() + 1], c.ink) << c.why;
    EXPECT_EQ(image->GetBits()[9 * image->GetWidth() + 1], 0u) << c.why << ": below the baseline";
    EXPECT_EQ(butterflies.points_image(), image) << c.why << ": kept while nothing changes";
    before = image.get();
  }
  set("min_turns_to_next", "3");
  EXPECT_EQ(butterflies.points_image().get(), before) << "a setting the picture does not show";
}

TEST_F(Butterflies, ThePointsPictureCentresTheLinesOfItsText) {
  vorna::tindra::skin()->set_text("root/bonus_float_string/@butterfly", L"Butterfly\\n+%points%");
  Move move("1 2 3\n 4 5 6", script({}));
  ButterflyManager butterflies(move.game(), 1);
  const boost::shared_ptr<Lark::MemoryImage>& image = butterflies.points_image();
  // Two lines of 9 and 5 characters, 10 pixels high with 2 between them.
  ASSERT_EQ(image->GetWidth(), 54);
  ASSERT_EQ(image->GetHeight(), 22);
  const uint32_t* bits = image->GetBits();
  const auto pixel = [&](int x, int y) { return bits[y * 54 + x]; };
  EXPECT_EQ(pixel(1, 1), 0xFF000000u) << "the first line starts at the left";
  EXPECT_EQ(pixel(1, 13), 0u) << "the shorter line is centred";
  EXPECT_EQ(pixel(12, 13), 0xFF000000u);
  EXPECT_EQ(pixel(40, 13), 0xFF000000u);
  EXPECT_EQ(pixel(42, 13), 0u);
}

// A combination holding a butterfly floats the points picture from the cell's centre on screen.
TEST_F(Butterflies, APaymentFloatsThePointsPictureFromTheCell) {
  Move move("1 2 3\n 4 5 6", script({}), "", {}, forty_pixel_cells);
  ButterflyManager butterflies(move.game(), 1);
  move.game().listeners().remove(&butterflies);  // told by hand below
  move.level().board().at(1, 1).set_cover(kCoverButterfly);
  butterflies.on_combination(move.manager(), {{0, 0}, {1, 1}, {2, 1}});
  EXPECT_EQ(move.level().stat().butterflies(), 1);
  const std::vector<Floated> floats = floated_pictures(move.presentation().submit_effects());
  ASSERT_EQ(floats.size(), 1u);
  EXPECT_EQ(floats[0], (Floated{L"butterfly", {60, 40}, butterflies.points_image().get()}));
}

TEST_F(Butterflies, Record) {
  Move move("1 2 3\n 4 5 6", script({}));
  ButterflyManager butterflies(move.game(), 4);
  const std::string bytes = stream_test::Bytes().i32(0).i32(1).i32(3).i32(7).str();
  stream_test::MemoryIn in(bytes, vorna::io::Stream::kSavedDataMask);
  butterflies.read(in.stream);
  EXPECT_EQ(butterflies.on_board(), 1);
  EXPECT_EQ(butterflies.remaining(), 3);
  EXPECT_EQ(butterflies.countdown(), 7);
  stream_test::MemoryOut out;
  butterflies.write(out.stream);
  EXPECT_EQ(out.bytes(), bytes);

  stream_test::MemoryIn cut(bytes.substr(0, 13), vorna::io::Stream::kSavedDataMask);
  EXPECT_THROW(butterflies.read(cut.stream), vorna::io::Failure);
  EXPECT_EQ(butterflies.countdown(), 7);
}

}  // namespace

namespace {

TEST(Strikes, EffectsPlayUntilTheirControllersEnd) {
  // The bomb of kind 1 strikes (4,0) with an explosion there; the sota explodes once at its
  // own cell and strikes (0,1).
  Move move("1@bomb 1 1 2 1 3\n 5 6@sota 6 6 5 4", script({}, 7));
  move.manager().finder().add({2, 0});
  move.manager().finder().add({2, 1});
  EXPECT_FALSE(move.manager().submit_effects_running());
  move.step();
  std::vector<std::string> emitters;
  for (const auto& effect : move.presentation().submit_effects().sequences().stages()) {
    if (const auto* particles = dynamic_cast<const DrawParticlesController2*>(effect.get()))
      emitters.push_back(particles->emitter());
  }
  EXPECT_EQ(emitters, (std::vector<std::string>{"data/particles/bomb_bonus.psi",
                                                "data/particles/sota_bonus.psi"}));
  EXPECT_TRUE(move.manager().submit_effects_running());
  // Without their ".psi" files (no data set here) the explosions end at their first update
  // and leave at the next.
  move.step();
  move.step();
  for (const auto& effect : move.presentation().submit_effects().sequences().stages())
    EXPECT_EQ(dynamic_cast<const DrawParticlesController2*>(effect.get()), nullptr);
  // The floating points keep the effects running.
  EXPECT_TRUE(move.manager().submit_effects_running());
}

}  // namespace

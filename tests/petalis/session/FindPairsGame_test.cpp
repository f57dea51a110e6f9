// The find-pairs rules: clicks, the opening and closing reports, the look at a mismatch, the
// streak, and the spot, grid and game records.
#include "petalis/session/FindPairsGame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "petalis/board/GameSound.h"
#include "support/vorna/LogCapture.h"
#include "vorna/stream_bytes_fixture.h"

namespace vorna::petalis {
namespace {

using stream_test::Bytes;
using stream_test::MemoryIn;
using stream_test::MemoryOut;
using Lines = std::vector<std::string>;

// A row of spots with the given kinds, the game over it, and a control that records what the
// game asks of it (and the sounds) in one trace. Spots are named by their index.
class FindPairsTest : public ::testing::Test {
 protected:
  explicit FindPairsTest(const std::vector<int>& kinds = {0, 1, 0, 1}) : game_(&grid_) {
    previous_sounds_ = set_game_sound_player([this](const std::string& name) {
      trace_.push_back("sound " + name.substr(name.rfind('/') + 1));
    });
    reset(kinds);
  }
  // A new row of spots of the kinds and a new game over it, with the recording callbacks.
  void reset(const std::vector<int>& kinds) {
    grid_.init(int(kinds.size()), 1);
    for (size_t i = 0; i < kinds.size(); ++i) grid_.at(int(i), 0).kind = kinds[i];
    game_ = FindPairsGame(&grid_);
    game_.set_open_callback([this](FindPairsSpot* s) { trace_.push_back("open " + name(s)); });
    game_.set_close_callback([this](FindPairsSpot* s) { trace_.push_back("close " + name(s)); });
    game_.set_submit_callback([this](FindPairsSpot* s) {
      trace_.push_back("submit " + name(s) + " streak " + std::to_string(game_.streak()));
    });
    trace_.clear();
  }
  ~FindPairsTest() override { set_game_sound_player(previous_sounds_); }

  std::string name(const FindPairsSpot* spot) const { return std::to_string(grid_.index_of(spot)); }
  FindPairsSpot* spot(int index) { return &grid_.at(index, 0); }

  // Runs steps separated by blanks: "c2" clicks spot 2, "o2" reports its opening done, "x2" its
  // closing done, "u0.25" advances the game by 0.25 s.
  void run(const std::string& steps) {
    std::istringstream in(steps);
    for (std::string step; in >> step;) {
      const std::string arg = step.substr(1);
      switch (step[0]) {
        case 'c': game_.click(spot(std::stoi(arg))); break;
        case 'o': game_.open_done(spot(std::stoi(arg))); break;
        case 'x': game_.close_done(spot(std::stoi(arg))); break;
        case 'u': game_.update(std::stof(arg)); break;
        default: FAIL() << "unknown step " << step;
      }
    }
  }

  // One letter a spot: F found, o opening, c closing, W shown as a mismatch, O open, . closed.
  std::string snapshot() const {
    std::string out;
    for (const FindPairsSpotPtr& s : grid_.spots()) {
      FindPairsSpot* p = s.get();
      out += game_.found().count(p)     ? 'F'
             : game_.opening().count(p) ? 'o'
             : game_.closing().count(p) ? 'c'
             : game_.wrong().count(p)   ? 'W'
             : p->state == 1            ? 'O'
                                        : '.';
    }
    return out;
  }

  FindPairsSpotGrid grid_;
  FindPairsGame game_;
  Lines trace_;
  GameSoundPlayer previous_sounds_;
};

TEST_F(FindPairsTest, TriesFollowTheSpotStates) {
  struct Case {
    const char* steps;
    const char* spots;
    Lines trace;  // of the last step group (after the "|")
    int streak;
  };
  const Case cases[] = {
      // A click starts the opening; the report makes the spot open.
      {"| c0", "o...", {"open 0", "sound open_spot"}, 0},
      {"c0 | o0", "O...", {}, 0},
      // The only open spot clicked again closes and counts as no pair.
      {"c0 o0 | c0", "c...", {"close 0", "sound close_spot"}, 0},
      {"c0 o0 c0 | x0", "....", {}, 0},
      // A second spot while the first is still opening, or the opening spot itself: nothing.
      {"c0 | c2 c0", "o...", {}, 0},
      {"c0 o0 | c2", "O.o.", {"open 2", "sound open_spot"}, 0},
      // Nothing while the second is opening, not even closing the first.
      {"c0 o0 c2 | c0 c1", "O.o.", {}, 0},
      // A matching pair is found when the later one has opened.
      {"c0 o0 c2 | o2",
       "F.F.",
       {"submit 0 streak 0", "submit 2 streak 0", "sound submit_spots"},
       1},
      // A mismatch is shown for 0.5 s, then both close together; clicks meanwhile do nothing.
      {"c0 o0 c1 | o1", "WW..", {}, 0},
      {"c0 o0 c1 o1 | c2 c3 c0 u0.25 u0.2", "WW..", {}, 0},
      {"c0 o0 c1 o1 u0.25 u0.2 | u0.05",
       "cc..",
       {"close 0", "sound close_spot", "close 1", "sound close_spot"},
       0},
      {"c0 o0 c1 o1 u0.5 x0 | c2", ".c..", {}, 0},
      {"c0 o0 c1 o1 u0.5 x0 x1 | c2", "..o.", {"open 2", "sound open_spot"}, 0},
      // Found spots take no more clicks.
      {"c0 o0 c2 o2 | c0 c2", "F.F.", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    reset({0, 1, 0, 1});
    const std::string steps = c.steps;
    const size_t bar = steps.find('|');
    run(steps.substr(0, bar));
    trace_.clear();
    run(steps.substr(bar + 1));
    EXPECT_EQ(snapshot(), c.spots);
    EXPECT_EQ(trace_, c.trace);
    EXPECT_EQ(game_.streak(), c.streak);
  }
}

TEST_F(FindPairsTest, ATryEndsWithNothingLeftOver) {
  run("c0 o0 c1 o1");
  EXPECT_FLOAT_EQ(game_.timer(), 0.5f);
  EXPECT_EQ(game_.first(), spot(0));
  EXPECT_EQ(game_.second(), spot(1));
  run("u0.6");
  EXPECT_EQ(game_.timer(), 0.0f);
  run("x1 x0");
  EXPECT_EQ(game_.first(), nullptr);
  EXPECT_EQ(game_.second(), nullptr);
  EXPECT_TRUE(game_.wrong().empty());
  EXPECT_TRUE(game_.closing().empty());
  EXPECT_EQ(snapshot(), "....");
}

class FindPairsStreakTest : public FindPairsTest {
 protected:
  FindPairsStreakTest() : FindPairsTest({0, 0, 1, 1, 2, 2, 3, 3}) {}
};

TEST_F(FindPairsStreakTest, PairsAreScoredWithThePairsFoundInARowBeforeThem) {
  // Found, found, a mismatch, found, found.
  run("c0 o0 c1 o1 c2 o2 c3 o3 c4 o4 c6 o6 u0.5 x4 x6 c5 o5 c4 o4 c6 o6 c7 o7");
  Lines scored;
  for (const std::string& line : trace_)
    if (line.rfind("submit", 0) == 0) scored.push_back(line);
  EXPECT_EQ(scored, (Lines{"submit 0 streak 0", "submit 1 streak 0", "submit 2 streak 1",
                           "submit 3 streak 1", "submit 5 streak 0", "submit 4 streak 0",
                           "submit 6 streak 1", "submit 7 streak 1"}));
  EXPECT_EQ(game_.streak(), 2);
  EXPECT_TRUE(game_.all_found());
}

TEST(FindPairsGame, AllFoundNeedsEverySpotAndClicksNeedEveryCallback) {
  FindPairsSpotGrid odd;
  odd.init(3, 1);
  for (int i = 0; i < 3; ++i) odd.at(i, 0).kind = 0;
  FindPairsGame game(&odd);
  int opened = 0;
  game.set_open_callback([&](FindPairsSpot*) { ++opened; });
  game.set_close_callback([](FindPairsSpot*) {});
  // Without the submit callback nothing starts.
  game.click(&odd.at(0, 0));
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(game.first(), nullptr);
  game.set_submit_callback([](FindPairsSpot*) {});
  for (FindPairsSpot* s : {&odd.at(0, 0), &odd.at(1, 0)}) {
    game.click(s);
    game.open_done(s);
  }
  EXPECT_EQ(game.found().size(), 2u);
  EXPECT_FALSE(game.all_found()) << "the third spot has no partner";
  game.click(&odd.at(2, 0));
  game.open_done(&odd.at(2, 0));
  EXPECT_FALSE(game.all_found());
}

TEST(FindPairsSpotGrid, SpotsByIndexWithoutCheckingTheColumn) {
  FindPairsSpotGrid grid;
  grid.init(3, 2);
  EXPECT_EQ(grid.spots().size(), 6u);
  EXPECT_EQ(grid.at(2, 1).kind, FindPairsSpot::kNoKind);
  EXPECT_EQ(grid.at(2, 1).state, FindPairsSpot::kClosed);
  EXPECT_EQ(&grid.at(3, 0), &grid.at(0, 1)) << "x past the width reaches the next row";
  for (const auto& [x, y] : {std::pair{0, 2}, {-1, 0}, {3, 1}, {0, -1}})
    EXPECT_THROW(grid.at(x, y), std::out_of_range) << x << "," << y;
  grid.init(0, 0);
  EXPECT_THROW(grid.at(0, 0), std::out_of_range);
}

// ---------------------------------------------------------------------------------------------
// Records

Bytes spot_record(int kind, int state) { return Bytes().i32(0).i32(kind).i32(state); }

Bytes positions(const std::vector<std::pair<int, int>>& list) {
  Bytes b;
  b.i32(int64_t(list.size()));
  for (const auto& [x, y] : list) b.i32(0).i32(x).i32(y);
  return b;
}

TEST_F(FindPairsTest, RecordsAreTheGoldenBytes) {
  // A found pair and a mismatch being shown.
  run("c0 o0 c2 o2 c1 o1 c3");
  grid_.at(3, 0).kind = 2;
  run("o3");
  MemoryOut out;
  grid_.write(out.stream);
  game_.write(out.stream);
  const Bytes expected = Bytes()
                             .i32(0)
                             .i32(4)
                             .i32(1)
                             .i32(4)
                             .append(spot_record(0, 1))
                             .append(spot_record(1, 1))
                             .append(spot_record(0, 1))
                             .append(spot_record(2, 1))
                             .i32(0)
                             .i32(0)  // the streak, ended by the mismatch
                             .i32(0)
                             .append(positions({{1, 0}, {3, 0}}))
                             .append(positions({{0, 0}, {2, 0}}));
  EXPECT_EQ(out.bytes(), expected.str());
}

TEST_F(FindPairsTest, ALoadedGameHasItsPairsFoundAndEveryOtherSpotClosed) {
  struct Case {
    const char* steps;  // before the save
    const char* loaded;
    int streak;
  };
  const Case cases[] = {
      {"c0 o0 c2 o2", "F.F.", 1},
      {"c0 o0 c2 o2 c1", "F.F.", 1},        // an opening spot is closed in its record
      {"c0 o0 c2 o2 c1 o1", "F.F.", 1},     // the open first spot comes back closed
      {"c0 o0 c2 o2 c1 o1 c1", "F.F.", 1},  // so does one still closing
      {"c1 o1 c0 o0", "....", 0},           // a mismatch being shown
      {"c1 o1 c0 o0 u0.5", "....", 0},      // and closing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    reset({0, 1, 0, 1});
    run(c.steps);
    // The level writes the grid and then the game; reading makes new spots.
    MemoryOut out;
    grid_.write(out.stream);
    game_.write(out.stream);
    FindPairsSpotGrid loaded_grid;
    FindPairsGame loaded(&loaded_grid);
    MemoryIn in(out.bytes(), io::Stream::kSavedDataMask);
    loaded_grid.read(in.stream);
    loaded.read(in.stream);
    ASSERT_TRUE(in.stream.ok());
    std::string spots;
    for (const FindPairsSpotPtr& s : loaded_grid.spots())
      spots += loaded.found().count(s.get()) ? 'F' : s->state == 1 ? 'O' : '.';
    EXPECT_EQ(spots, c.loaded);
    EXPECT_EQ(loaded.streak(), c.streak);
    EXPECT_EQ(loaded.first(), nullptr);
    EXPECT_EQ(loaded.timer(), 0.0f);
  }
}

TEST(FindPairsRecords, DamagedRecordsFailAndChangeNothing) {
  const Bytes two_spots = Bytes().append(spot_record(0, 0)).append(spot_record(0, 1));
  struct Case {
    const char* what;
    Bytes grid;
    Bytes game;  // read alone when there is no grid record
  };
  const Bytes sound_grid = Bytes().i32(0).i32(2).i32(1).i32(2).append(two_spots);
  const Bytes sound_game =
      Bytes().i32(0).i32(3).i32(0).append(positions({})).append(positions({{0, 0}, {1, 0}}));
  const Case cases[] = {
      {"count other than the size",
       Bytes().i32(0).i32(2).i32(1).i32(1).append(spot_record(0, 0)),
       {}},
      {"negative size", Bytes().i32(0).i32(-2).i32(-1).i32(2).append(two_spots), {}},
      {"count beyond the data", Bytes().i32(0).i32(1000).i32(1000).i32(1000000), {}},
      {"kind 9",
       Bytes().i32(0).i32(2).i32(1).i32(2).append(spot_record(9, 0)).append(spot_record(0, 0)),
       {}},
      {"kind -1", Bytes().i32(0).i32(1).i32(1).i32(1).append(spot_record(-1, 0)), {}},
      {"state 2", Bytes().i32(0).i32(1).i32(1).i32(1).append(spot_record(0, 2)), {}},
      {"short spot", Bytes().i32(0).i32(1).i32(1).i32(1).i32(0).i32(0), {}},
      {"found spot right of the grid",
       {},
       Bytes().i32(0).i32(0).i32(0).append(positions({})).append(positions({{2, 0}}))},
      {"open spot above the grid",
       {},
       Bytes().i32(0).i32(0).i32(0).append(positions({{0, -1}})).append(positions({}))},
      {"negative set count", {}, Bytes().i32(0).i32(0).i32(0).i32(-3)},
      {"set count beyond the data", {}, Bytes().i32(0).i32(0).i32(0).i32(0).i32(5000000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::LogCapture log;
    // A grid and game with a found pair and a streak, which a failed read must keep.
    FindPairsSpotGrid grid;
    FindPairsGame game(&grid);
    {
      MemoryIn in(Bytes().append(sound_grid).append(sound_game).str());
      grid.read(in.stream);
      game.read(in.stream);
      ASSERT_TRUE(in.stream.ok());
    }
    const std::vector<FindPairsSpotPtr> spots = grid.spots();
    MemoryIn in(Bytes().append(c.grid).append(c.game).str());
    if (c.grid.size() > 0) grid.read(in.stream);
    if (in.stream.ok()) game.read(in.stream);
    EXPECT_FALSE(in.stream.ok());
    EXPECT_EQ(grid.spots(), spots);
    EXPECT_EQ(grid.width(), 2);
    EXPECT_EQ(grid.at(1, 0).state, 1);
    EXPECT_EQ(game.found().size(), 2u);
    EXPECT_EQ(game.streak(), 3);
  }
  // The mask turns a damaged record into the stream's failure.
  MemoryIn in(Bytes().i32(0).i32(1).i32(1).i32(1).append(spot_record(8, 5)).str(),
              io::Stream::kSavedDataMask);
  FindPairsSpotGrid grid;
  EXPECT_THROW(grid.read(in.stream), io::Failure);
}

}  // namespace
}  // namespace vorna::petalis

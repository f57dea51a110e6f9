// Headless play speed of the level kinds: a scripted player on 12 x 10 web, weed and fairy
// levels (turning groups that make runs, through cleared covers first), on a 12 x 10 puzzle, on a
// 12 x 10 shooting level and on a 6 x 4 find-pairs level, in simulated seconds per real second
// (the "sim_seconds" rate).
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "petalis/board/BoardManager.h"
#include "petalis/board/LevelData.h"
#include "petalis/controls/GameControls.h"
#include "petalis/effects/ArriveCellForShootController.h"
#include "petalis/session/ClearingLevels.h"
#include "petalis/session/FindPairsLevel.h"
#include "petalis/session/GamePaths.h"
#include "petalis/session/GameState.h"
#include "petalis/session/PuzzleLevel.h"
#include "petalis/session/ShootFlowersLevel.h"
#include "petalis/view/CellSelector.h"
#include "petalis/view/CellSkin.h"
#include "platform/Folders.h"
#include "support/petalis/session/RunBot.h"
#include "vorna/Random.h"

namespace {

using namespace vorna::petalis;

constexpr float kStep = 0.02f;

// A level file with the levels, written once into the temp folder. The fairy's board has
// eight bewitched places on its second row; the puzzle's picture holds six kinds in diagonal
// stripes.
void use_level_file() {
  static const bool written = [] {
    std::string cells;
    std::string fairy;
    std::string picture;
    for (int i = 0; i < 120; ++i) {
      const std::string sep = i ? ";" : "";
      cells += sep + "1";
      fairy += sep + (i >= 14 && i < 22 ? "3" : "1");
      picture += sep + std::to_string((i % 12 + i / 12) % 6 + 1);
    }
    const std::string text = R"(<root><boards><b width="12" height="10" cells=")" + cells +
                             R"(" position="100,50" dimensions="600,500"/>
    <f width="12" height="10" cells=")" +
                             fairy + R"(" position="100,50" dimensions="600,500"/></boards>
  <puzzle_maps><m width="12" height="10" cells=")" +
                             picture + R"("/></puzzle_maps>
  <puzzle_points><group_1 points="1000" turns="100"/></puzzle_points>
  <adventure board="b" flowers_count="6" mode="gather_flowers" count="20">
    <bench><l mode="shoot_flowers" shoot="6" count="20" time="100000"/>
           <l mode="find_pairs" board_dim="6,4"/>
           <l mode="clear_web" percent="0.1"/><l mode="clear_weed" percent="0.1"/>
           <l mode="fairy" board="f" time="100000"/>
           <l mode="puzzle" puzzle_map="m"/></bench>
  </adventure></root>)";
    const std::string path = platform::temp_folder() + "/petalis-bench-level-kinds.xml";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fputs(text.c_str(), out);
    std::fclose(out);
    set_levels_xml_path(path);
    return true;
  }();
  (void)written;
}

void BM_ShootFlowersPlay(benchmark::State& state) {
  use_level_file();
  double simulated = 0;
  for (auto _ : state) {
    vorna::srand(7);
    GameState game("adventure");
    game.start_level("bench", 0);
    auto& level = dynamic_cast<ShootFlowersLevel&>(*game.current_level());
    GameControl parent;
    level.create_controls(parent);
    level.skin().set_cell_geometry({40, 40}, {0, 0});
    level.board_arrive();
    ArriveCellForShootController* arrival = level.board_control()->get_arrival_controller();
    int frames = 0;
    while (!level.is_goal_reached() && frames < 100000) {
      if (frames % 5 == 0) {
        auto kind = level.gathered().begin();
        std::advance(kind, vorna::rand() % int(level.gathered().size()));
        arrival->add_flower(boost::make_shared<Cell>(CellType(kind->first), kStateNormal),
                            {40, 40});
        level.board_control()->shoot({50, 50});
      }
      game.update(kStep);
      ++frames;
    }
    if (!level.is_goal_reached()) state.SkipWithError("the shooting level was not won");
    simulated += frames * double(kStep);
    level.release_controls();
  }
  state.counters["sim_seconds"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShootFlowersPlay)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindPairsPlay(benchmark::State& state) {
  use_level_file();
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(platform::temp_folder());
  double simulated = 0;
  for (auto _ : state) {
    vorna::srand(7);
    GameState game("adventure");
    game.start_level("bench", 1);
    auto& level = dynamic_cast<FindPairsLevel&>(*game.current_level());
    GameControl parent;
    level.create_controls(parent);
    level.board_arrive();
    // The player remembers every spot: it turns the first face-down one, then its partner.
    int frames = 0;
    FindPairsSpot* last = nullptr;
    for (; !level.is_goal_reached() && frames < 100000; ++frames) {
      if (frames % 25 == 0) {
        FindPairsSpot* next = nullptr;
        for (const auto& spot : level.grid().spots())
          if (spot->state == FindPairsSpot::kClosed && spot.get() != last &&
              (!last || spot->kind == last->kind)) {
            next = spot.get();
            break;
          }
        if (next) level.game().click(next);
        last = last ? nullptr : next;
      }
      game.update(kStep);
    }
    if (!level.is_goal_reached()) state.SkipWithError("the find-pairs level was not won");
    simulated += frames * double(kStep);
    level.release_controls();
  }
  std::filesystem::current_path(previous);
  state.counters["sim_seconds"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FindPairsPlay)->Unit(benchmark::kMillisecond)->UseRealTime();

// Levels 2 to 4 of the file: web, weed and fairy. The player waits for a still board and the
// end of the flights before each turn; the time it takes to choose is left out.
void BM_ClearingPlay(benchmark::State& state) {
  use_level_file();
  double simulated = 0;
  int turns = 0;
  for (auto _ : state) {
    vorna::srand(7);
    GameState game("adventure");
    game.start_level("bench", int(state.range(0)));
    auto& level = dynamic_cast<ClearingLevel&>(*game.current_level());
    GameControl parent;
    FlyFlowersEffectLayer layer;
    level.create_controls(parent);
    level.create_visualizers(layer);
    level.board_arrive();
    BoardManager& manager = *level.board_manager();
    auto covered = [](const Cell& cell) { return cell.cover() != kCoverNone; };
    int frames = 0;
    bool stuck = false;
    for (; !level.is_goal_reached() && !stuck && frames < 200000; ++frames) {
      if (!level.board_sliding_in() && manager.is_settled() &&
          level.gather_effect()->flights().empty()) {
        // The player's search is not the game's time.
        state.PauseTiming();
        stuck = !testing_support::play_a_run_turn(level, covered) &&
                !testing_support::play_any_turn(level);
        state.ResumeTiming();
        turns += stuck ? 0 : 1;
      }
      game.update(kStep);
    }
    if (!level.is_goal_reached()) state.SkipWithError("the clearing level was not won");
    simulated += frames * double(kStep);
    level.release_controls();
  }
  state.counters["sim_seconds"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
  state.counters["turns"] = benchmark::Counter(double(turns), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ClearingPlay)
    ->ArgName("web_weed_fairy")
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Level 5: the puzzle. The board is laid out as the picture and then mixed by 40 turns drawn at
// random; the player turns them back, each when the board is still, and the goal test runs at
// every frame as the game screen asks it.
void BM_PuzzlePlay(benchmark::State& state) {
  use_level_file();
  constexpr int kMixingTurns = 40;
  double simulated = 0;
  for (auto _ : state) {
    vorna::srand(7);
    GameState game("adventure");
    game.start_level("bench", 5);
    auto& level = dynamic_cast<PuzzleLevel&>(*game.current_level());
    GameControl parent;
    level.create_controls(parent);
    level.board_arrive();
    Board& board = level.board();
    const std::vector<int>& picture = level.description().puzzle_map.cells;
    for (int i = 0; i < board.width() * board.height(); ++i)
      board.at(i % board.width(), i / board.width()).set_kind(CellType(picture[size_t(i)] - 1));
    std::vector<CellList> groups;
    level.board_control()->get_selector()->build_candidates(groups);
    std::vector<CellList> undo;
    for (int t = 0; t < kMixingTurns; ++t) {
      CellList cells = groups[size_t(vorna::rand()) % groups.size()];
      const CellType last = board.at(cells.back()).kind();
      for (size_t k = cells.size() - 1; k > 0; --k)
        board.at(cells[k]).set_kind(board.at(cells[k - 1]).kind());
      board.at(cells.front()).set_kind(last);
      std::reverse(cells.begin(), cells.end());
      undo.push_back(cells);
    }
    BoardManager& manager = *level.board_manager();
    int frames = 0;
    bool won = false;
    for (; !won && frames < 100000; ++frames) {
      if (!undo.empty() && !level.board_sliding_in() && manager.is_settled()) {
        manager.rotate_cells(undo.back());
        undo.pop_back();
      }
      game.update(kStep);
      won = level.is_goal_reached();
    }
    if (!won) state.SkipWithError("the puzzle was not solved");
    simulated += frames * double(kStep);
    level.release_controls();
  }
  state.counters["sim_seconds"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PuzzlePlay)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The board's rules at work: the run search with every place pending, the merge of runs into
// combinations, a bomb clearing one kind stepped at 0.01 s until the board settles (time and
// allocations per update), and the set-up of a large board with three kinds, where the most
// re-rolls happen.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>

#include "BenchLevel.h"
#include "petalis/board/BoardIniter.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/CellGenerator.h"
#include "petalis/board/CellRules.h"
#include "petalis/board/LevelData.h"
#include "petalis/board/MatchFinder.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "petalis/view/BoardPresentation.h"
#include "petalis/view/CellSkin.h"
#include "petalis/view/Controller.h"
#include "vorna/Random.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

namespace {
// Out of line: GCC takes an inlined free() of a pointer from the replaced new for a mismatch.
[[gnu::noinline]] void release(void* p) noexcept { std::free(p); }
}  // namespace

// Counts every allocation of the program.
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// The non-throwing form too: the standard library's temporary buffers come from it and go back
// through the replaced delete.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }

namespace {

using namespace vorna::petalis;

LevelDescription plain_level(int width, int height, int kinds) {
  LevelDescription level;
  level.board.width = width;
  level.board.height = height;
  level.board.flags.assign(size_t(width * height), kShapeCell);
  level.flowers_count = kinds;
  return level;
}

void BM_FindEveryPlacePending(benchmark::State& state) {
  const int size = int(state.range(0));
  const int width = size == 12 ? 12 : size;
  const int height = size == 12 ? 10 : size;
  vorna::srand(3);
  LevelDescription level = plain_level(width, height, 5);
  SimpleCellGenerator generator(level);
  Board board;
  SimpleBoardIniter(level, generator).init(board);
  MatchFinder finder(board);
  CellSets runs;
  for (auto _ : state) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) finder.add({x, y});
    }
    benchmark::DoNotOptimize(finder.find(runs));
  }
  state.SetLabel(std::to_string(width) + "x" + std::to_string(height));
}
BENCHMARK(BM_FindEveryPlacePending)->Arg(12)->Arg(30)->UseRealTime();

// The merge of the runs on a board of three random kinds (no re-rolls), where nearly every cell
// lies in a run and the runs chain into large combinations: 12x10, 30x30 and 60x60.
void BM_MergeRunsThreeKinds(benchmark::State& state) {
  const int size = int(state.range(0));
  const int width = size, height = size == 12 ? 10 : size;
  vorna::srand(5);
  Board board;
  board.resize(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) board.at(x, y).set_kind(CellType(vorna::rand() % 3));
  }
  MatchFinder finder(board);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) finder.add({x, y});
  }
  CellSets runs;
  finder.find(runs);
  for (auto _ : state) {
    CellSets merged = runs;
    merge_runs(merged);
    benchmark::DoNotOptimize(merged);
  }
  state.SetLabel(std::to_string(width) + "x" + std::to_string(height) + ", " +
                 std::to_string(runs.size()) + " runs");
}
BENCHMARK(BM_MergeRunsThreeKinds)
    ->Arg(12)
    ->Arg(30)
    ->Arg(60)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_BombCascade(benchmark::State& state) {
  const int size = int(state.range(0));
  const int width = size == 12 ? 12 : size;
  const int height = size == 12 ? 10 : size;
  const std::string missing = "/nonexistent/levels.xml";
  double seconds = 0;
  long updates = 0;
  long allocated = 0;
  for (auto _ : state) {
    vorna::srand(11);
    // Six kinds: with four, new runs keep forming on a large board and the cascade seldom ends.
    LevelDescription description = plain_level(width, height, 6);
    GameState game("survival", missing);
    bench_support::BenchSkin skin;
    skin.minimum_scoring = false;
    bench_support::BenchLevel level(game, description, skin);
    game.set_current_level(&level);
    SimpleBoardIniter(description, level.cell_generator()).init(level.board());
    BoardManager manager(level);
    BoardPresentation presentation(manager, level);
    manager.start();
    // A run of three at the top left carrying a bomb.
    const CellType kind = level.board().at(5, 5).kind();
    for (int x = 0; x < 3; ++x) level.board().at(x, 0).set_kind(kind);
    level.board().at(0, 0).set_text("bomb");
    manager.finder().add({0, 0});
    const long before = allocations.load();
    const auto start = std::chrono::steady_clock::now();
    int steps = 0;
    do {
      level.controllers().update(0.01f);
      manager.update();
      ++steps;
    } while ((!manager.is_settled() || !level.controllers().empty()) && steps < 100000);
    const double run =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(run);
    state.counters["combinations"] = manager.chain_count();
    seconds += run;
    allocated += allocations.load() - before;
    updates += steps;
  }
  state.counters["us_per_update"] = updates ? seconds * 1e6 / double(updates) : 0;
  state.counters["allocs_per_update"] = updates ? double(allocated) / double(updates) : 0;
  state.counters["updates"] = double(updates) / double(state.iterations());
  state.SetLabel(std::to_string(width) + "x" + std::to_string(height));
}
// Each iteration is timed from the strike to the settled board, without the set-up.
BENCHMARK(BM_BombCascade)->Arg(12)->Arg(30)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SetUpThreeKinds30x30(benchmark::State& state) {
  LevelDescription level = plain_level(30, 30, 3);
  vorna::srand(7);
  SimpleCellGenerator generator(level);
  Board board;
  long draws = 0;
  for (auto _ : state) {
    const auto before = vorna::rand_draws();
    SimpleBoardIniter(level, generator).init(board);
    draws += long(vorna::rand_draws() - before);
  }
  state.counters["draws"] = double(draws) / double(state.iterations());
}
BENCHMARK(BM_SetUpThreeKinds30x30)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

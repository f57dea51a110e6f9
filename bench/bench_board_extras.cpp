// The board's extras at work: the remaining-move check on boards without a move (every group
// tried through all its turns: 594 simulated steps at 12 x 10 in triangles), in rings and at
// 30 x 30; the places of three large combs on a 30 x 30 board, as the board manager collects
// them on every update with changes; and a whole whirl, time per update and peak memory.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include <boost/make_shared.hpp>

#include "BenchLevel.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/CellGenerator.h"
#include "petalis/board/CellRules.h"
#include "petalis/board/CombsManager.h"
#include "petalis/board/LevelData.h"
#include "petalis/board/NoMoreConnectChecker.h"
#include "petalis/board/Whirl.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "petalis/view/BoardControl.h"
#include "petalis/view/BoardPresentation.h"
#include "petalis/view/CellSelector.h"
#include "petalis/view/CellSkin.h"
#include "vorna/Random.h"

namespace {
std::atomic<long long> live_bytes{0};
}  // namespace

namespace {
void release(void* p) noexcept {
  if (p)
    live_bytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}
}  // namespace

// Counts the bytes the program holds.
void* operator new(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  live_bytes.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
  return p;
}
// The non-throwing form too: the standard library's temporary buffers (stable_sort) come from
// it and go back through the counting delete.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  void* p = std::malloc(size ? size : 1);
  if (p)
    live_bytes.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
  return p;
}
void operator delete(void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }

namespace {

using namespace vorna::petalis;

LevelDescription plain_level(int width, int height, bool rings) {
  LevelDescription level;
  level.board.width = width;
  level.board.height = height;
  level.board.flags.assign(size_t(width * height), kShapeCell);
  level.flowers_count = 8;
  level.large_selection = rings;
  return level;
}

// The skin of a 720 x 480 board at (40, 60) with 60 x 52 cells.
bench_support::BenchSkin bench_skin() {
  bench_support::BenchSkin skin;
  skin.board_position = {40, 60};
  skin.board_size = {720, 480};
  skin.cell_size = {60, 52};
  skin.cell_offset = {0, -8};
  return skin;
}

// A running level of the size with its board manager and board control.
struct Running {
  Running(int width, int height, bool rings)
      : description(plain_level(width, height, rings)),
        game("survival", "/nonexistent/levels.xml"),
        level(game, description, bench_skin()) {
    game.set_current_level(&level);
    manager = std::make_unique<BoardManager>(level);
    presentation = std::make_unique<BoardPresentation>(*manager, level);
    control = std::make_unique<BoardControl>(*manager);
  }
  // Fills the board with kinds a x + b y + c (y mod 2) mod 8; true when no turn makes a run.
  bool deal_without_move(int a, int b, int c) {
    Board& board = level.board();
    for (int y = 0; y < board.height(); ++y)
      for (int x = 0; x < board.width(); ++x)
        board.at(x, y) = Cell((a * x + b * y + c * (y % 2)) % 8);
    return !manager->move_checker().has_move(*manager);
  }
  LevelDescription description;
  GameState game;
  bench_support::BenchLevel level;
  std::unique_ptr<BoardManager> manager;
  std::unique_ptr<BoardPresentation> presentation;
  std::unique_ptr<BoardControl> control;
};

void BM_RemainingMoveCheckWithoutAMove(benchmark::State& state) {
  const int width = int(state.range(0));
  const int height = int(state.range(1));
  const bool rings = state.range(2) != 0;
  Running running(width, height, rings);
  running.presentation->set_control(running.control.get());
  running.manager->start();
  bool dealt = false;
  for (int a = 1; a < 8 && !dealt; ++a)
    for (int b = 1; b < 8 && !dealt; ++b)
      for (int c = 0; c < 8 && !dealt; ++c) dealt = running.deal_without_move(a, b, c);
  if (!dealt) {
    state.SkipWithError("no board without a move");
    return;
  }
  size_t steps = 0;
  for (const CellList& cells : running.manager->move_checker().candidates()) steps += cells.size();
  for (auto _ : state)
    benchmark::DoNotOptimize(running.manager->move_checker().has_move(*running.manager));
  state.counters["simulated_steps"] = double(steps);
  state.SetLabel(std::to_string(width) + "x" + std::to_string(height) + (rings ? " rings" : ""));
}
BENCHMARK(BM_RemainingMoveCheckWithoutAMove)
    ->Args({12, 10, 0})
    ->Args({12, 10, 1})
    ->Args({30, 30, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_CollectPlacesThreeLargeCombs30x30(benchmark::State& state) {
  Running running(30, 30, false);
  vorna::srand(5);
  Board& board = running.level.board();
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) board.at(x, y) = Cell(vorna::rand() % 3);
  CombsManager combs(running.game.listeners(), 3);
  combs.add(boost::make_shared<LargeComb>(0, 1, 2, nullptr));
  combs.add(boost::make_shared<LargeComb>(1, 1, 0, nullptr));
  combs.add(boost::make_shared<LargeComb>(2, 0, 1, nullptr));
  std::vector<CombPlace> places;
  for (auto _ : state) {
    combs.collect_places(running.manager->places(), places);
    benchmark::DoNotOptimize(places.data());
  }
  state.counters["places"] = double(places.size());
}
BENCHMARK(BM_CollectPlacesThreeLargeCombs30x30)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A path image: `n` pixels valued 1..n along a line of the slope.
void draw_path(Lark::MemoryImage& image, int w, int h, int n, int dy) {
  image.Create(w, h);
  uint32_t* bits = image.GetBits();
  for (int i = 0; i < n; ++i)
    bits[(i * dy / n) * w + i * (w - 1) / n] = 0xFF000000u | uint32_t(i + 1);
}

void BM_WholeWhirl(benchmark::State& state) {
  Lark::MemoryImage star_path, walk_path, star;
  draw_path(star_path, 60, 20, 40, 19);
  draw_path(walk_path, 300, 200, 250, 199);
  star.Create(128, 16);
  star.mNumCols = 8;
  const WhirlArt art{&star_path, &walk_path, &star, 0.6f, false};
  double seconds = 0;
  long updates = 0;
  long long peak = 0;
  size_t peak_stars = 0;
  for (auto _ : state) {
    Running running(12, 10, false);
    running.presentation->set_control(running.control.get());
    running.manager->start();
    Whirl whirl(running.level, art);
    whirl.attach(running.manager.get());
    vorna::srand(9);
    const long long before = live_bytes.load();
    const auto start = std::chrono::steady_clock::now();
    whirl.start({300, 250});
    int steps = 0;
    while (whirl.active() && steps < 100000) {
      whirl.update(0.01f);
      ++steps;
      peak = std::max(peak, live_bytes.load() - before);
      peak_stars = std::max(peak_stars, whirl.stars().size());
    }
    const double run =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(run);
    seconds += run;
    updates += steps;
  }
  state.counters["us_per_update"] = updates ? seconds * 1e6 / double(updates) : 0;
  state.counters["updates"] = double(updates) / double(state.iterations());
  state.counters["peak_kib"] = double(peak) / 1024;
  state.counters["peak_stars"] = double(peak_stars);
}
// Each iteration is timed from the start of the whirl to its end, without the level's set-up.
BENCHMARK(BM_WholeWhirl)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

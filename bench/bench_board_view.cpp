// One frame of a running 12 x 10 level in software: the level's controllers, the board manager
// and the board control updated by 1/60 s, then the board control drawn into an 800 x 600
// memory image, while a turn is always in flight (three cells sliding at fractional positions).
// Beside it, pixman compositing the same blits: the 117 resting cells OVER at their places and
// the three sliding ones through a bilinear translation, from premultiplied copies of the same
// pictures onto an 800 x 600 destination. Rates are frames per real second.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <memory>
#include <vector>

#include "BenchLevel.h"
#include "ReferenceTable.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/board/BoardManager.h"
#include "petalis/session/GameState.h"
#include "petalis/view/BoardControl.h"
#include "petalis/view/BoardPresentation.h"
#include "petalis/view/CellSkin.h"
#include "petalis/view/CellView.h"
#include "petalis/view/Controller.h"
#include "vorna/Random.h"

namespace {

using namespace vorna::petalis;

constexpr int kWidth = 12, kHeight = 10, kCell = 52;
constexpr float kFrame = 1.0f / 60;

// A flower: a disc of the colour with a one-pixel soft rim, transparent around it.
std::vector<uint32_t> flower_pixels(uint32_t rgb) {
  std::vector<uint32_t> bits(size_t(kCell) * kCell);
  for (int y = 0; y < kCell; ++y)
    for (int x = 0; x < kCell; ++x) {
      const int dx = 2 * x + 1 - kCell, dy = 2 * y + 1 - kCell;
      const int d2 = dx * dx + dy * dy, r = kCell - 4;
      const uint32_t alpha = d2 <= (r - 2) * (r - 2) ? 255 : d2 <= r * r ? 128 : 0;
      bits[size_t(y * kCell + x)] = alpha == 0 ? 0 : alpha << 24 | rgb;
    }
  return bits;
}

LevelDescription level_of_size() {
  LevelDescription level;
  level.board.width = kWidth;
  level.board.height = kHeight;
  level.board.flags.assign(size_t(kWidth * kHeight), kShapeCell);
  level.flowers_count = 8;
  return level;
}

bench_support::BenchSkin skin_of_size() {
  bench_support::BenchSkin skin;
  skin.board_position = {40, 60};
  skin.board_size = {720, 480};
  skin.cell_size = {kCell, kCell};
  skin.cell_offset = {-2, -10};
  return skin;
}

// The running level with its pictures and a board without runs.
struct Running {
  Running()
      : description(level_of_size()),
        game("survival", "/nonexistent/levels.xml"),
        level(game, description, skin_of_size()) {
    const uint32_t colours[8] = {0xE04040, 0x40C040, 0xE0A030, 0xA040E0,
                                 0x40C0C0, 0xE060A0, 0x909090, 0xC0C040};
    for (int kind = 0; kind < 8; ++kind) {
      const std::vector<uint32_t> bits = flower_pixels(colours[kind]);
      flowers[size_t(kind)].SetBits(bits.data(), kCell, kCell);
      level.skin().set_image(CellType(kind), kStateNormal, &flowers[size_t(kind)]);
    }
    game.set_current_level(&level);
    Board& board = level.board();
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        board.at(x, y) = Cell(CellType((x + 3 * y + 5 * (y % 2)) % 8));
    manager = std::make_unique<BoardManager>(level);
    presentation = std::make_unique<BoardPresentation>(*manager, level);
    control = std::make_unique<BoardControl>(*manager);
    presentation->set_control(control.get());
    manager->start();
    screen.Create(800, 600);
    screen.Clear();
  }
  // A turn of three cells whose kinds make no run, started again whenever the last one ended.
  void keep_a_turn_in_flight() {
    if (manager->rotations_in_progress() == 0) manager->rotate_cells({{5, 4}, {6, 4}, {5, 5}});
  }
  void frame() {
    keep_a_turn_in_flight();
    level.controllers().update(kFrame);
    manager->update();
    control->update(kFrame);
    Lark::Graphics g(&screen);
    g.Translate(40, 60);
    control->draw(g);
  }

  LevelDescription description;
  GameState game;
  bench_support::BenchLevel level;
  Lark::MemoryImage flowers[8];
  std::unique_ptr<BoardManager> manager;
  std::unique_ptr<BoardPresentation> presentation;
  std::unique_ptr<BoardControl> control;
  Lark::MemoryImage screen;
};

void BM_BoardFrame12x10(benchmark::State& state) {
  Running running;
  for (int i = 0; i < 3; ++i) running.frame();
  for (auto _ : state) running.frame();
  state.SetItemsProcessed(state.iterations());
  state.counters["frame_us"] = benchmark::Counter(
      double(state.iterations()) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BoardFrame12x10)->UseRealTime()->Unit(benchmark::kMicrosecond);

// pixman: the same 120 blits of the same pictures, premultiplied, onto an 800 x 600 screen.
void BM_PixmanBoardBlits12x10(benchmark::State& state) {
  Running running;
  std::vector<std::vector<uint32_t>> premultiplied;
  std::vector<pixman_image_t*> sources;
  for (Lark::MemoryImage& flower : running.flowers) {
    std::vector<uint32_t> bits(flower.GetBits(), flower.GetBits() + kCell * kCell);
    for (uint32_t& p : bits) {
      const uint32_t a = p >> 24;
      auto mul = [&](int shift) { return ((p >> shift & 0xFF) * a / 255) << shift; };
      p = (a << 24) | mul(16) | mul(8) | mul(0);
    }
    premultiplied.push_back(std::move(bits));
  }
  for (std::vector<uint32_t>& bits : premultiplied)
    sources.push_back(
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kCell, kCell, bits.data(), kCell * 4));
  std::vector<uint32_t> screen(800 * 600, 0);
  pixman_image_t* target =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, 800, 600, screen.data(), 800 * 4);
  const CellSkin& skin = running.level.cell_skin();
  struct Blit {
    pixman_image_t* source;
    int x, y;
    bool sliding;
  };
  std::vector<Blit> blits;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const vorna::math::Point2<int> p = skin.grid_to_pixel(x, y);
      const bool sliding = (x == 5 && y == 4) || (x == 6 && y == 4) || (x == 5 && y == 5);
      blits.push_back(
          {sources[size_t(running.level.board().at(x, y).kind())], 40 + p.x, 60 + p.y, sliding});
    }
  pixman_transform_t half;
  pixman_transform_init_translate(&half, pixman_double_to_fixed(-0.37),
                                  pixman_double_to_fixed(-0.61));
  for (auto _ : state) {
    for (const Blit& b : blits) {
      if (b.sliding) {
        pixman_image_set_transform(b.source, &half);
        pixman_image_set_filter(b.source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
      }
      pixman_image_composite32(PIXMAN_OP_OVER, b.source, nullptr, target, 0, 0, 0, 0, b.x, b.y,
                               kCell + (b.sliding ? 1 : 0), kCell + (b.sliding ? 1 : 0));
      if (b.sliding) {
        pixman_image_set_transform(b.source, nullptr);
        pixman_image_set_filter(b.source, PIXMAN_FILTER_NEAREST, nullptr, 0);
      }
    }
    benchmark::DoNotOptimize(screen.data());
  }
  for (pixman_image_t* s : sources) pixman_image_unref(s);
  pixman_image_unref(target);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PixmanBoardBlits12x10)->UseRealTime()->Unit(benchmark::kMicrosecond);

const bool kCompared = bench::Compare("board frame 12x10, turn in flight (update + draw / blits)",
                                      "BM_BoardFrame12x10", "BM_PixmanBoardBlits12x10",
                                      bench::Rate{"items_per_second", 1, "fr/s"});

}  // namespace

BENCH_MAIN_WITH_REFERENCES()

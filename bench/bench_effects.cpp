// One frame of the level's effects, update and draw into an 800 x 600 software image: 100
// floating "+N" texts with their trails, 5 particle explosions of 200 particles a second and the
// shoot-flowers stream with a full sky; and the level-complete effect's heaviest frame (veil,
// salute trails and bursts). Rates are frames per real second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "lark/Color.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/effects/ArriveCellForShootController.h"
#include "petalis/effects/FloatStringForSubmitController.h"
#include "petalis/effects/LevelCompleteEffectControl.h"
#include "petalis/effects/SubmitEffectControllers.h"
#include "support/petalis/BoardMove.h"
#include "support/platform/TempDir.h"
#include "vorna/Random.h"

namespace {

using namespace vorna::petalis;

// An emitter file: endless, `rate` particles a second living 0.5 to 1 s, flying all round at
// 50 to 100 pixels a second, 8 pixels wide, orange fading out.
std::string emitter(int rate, float lifetime) {
  unsigned char bytes[128] = {};
  auto put = [&bytes](int at, float v) { std::memcpy(bytes + at, &v, 4); };
  const int emission = rate;
  std::memcpy(bytes + 4, &emission, 4);
  put(8, lifetime);
  put(12, 0.5f);
  put(16, 1.0f);
  put(24, 6.28f);
  put(32, 5000);
  put(36, 10000);
  put(64, 8);
  put(68, 4);
  const float start[4] = {1, 0.6f, 0.1f, 1};
  const float end[4] = {1, 0.2f, 0, 0};
  for (int i = 0; i < 4; ++i) {
    put(88 + 4 * i, start[i]);
    put(104 + 4 * i, end[i]);
  }
  return std::string(reinterpret_cast<const char*>(bytes), 128);
}

boost::shared_ptr<Lark::Image> box(int width, int height, const Lark::Color& colour) {
  auto image = boost::make_shared<Lark::MemoryImage>();
  image->Create(width, height);
  Lark::Graphics g(image.get());
  g.SetColor(colour);
  g.FillRect(0, 0, width, height);
  return image;
}

void BM_EffectsFrame(benchmark::State& state) {
  vorna::srand(1);
  testing_support::TempDir dir;
  const std::string psi = dir.write("explosion.psi", emitter(200, -1));
  board_test::Move move("1 2\n 3 4", board_test::script({}, 2));
  move.level().skin().set_cell_geometry({40, 40}, {0, 0});
  FloatStringForSubmitController effects;
  const boost::shared_ptr<Lark::Image> sprite = box(8, 8, Lark::Color(255, 255, 255));
  for (int i = 0; i < 5; ++i)
    effects.add(boost::make_shared<DrawParticlesController2>(
        sprite.get(), psi, vorna::math::Point2<int>{150 * i + 100, 300}));
  ArriveCellForShootController stream(move.manager(), nullptr);
  const boost::shared_ptr<Lark::Image> text = box(36, 16, Lark::Color(255, 255, 255));
  Lark::MemoryImage screen;
  screen.Create(800, 600);
  Lark::Graphics g(&screen);
  int frame = 0;
  for (auto _ : state) {
    // Keep 100 texts in the air: a text lives about two seconds (200 frames).
    while (int(effects.sequences().stages().size()) < 105) {
      const vorna::math::Point2<int> from((frame * 37) % 760 + 20, (frame * 53) % 500 + 60);
      effects.float_image(text, from, nullptr, L"+5");
      ++frame;
    }
    move.level().controllers().update(0.01f);
    effects.update(0.01f);
    g.SetColor(Lark::Color(30, 60, 30));
    g.FillRect(0, 0, 800, 600);
    stream.draw(&g);
    effects.draw(&g);
    benchmark::DoNotOptimize(screen.GetBits());
  }
  state.counters["texts"] = double(effects.sequences().stages().size() - 5);
  state.counters["flowers"] = double(stream.flowers().size());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EffectsFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The frames' common base: clearing the 800 x 600 screen, to subtract from the figures above.
void BM_ScreenClear(benchmark::State& state) {
  Lark::MemoryImage screen;
  screen.Create(800, 600);
  Lark::Graphics g(&screen);
  for (auto _ : state) {
    g.SetColor(Lark::Color(30, 60, 30));
    g.FillRect(0, 0, 800, 600);
    benchmark::DoNotOptimize(screen.GetBits());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScreenClear)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The level-complete effect three seconds in, when two salutes burst and a third flies.
void BM_LevelCompleteHeaviestFrame(benchmark::State& state) {
  vorna::srand(1);
  testing_support::TempDir dir;
  dir.write("data/particles/salute_shoot.psi", emitter(150, -1));
  dir.write("data/particles/salute_explosion.psi", emitter(2000, 0.2f));
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  {
    LevelCompleteEffectControl effect;
    effect.start();
    for (int i = 0; i < 300; ++i) effect.update(0.01f);
    Lark::MemoryImage screen;
    screen.Create(800, 600);
    Lark::Graphics g(&screen);
    for (auto _ : state) {
      effect.update(0.0f);
      g.SetColor(Lark::Color(30, 60, 30));
      g.FillRect(0, 0, 800, 600);
      effect.on_draw(&g);
      benchmark::DoNotOptimize(screen.GetBits());
    }
    state.counters["salutes"] = double(effect.salutes().size());
    state.SetItemsProcessed(state.iterations());
  }
  std::filesystem::current_path(previous);
}
BENCHMARK(BM_LevelCompleteHeaviestFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

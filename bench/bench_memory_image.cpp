// Software drawing and purge speed of memory images.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "lark/LarkAppBase.h"
#include "lark/graphics/MemoryImage.h"

namespace {

using Lark::Color;
using Lark::MemoryImage;
using Lark::Rect;

const Color kWhite(255, 255, 255, 255);

std::unique_ptr<MemoryImage> MakeImage(int w, int h, uint32_t (*pixel)(int, int, int, int)) {
  std::vector<uint32_t> px(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = pixel(x, y, w, h);
  auto image = std::make_unique<MemoryImage>();
  image->SetBits(px.data(), w, h);
  return image;
}

uint32_t Backdrop(int x, int y, int, int) {
  return 0xFF000000u | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 |
         uint32_t((x ^ y) & 0xFF);
}

// A round sprite with a soft rim: transparent corners, opaque middle, translucent edge.
uint32_t SoftSprite(int x, int y, int w, int h) {
  const double d = std::hypot(x - (w - 1) / 2.0, y - (h - 1) / 2.0);
  const double a = std::clamp((w / 2.0 - d) / 4.0, 0.0, 1.0);
  return uint32_t(a * 255) << 24 | uint32_t(x * 4 & 0xFF) << 16 | uint32_t(y * 4 & 0xFF) << 8 |
         0x90;
}

// Game art: flat areas, gradients and outlines, which compress like the real pictures.
uint32_t Artwork(int x, int y, int w, int h) {
  const int cell = ((x / 37) + (y / 29)) % 4;
  if ((x % 37) == 0 || (y % 29) == 0) return 0xFF101010;
  switch (cell) {
    case 0: return 0x00000000;
    case 1: return 0xFF3A7D2C;
    case 2: return 0xFF000000u | uint32_t(x * 255 / w) << 16 | uint32_t(y * 255 / h);
    default: return 0x80C0A040;
  }
}

void BM_FullScreenOpaqueBlit(benchmark::State& state) {
  Lark::LarkAppBase app;
  auto screen = MakeImage(800, 600, Backdrop);
  auto picture = MakeImage(800, 600, Backdrop);
  for (auto _ : state) {
    screen->Blt(picture.get(), 0, 0, Rect(0, 0, 800, 600), kWhite, 0);
    benchmark::DoNotOptimize(screen->mBits);
  }
  state.SetItemsProcessed(state.iterations() * 800 * 600);
}
BENCHMARK(BM_FullScreenOpaqueBlit);

void BM_SoftEdgedSprites(benchmark::State& state) {
  Lark::LarkAppBase app;
  auto screen = MakeImage(800, 600, Backdrop);
  auto sprite = MakeImage(64, 64, SoftSprite);
  std::mt19937 rng(1);
  std::vector<std::pair<int, int>> places(200);
  for (auto& p : places) p = {int(rng() % 760) - 10, int(rng() % 560) - 10};
  for (auto _ : state) {
    for (auto [x, y] : places) screen->Blt(sprite.get(), x, y, Rect(0, 0, 64, 64), kWhite, 0);
    benchmark::DoNotOptimize(screen->mBits);
  }
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_SoftEdgedSprites);

void BM_RotatedSprites(benchmark::State& state) {
  Lark::LarkAppBase app;
  auto screen = MakeImage(800, 600, Backdrop);
  auto sprite = MakeImage(128, 128, SoftSprite);
  std::mt19937 rng(2);
  struct Place {
    float x, y;
    double angle;
  };
  std::vector<Place> places(100);
  for (auto& p : places) p = {float(rng() % 700), float(rng() % 500), (rng() % 6283) / 1000.0};
  for (auto _ : state) {
    for (const Place& p : places)
      screen->BltWithRotation(sprite.get(), p.x, p.y, Rect(0, 0, 128, 128), Rect(0, 0, 800, 600),
                              kWhite, 0, p.angle, 64, 64);
    benchmark::DoNotOptimize(screen->mBits);
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_RotatedSprites);

// The same sprites through the matrix blit, which the triangle rasteriser draws; argument 1
// filters bilinearly.
void BM_TransformedSprites(benchmark::State& state) {
  Lark::LarkAppBase app;
  auto screen = MakeImage(800, 600, Backdrop);
  auto sprite = MakeImage(128, 128, SoftSprite);
  const bool filter = state.range(0) != 0;
  std::mt19937 rng(2);
  struct Place {
    float x, y;
    Lark::Matrix3 matrix;
  };
  std::vector<Place> places(100);
  for (auto& p : places) {
    p.x = float(rng() % 700) + 64;
    p.y = float(rng() % 500) + 64;
    p.matrix.SetIdentity();
    p.matrix.RotateRadians(float(rng() % 6283) / 1000);
  }
  for (auto _ : state) {
    for (const Place& p : places)
      screen->BltTransformed(sprite.get(), p.x, p.y, p.matrix, Rect(0, 0, 800, 600), kWhite, 0,
                             Rect(0, 0, 128, 128), filter);
    benchmark::DoNotOptimize(screen->mBits);
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_TransformedSprites)->ArgName("filter")->Arg(0)->Arg(1);

void BM_SmoothStretchHalf(benchmark::State& state) {
  Lark::LarkAppBase app;
  auto picture = MakeImage(800, 600, Backdrop);
  auto target = MakeImage(400, 300, Backdrop);
  for (auto _ : state) {
    target->StretchBlt(picture.get(), Rect(0, 0, 400, 300), Rect(0, 0, 800, 600),
                       Rect(0, 0, 400, 300), kWhite, 3, false);
    benchmark::DoNotOptimize(target->mBits);
  }
  state.SetItemsProcessed(state.iterations() * 400 * 300);
}
BENCHMARK(BM_SmoothStretchHalf);

// Each iteration compresses the pixels into a fresh copy and restores them.
void BM_PurgeAndRestore(benchmark::State& state) {
  Lark::LarkAppBase app;
  const int side = int(state.range(0));
  auto image = MakeImage(side, side, Artwork);
  for (auto _ : state) {
    image->MarkBitsChanged();  // the copy no longer matches: the purge compresses again
    image->PurgeBits();
    benchmark::DoNotOptimize(image->GetBits());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(side) * side * 4);
  image->MarkBitsChanged();
  image->PurgeBits();
  state.counters["ratio"] = double(image->mCompressedLength) / (double(side) * side * 4);
}
BENCHMARK(BM_PurgeAndRestore)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

}  // namespace

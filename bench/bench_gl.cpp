// The 3-D path on the headless device: the row copiers that fill textures (2048 x 2048 images, the
// 32-bit copier against memcpy of the same bytes), a whole frame of an 800 x 600 background and
// 200 soft 64 x 64 sprites drawn and presented (time and draw calls), and render-target read-back.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "lark/graphics/D3DInterface.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/graphics/TextureData.h"
#include "platform/GpuDevice.h"
#include "vorna/Random.h"

namespace {

namespace gpu = platform::gpu;

std::unique_ptr<Lark::MemoryImage> NoiseImage(int w, int h, uint32_t alphaMask) {
  auto image = std::make_unique<Lark::MemoryImage>();
  std::vector<uint32_t> bits(static_cast<size_t>(w) * static_cast<size_t>(h));
  uint32_t seed = 12345;
  for (uint32_t& p : bits) {
    seed = seed * 1664525u + 1013904223u;
    p = seed | alphaMask;
  }
  image->SetBits(bits.data(), w, h);
  image->mPurgeAfterUpload = false;
  return image;
}

using Copier = void (*)(int, void*, int, Lark::MemoryImage*, int, int, int, bool);

void BM_RowCopier(benchmark::State& state, Copier copy, int bytesPerTexel) {
  constexpr int kSide = 2048;
  auto image = NoiseImage(kSide, kSide, 0);
  std::vector<uint8_t> texture(static_cast<size_t>(kSide) * kSide * 4);
  for (auto _ : state) {
    copy(kSide, texture.data(), kSide * bytesPerTexel, image.get(), 0, 0, kSide, false);
    benchmark::DoNotOptimize(texture.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 4);
}
BENCHMARK_CAPTURE(BM_RowCopier, argb32, &Lark::CopyImageToTexture32, 4)->UseRealTime();
BENCHMARK_CAPTURE(BM_RowCopier, argb4444, &Lark::CopyImageToTexture4444, 2)->UseRealTime();
BENCHMARK_CAPTURE(BM_RowCopier, rgb565, &Lark::CopyImageToTexture565, 2)->UseRealTime();

void BM_RowCopierMemcpyCeiling(benchmark::State& state) {
  constexpr int kSide = 2048;
  auto image = NoiseImage(kSide, kSide, 0);
  std::vector<uint8_t> texture(static_cast<size_t>(kSide) * kSide * 4);
  for (auto _ : state) {
    std::memcpy(texture.data(), image->GetBits(), texture.size());
    benchmark::DoNotOptimize(texture.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 4);
}
BENCHMARK(BM_RowCopierMemcpyCeiling)->UseRealTime();

void BM_WholeFrame(benchmark::State& state) {
  if (!gpu::Direct3D::HeadlessAvailable()) {
    state.SkipWithError("no headless OpenGL");
    return;
  }
  Lark::D3DInterface display;
  display.mWaitForVSync = false;
  if (!display.Init(nullptr, 800, 600, true)) {
    state.SkipWithError("no device");
    return;
  }
  auto background = NoiseImage(800, 600, 0xFF000000);
  auto sprite = NoiseImage(64, 64, 0);  // soft: every alpha
  const Lark::Color white(255, 255, 255, 255);
  uint64_t draws = display.GetDevice()->DrawCalls();
  for (auto _ : state) {
    display.Blt(background.get(), 0, 0, Lark::Rect(0, 0, 800, 600), white, 0, nullptr, false);
    for (int i = 0; i < 200; ++i) {
      display.Blt(sprite.get(), static_cast<float>((i * 37) % 736),
                  static_cast<float>((i * 53) % 536), Lark::Rect(0, 0, 64, 64), white, 0, nullptr,
                  false);
    }
    display.Flush();
  }
  state.counters["draws_per_frame"] =
      static_cast<double>(display.GetDevice()->DrawCalls() - draws) /
      static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
  display.ReleaseImageTexture(background.get());
  display.ReleaseImageTexture(sprite.get());
}
BENCHMARK(BM_WholeFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RenderTargetReadBack(benchmark::State& state) {
  if (!gpu::Direct3D::HeadlessAvailable()) {
    state.SkipWithError("no headless OpenGL");
    return;
  }
  const auto side = static_cast<uint32_t>(state.range(0));
  gpu::Direct3D d3d;
  gpu::PresentParams params;
  params.backBufferWidth = params.backBufferHeight = 64;
  gpu::Device* raw = nullptr;
  if (gpu::Failed(d3d.CreateDevice(&params, &raw))) {
    state.SkipWithError("no device");
    return;
  }
  std::unique_ptr<gpu::Device> device(raw);
  gpu::Texture* target = nullptr;
  device->CreateTexture(side, side, gpu::kUsageRenderTarget, gpu::kA8R8G8B8, gpu::kPoolDefault,
                        &target);
  std::vector<uint32_t> pixels(size_t{side} * side);
  for (auto _ : state) {
    device->GetRenderTargetData(target, pixels.data());
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{side} * side * 4);
  target->Release();
}
BENCHMARK(BM_RenderTargetReadBack)->Arg(64)->Arg(1024)->UseRealTime();

}  // namespace

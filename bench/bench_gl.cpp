// The 3-D path on the headless device: the row copiers that fill textures (2048 x 2048 images, the
// 32-bit copier against memcpy of the same bytes), a whole frame of an 800 x 600 background and
// 200 soft 64 x 64 sprites drawn and presented (time and draw calls), textured triangles on one-
// and many-piece textures (time and draw calls), render-target read-back, and decoding a
// 640 x 480 Theora video with and without its texture upload (frames per second).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "lark/graphics/D3DInterface.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/graphics/TextureData.h"
#include "lark/graphics/VideoImage.h"
#include "platform/GpuDevice.h"
#include "support/lark/TheoraFile.h"
#include "support/platform/TempDir.h"
#include "vorna/Random.h"

namespace {

namespace gpu = platform::gpu;

std::unique_ptr<Lark::MemoryImage> NoiseImage(int w, int h, uint32_t alphaMask) {
  auto image = std::make_unique<Lark::MemoryImage>();
  // Multiplying as size_t keeps w * h from overflowing int for large sides, e.g. 2048 * 2048 =
  // 4,194,304 pixels.
  std::vector<uint32_t> bits(static_cast<size_t>(w) * static_cast<size_t>(h));
  uint32_t seed = 12345;
  for (uint32_t& p : bits) {
    // A 32-bit linear congruential step that wraps modulo 2^32 as unsigned arithmetic; the fixed
    // seed makes every call with the same size give the same pixels.
    seed = seed * 1664525u + 1013904223u;
    // OR-ing 0xFF000000 forces every pixel opaque, while a mask of 0 leaves the alpha byte as
    // generated, so it takes varied values.
    p = seed | alphaMask;
  }
  image->SetBits(bits.data(), w, h);
  image->mPurgeAfterUpload = false;
  return image;
}

using Copier = void (*)(int, void*, int, Lark::MemoryImage*, int, int, int, bool);

// The texture buffer is sized at 4 bytes per texel for every format, so the 2-byte copiers fill
// only half of it.
void BM_RowCopier(benchmark::State& state, Copier copy, int bytesPerTexel) {
  constexpr int kSide = 2048;
  auto image = NoiseImage(kSide, kSide, 0);
  std::vector<uint8_t> texture(static_cast<size_t>(kSide) * kSide * 4);
  for (auto _ : state) {
    // The pitch passed is kSide * bytesPerTexel, e.g. 2048 * 2 = 4096 bytes per row for 4444 and
    // 565.
    copy(kSide, texture.data(), kSide * bytesPerTexel, image.get(), 0, 0, kSide, false);
    // DoNotOptimize keeps the copy from being discarded because nothing reads the texture.
    benchmark::DoNotOptimize(texture.data());
  }
  // Counts the 4-byte source texels for every copier, 16,777,216 bytes per iteration, so all rates
  // compare directly with the memcpy run; int64_t{kSide} makes the product 64-bit.
  state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 4);
}
BENCHMARK_CAPTURE(BM_RowCopier, argb32, &Lark::CopyImageToTexture32, 4)->UseRealTime();
BENCHMARK_CAPTURE(BM_RowCopier, argb4444, &Lark::CopyImageToTexture4444, 2)->UseRealTime();
BENCHMARK_CAPTURE(BM_RowCopier, rgb565, &Lark::CopyImageToTexture565, 2)->UseRealTime();

// The same 16 MiB moved with no conversion, an upper bound the copiers can be measured against.
void BM_RowCopierMemcpyCeiling(benchmark::State& state) {
  constexpr int kSide = 2048;
  auto image = NoiseImage(kSide, kSide, 0);
  std::vector<uint8_t> texture(static_cast<size_t>(kSide) * kSide * 4);
  for (auto _ : state) {
    // image->GetBits() holds exactly texture.size() bytes: 2048 * 2048 pixels of 4 bytes.
    std::memcpy(texture.data(), image->GetBits(), texture.size());
    benchmark::DoNotOptimize(texture.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 4);
}
BENCHMARK(BM_RowCopierMemcpyCeiling)->UseRealTime();

void BM_WholeFrame(benchmark::State& state) {
  if (!gpu::Direct3D::headless_available()) {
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
  // Taken before the loop so draw calls made during setup are excluded; e.g. a growth of 2010 over
  // 10 iterations reports 201.0 per frame.
  uint64_t draws = display.GetDevice()->draw_calls();
  for (auto _ : state) {
    display.Blt(background.get(), 0, 0, Lark::Rect(0, 0, 800, 600), white, 0, nullptr, false);
    for (int i = 0; i < 200; ++i) {
      // The moduli keep each 64 x 64 sprite on screen: x is at most 735, so it ends by 799, and y
      // is at most 535, so it ends by 599; e.g. i = 20 gives x = 740 % 736 = 4.
      display.Blt(sprite.get(), static_cast<float>((i * 37) % 736),
                  static_cast<float>((i * 53) % 536), Lark::Rect(0, 0, 64, 64), white, 0, nullptr,
                  false);
    }
    display.Flush();
  }
  state.counters["draws_per_frame"] =
      static_cast<double>(display.GetDevice()->draw_calls() - draws) /
      static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
  // Releases the textures while the display is still alive; the display is declared before the
  // images and so is destroyed after them.
  display.ReleaseImageTexture(background.get());
  display.ReleaseImageTexture(sprite.get());
}
BENCHMARK(BM_WholeFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

// Small triangles scattered over an 800 x 600 screen, each showing a random part of the texture.
void BM_TexturedTriangles(benchmark::State& state) {
  if (!gpu::Direct3D::headless_available()) {
    state.SkipWithError("no headless OpenGL");
    return;
  }
  // range(0) is the triangle count and range(1) picks the 1000 x 700 texture (nonzero) or the 256
  // x 256 one.
  const int count = static_cast<int>(state.range(0));
  const bool manyPieces = state.range(1) != 0;
  Lark::D3DInterface display;
  display.mWaitForVSync = false;
  if (!display.Init(nullptr, 800, 600, true)) {
    state.SkipWithError("no device");
    return;
  }
  auto texture = manyPieces ? NoiseImage(1000, 700, 0xFF000000) : NoiseImage(256, 256, 0xFF000000);
  vorna::srand(7);
  // Dividing by 32767 maps a rand() result of 32767 to 1.0.
  auto unit = [] { return static_cast<float>(vorna::rand()) / 32767.0f; };
  std::vector<Lark::TexturedVertex> vertices;
  for (int i = 0; i < count; ++i) {
    // Positions stay on screen: x is at most 780, plus 20 gives 800; texture coordinates are at
    // most 0.9, plus 0.08 gives 0.98.
    const float x = unit() * 780, y = unit() * 580, u = unit() * 0.9f, v = unit() * 0.9f;
    vertices.push_back({x, y, 0, 1, u, v, 0, 0, 0});
    vertices.push_back({x + 20, y, 0, 1, u + 0.08f, v, 0, 0, 0});
    vertices.push_back({x, y + 20, 0, 1, u, v + 0.08f, 0, 0, 0});
  }
  const Lark::Color white(255, 255, 255, 255);
  const uint64_t draws = display.GetDevice()->draw_calls();
  for (auto _ : state) {
    display.DrawTrianglesTex(vertices.data(), count, white, 0, texture.get(), nullptr, 0, 0, true,
                             nullptr, nullptr);
    display.Flush();
  }
  state.counters["draws_per_frame"] =
      static_cast<double>(display.GetDevice()->draw_calls() - draws) /
      static_cast<double>(state.iterations());
  // The number of pieces the texture data holds after drawing, to show which case ran.
  state.counters["pieces"] = static_cast<double>(texture->mTextureData->mPieces.size());
  // Three vertices were pushed per triangle, so items are triangles, not vertices.
  state.SetItemsProcessed(state.iterations() * count);
  display.ReleaseImageTexture(texture.get());
}
BENCHMARK(BM_TexturedTriangles)
    ->Args({5000, 0})
    ->Args({20000, 0})
    ->Args({5000, 1})
    ->Args({20000, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Frames of a 640 x 480 video with motion decoded and converted one after another; with the
// argument 1 each frame is also uploaded into the image's textures.
void BM_VideoFrames(benchmark::State& state) {
  const bool upload = state.range(0) != 0;
  testing_support::TheoraSpec spec;
  spec.width = 640, spec.height = 480;
  spec.frames.assign(50, testing_support::SolidFrame{});
  spec.gradientFrom = 0;
  testing_support::TempDir dir;
  const std::string path = dir.write("bench.ogv", testing_support::TheoraFile(spec));
  // Created only for the upload case, so argument 0 runs without any GPU.
  std::unique_ptr<Lark::D3DInterface> display;
  if (upload) {
    if (!gpu::Direct3D::headless_available()) {
      state.SkipWithError("no headless OpenGL");
      return;
    }
    display = std::make_unique<Lark::D3DInterface>();
    // The 64 x 64 size is enough because nothing is presented here.
    if (!display->Init(nullptr, 64, 64, true)) {
      state.SkipWithError("no device");
      return;
    }
  }
  Lark::TheoraVideoImage video;
  if (!video.Open(path)) {
    state.SkipWithError("the video did not open");
    return;
  }
  video.mPurgeAfterUpload = false;
  int frame = 0;
  for (auto _ : state) {
    // After the 50 frames the video is rewound with the timer paused, so seeking back is not
    // measured.
    if (frame == 50) {
      state.PauseTiming();
      video.SetTime(0);  // rewinds
      frame = 0;
      state.ResumeTiming();
    }
    // Each frame is requested at the middle of its 1/25 s slot: frame 0 at 0.02 s, frame 49 at
    // 1.98 s.
    video.SetTime((static_cast<float>(frame) + 0.5f) / 25.0f);
    ++frame;
    if (display) display->PrepareImageTexture(&video);
  }
  state.SetItemsProcessed(state.iterations());
  if (display) display->ReleaseImageTexture(&video);
}
BENCHMARK(BM_VideoFrames)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RenderTargetReadBack(benchmark::State& state) {
  if (!gpu::Direct3D::headless_available()) {
    state.SkipWithError("no headless OpenGL");
    return;
  }
  const auto side = static_cast<uint32_t>(state.range(0));
  gpu::Direct3D d3d;
  gpu::PresentParams params;
  // The back buffer stays 64 x 64 whatever the render target's size.
  params.back_buffer_width = params.back_buffer_height = 64;
  gpu::Device* raw = nullptr;
  if (gpu::failed(d3d.create_device(&params, &raw))) {
    state.SkipWithError("no device");
    return;
  }
  // The unique_ptr owns the device and deletes it at scope exit, after target->release() below.
  std::unique_ptr<gpu::Device> device(raw);
  gpu::Texture* target = nullptr;
  device->create_texture(side, side, gpu::kUsageRenderTarget, gpu::kA8R8G8B8, gpu::kPoolDefault,
                         &target);
  // One uint32_t per A8R8G8B8 texel.
  std::vector<uint32_t> pixels(size_t{side} * side);
  for (auto _ : state) {
    device->get_render_target_data(target, pixels.data());
    benchmark::DoNotOptimize(pixels.data());
  }
  // 64 * 64 * 4 = 16,384 bytes per read, or 4 MiB for side 1024.
  state.SetBytesProcessed(state.iterations() * int64_t{side} * side * 4);
  target->release();
}
BENCHMARK(BM_RenderTargetReadBack)->Arg(64)->Arg(1024)->UseRealTime();

}  // namespace

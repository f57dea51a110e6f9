// The 2-D display's software path on the memory back end: a whole frame (an opaque 800x600
// background and 200 soft-edged 64x64 sprites drawn into the screen image, presented with the
// cursor), rotated bilinear blits (white and tinted), a nearest stretch, surface generation with a
// colour-key collision and one cursor move. The frame's background copy is compared with memcpy of
// the same bytes; the frame, the stretched and the rotated blits with pixman compositing the same
// premultiplied source over a destination of the same format, over the same pixels ("vs_pixman"
// is pixman's time over ours: above 1 is faster than pixman).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "lark/LarkAppBase.h"
#include "lark/graphics/DDImage.h"
#include "lark/graphics/DDInterface.h"
#include "lark/graphics/Graphics.h"
#include "platform/Debugger.h"
#include "platform/MemoryDisplay.h"

namespace {

namespace dd = platform::dd;
using Lark::Color;
using Lark::Rect;

class Quiet : public platform::DebugOutputSink {
 public:
  void write(std::string_view) override {}
};

class Arrow : public Lark::BaseCursorDrawer {
 public:
  void Draw(Lark::Graphics* g, int x, int y) override {
    g->GetDestImage()->FillRect(Rect(x - 8, y - 8, 16, 16), Color(255, 255, 255), 0);
  }
};

struct Scene {
  explicit Scene(const dd::PixelFormat& format) {
    platform::set_debug_output_sink(&quiet);
    dd::reset_hooks();
    dd::hooks().desktop_format = format;
    dd::hooks().desktop_width = 1024;
    dd::hooks().desktop_height = 768;
    app.mIs3D = false;
    app.mWidth = 800;
    app.mHeight = 600;
    display = std::make_unique<Lark::DDInterface>(&app);
    app.mDDInterface = display.get();
    display->Init(&window, true);
    display->SetCursorDrawer(std::make_shared<Arrow>());
  }
  ~Scene() {
    // The scene owns the display: the application forgets it before it goes.
    app.mDDInterface = nullptr;
    display.reset();
    platform::set_debug_output_sink(nullptr);
  }
  std::unique_ptr<Lark::DDImage> Image(int w, int h, bool softEdges) {
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double dx = x - w / 2.0 + 0.5, dy = y - h / 2.0 + 0.5;
        const double r = std::sqrt(dx * dx + dy * dy) / (w / 2.0);
        const uint32_t a = !softEdges ? 255
                           : r >= 1   ? 0
                           : r < 0.8  ? 255
                                      : uint32_t((1 - r) * 5 * 255);
        pixels[size_t(y * w + x)] =
            a << 24 | uint32_t(x * 4 & 0xFF) << 16 | uint32_t(y * 4 & 0xFF) << 8 | 0x40;
      }
    auto image = std::make_unique<Lark::DDImage>(display.get());
    image->SetBits(pixels.data(), w, h);
    return image;
  }

  Quiet quiet;
  Lark::LarkAppBase app;
  dd::WindowFrame window{0, 0, 800, 600, 0};
  std::unique_ptr<Lark::DDInterface> display;
};

dd::PixelFormat FormatOf(int64_t code) {
  return code == 565   ? dd::PixelFormat::rgb565()
         : code == 555 ? dd::PixelFormat::rgb555()
                       : dd::PixelFormat::rgb888();
}

// Seconds per call of fn, over n calls.
template <class Fn>
double SecondsPer(int n, Fn fn) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / n;
}

// pixman drawing the same frame into a buffer of the display's format: the background, already
// in that format, copied in (our background is converted once and cached too), the 200 sprites,
// premultiplied, composited OVER it, and the frame copied out as the present copies it.
class PixmanFrame {
 public:
  PixmanFrame(Lark::MemoryImage& background, Lark::MemoryImage& sprite, int64_t formatCode)
      : format_(formatCode == 565   ? PIXMAN_r5g6b5
                : formatCode == 555 ? PIXMAN_x1r5g5b5
                                    : PIXMAN_x8r8g8b8),
        bytesPerPixel_(formatCode == 32 ? 4 : 2) {
    const int pitch = 800 * bytesPerPixel_;
    std::vector<uint32_t> opaque(background.GetBits(), background.GetBits() + 800 * 600);
    pixman_image_t* from =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, 800, 600, opaque.data(), 800 * 4);
    background_.assign(size_t(pitch) * 600, 0);
    back_.assign(size_t(pitch) * 600, 0);
    front_.assign(size_t(pitch) * 600, 0);
    bg_ = Create(background_);
    pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, bg_, 0, 0, 0, 0, 0, 0, 800, 600);
    pixman_image_unref(from);
    const uint32_t* bits = sprite.GetBits();
    sprite_.resize(64 * 64);
    for (size_t i = 0; i < sprite_.size(); ++i) {
      const uint32_t p = bits[i], a = p >> 24;
      auto mul = [&](int shift) { return ((p >> shift & 0xFF) * a / 255) << shift; };
      sprite_[i] = (a << 24) | mul(16) | mul(8) | mul(0);
    }
    spriteImage_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, 64, 64, sprite_.data(), 64 * 4);
    dest_ = Create(back_);
  }
  ~PixmanFrame() {
    pixman_image_unref(bg_);
    pixman_image_unref(spriteImage_);
    pixman_image_unref(dest_);
  }
  PixmanFrame(const PixmanFrame&) = delete;
  PixmanFrame& operator=(const PixmanFrame&) = delete;

  void Draw() {
    pixman_image_composite32(PIXMAN_OP_SRC, bg_, nullptr, dest_, 0, 0, 0, 0, 0, 0, 800, 600);
    for (int i = 0; i < 200; ++i)
      pixman_image_composite32(PIXMAN_OP_OVER, spriteImage_, nullptr, dest_, 0, 0, 0, 0,
                               (i * 37) % 736, (i * 53) % 536, 64, 64);
    std::memcpy(front_.data(), back_.data(), back_.size());
    benchmark::DoNotOptimize(front_.data());
  }

 private:
  pixman_image_t* Create(std::vector<uint8_t>& pixels) {
    return pixman_image_create_bits(format_, 800, 600, reinterpret_cast<uint32_t*>(pixels.data()),
                                    800 * bytesPerPixel_);
  }
  pixman_format_code_t format_;
  int bytesPerPixel_;
  std::vector<uint8_t> background_, back_, front_;
  std::vector<uint32_t> sprite_;
  pixman_image_t* bg_ = nullptr;
  pixman_image_t* spriteImage_ = nullptr;
  pixman_image_t* dest_ = nullptr;
};

// An opaque 800x600 background and 200 soft 64x64 sprites drawn into the screen image, and the
// frame presented with the cursor; pixman's time for the same frame is taken in rounds
// interleaved with ours.
void BM_Frame(benchmark::State& state) {
  Scene scene(FormatOf(state.range(0)));
  auto background = scene.Image(800, 600, false);
  auto sprite = scene.Image(64, 64, true);
  Lark::DDImage* screen = scene.display->GetScreenImage();
  const auto frame = [&] {
    screen->Blt(background.get(), 0, 0, Rect(0, 0, 800, 600), Color(255, 255, 255), 0);
    for (int i = 0; i < 200; ++i)
      screen->Blt(sprite.get(), (i * 37) % 736, (i * 53) % 536, Rect(0, 0, 64, 64),
                  Color(255, 255, 255), 0);
    scene.display->SetCursorPosition(400, 300);
    benchmark::DoNotOptimize(scene.display->Redraw());
  };
  for (auto _ : state) frame();
  PixmanFrame pixman(*background, *sprite, state.range(0));
  double ours = 0, theirs = 0;
  for (int round = 0; round < 5; ++round) {
    ours += SecondsPer(10, frame);
    theirs += SecondsPer(10, [&] { pixman.Draw(); });
  }
  state.counters["vs_pixman"] = theirs / ours;
  // The background alone against memcpy of its bytes.
  const size_t bytes = 800 * 600 * size_t(FormatOf(state.range(0)).bits / 8);
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
  }
  auto t1 = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i)
    screen->Blt(background.get(), 0, 0, Rect(0, 0, 800, 600), Color(255, 255, 255), 0);
  auto t2 = std::chrono::steady_clock::now();
  state.counters["background_vs_memcpy"] = std::chrono::duration<double>(t2 - t1).count() /
                                           std::chrono::duration<double>(t1 - t0).count();
}
BENCHMARK(BM_Frame)->Arg(565)->Arg(555)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

// pixman's frame alone, for its time.
void BM_PixmanFrame(benchmark::State& state) {
  Scene scene(FormatOf(state.range(0)));
  auto background = scene.Image(800, 600, false);
  auto sprite = scene.Image(64, 64, true);
  PixmanFrame pixman(*background, *sprite, state.range(0));
  for (auto _ : state) pixman.Draw();
}
BENCHMARK(BM_PixmanFrame)
    ->Arg(565)
    ->Arg(555)
    ->Arg(32)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// pixman's OVER of a w by h premultiplied copy of the image's pixels through a transform onto an
// 800x600 destination of the format.
struct PixmanBlit {
  PixmanBlit(Lark::MemoryImage& image, int64_t formatCode) {
    const int w = image.mWidth, h = image.mHeight;
    source.resize(size_t(w) * size_t(h));
    const uint32_t* bits = image.GetBits();
    for (size_t i = 0; i < source.size(); ++i) {
      const uint32_t p = bits[i], a = p >> 24;
      auto mul = [&](int shift) { return ((p >> shift & 0xFF) * a / 255) << shift; };
      source[i] = (a << 24) | mul(16) | mul(8) | mul(0);
    }
    src = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, source.data(), w * 4);
    const bool wide = formatCode == 32;
    dest.assign(800 * 600, 0);
    dst = pixman_image_create_bits(wide                ? PIXMAN_x8r8g8b8
                                   : formatCode == 565 ? PIXMAN_r5g6b5
                                                       : PIXMAN_x1r5g5b5,
                                   800, 600, dest.data(), wide ? 800 * 4 : 800 * 2);
  }
  ~PixmanBlit() {
    pixman_image_unref(src);
    pixman_image_unref(dst);
  }
  // Composites the box of w by h destination pixels at (x, y), its centre taken to the source
  // point (cx, cy), rotated by the angle and scaled by `scale` (destination to source).
  // With a mask, the source is taken through it channel by channel (a tint).
  void Run(double angle, double scale, double cx, double cy, int x, int y, int w, int h,
           pixman_filter_t filter, pixman_image_t* mask = nullptr) {
    const double c = std::cos(angle) * scale, s = std::sin(angle) * scale;
    pixman_f_transform_t f;
    pixman_f_transform_init_identity(&f);
    f.m[0][0] = c, f.m[0][1] = s, f.m[0][2] = cx - (c * w + s * h) / 2;
    f.m[1][0] = -s, f.m[1][1] = c, f.m[1][2] = cy - (-s * w + c * h) / 2;
    pixman_transform_t t;
    pixman_transform_from_pixman_f_transform(&t, &f);
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, filter, nullptr, 0);
    pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, x, y, w, h);
  }
  std::vector<uint32_t> source, dest;
  pixman_image_t* src = nullptr;
  pixman_image_t* dst = nullptr;
};

void BM_Rotated(benchmark::State& state) {
  Scene scene(FormatOf(state.range(0)));
  auto source = scene.Image(256, 256, true);
  Lark::DDImage* screen = scene.display->GetScreenImage();
  const double angle = double(state.range(1)) * 3.14159265358979 / 180.0;
  const Color color = state.range(2) ? Color(255, 200, 100, 200) : Color(255, 255, 255);
  for (auto _ : state)
    screen->BltWithRotation(source.get(), 272, 172, Rect(0, 0, 256, 256), Rect(0, 0, 800, 600),
                            color, 0, angle, 128, 128);
  state.SetItemsProcessed(state.iterations() * 256 * 256);
  {
    PixmanBlit pixman(*source, state.range(0));
    // The tint as a solid mask of per-channel alphas: the colour's channels times its alpha.
    const auto channel = [&](int c) { return uint16_t(c * color.mAlpha / 255 * 257); };
    const pixman_color_t tint{channel(color.mRed), channel(color.mGreen), channel(color.mBlue),
                              uint16_t(color.mAlpha * 257)};
    pixman_image_t* mask = state.range(2) ? pixman_image_create_solid_fill(&tint) : nullptr;
    if (mask != nullptr) pixman_image_set_component_alpha(mask, 1);
    const double ours = SecondsPer(20, [&] {
      screen->BltWithRotation(source.get(), 272, 172, Rect(0, 0, 256, 256), Rect(0, 0, 800, 600),
                              color, 0, angle, 128, 128);
    });
    // The tight box of the rotated square about the same centre (400, 300).
    const double reach = 128 * (std::abs(std::cos(angle)) + std::abs(std::sin(angle)));
    const int left = int(std::floor(400 - reach)), top = int(std::floor(300 - reach));
    const int side = int(std::ceil(400 + reach)) - left;
    const double theirs = SecondsPer(20, [&] {
      pixman.Run(angle, 1.0, 128, 128, left, top, side, side, PIXMAN_FILTER_BILINEAR, mask);
    });
    if (mask != nullptr) pixman_image_unref(mask);
    state.counters["vs_pixman"] = theirs / ours;
  }
}
BENCHMARK(BM_Rotated)
    ->ArgsProduct({{565, 555, 32}, {0, 17, 90}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_NearestStretch(benchmark::State& state) {
  Scene scene(FormatOf(state.range(0)));
  auto source = scene.Image(400, 300, true);
  Lark::DDImage* screen = scene.display->GetScreenImage();
  for (auto _ : state)
    screen->StretchBlt(source.get(), Rect(0, 0, 800, 600), Rect(0, 0, 400, 300),
                       Rect(0, 0, 800, 600), Color(255, 255, 255), 0, true);
  state.SetItemsProcessed(state.iterations() * 800 * 600);
  PixmanBlit pixman(*source, state.range(0));
  const double ours = SecondsPer(10, [&] {
    screen->StretchBlt(source.get(), Rect(0, 0, 800, 600), Rect(0, 0, 400, 300),
                       Rect(0, 0, 800, 600), Color(255, 255, 255), 0, true);
  });
  const double theirs =
      SecondsPer(10, [&] { pixman.Run(0, 0.5, 200, 150, 0, 0, 800, 600, PIXMAN_FILTER_NEAREST); });
  state.counters["vs_pixman"] = theirs / ours;
}
BENCHMARK(BM_NearestStretch)->Arg(565)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GenerateSurfaceWithKeyCollision(benchmark::State& state) {
  Scene scene(dd::PixelFormat::rgb888());
  std::vector<uint32_t> pixels(1024 * 1024);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = i % 3 == 0 ? 0x00000000u : 0xFF000000u | uint32_t(i * 2654435761u >> 8);
  pixels[1] = 0xFF000000;  // an opaque pixel of the first transparent pixel's colour
  Lark::DDImage image(scene.display.get());
  image.SetBits(pixels.data(), 1024, 1024);
  for (auto _ : state) {
    image.MarkBitsChanged();
    benchmark::DoNotOptimize(image.GenerateSurface());
  }
  state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}
BENCHMARK(BM_GenerateSurfaceWithKeyCollision)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CursorMove(benchmark::State& state) {
  Scene scene(FormatOf(state.range(0)));
  scene.display->Redraw();
  int step = 0;
  for (auto _ : state) {
    ++step;
    scene.display->SetCursorPosition(200 + step % 300, 200 + step % 200);
  }
}
BENCHMARK(BM_CursorMove)->Arg(565)->Arg(32)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

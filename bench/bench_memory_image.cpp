// Software drawing and purge speed of memory images, the blits beside the compositing library
// doing the same work on the same pixels (and beside memcpy for the opaque copy). Blit rates are
// in pixels per second of the source.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "ReferenceTable.h"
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

// A soft-edged disc filling the frame's height: transparent corners, an opaque middle, a
// translucent rim.
uint32_t SoftDisc(int x, int y, int w, int h) {
  const double d = std::hypot(x - (w - 1) / 2.0, y - (h - 1) / 2.0);
  const double a = std::clamp((std::min(w, h) / 2.0 - d) / 16.0, 0.0, 1.0);
  return uint32_t(a * 255) << 24 | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | 0x90;
}

// Every pixel of random colour and alpha.
uint32_t RandomAlpha(int x, int y, int, int) {
  uint32_t h = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

// The compositing library's view of pixels: an a8r8g8b8 image over `bits` (which it does not
// own), released with the wrapper.
struct PixmanImage {
  PixmanImage(uint32_t* bits, int w, int h)
      : image(pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, bits, w * 4)) {}
  explicit PixmanImage(pixman_image_t* made) : image(made) {}
  ~PixmanImage() { pixman_image_unref(image); }
  PixmanImage(const PixmanImage&) = delete;
  PixmanImage& operator=(const PixmanImage&) = delete;
  pixman_image_t* image;
};

// The premultiplied form of the pixels of `image`, which the library composites from.
std::vector<uint32_t> Premultiplied(MemoryImage& image) {
  const uint32_t* bits = image.GetBits();
  std::vector<uint32_t> out(size_t(image.mWidth) * size_t(image.mHeight));
  for (size_t i = 0; i < out.size(); ++i) {
    const uint32_t p = bits[i], a = p >> 24;
    auto channel = [&](int shift) { return (((p >> shift) & 0xFF) * a + 127) / 255 << shift; };
    out[i] = a << 24 | channel(16) | channel(8) | channel(0);
  }
  return out;
}

std::vector<uint32_t> Pixels(MemoryImage& image) {
  const uint32_t* bits = image.GetBits();
  return std::vector<uint32_t>(bits, bits + size_t(image.mWidth) * size_t(image.mHeight));
}

constexpr int kFrameW = 800, kFrameH = 600;
constexpr int64_t kFramePixels = int64_t(kFrameW) * kFrameH;

// The sprites of the full-frame blits; argument 0 of the benchmarks picks one.
uint32_t (*const kFrameSprites[])(int, int, int, int) = {SoftDisc, RandomAlpha};
const char* const kFrameSpriteNames[] = {"disc", "random-alpha"};

// The tints of the full-frame blits: white (no tint) and a translucent warm colour.
const Color kTint(255, 230, 200, 180);

void FrameArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"sprite"})->Arg(0)->Arg(1)->UseRealTime();
}

void BM_FullScreenOpaqueBlit(benchmark::State& state) {
  Lark::LarkAppBase app;
  auto screen = MakeImage(kFrameW, kFrameH, Backdrop);
  auto picture = MakeImage(kFrameW, kFrameH, Backdrop);
  for (auto _ : state) {
    screen->Blt(picture.get(), 0, 0, Rect(0, 0, kFrameW, kFrameH), kWhite, 0);
    benchmark::DoNotOptimize(screen->mBits);
  }
  state.SetItemsProcessed(state.iterations() * kFramePixels);
}
BENCHMARK(BM_FullScreenOpaqueBlit)->UseRealTime();

void BM_MemcpyFrame(benchmark::State& state) {
  Lark::LarkAppBase app;
  auto screen = MakeImage(kFrameW, kFrameH, Backdrop);
  auto picture = MakeImage(kFrameW, kFrameH, Backdrop);
  for (auto _ : state) {
    std::memcpy(screen->GetBits(), picture->GetBits(), size_t(kFramePixels) * 4);
    benchmark::DoNotOptimize(screen->mBits);
  }
  state.SetItemsProcessed(state.iterations() * kFramePixels);
}
BENCHMARK(BM_MemcpyFrame)->UseRealTime();

// A translucent 800 x 600 sprite over an opaque frame: plain (drawMode 0, white), tinted
// (drawMode 0, kTint) or added (drawMode 1, white).
void FrameBlit(benchmark::State& state, const Color& color, int drawMode) {
  Lark::LarkAppBase app;
  auto screen = MakeImage(kFrameW, kFrameH, Backdrop);
  auto sprite = MakeImage(kFrameW, kFrameH, kFrameSprites[state.range(0)]);
  for (auto _ : state) {
    screen->Blt(sprite.get(), 0, 0, Rect(0, 0, kFrameW, kFrameH), color, drawMode);
    benchmark::DoNotOptimize(screen->mBits);
  }
  state.SetItemsProcessed(state.iterations() * kFramePixels);
}

// The tinted blit as the library computes it. The blit scales the source's colour by the tint's
// colour and alpha and its alpha by the tint's alpha, then composites OVER: every destination
// channel keeps 1 - source alpha x tint alpha. The library's component-alpha OVER would weight
// each destination channel by that channel's mask instead, a different formula. So the source
// goes through a solid mask with an alpha per channel into a strip of rows that stays in the
// cache, and the strip goes OVER the destination. A plain source goes through the mask in one
// step (SRC); a scaled one is first copied through its transform and the strip then multiplied
// in place (IN_REVERSE of white through the mask), which keeps the scaling on the library's
// fast paths: each the faster of the two for its kind on this machine.
class TintedOver {
 public:
  static constexpr int kStripRows = 16;

  TintedOver(const Color& tint, int width, bool transformed)
      : transformed_(transformed),
        width_(width),
        strip_(size_t(width) * kStripRows),
        target_(strip_.data(), width, kStripRows) {
    auto scaled = [&](int c) { return uint16_t(c * tint.mAlpha / 255 * 257); };
    const pixman_color_t color{scaled(tint.mRed), scaled(tint.mGreen), scaled(tint.mBlue),
                               uint16_t(tint.mAlpha * 257)};
    mask_ = pixman_image_create_solid_fill(&color);
    pixman_image_set_component_alpha(mask_, 1);
    const pixman_color_t white{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    white_ = pixman_image_create_solid_fill(&white);
  }
  ~TintedOver() {
    pixman_image_unref(mask_);
    pixman_image_unref(white_);
  }
  TintedOver(const TintedOver&) = delete;
  TintedOver& operator=(const TintedOver&) = delete;

  // The source (in destination coordinates, through its own transform) over `height` rows of
  // the destination from its top-left corner.
  void Composite(pixman_image_t* source, pixman_image_t* dest, int height) {
    for (int top = 0; top < height; top += kStripRows) {
      const int rows = std::min(kStripRows, height - top);
      if (transformed_) {
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target_.image, 0, top, 0, 0, 0, 0,
                                 width_, rows);
        pixman_image_composite32(PIXMAN_OP_IN_REVERSE, white_, mask_, target_.image, 0, 0, 0, 0, 0,
                                 0, width_, rows);
      } else {
        pixman_image_composite32(PIXMAN_OP_SRC, source, mask_, target_.image, 0, top, 0, 0, 0, 0,
                                 width_, rows);
      }
      pixman_image_composite32(PIXMAN_OP_OVER, target_.image, nullptr, dest, 0, 0, 0, 0, 0, top,
                               width_, rows);
    }
  }

 private:
  bool transformed_;
  int width_;
  std::vector<uint32_t> strip_;
  PixmanImage target_;
  pixman_image_t* mask_;
  pixman_image_t* white_;
};

// The largest difference of a colour channel between the blit's pixels and the library's.
int LargestChannelDifference(const uint32_t* a, const std::vector<uint32_t>& b) {
  int largest = 0;
  for (size_t i = 0; i < b.size(); ++i)
    for (int shift = 0; shift < 24; shift += 8)
      largest =
          std::max(largest, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
  return largest;
}

// The same pixels through the library: OVER (or ADD) from the premultiplied sprite, the tint
// through TintedOver. A tinted run records in "max_off" the largest channel difference from the
// blit over the whole frame, which shows the two compute the same result (up to rounding).
void PixmanFrame(benchmark::State& state, const Color* tint, pixman_op_t op) {
  Lark::LarkAppBase app;
  auto screen = MakeImage(kFrameW, kFrameH, Backdrop);
  auto sprite = MakeImage(kFrameW, kFrameH, kFrameSprites[state.range(0)]);
  std::vector<uint32_t> dest = Pixels(*screen), source = Premultiplied(*sprite);
  PixmanImage d(dest.data(), kFrameW, kFrameH), s(source.data(), kFrameW, kFrameH);
  std::unique_ptr<TintedOver> tinted;
  if (tint != nullptr) tinted = std::make_unique<TintedOver>(*tint, kFrameW, false);
  auto composite = [&](pixman_image_t* target) {
    if (tinted)
      tinted->Composite(s.image, target, kFrameH);
    else
      pixman_image_composite32(op, s.image, nullptr, target, 0, 0, 0, 0, 0, 0, kFrameW, kFrameH);
  };
  for (auto _ : state) {
    composite(d.image);
    benchmark::DoNotOptimize(dest.data());
  }
  state.SetItemsProcessed(state.iterations() * kFramePixels);
  if (tint != nullptr) {
    std::vector<uint32_t> theirs = Pixels(*screen);
    PixmanImage t(theirs.data(), kFrameW, kFrameH);
    composite(t.image);
    screen->Blt(sprite.get(), 0, 0, Rect(0, 0, kFrameW, kFrameH), *tint, 0);
    state.counters["max_off"] = LargestChannelDifference(screen->GetBits(), theirs);
  }
}

void BM_FrameAlphaBlit(benchmark::State& state) { FrameBlit(state, kWhite, 0); }
BENCHMARK(BM_FrameAlphaBlit)->Apply(FrameArguments);
void BM_FrameTintedBlit(benchmark::State& state) { FrameBlit(state, kTint, 0); }
BENCHMARK(BM_FrameTintedBlit)->Apply(FrameArguments);
void BM_FrameAdditiveBlit(benchmark::State& state) { FrameBlit(state, kWhite, 1); }
BENCHMARK(BM_FrameAdditiveBlit)->Apply(FrameArguments);
void BM_PixmanOver(benchmark::State& state) { PixmanFrame(state, nullptr, PIXMAN_OP_OVER); }
BENCHMARK(BM_PixmanOver)->Apply(FrameArguments);
void BM_PixmanOverTinted(benchmark::State& state) { PixmanFrame(state, &kTint, PIXMAN_OP_OVER); }
BENCHMARK(BM_PixmanOverTinted)->Apply(FrameArguments);
void BM_PixmanAdd(benchmark::State& state) { PixmanFrame(state, nullptr, PIXMAN_OP_ADD); }
BENCHMARK(BM_PixmanAdd)->Apply(FrameArguments);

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
  state.SetItemsProcessed(state.iterations() * 200 * 64 * 64);
}
BENCHMARK(BM_SoftEdgedSprites)->UseRealTime();

// 100 rotated 128 x 128 sprites, the same places for every rotated benchmark.
constexpr int kSprite = 128;
struct Place {
  float x, y;  // the sprite's top-left corner before the rotation about its centre
  double angle;
};

std::vector<Place> RotatedPlaces() {
  std::mt19937 rng(2);
  std::vector<Place> places(100);
  for (auto& p : places) p = {float(rng() % 700), float(rng() % 500), (rng() % 6283) / 1000.0};
  return places;
}

// The library's transform for BltWithRotation's sprite at p: destination to source
// coordinates, rotating about the sprite's centre. With `corners`, pixels and texels are
// placed at their top-left corners, as the rotated blit computes them, instead of at their
// centres.
pixman_transform_t RotationTransform(const Place& p, bool corners) {
  const double c = std::cos(p.angle), s = std::sin(p.angle), half = kSprite / 2.0;
  const double shift = corners ? 0.5 : 0.0;
  const double ox = p.x + half + shift, oy = p.y + half + shift;
  const double m[2][3] = {{c, -s, half + shift - ox * c + oy * s},
                          {s, c, half + shift - ox * s - oy * c}};
  pixman_transform_t t;
  for (int r = 0; r < 2; ++r)
    for (int k = 0; k < 3; ++k) t.matrix[r][k] = pixman_double_to_fixed(m[r][k]);
  t.matrix[2][0] = t.matrix[2][1] = 0;
  t.matrix[2][2] = pixman_fixed_1;
  return t;
}

// The destination box a sprite rotated about its centre covers: the bounds of its four turned
// corners, widened to whole pixels and clipped to the frame.
Rect RotatedBox(const Place& p) {
  const double c = std::cos(p.angle), s = std::sin(p.angle), half = kSprite / 2.0;
  const double cx = p.x + half, cy = p.y + half;
  const double reachX = half * (std::abs(c) + std::abs(s)), reachY = reachX;
  const int left = std::max(0, int(std::floor(cx - reachX)));
  const int top = std::max(0, int(std::floor(cy - reachY)));
  const int right = std::min(kFrameW, int(std::ceil(cx + reachX)));
  const int bottom = std::min(kFrameH, int(std::ceil(cy + reachY)));
  return Rect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

void PixmanRotated(pixman_image_t* source, pixman_image_t* dest, const Place& p, bool corners) {
  const pixman_transform_t t = RotationTransform(p, corners);
  pixman_image_set_transform(source, &t);
  const Rect box = RotatedBox(p);
  pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, dest, box.mX, box.mY, 0, 0, box.mX,
                           box.mY, box.mWidth, box.mHeight);
}

// Share of the frame's pixels where a channel differs by more than 8 levels.
double ShareOff(const std::vector<uint32_t>& a, const uint32_t* b) {
  size_t off = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)) > 8) {
        ++off;
        break;
      }
  return double(off) / double(a.size());
}

// Draws the rotated sprites once onto fresh frames, through `draw` and through the library
// (pixels and texels at their centres, and at their corners), and records the share of pixels
// that differ by more than 8 levels.
template <class Draw>
void CompareWithPixman(benchmark::State& state, MemoryImage& sprite, Draw draw) {
  const std::vector<Place> places = RotatedPlaces();
  std::vector<uint32_t> source = Premultiplied(sprite);
  PixmanImage s(source.data(), kSprite, kSprite);
  pixman_image_set_filter(s.image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  auto ours = MakeImage(kFrameW, kFrameH, Backdrop);
  for (size_t i = 0; i < places.size(); ++i) draw(*ours, i);
  for (bool corners : {false, true}) {
    auto frame = MakeImage(kFrameW, kFrameH, Backdrop);
    std::vector<uint32_t> theirs = Pixels(*frame);
    PixmanImage d(theirs.data(), kFrameW, kFrameH);
    for (const Place& p : places) PixmanRotated(s.image, d.image, p, corners);
    state.counters[corners ? "off8_corners" : "off8"] = ShareOff(theirs, ours->GetBits());
  }
}

void BM_RotatedSprites(benchmark::State& state) {
  Lark::LarkAppBase app;
  auto screen = MakeImage(800, 600, Backdrop);
  auto sprite = MakeImage(kSprite, kSprite, SoftSprite);
  const std::vector<Place> places = RotatedPlaces();
  auto draw = [&](MemoryImage& target, size_t i) {
    const Place& p = places[i];
    target.BltWithRotation(sprite.get(), p.x, p.y, Rect(0, 0, kSprite, kSprite),
                           Rect(0, 0, kFrameW, kFrameH), kWhite, 0, p.angle, kSprite / 2,
                           kSprite / 2);
  };
  for (auto _ : state) {
    for (size_t i = 0; i < places.size(); ++i) draw(*screen, i);
    benchmark::DoNotOptimize(screen->mBits);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(places.size()) * kSprite * kSprite);
  CompareWithPixman(state, *sprite, draw);
}
BENCHMARK(BM_RotatedSprites)->UseRealTime();

// The same sprites through the matrix blit, which the triangle rasteriser draws; argument 1
// filters bilinearly.
void BM_TransformedSprites(benchmark::State& state) {
  Lark::LarkAppBase app;
  auto screen = MakeImage(800, 600, Backdrop);
  auto sprite = MakeImage(kSprite, kSprite, SoftSprite);
  const bool filter = state.range(0) != 0;
  const std::vector<Place> places = RotatedPlaces();
  std::vector<Lark::Matrix3> matrices(places.size());
  for (size_t i = 0; i < places.size(); ++i) {
    matrices[i].SetIdentity();
    matrices[i].RotateRadians(float(places[i].angle));
  }
  auto draw = [&](MemoryImage& target, size_t i) {
    const Place& p = places[i];
    target.BltTransformed(sprite.get(), p.x + kSprite / 2, p.y + kSprite / 2, matrices[i],
                          Rect(0, 0, kFrameW, kFrameH), kWhite, 0, Rect(0, 0, kSprite, kSprite),
                          filter);
  };
  for (auto _ : state) {
    for (size_t i = 0; i < places.size(); ++i) draw(*screen, i);
    benchmark::DoNotOptimize(screen->mBits);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(places.size()) * kSprite * kSprite);
  if (filter) CompareWithPixman(state, *sprite, draw);
}
BENCHMARK(BM_TransformedSprites)->ArgName("filter")->Arg(0)->Arg(1)->UseRealTime();

// The same sprites through the library's bilinear filter, over the box each one covers.
void BM_PixmanRotatedSprites(benchmark::State& state) {
  Lark::LarkAppBase app;
  auto screen = MakeImage(800, 600, Backdrop);
  auto sprite = MakeImage(kSprite, kSprite, SoftSprite);
  const std::vector<Place> places = RotatedPlaces();
  std::vector<uint32_t> dest = Pixels(*screen), source = Premultiplied(*sprite);
  PixmanImage d(dest.data(), kFrameW, kFrameH), s(source.data(), kSprite, kSprite);
  pixman_image_set_filter(s.image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  for (auto _ : state) {
    for (const Place& p : places) PixmanRotated(s.image, d.image, p, false);
    benchmark::DoNotOptimize(dest.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(places.size()) * kSprite * kSprite);
}
BENCHMARK(BM_PixmanRotatedSprites)->UseRealTime();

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
BENCHMARK(BM_SmoothStretchHalf)->UseRealTime();

// A 400 x 300 soft disc stretched to the whole 800 x 600 opaque frame: argument 0 picks the
// nearest (0) or smooth (1) stretch, argument 1 no tint (0) or the translucent tint (1).
void BM_FrameStretch(benchmark::State& state) {
  Lark::LarkAppBase app;
  auto screen = MakeImage(kFrameW, kFrameH, Backdrop);
  auto sprite = MakeImage(kFrameW / 2, kFrameH / 2, SoftDisc);
  const bool nearest = state.range(0) == 0;
  const Color& color = state.range(1) != 0 ? kTint : kWhite;
  for (auto _ : state) {
    screen->StretchBlt(sprite.get(), Rect(0, 0, kFrameW, kFrameH),
                       Rect(0, 0, kFrameW / 2, kFrameH / 2), Rect(0, 0, kFrameW, kFrameH), color, 0,
                       nearest);
    benchmark::DoNotOptimize(screen->mBits);
  }
  state.SetItemsProcessed(state.iterations() * kFramePixels);
}
BENCHMARK(BM_FrameStretch)
    ->ArgNames({"smooth", "tint"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->UseRealTime();

// The same stretch through the library: a scale of one half, nearest or bilinear, OVER (the
// tint through TintedOver).
void BM_PixmanFrameStretch(benchmark::State& state) {
  Lark::LarkAppBase app;
  auto screen = MakeImage(kFrameW, kFrameH, Backdrop);
  auto sprite = MakeImage(kFrameW / 2, kFrameH / 2, SoftDisc);
  std::vector<uint32_t> dest = Pixels(*screen), source = Premultiplied(*sprite);
  PixmanImage d(dest.data(), kFrameW, kFrameH), s(source.data(), kFrameW / 2, kFrameH / 2);
  pixman_transform_t half;
  pixman_transform_init_scale(&half, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
  pixman_image_set_transform(s.image, &half);
  pixman_image_set_filter(
      s.image, state.range(0) != 0 ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
  std::unique_ptr<TintedOver> tinted;
  if (state.range(1) != 0) tinted = std::make_unique<TintedOver>(kTint, kFrameW, true);
  for (auto _ : state) {
    if (tinted)
      tinted->Composite(s.image, d.image, kFrameH);
    else
      pixman_image_composite32(PIXMAN_OP_OVER, s.image, nullptr, d.image, 0, 0, 0, 0, 0, 0, kFrameW,
                               kFrameH);
    benchmark::DoNotOptimize(dest.data());
  }
  state.SetItemsProcessed(state.iterations() * kFramePixels);
}
BENCHMARK(BM_PixmanFrameStretch)
    ->ArgNames({"smooth", "tint"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->UseRealTime();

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
BENCHMARK(BM_PurgeAndRestore)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();

const bool kCompared = [] {
  using bench::Compare;
  using bench::kMegapixels;
  Compare("opaque blit 800x600 / memcpy", "BM_FullScreenOpaqueBlit", "BM_MemcpyFrame", kMegapixels);
  for (int k = 0; k < 2; ++k) {
    const std::string arg = std::string("/sprite:") + std::to_string(k) + "";
    const std::string name = kFrameSpriteNames[k];
    Compare("alpha blit 800x600, " + name + " / OVER", "BM_FrameAlphaBlit" + arg,
            "BM_PixmanOver" + arg, kMegapixels);
    Compare("tinted blit 800x600, " + name + " / tint, OVER", "BM_FrameTintedBlit" + arg,
            "BM_PixmanOverTinted" + arg, kMegapixels);
    Compare("additive blit 800x600, " + name + " / ADD", "BM_FrameAdditiveBlit" + arg,
            "BM_PixmanAdd" + arg, kMegapixels);
  }
  for (int smooth = 0; smooth < 2; ++smooth) {
    for (int tint = 0; tint < 2; ++tint) {
      const std::string arg = "/smooth:" + std::to_string(smooth) + "/tint:" + std::to_string(tint);
      Compare(std::string("2x stretch 800x600, ") + (smooth ? "smooth" : "nearest") +
                  (tint ? ", tinted" : "") + (smooth ? " / bilinear" : " / nearest"),
              "BM_FrameStretch" + arg, "BM_PixmanFrameStretch" + arg, kMegapixels);
    }
  }
  Compare("rotated 128x128, BltTransformed bilinear / bilinear", "BM_TransformedSprites/filter:1",
          "BM_PixmanRotatedSprites", kMegapixels);
  Compare("rotated 128x128, BltWithRotation / bilinear", "BM_RotatedSprites",
          "BM_PixmanRotatedSprites", kMegapixels);
  return true;
}();

}  // namespace

BENCH_MAIN_WITH_REFERENCES()

// Throughput of the software triangle rasteriser through its entry point: megapixels per
// second for every feature mode, destination and size, and triangles per second for the small
// ones. Each iteration draws one batch of a scene; a cleared destination is cleared again
// between batches, outside the timing. The textured-alpha quads into 0x8888 are measured beside
// the compositing library drawing the same quads with its nearest filter.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ReferenceTable.h"
#include "lark/Color.h"
#include "lark/Rect.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/raster/TriangleRasteriser.h"

namespace {

using namespace Lark::TriangleRasteriser;

// One size is shared by every destination, the clip rectangle and the scene layouts, which keep
// their shapes inside it.
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Each flag chooses one argument of DrawTriangles in Run: a texture or none, the translucent or
// the opaque texture, the filter flag, the vertex-colour flag, and a tinted colour or white.
struct Mode {
  const char* name;
  bool texture, translucent, filter, vertexColors, modulate;
};

// Every mode without a texture sets vertexColors, and filter is set only together with texture and
// translucent.
const Mode kModes[] = {
    {"T", true, false, false, false, false}, {"TA", true, true, false, false, false},
    {"TAB", true, true, true, false, false}, {"TAM", true, true, false, false, true},
    {"TAV", true, true, false, true, false}, {"TAVM", true, true, false, true, true},
    {"V", false, false, false, true, false}, {"VM", false, false, false, true, true},
};

// `format` goes unchanged to DrawTriangles; for the two 16-bit formats Fill repeats `fill` in both
// halves of each 32-bit word.
struct Destination {
  const char* name;
  int32_t format;
  uint32_t fill;  // every pixel before a batch
  bool cleared;   // refilled between batches
};

// Only the cleared destination starts each batch over; the others keep what earlier batches drew.
const Destination kDestinations[] = {
    {"888", kFormat888, 0xFF304050, false},
    {"8888-opaque", kFormat8888, 0xFF304050, false},
    {"8888-cleared", kFormat8888, 0x00000000, true},
    {"565", kFormat565, 0x3456, false},
    {"555", kFormat555, 0x3456, false},
};

using Strip = std::vector<Vertex>;

// Each strip is drawn by its own DrawTriangles call, and a strip of n vertices holds n - 2
// triangles.
struct Scene {
  const char* name;
  std::vector<Strip> strips;
  int64_t pixels = 0;  // pixels covered by one batch, counted strip by strip
};

// A new distribution is built on each call, so the values depend only on the generator's state,
// and a fixed seed gives the same scene on every run.
float Random(std::mt19937& rng, float lo, float hi) {
  return std::uniform_real_distribution<float>(lo, hi)(rng);
}

uint32_t VertexColor(std::mt19937& rng) {
  // Truncating a float in [160, 255.99) gives an alpha of 160 to 255, and the low 24 bits of a raw
  // draw give the colour.
  return uint32_t(Random(rng, 160, 255.99f)) << 24 | (rng() & 0xFFFFFF);
}

Vertex At(float x, float y, float u, float v, uint32_t color) { return Vertex{x, y, u, v, color}; }

// Triangles whose vertices lie within a random box of `minSize` to `maxSize` pixels.
Scene SmallTriangles(const char* name, int count, float minSize, float maxSize, bool right) {
  // Each call reseeds, so the two small scenes draw the same random sequence with different sizes.
  std::mt19937 rng(7);
  Scene s{name, {}};
  for (int i = 0; i < count; ++i) {
    const float size = Random(rng, minSize, maxSize);
    // The origin keeps the box inside the destination; for example, size 16 gives x in [0, 784).
    const float x = Random(rng, 0, kWidth - size), y = Random(rng, 0, kHeight - size);
    if (right) {
      // A right triangle whose legs run along the axes, with texture coordinates kept between 0.1
      // and 0.9.
      s.strips.push_back({At(x, y, 0.1f, 0.1f, VertexColor(rng)),
                          At(x + size, y, 0.9f, 0.1f, VertexColor(rng)),
                          At(x, y + size, 0.1f, 0.9f, VertexColor(rng))});
    } else {
      Strip t;
      // Three independent random points with random texture coordinates, so the winding and the
      // shape vary from triangle to triangle.
      for (int k = 0; k < 3; ++k)
        t.push_back(At(x + Random(rng, 0, size), y + Random(rng, 0, size), Random(rng, 0, 1),
                       Random(rng, 0, 1), VertexColor(rng)));
      s.strips.push_back(t);
    }
  }
  return s;
}

// A quad as the transformed blit draws it: corners top-left, top-right, bottom-left,
// bottom-right of a w x h image rotated by `degrees` about its centre (cx, cy).
Strip Quad(float cx, float cy, float w, float h, float degrees, std::mt19937& rng) {
  // Degrees are converted to radians; c and s rotate each corner offset about the centre.
  const float a = degrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
  Strip q;
  const float corners[4][2] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {-w / 2, h / 2}, {w / 2, h / 2}};
  for (int i = 0; i < 4; ++i) {
    const float x = corners[i][0], y = corners[i][1];
    // Bit 0 of the index gives u and bit 1 gives v, so the corners take (0,0), (1,0), (0,1),
    // (1,1), and the strip maps the whole texture across its two triangles.
    q.push_back(At(cx + c * x - s * y - 0.5f, cy + s * x + c * y - 0.5f, float(i & 1),
                   float(i >> 1), VertexColor(rng)));
  }
  return q;
}

std::vector<Scene> MakeScenes() {
  std::vector<Scene> scenes;
  scenes.push_back(SmallTriangles("tiny-2to16", 2000, 2, 16, false));
  scenes.push_back(SmallTriangles("8x8", 2000, 8, 8, true));
  // This one generator places the quads and then colours the screen quad, so the order of these
  // calls fixes both scenes.
  std::mt19937 rng(11);
  Scene quads{"64x64-quad", {}};
  // The centres fall in [32, 767] by [32, 567], so an unrotated 64 x 64 quad stays inside 800 x
  // 600.
  for (int i = 0; i < 100; ++i)
    quads.strips.push_back(Quad(float(32 + rng() % (kWidth - 64)),
                                float(32 + rng() % (kHeight - 64)), 64, 64, 0, rng));
  scenes.push_back(quads);
  // At 30 degrees the corners leave the destination; the top-left one lands near (204, -160), so
  // this scene also exercises clipping.
  Scene screen{"800x600-rotated-30", {Quad(400, 300, 800, 600, 30, rng)}};
  scenes.push_back(screen);
  return scenes;
}

// Pixels each strip covers, counted by drawing it opaquely into a scratch destination.
void CountPixels(Scene& scene) {
  std::vector<uint32_t> scratch(size_t(kWidth) * kHeight);
  const Lark::Rect clip(0, 0, kWidth, kHeight);
  // The strip is copied, so painting its vertices white leaves the scene's colours untouched.
  for (Strip strip : scene.strips) {
    for (Vertex& v : strip) v.color = 0xFFFFFFFF;
    // The scratch buffer is cleared for each strip, so a pixel that two strips share is counted
    // for both, just as a batch draws it twice.
    std::fill(scratch.begin(), scratch.end(), 0u);
    DrawTriangles(strip.data(), int32_t(strip.size()), nullptr, Lark::Color(255, 255, 255, 255), 0,
                  clip, scratch.data(), kWidth * 4, kFormat888, false, true);
    // Only words equal to 0xFFFFFFFF are counted as covered.
    scene.pixels += std::count(scratch.begin(), scratch.end(), 0xFFFFFFFFu);
  }
}

// A 256 x 256 sprite: opaque middle, a soft edge, transparent corners.
void MakeTexture(Lark::MemoryImage& image, bool translucent) {
  image.Create(256, 256);
  uint32_t* bits = image.GetBits();
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      // d is the distance from the centre of the 256 x 256 image.
      const float d = std::hypot(float(x) - 127.5f, float(y) - 127.5f);
      // Alpha is 255 up to d = 86.25 and falls to 0 at d = 150; for example, d = 120 gives 120,
      // and the corners, near d = 180, are fully transparent.
      const int alpha = translucent ? std::clamp(int((150.0f - d) * 4.0f), 0, 255) : 255;
      bits[y * 256 + x] =
          uint32_t(alpha) << 24 | uint32_t(x) << 16 | uint32_t(y) << 8 | uint32_t(x ^ y);
    }
  // The pixels were written directly through GetBits, so MarkBitsChanged follows the writes.
  image.MarkBitsChanged();
}

// FillTable is called before the textures and the pixel counting draw anything.
struct Fixture {
  Fixture() {
    FillTable();
    MakeTexture(opaque, false);
    MakeTexture(translucent, true);
    scenes = MakeScenes();
    for (Scene& s : scenes) CountPixels(s);
  }
  Lark::MemoryImage opaque, translucent;
  std::vector<Scene> scenes;
};

Fixture& Shared() {
  // The fixture is built on the first call, which Run makes before its timing loop, so the set-up
  // is never timed.
  static Fixture f;
  return f;
}

void Fill(std::vector<uint32_t>& dest, const Destination& d) {
  const bool sixteen = d.format == kFormat565 || d.format == kFormat555;
  // A 16-bit fill of 0x3456 becomes the word 0x34563456, two pixels per word.
  const uint32_t word = sixteen ? (d.fill | d.fill << 16) : d.fill;
  std::fill(dest.begin(), dest.end(), word);
}

void Run(benchmark::State& state, const Mode& mode, const Destination& d, size_t sceneIndex) {
  Fixture& f = Shared();
  const Scene& scene = f.scenes[sceneIndex];
  Lark::MemoryImage* texture =
      mode.texture ? (mode.translucent ? &f.translucent : &f.opaque) : nullptr;
  const Lark::Color color =
      mode.modulate ? Lark::Color(255, 230, 200, 180) : Lark::Color(255, 255, 255, 255);
  const bool sixteen = d.format == kFormat565 || d.format == kFormat555;
  // The pitch is in bytes: 3200 for 32-bit formats and 1600 for 16-bit ones.
  const int pitch = kWidth * (sixteen ? 2 : 4);
  // The buffer is sized for 32-bit pixels; the 16-bit formats use only its first half.
  std::vector<uint32_t> dest(size_t(kWidth) * kHeight);
  Fill(dest, d);
  const Lark::Rect clip(0, 0, kWidth, kHeight);
  for (auto _ : state) {
    for (const Strip& strip : scene.strips)
      DrawTriangles(strip.data(), int32_t(strip.size()), texture, color, 0, clip, dest.data(),
                    pitch, d.format, mode.filter, mode.vertexColors);
    // ClobberMemory keeps the drawing from being treated as dead stores.
    benchmark::ClobberMemory();
    if (d.cleared) {
      // The refill happens with the timer paused, so it stays out of the measured time.
      state.PauseTiming();
      Fill(dest, d);
      state.ResumeTiming();
    }
  }
  int64_t triangles = 0;
  // A triangle adds 1 triangle and a quad adds 2.
  for (const Strip& s : scene.strips) triangles += int64_t(s.size()) - 2;
  const double iterations = double(state.iterations());
  // kIsRate divides by the elapsed time, giving covered pixels times iterations, in millions, per
  // second.
  state.counters["Mpix/s"] =
      benchmark::Counter(double(scene.pixels) * iterations / 1e6, benchmark::Counter::kIsRate);
  state.counters["tri/s"] =
      benchmark::Counter(double(triangles) * iterations, benchmark::Counter::kIsRate);
}

// This runs during static initialisation and registers 4 scenes x 8 modes x 5 destinations, 160
// benchmarks; m and d refer to elements of static arrays, so the captured references stay valid.
const bool kRegistered = [] {
  for (size_t s = 0; s < 4; ++s)
    for (const Mode& m : kModes)
      for (const Destination& d : kDestinations) {
        // These names must follow the order of MakeScenes, because the index s chooses the scene
        // in Run.
        static const char* const kSceneNames[] = {"tiny-2to16", "8x8", "64x64-quad",
                                                  "800x600-rotated-30"};
        // For example "Raster/TA/8888-opaque/64x64-quad", the name kCompared looks up.
        const std::string name =
            std::string("Raster/") + m.name + "/" + d.name + "/" + kSceneNames[s];
        benchmark::RegisterBenchmark(name.c_str(),
                                     [&m, &d, s](benchmark::State& st) { Run(st, m, d, s); })
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
      }
  return true;
}();

// The 64 x 64 quads of the translucent texture over an opaque 0x8888 destination, through the
// library: OVER from the premultiplied texture scaled down 4 times, nearest filter.
void BM_PixmanNearestQuads(benchmark::State& state) {
  Fixture& f = Shared();
  const uint32_t* texels = f.translucent.GetBits();
  std::vector<uint32_t> source(256 * 256);
  for (size_t i = 0; i < source.size(); ++i) {
    const uint32_t p = texels[i], a = p >> 24;
    // Each channel is premultiplied with rounding; for example, a channel of 200 with alpha 128
    // becomes (25600 + 127) / 255 = 100.
    auto channel = [&](int shift) { return (((p >> shift) & 0xFF) * a + 127) / 255 << shift; };
    source[i] = a << 24 | channel(16) | channel(8) | channel(0);
  }
  // This is the same opaque fill as the 8888-opaque destination.
  std::vector<uint32_t> dest(size_t(kWidth) * kHeight, 0xFF304050);
  // The images wrap the vectors' memory, so `source` and `dest` must outlive them until the unref
  // calls.
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, 256, 256, source.data(), 256 * 4);
  pixman_image_t* d =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, dest.data(), kWidth * 4);
  pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
  // The quads' top-left pixels, as the scene places them.
  std::vector<std::pair<int, int>> corners;
  // Scene 2 is the 64x64-quad scene; adding 0.5 undoes the half-pixel shift in Quad before
  // truncating to an integer.
  for (const Strip& q : f.scenes[2].strips)
    corners.emplace_back(int(q[0].x + 0.5f), int(q[0].y + 0.5f));
  for (auto _ : state) {
    for (auto [x, y] : corners) {
      pixman_transform_t t;
      // The transform maps destination coordinates to source ones; with a source origin of x,
      // texel = 4 * dest - 4 * x, so for x = 100, destination pixels 100 to 163 read texels 0 to
      // 252.
      pixman_transform_init_scale(&t, pixman_int_to_fixed(4), pixman_int_to_fixed(4));
      t.matrix[0][2] = pixman_int_to_fixed(-4 * x);
      t.matrix[1][2] = pixman_int_to_fixed(-4 * y);
      pixman_image_set_transform(s, &t);
      pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, x, y, 0, 0, x, y, 64, 64);
    }
    benchmark::ClobberMemory();
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  // 100 quads of 64 x 64 give 409,600 pixels per iteration.
  state.counters["Mpix/s"] =
      benchmark::Counter(double(corners.size()) * 64 * 64 * double(state.iterations()) / 1e6,
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PixmanNearestQuads)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Pairs the registered rasteriser benchmark with the library one on their Mpix/s counters.
const bool kCompared = bench::Compare("rasteriser TA into 0x8888, 64x64 quads / nearest OVER",
                                      "Raster/TA/8888-opaque/64x64-quad", "BM_PixmanNearestQuads",
                                      bench::Rate{"Mpix/s", 1, "Mpx/s"});

// Sparkle strips as the gathering effect draws them: hundreds of small frames of a sparse star
// (about a quarter of its texels show), each moved by a fraction of a pixel and so filtered,
// heaped over a 16-bit 5-6-5 destination. Measured beside the compositing library drawing the
// same frames at the same places: OVER from the premultiplied strip, bilinear filter.
constexpr int kStarSize = 48;
// The strip is 8 frames of 48 x 48 side by side, 384 x 48 texels.
constexpr int kStarFrames = 8;
constexpr int kStarCount = 440;

struct Stars {
  Stars() {
    strip.Create(kStarSize * kStarFrames, kStarSize);
    uint32_t* bits = strip.GetBits();
    for (int y = 0; y < kStarSize; ++y)
      for (int x = 0; x < kStarSize * kStarFrames; ++x) {
        const int frame = x / kStarSize;
        const float dx = float(x % kStarSize) - 23.5f, dy = float(y) - 23.5f;
        // Each frame turns the star by a further 0.2 radians.
        const float angle = std::atan2(dy, dx) + float(frame) * 0.2f;
        // The reach runs from 6 to 22 pixels, peaking along four arms where |cos 2θ| is 1.
        const float reach = 6.0f + 16.0f * std::pow(std::abs(std::cos(2 * angle)), 6.0f);
        // Alpha rises by 64 per pixel inside the reach; at an arm tip (reach 22), a distance of 21
        // gives 64 and a distance of 18 gives 255.
        const int alpha = std::clamp(int((reach - std::hypot(dx, dy)) * 64.0f), 0, 255);
        bits[y * kStarSize * kStarFrames + x] = uint32_t(alpha) << 24 | 0xFFE080u;
      }
    strip.MarkBitsChanged();
    std::mt19937 rng(5);
    // Positions in [200, 520) x [150, 400) keep each 48-pixel frame inside the clip.
    for (int i = 0; i < kStarCount; ++i)
      places.push_back({Random(rng, 200, 520), Random(rng, 150, 400), int(rng() % kStarFrames)});
  }
  struct Place {
    float x, y;
    int frame;
  };
  Lark::MemoryImage strip;
  std::vector<Place> places;
};

Stars& SharedStars() {
  static Stars s;
  return s;
}

void BM_RasterStars565(benchmark::State& state) {
  // This benchmark never builds the shared fixture, so it calls FillTable itself.
  FillTable();
  Stars& stars = SharedStars();
  std::vector<uint16_t> dest(size_t(kWidth) * kHeight, 0x3456);
  const Lark::Rect clip(0, 0, kWidth, kHeight);
  const float stripWidth = float(kStarSize * kStarFrames);
  for (auto _ : state) {
    for (const Stars::Place& p : stars.places) {
      // The frame's columns in texture space; for example, frame 2 spans 96/384 = 0.25 to 144/384
      // = 0.375.
      const float u0 = float(p.frame * kStarSize) / stripWidth;
      const float u1 = float((p.frame + 1) * kStarSize) / stripWidth;
      const float x0 = p.x - 0.5f, y0 = p.y - 0.5f, x1 = x0 + kStarSize, y1 = y0 + kStarSize;
      const Vertex quad[4] = {At(x0, y0, u0, 0, 0xFFFFFFFF), At(x1, y0, u1, 0, 0xFFFFFFFF),
                              At(x0, y1, u0, 1, 0xFFFFFFFF), At(x1, y1, u1, 1, 0xFFFFFFFF)};
      // Filtering is on, vertex colours are off, and the colour is white.
      DrawTriangles(quad, 4, &stars.strip, Lark::Color(255, 255, 255, 255), 0, clip, dest.data(),
                    kWidth * 2, kFormat565, true, false);
    }
    benchmark::ClobberMemory();
  }
  // Each star counts its full 48 x 48 frame, 440 x 2304 = 1,013,760 pixels per iteration, rather
  // than the covered pixels Run counts.
  state.counters["Mpix/s"] = benchmark::Counter(
      double(stars.places.size()) * kStarSize * kStarSize * double(state.iterations()) / 1e6,
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RasterStars565)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PixmanBilinearStars565(benchmark::State& state) {
  Stars& stars = SharedStars();
  const int stripWidth = kStarSize * kStarFrames;
  std::vector<uint32_t> source(size_t(stripWidth) * kStarSize);
  const uint32_t* texels = stars.strip.GetBits();
  for (size_t i = 0; i < source.size(); ++i) {
    const uint32_t p = texels[i], a = p >> 24;
    auto channel = [&](int shift) { return (((p >> shift) & 0xFF) * a + 127) / 255 << shift; };
    source[i] = a << 24 | channel(16) | channel(8) | channel(0);
  }
  std::vector<uint16_t> dest(size_t(kWidth) * kHeight, 0x3456);
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, stripWidth, kStarSize,
                                               source.data(), stripWidth * 4);
  pixman_image_t* d = pixman_image_create_bits(
      PIXMAN_r5g6b5, kWidth, kHeight, reinterpret_cast<uint32_t*>(dest.data()), kWidth * 2);
  pixman_image_set_filter(s, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  for (auto _ : state) {
    for (const Stars::Place& p : stars.places) {
      // The frame's texels at the star's fractional place: the destination pixel (x, y) reads
      // the strip at (x - p.x + frame's left, y - p.y).
      const int x = int(std::floor(p.x)), y = int(std::floor(p.y));
      pixman_transform_t t;
      pixman_transform_init_translate(&t, pixman_double_to_fixed(double(x) - p.x),
                                      pixman_double_to_fixed(double(y) - p.y));
      // For example, p.x = 300.25 in frame 3: destination pixel 300 reads strip column 300 -
      // 300.25 + 144 = 143.75.
      t.matrix[0][2] += pixman_int_to_fixed(p.frame * kStarSize);
      pixman_image_set_transform(s, &t);
      // One extra row and column take in the texels that the fractional offset spreads beyond the
      // 48 x 48 frame.
      pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, x, y, kStarSize + 1,
                               kStarSize + 1);
    }
    benchmark::ClobberMemory();
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  // The pixels are counted as in BM_RasterStars565, so the two rates measure the same work.
  state.counters["Mpix/s"] = benchmark::Counter(
      double(stars.places.size()) * kStarSize * kStarSize * double(state.iterations()) / 1e6,
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PixmanBilinearStars565)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Pairs the two sparkle benchmarks on their Mpix/s counters.
const bool kStarsCompared = bench::Compare(
    "rasteriser TAB into 5-6-5, sparkle strip frames / bilinear OVER", "BM_RasterStars565",
    "BM_PixmanBilinearStars565", bench::Rate{"Mpix/s", 1, "Mpx/s"});

}  // namespace

BENCH_MAIN_WITH_REFERENCES()

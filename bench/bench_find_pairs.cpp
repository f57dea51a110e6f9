// Drawing a find-pairs board in software: a 6 x 4 grid of 96-pixel spots on an 800 x 600
// screen, two pairs found (face up, decor over), four spots half-way through their turns and the
// rest face down, each spot with its decor. The same blits composited by pixman (OVER, from
// premultiplied copies of the same pictures) are the reference.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ReferenceTable.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/findpairs/FindPairsControl.h"
#include "petalis/session/GameStat.h"
#include "petalis/session/GameState.h"
#include "platform/Folders.h"
#include "vorna/tindra/gui/Skin.h"

namespace {

using namespace vorna::petalis;
using vorna::math::Point2;

// The grid is 6 by 4 spots of 96 pixels, and each turn strip holds 8 frames. Placed at (200, 120),
// the board spans x 200 to 776 and y 120 to 504, so every blit lies inside the 800 x 600 screen.
constexpr int kWidth = 6, kHeight = 4;
constexpr int kCell = 96;
constexpr int kFrames = 8;
constexpr int kDecor = 24;
constexpr int kScreenW = 800, kScreenH = 600;
constexpr Point2<int> kOrigin{200, 120};
// The spots turning, in grid places.
constexpr Point2<int> kTurning[] = {{2, 1}, {3, 1}, {0, 3}, {5, 2}};

// A rounded spot: clear corners, a soft one-pixel edge, an opaque face of the colour.
uint32_t spot_pixel(int x, int y, int size, uint32_t rgb) {
  // Straight (not premultiplied) alpha in the top byte. With size 96, r is 47.5, the centre of
  // pixels 0 to 95. d is the distance outside the circle: alpha is 1 deeper than one pixel inside,
  // 0 outside, and -d in between. A pixel 47 from the centre gets d = -0.5, so alpha 128; the
  // corner (0, 0) gets d of about 19.7, so alpha 0.
  const double r = size / 2.0 - 0.5;
  const double d = std::hypot(x - r, y - r) - r;
  const double a = d < -1 ? 1.0 : (d > 0 ? 0.0 : -d);
  return uint32_t(a * 255 + 0.5) << 24 | (rgb & 0xFFFFFF);
}

// Builds a w by h picture of `cells` frames side by side, each w / cells wide and drawn by `pixel`
// with the frame's width as its size.
std::unique_ptr<Lark::MemoryImage> make_image(int w, int h,
                                              uint32_t (*pixel)(int, int, int, uint32_t),
                                              uint32_t rgb, int cells = 1) {
  std::vector<uint32_t> bits(size_t(w) * size_t(h));
  const int cell = w / cells;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The frames of a turning strip narrow towards the middle of the turn.
      const int frame = x / cell;
      // Frames near the middle lose more columns on both sides. With 8 frames of 96, the squeeze
      // is 48 * min(frame, 7 - frame) / 8: 0 for frames 0 and 7, and 18 for frames 3 and 4, which
      // leaves 60 opaque columns. Each frame's colour is raised by 0x10 so the frames differ.
      const int squeeze = cells > 1 ? cell / 2 * std::min(frame, cells - 1 - frame) / cells : 0;
      const int column = x % cell;
      bits[size_t(y * w + x)] = column < squeeze || column >= cell - squeeze
                                    ? 0u
                                    : pixel(column, y, cell, rgb + uint32_t(frame * 0x10));
    }
  auto image = std::make_unique<Lark::MemoryImage>();
  image->SetBits(bits.data(), w, h);
  // Only strips record their frame count.
  if (cells > 1) image->mNumCols = cells;
  return image;
}

// "n" and the kind, the last part of a picture's key.
std::string kind_key(int kind) {
  std::string key = "n";
  key += std::to_string(kind);
  return key;
}

// The main skin of the pictures, with the animations' play times in a skin file.
struct BenchSkin : vorna::tindra::SkinResources {
  // Every picture the board asks for is keyed by its skin path. Kinds 0 to 7 each get a face-up
  // picture and an 8-frame turn strip 768 pixels wide. The XML is written and closed, which
  // flushes it, before the skin path is set and the skin is created over this object.
  BenchSkin() {
    const std::string base = "root/find_pairs_skin/simple";
    images[base + "/closed"] = make_image(kCell, kCell, spot_pixel, 0x4060A0);
    std::string rotate;
    for (int i = 0; i < 8; ++i) {
      const std::string n = kind_key(i);
      // Raising the red and green bytes by 0x1810 per kind keeps every kind's colour distinct and
      // below the alpha byte. Kind 7 is 0x80C890.
      images[base + "/opened/" + n] = make_image(kCell, kCell, spot_pixel, 0x802020u + 0x1810u * i);
      images[base + "/rotate/" + n] =
          make_image(kFrames * kCell, kCell, spot_pixel, 0x305070u + 0x1008u * i, kFrames);
      // Each kind's turn lasts 0.4 s. The board later sets its turning spots to 0.2 s, half-way
      // through the turn.
      rotate += "<" + n + " play_time=\"0.4\"/>";
    }
    images["root/find_pairs/pair_decor"] = make_image(kDecor, kDecor, spot_pixel, 0xFFD800);
    path = platform::temp_folder() + "/petalis-bench-find-pairs-skin.xml";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fputs(("<root><find_pairs_skin><simple><rotate>" + rotate +
                "</rotate></simple></find_pairs_skin></root>")
                   .c_str(),
               out);
    std::fclose(out);
    vorna::tindra::set_skin_path(path);
    vorna::tindra::set_language_text_path("");
    vorna::tindra::create_skin(this);
  }
  // Undoes the constructor: the skin is destroyed before its path is cleared and its file removed.
  ~BenchSkin() override {
    vorna::tindra::destroy_skin();
    vorna::tindra::set_skin_path("");
    std::filesystem::remove(path);
  }
  // Nothing is loaded from disk. Groups and manifests report success, and only the in-memory
  // pictures are offered.
  bool ReadManifest(const std::string&) override { return true; }
  bool LoadGroup(const std::string&) override { return true; }
  void UnloadGroup(const std::string&) override {}
  std::string ErrorText() const override { return {}; }
  Lark::Image* GetImage(const std::string& id, bool) override {
    const auto it = images.find(id);
    // Unknown ids give nullptr.
    return it == images.end() ? nullptr : it->second.get();
  }
  Lark::Font* GetFont(const std::string&, bool) override { return nullptr; }
  boost::shared_ptr<Lark::Image> LoadImageFile(const std::string&) override { return nullptr; }

  // The map owns the pictures, so the raw pointers from GetImage stay valid only while this object
  // lives.
  std::map<std::string, std::unique_ptr<Lark::MemoryImage>> images;
  std::string path;
};

// The board of the description above, its control sized to the screen.
struct Board {
  Board() {
    grid.init(kWidth, kHeight);
    // Kinds run 0,0,1,1,... and wrap after 8, so row 0 is 0,0,1,1,2,2. Kinds 0 to 3 occur four
    // times and kinds 4 to 7 twice.
    for (int i = 0; i < kWidth * kHeight; ++i) grid.spots()[size_t(i)]->kind = i / 2 % 8;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        skin.set_default_position(x, y, {kOrigin.x + x * kCell, kOrigin.y + y * kCell});
    // The skin positions must all be set before the control is made from them.
    control = std::make_unique<FindPairsControl>(nullptr, grid, game, skin, drag_objects, level,
                                                 state.stat(), nullptr, false);
    control->set_dimensions({kScreenW, kScreenH});
    // Two pairs found through the rules: (0, 0)-(1, 0) and (2, 0)-(3, 0).
    for (int x = 0; x < 4; ++x) {
      // Clicking (0,0) and (1,0) pairs kind 0, and clicking (2,0) and (3,0) pairs kind 1.
      game.click(&grid.at(x, 0));
      // 30 updates of 0.02 s give 0.6 s, longer than the 0.4 s turn, so each turn ends before the
      // next click.
      for (int i = 0; i < 30; ++i) control->update(0.02f);
    }
    for (const Point2<int>& p : kTurning) {
      control->start_turn(p.x, p.y, true);
      // Turns are indexed row-major, so (2, 1) is index 8.
      control->turns()[size_t(p.y * kWidth + p.x)]->set_time(0.2f);
    }
  }

  // Members are built in declaration order. The picture skin therefore exists before the grid,
  // game and control use it, and the control, declared last, is destroyed first.
  BenchSkin pictures;
  FindPairsSpotGrid grid;
  FindPairsGame game{&grid};
  FindPairsSkin skin{"simple", "bench", 0, kWidth, kHeight};
  FindPairsDragObjects drag_objects;
  LevelStat level;
  GameState state{"adventure"};
  std::unique_ptr<FindPairsControl> control;
};

std::unique_ptr<Lark::MemoryImage> make_screen() {
  auto screen = std::make_unique<Lark::MemoryImage>();
  // Opaque green background, the same for both benchmarks.
  std::vector<uint32_t> bits(size_t(kScreenW) * kScreenH, 0xFF284830u);
  screen->SetBits(bits.data(), kScreenW, kScreenH);
  return screen;
}

// The pixels each draw composites: the spots' pictures and decors.
int64_t drawn_pixels() { return int64_t(kWidth * kHeight) * (kCell * kCell + kDecor * kDecor); }

// The board is set up once. Only draw_at is timed.
void BM_FindPairsDraw(benchmark::State& state) {
  Board board;
  auto screen = make_screen();
  Lark::Graphics g(screen.get());
  for (auto _ : state) {
    board.control->draw_at(&g, 0, 0);
    benchmark::DoNotOptimize(screen->GetBits());
  }
  // Each draw counts 24 * (9,216 + 576) = 235,008 composited pixels.
  state.SetItemsProcessed(state.iterations() * drawn_pixels());
}
BENCHMARK(BM_FindPairsDraw)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The library's view of straight-alpha pixels: a premultiplied copy.
struct PixmanImage {
  // Premultiplies with rounding: a channel of 128 at alpha 128 becomes (16,384 + 127) / 255 = 64.
  // pixman draws into `bits` itself, with a stride of 4 bytes per pixel.
  explicit PixmanImage(Lark::MemoryImage& image) : bits(size_t(image.mWidth) * image.mHeight) {
    const uint32_t* from = image.GetBits();
    for (size_t i = 0; i < bits.size(); ++i) {
      const uint32_t p = from[i], a = p >> 24;
      auto channel = [&](int shift) { return (((p >> shift) & 0xFF) * a + 127) / 255 << shift; };
      bits[i] = a << 24 | channel(16) | channel(8) | channel(0);
    }
    image_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, image.mWidth, image.mHeight, bits.data(),
                                      image.mWidth * 4);
  }
  // The destructor body runs before `bits` is freed, so the pixman image is released while its
  // pixels still exist.
  ~PixmanImage() { pixman_image_unref(image_); }
  // Copying is deleted because a copy would share image_ and release it twice.
  PixmanImage(const PixmanImage&) = delete;
  PixmanImage& operator=(const PixmanImage&) = delete;
  std::vector<uint32_t> bits;
  pixman_image_t* image_;
};

// The same board is built so that positions, kinds and turn frames match the control's. Every skin
// picture gets a premultiplied pixman copy, and the blit list is fixed before timing.
void BM_PixmanFindPairsDraw(benchmark::State& state) {
  Board board;
  auto screen = make_screen();
  PixmanImage dest(*screen);
  const std::string base = "root/find_pairs_skin/simple";
  std::map<std::string, std::unique_ptr<PixmanImage>> pictures;
  for (auto& [id, image] : board.pictures.images)
    pictures[id] = std::make_unique<PixmanImage>(*image);
  struct Blit {
    pixman_image_t* source;
    int sx, sy, dx, dy, w, h;
  };
  // The control's blits, in its order.
  std::vector<Blit> blits;
  // The decor sits at each spot's top-left corner.
  pixman_image_t* decor = pictures["root/find_pairs/pair_decor"]->image_;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Point2<int> p = board.skin.position(x, y);
      const FindPairsSpot& spot = board.grid.at(x, y);
      const Blit decor_blit{decor, 0, 0, p.x, p.y, kDecor, kDecor};
      const std::string n = kind_key(spot.kind);
      // Face-down and turning spots draw the decor under their picture, and face-up spots draw it
      // over. The turning blit takes its source x from the turn's current frame within the strip.
      if (const auto& turning = board.control->turns()[size_t(y * kWidth + x)]) {
        blits.push_back(decor_blit);
        blits.push_back({pictures[base + "/rotate/" + n]->image_, turning->frame_rect().mX, 0, p.x,
                         p.y, kCell, kCell});
      } else if (spot.state == FindPairsSpot::kClosed) {
        blits.push_back(decor_blit);
        blits.push_back({pictures[base + "/closed"]->image_, 0, 0, p.x, p.y, kCell, kCell});
      } else {
        blits.push_back({pictures[base + "/opened/" + n]->image_, 0, 0, p.x, p.y, kCell, kCell});
        blits.push_back(decor_blit);
      }
    }
  // Only the compositing is timed: no lookups and no list building.
  for (auto _ : state) {
    for (const Blit& b : blits)
      pixman_image_composite32(PIXMAN_OP_OVER, b.source, nullptr, dest.image_, b.sx, b.sy, 0, 0,
                               b.dx, b.dy, b.w, b.h);
    benchmark::DoNotOptimize(dest.bits.data());
  }
  state.SetItemsProcessed(state.iterations() * drawn_pixels());
}
BENCHMARK(BM_PixmanFindPairsDraw)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A namespace-scope initialiser runs before main, so the pairing of the two benchmarks, reported
// in megapixels, is made before they run.
const bool kCompared =
    bench::Compare("find-pairs board 6x4, 4 turning / OVER blits", "BM_FindPairsDraw",
                   "BM_PixmanFindPairsDraw", bench::kMegapixels);

}  // namespace

BENCH_MAIN_WITH_REFERENCES()

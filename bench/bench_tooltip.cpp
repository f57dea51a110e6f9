// A tooltip's frame drawn in software: a 300 by 120 tooltip whose nine-piece frame (a 64 by 48
// image with translucent rounded corners, borders of 12) is drawn as the nine filtered quads of
// its animation over an opaque screen, and the same nine stretched pieces composited by pixman
// (bilinear OVER from the premultiplied image, each piece's cell mapped back onto its part of
// the image). Rates are tooltip pixels per real second.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "ReferenceTable.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "vorna/properties/Properties.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/TindraPropertyManager.h"
#include "vorna/tindra/gui/Control.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace {

using namespace vorna::tindra;

constexpr int kImageW = 64, kImageH = 48, kBorder = 12;
constexpr int kTipW = 300, kTipH = 120;
constexpr int kScreenW = 400, kScreenH = 200, kAtX = 50, kAtY = 40;
constexpr uint32_t kScreen = 0xFF203040;

// A frame of a dark rim and a light inside, with corners rounded off through translucent
// pixels.
std::vector<uint32_t> frame_pixels() {
  std::vector<uint32_t> bits(size_t(kImageW) * kImageH);
  for (int y = 0; y < kImageH; ++y) {
    for (int x = 0; x < kImageW; ++x) {
      const int dx = std::max({0, 8 - x, x - (kImageW - 9)});
      const int dy = std::max({0, 8 - y, y - (kImageH - 9)});
      const int d2 = dx * dx + dy * dy;
      const uint32_t alpha = d2 >= 64 ? 0 : d2 >= 49 ? 128 : 255;
      const bool rim = x < 4 || y < 4 || x >= kImageW - 4 || y >= kImageH - 4;
      bits[size_t(y * kImageW + x)] = alpha << 24 | (rim ? 0x305070u : 0xE8ECF4u);
    }
  }
  return bits;
}

// Property managers in memory with the tooltip's borders, and a properties skin that serves
// the frame image.
struct World : SkinResources {
  World() {
    set_property_manager_registry(&registry);
    registry.add(kCommonPropertyManagerId, "");
    registry.add(kLangPropertyManagerId, "");
    vorna::properties::Properties* border =
        standard_property_manager(true)->create_properties("root/tip/border");
    for (const char* side : {"left", "top", "right", "bottom"})
      border->add_property(
          boost::make_shared<vorna::properties::Property>(side, std::to_string(kBorder)));
    std::vector<uint32_t> bits = frame_pixels();
    frame.SetBits(bits.data(), kImageW, kImageH);
    set_skin_path("");
    set_language_text_path("");
    create_properties_skin(this);
  }
  ~World() override {
    destroy_properties_skin();
    set_property_manager_registry(nullptr);
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  bool ReadManifest(const std::string&) override { return true; }
  bool LoadGroup(const std::string&) override { return true; }
  void UnloadGroup(const std::string&) override {}
  std::string ErrorText() const override { return {}; }
  Lark::Image* GetImage(const std::string& id, bool) override {
    return id == "root/tip" ? &frame : nullptr;
  }
  Lark::Font* GetFont(const std::string&, bool) override { return nullptr; }
  boost::shared_ptr<Lark::Image> LoadImageFile(const std::string&) override { return nullptr; }

  PropertyManagerRegistry registry;
  Lark::MemoryImage frame;
};

void count_pixels(benchmark::State& state) {
  state.counters["Mpx/s"] = benchmark::Counter(
      double(kTipW) * kTipH * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_TooltipFrameSoftware(benchmark::State& state) {
  World world;
  auto content = boost::make_shared<Control>();
  content->set_dimensions({kTipW - 2 * kBorder, kTipH - 2 * kBorder});
  Tooltip tip("root/tip", content, kCommonPropertyManagerId);
  if (tip.dimensions() != vorna::math::Dimensions2<int>(kTipW, kTipH) || !tip.frame_animation()) {
    state.SkipWithError("the tooltip is not framed as expected");
    return;
  }
  std::vector<uint32_t> screen_bits(size_t(kScreenW) * kScreenH, kScreen);
  Lark::MemoryImage screen;
  screen.SetBits(screen_bits.data(), kScreenW, kScreenH);
  Lark::Graphics g(&screen);
  tip.draw_at(&g, kAtX, kAtY);
  for (auto _ : state) {
    tip.draw_at(&g, kAtX, kAtY);
    benchmark::ClobberMemory();
  }
  count_pixels(state);
}
BENCHMARK(BM_TooltipFrameSoftware)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The nine pieces through pixman: each cell of the tooltip takes its piece of the image,
// stretched by the same factors and sampled at the same points.
void BM_TooltipFramePixman(benchmark::State& state) {
  std::vector<uint32_t> source = frame_pixels();
  for (uint32_t& p : source) {
    const uint32_t a = p >> 24;
    auto channel = [&](int shift) { return (((p >> shift) & 0xFF) * a + 127) / 255 << shift; };
    p = a << 24 | channel(16) | channel(8) | channel(0);
  }
  std::vector<uint32_t> dest(size_t(kScreenW) * kScreenH, kScreen);
  pixman_image_t* s =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kImageW, kImageH, source.data(), kImageW * 4);
  pixman_image_t* d =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kScreenW, kScreenH, dest.data(), kScreenW * 4);
  pixman_image_set_filter(s, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  struct Cell {
    int sx, sy, sw, sh;  // the piece in the image
    int x, y, w, h;      // its cell in the tooltip
  };
  constexpr int kMidW = kImageW - 2 * kBorder, kMidH = kImageH - 2 * kBorder;
  constexpr int kCellW = kTipW - 2 * kBorder, kCellH = kTipH - 2 * kBorder;
  const int columns[3][4] = {{0, kBorder, 0, kBorder},
                             {kBorder, kMidW, kBorder, kCellW},
                             {kImageW - kBorder, kBorder, kTipW - kBorder, kBorder}};
  const int rows[3][4] = {{0, kBorder, 0, kBorder},
                          {kBorder, kMidH, kBorder, kCellH},
                          {kImageH - kBorder, kBorder, kTipH - kBorder, kBorder}};
  std::vector<Cell> cells;
  for (const auto& r : rows)
    for (const auto& c : columns) cells.push_back({c[0], r[0], c[1], r[1], c[2], r[2], c[3], r[3]});
  for (auto _ : state) {
    for (const Cell& c : cells) {
      // Destination pixel (X, Y) of the cell reads the image at
      // (sx + (X - x) · sw / w, sy + (Y - y) · sh / h).
      pixman_transform_t t;
      pixman_transform_init_identity(&t);
      const double fx = double(c.sw) / c.w, fy = double(c.sh) / c.h;
      t.matrix[0][0] = pixman_double_to_fixed(fx);
      t.matrix[1][1] = pixman_double_to_fixed(fy);
      t.matrix[0][2] = pixman_double_to_fixed(c.sx - c.x * fx);
      t.matrix[1][2] = pixman_double_to_fixed(c.sy - c.y * fy);
      pixman_image_set_transform(s, &t);
      pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, c.x, c.y, 0, 0, kAtX + c.x,
                               kAtY + c.y, c.w, c.h);
    }
    benchmark::ClobberMemory();
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  count_pixels(state);
}
BENCHMARK(BM_TooltipFramePixman)->Unit(benchmark::kMicrosecond)->UseRealTime();

const bool kCompared = bench::Compare("tooltip frame 300x120, software / pixman bilinear OVER",
                                      "BM_TooltipFrameSoftware", "BM_TooltipFramePixman",
                                      bench::Rate{"Mpx/s", 1, "Mpx/s"});

}  // namespace

BENCH_MAIN_WITH_REFERENCES()

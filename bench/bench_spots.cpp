// The spots, particles, positions paths, list shortening and tooltips against the frame budget:
// text layout of 200, 2,000 and 10,000 characters at 200 and 600 pixels (every prefix of a line
// is measured), 500 animation spots updated and drawn, 10 and 100 particle systems of 500
// particles stepped and drawn in software, path extraction from ramp images, 1,000 long list
// lines shortened, and a text tooltip's first and steady draws.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "lark/LarkAppBase.h"
#include "lark/fonts/Font.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/WidgetManager.h"
#include "vorna/Random.h"
#include "vorna/tindra/gui/AnimationData.h"
#include "vorna/tindra/gui/AnimationSpot.h"
#include "vorna/tindra/gui/ListBox.h"
#include "vorna/tindra/gui/ParticleSystem.h"
#include "vorna/tindra/gui/PositionsPath.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/TextSpot.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace {

using namespace vorna::tindra;

// 6 pixels a character, ascent 10, height 13, as a simple bitmap font measures.
class BenchFont : public Lark::Font {
 public:
  BenchFont() {
    mAscent = 10;
    mHeight = 13;
    mLineSpacingOffset = 2;
  }
  int TextWidth(const std::wstring& text) override { return 6 * int(text.size()); }
  Font* Duplicate() override { return new BenchFont(*this); }
};

// Words of 2 to 9 letters separated by spaces, from the seeded generator.
std::wstring words(int length) {
  vorna::srand(1);
  std::wstring text;
  while (int(text.size()) < length) {
    const int word = 2 + vorna::rand() % 8;
    for (int i = 0; i < word; ++i) text += wchar_t(L'a' + vorna::rand() % 26);
    text += L' ';
  }
  text.resize(size_t(length));
  return text;
}

void BM_TextSpotLayout(benchmark::State& state) {
  BenchFont font;
  const std::wstring text = words(int(state.range(0)));
  TextSpot spot;
  spot.set_font(&font);
  spot.set_text(text);
  int width = int(state.range(1));
  for (auto _ : state) {
    // A new width drops the lines; the query lays the text out again.
    width = width == int(state.range(1)) ? width + 1 : int(state.range(1));
    spot.set_dimensions({width, 0});
    benchmark::DoNotOptimize(spot.line_count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TextSpotLayout)
    ->ArgsProduct({{200, 2000, 10000}, {200, 600}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// 500 spots of a 16-frame strip, each a step apart in time, updated and drawn once a frame.
void BM_AnimationSpots(benchmark::State& state) {
  Lark::MemoryImage strip;
  std::vector<uint32_t> bits(size_t(16 * 32 * 32), 0xFF8040C0u);
  strip.SetBits(bits.data(), 16 * 32, 32);
  auto data =
      boost::make_shared<AnimationRegularData>(std::make_pair(16 * 32, 32), std::make_pair(16, 1));
  std::vector<std::unique_ptr<AnimationSpot>> spots;
  for (int i = 0; i < 500; ++i) {
    auto spot = std::make_unique<AnimationSpot>();
    spot->set_image(&strip, data);
    spot->set_play_time(1.0f);
    spot->set_loop(true);
    spot->set_position({(i % 25) * 32, (i / 25) * 30});
    spot->play();
    spot->set_time(float(i % 16) / 16.0f);
    spots.push_back(std::move(spot));
  }
  Lark::MemoryImage screen;
  screen.Create(800, 600);
  Lark::Graphics g(&screen);
  for (auto _ : state) {
    for (auto& spot : spots) spot->update(0.01f);
    for (auto& spot : spots) spot->draw(&g);
  }
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_AnimationSpots)->Unit(benchmark::kMicrosecond)->UseRealTime();

ParticleSystemInfo endless_info() {
  ParticleSystemInfo info;
  info.blend = 1u << 17;
  info.emission = 5000;
  info.lifetime = -1;
  info.particle_life_min = info.particle_life_max = 10;
  info.spread = 6.28f;
  info.speed_min = 0.1f;
  info.speed_max = 0.5f;
  info.gravity_min = info.gravity_max = 0.1f;
  info.radial_accel_min = info.radial_accel_max = 0.05f;
  info.size_start = info.size_end = 1;
  info.color_start = {1, 1, 1, 1};
  info.color_end = {1, 0, 0, 0};
  return info;
}

// Systems kept full (500 particles each); one iteration is one step of 0.01 s.
void BM_ParticleStep(benchmark::State& state) {
  vorna::srand(1);
  Lark::MemoryImage sprite;
  sprite.Create(4, 4);
  ParticleManager manager(0);
  for (int i = 0; i < state.range(0); ++i)
    manager.spawn(&sprite, endless_info(), float(40 + i % 10 * 70), float(40 + i / 10 * 50));
  manager.update(0.1f);  // fill them
  for (auto _ : state) manager.update(ParticleManager::kStep);
  state.SetItemsProcessed(state.iterations() * state.range(0) * kMaxParticles);
}
BENCHMARK(BM_ParticleStep)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Drawing full systems of 4 by 4 sprites on the software path.
void BM_ParticleDrawSoftware(benchmark::State& state) {
  vorna::srand(1);
  std::vector<uint32_t> bits(16, 0xFFFFFFFFu);
  Lark::MemoryImage sprite;
  sprite.SetBits(bits.data(), 4, 4);
  ParticleManager manager(0);
  for (int i = 0; i < state.range(0); ++i)
    manager.spawn(&sprite, endless_info(), float(40 + i % 10 * 70), float(40 + i / 10 * 50));
  manager.update(0.1f);
  Lark::MemoryImage screen;
  screen.Create(800, 600);
  Lark::Graphics g(&screen);
  for (auto _ : state) manager.render(&g);
  state.SetItemsProcessed(state.iterations() * state.range(0) * kMaxParticles);
}
BENCHMARK(BM_ParticleDrawSoftware)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A ramp image: every pixel set, the value rising along the rows.
void BM_PathExtraction(benchmark::State& state) {
  const int w = int(state.range(0));
  const int h = int(state.range(1));
  std::vector<uint32_t> bits(size_t(w) * size_t(h));
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = 0xFF000000u | uint32_t(bits.size() - i);
  Lark::MemoryImage image;
  image.SetBits(bits.data(), w, h);
  for (auto _ : state) {
    PositionsPath path(&image);
    benchmark::DoNotOptimize(path.size());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(bits.size()));
}
BENCHMARK(BM_PathExtraction)
    ->Args({64, 64})
    ->Args({256, 256})
    ->Args({800, 600})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// A main skin without files whose one font is the bench font under every id.
struct BenchSkin : SkinResources {
  BenchSkin() {
    set_skin_path("");
    set_language_text_path("");
    create_skin(this);
  }
  ~BenchSkin() override { destroy_skin(); }
  bool ReadManifest(const std::string&) override { return true; }
  bool LoadGroup(const std::string&) override { return true; }
  void UnloadGroup(const std::string&) override {}
  std::string ErrorText() const override { return {}; }
  Lark::Image* GetImage(const std::string&, bool) override { return nullptr; }
  Lark::Font* GetFont(const std::string&, bool) override { return &font; }
  boost::shared_ptr<Lark::Image> LoadImageFile(const std::string&) override { return nullptr; }
  BenchFont font;
};

// 1,000 lines of 300 characters added to a 200-pixel list: each is shortened by measuring
// every shorter prefix until one fits.
void BM_ListLongLines(benchmark::State& state) {
  BenchSkin skin;
  const std::wstring line = words(300);
  for (auto _ : state) {
    ListBox list(nullptr, "root/list");
    list.Resize(0, 0, 200, 100);
    for (int i = 0; i < 1000; ++i) list.add_item(line);
    benchmark::DoNotOptimize(list.line_count());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ListLongLines)->Unit(benchmark::kMillisecond)->UseRealTime();

// A text tooltip made and drawn once (the text laid out, the frame placed), then drawn again.
void BM_TextTooltipFirstDraw(benchmark::State& state) {
  BenchSkin skin;
  Lark::MemoryImage screen;
  screen.Create(300, 200);
  Lark::Graphics g(&screen);
  const std::wstring text = words(120);
  for (auto _ : state) {
    boost::shared_ptr<TextTooltip> tip = create_text_tooltip("root/tip", text);
    tip->draw_at(&g, 10, 10);
  }
}
BENCHMARK(BM_TextTooltipFirstDraw)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TextTooltipSteadyDraw(benchmark::State& state) {
  BenchSkin skin;
  Lark::MemoryImage screen;
  screen.Create(300, 200);
  Lark::Graphics g(&screen);
  boost::shared_ptr<TextTooltip> tip = create_text_tooltip("root/tip", words(120));
  tip->draw_at(&g, 10, 10);
  for (auto _ : state) tip->draw_at(&g, 10, 10);
}
BENCHMARK(BM_TextTooltipSteadyDraw)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

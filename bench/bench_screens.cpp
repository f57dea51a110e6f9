// The toolkit's screens: a screen's picture taken into an image and turned grey at 800x600 (the
// inactive-screen drawer's work when a dialog opens), beside a plain copy of the same pixels;
// and the slowest single resource a loading screen may meet, against its 5 ms budget.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ReferenceTable.h"
#include "lark/LarkAppBase.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/WidgetManager.h"
#include "platform/Folders.h"
#include "support/lark/ImageFiles.h"
#include "vorna/tindra/BasicScreen.h"
#include "vorna/tindra/ResourceManager.h"
#include "vorna/tindra/ScreenSystem.h"
#include "vorna/tindra/Utilities.h"
#include "vorna/tindra/gui/BasicStatic.h"
#include "vorna/tindra/gui/Control.h"
#include "vorna/tindra/gui/InactiveScreenDrawer.h"

namespace {

using namespace vorna::tindra;

// Both sides match the size PanelScreen gives its control, and the pixel counts below use them:
// 800 x 600 is 480,000 pixels for each frame.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
// The per-load budget in milliseconds that BM_SingleResource divides its average time by to get
// "of_budget".
constexpr double kBudgetMs = 5.0;

// An 800x600 screen: a full background and 40 coloured panels over it.
class PanelScreen : public BasicScreen {
 public:
  // The control's dimensions are set before any child rect is made on it.
  explicit PanelScreen(ScreenSystem& system) : BasicScreen(system, std::string()) {
    control()->set_dimensions({kWidth, kHeight});
    auto background = std::make_unique<StaticFillRect>(control());
    background->set_color(Lark::Color(40, 60, 90, 255));
    background->set_rect(Lark::Rect(0, 0, kWidth, kHeight));
    panels_.push_back(std::move(background));
    // The 40 panels form 8 columns and 5 rows on a 100 x 120 grid. For example, i = 13 gives
    // column 5 and row 1, so the rect is (505, 125, 90, 110). The last column ends at x = 795 and
    // the last row at y = 595, both inside 800 x 600. Green runs from 40 to 196, so it stays under
    // 255.
    for (int i = 0; i < 40; ++i) {
      auto panel = std::make_unique<StaticFillRect>(control());
      panel->set_color(Lark::Color(200, 40 + i * 4, 30, 200));
      panel->set_rect(Lark::Rect((i % 8) * 100 + 5, (i / 8) * 120 + 5, 90, 110));
      panels_.push_back(std::move(panel));
    }
  }

 private:
  // The vector owns the fill rects. As a member it is destroyed before the BasicScreen base, so
  // the children go before the control they were made on.
  std::vector<std::unique_ptr<StaticFillRect>> panels_;
};

void BM_ScreenImageAndGrey(benchmark::State& state) {
  Lark::LarkAppBase app;
  Lark::WidgetManager manager(&app);
  ScreenSystem system(&manager, nullptr);
  PanelScreen screen(system);
  screen.set_visible(false);
  for (auto _ : state) {
    // The unique_ptr frees each image at the end of its iteration. Creating and freeing the image
    // is therefore part of the timed work.
    std::unique_ptr<Lark::MemoryImage> image(create_screen_image(&screen));
    convert_to_grey(image.get());
    benchmark::DoNotOptimize(image->GetBits());
  }
  // Items are pixels, so items per second reads as pixels per second.
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  // A rate counter inverted gives elapsed seconds / (iterations * 1e-3), which is milliseconds per
  // iteration. For example, 100 iterations in 0.5 s give 0.5 / 0.1 = 5.
  state.counters["ms"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScreenImageAndGrey)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemcpyFrame(benchmark::State& state) {
  std::vector<uint32_t> from(size_t(kWidth) * kHeight, 0xFF204060u);
  std::vector<uint32_t> to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(to.data());
    // ClobberMemory makes the copy count as written, so the memcpy cannot be dropped.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// One image resource of side x side pixels (a PNG with some detail) loaded by itself, as a
// loading screen's load_next does it; "of_budget" is its time over the 5 ms frame budget.
void BM_SingleResource(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  // The process id in the name keeps folders of runs happening at the same time apart.
  const std::string folder =
      platform::temp_folder() + "/petalis-bench-screens-" + std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  std::vector<uint32_t> pixels(size_t(side) * size_t(side));
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8 & 0xFFFFFF);
  const std::string png = testing_support::PngFileArgb(side, side, pixels.data());
  FILE* file = std::fopen((folder + "/big.png").c_str(), "wb");
  std::fwrite(png.data(), 1, png.size(), file);
  std::fclose(file);
  FILE* manifest = std::fopen((folder + "/resources.xml").c_str(), "wb");
  // The manifest declares one group "Big" holding one image "BIG" at the absolute path just
  // written.
  const std::string text = "<ResourceManifest><Resources id=\"Big\"><Image path=\"" + folder +
                           "/big.png\" id=\"BIG\"/></Resources></ResourceManifest>";
  std::fwrite(text.data(), 1, text.size(), manifest);
  std::fclose(manifest);

  Lark::LarkAppBase app;
  ResourceManager resources(&app);
  // The manifest is read once, outside the loop, so it is not part of the timed span.
  resources.ReadManifest(folder + "/resources.xml");
  for (auto _ : state) {
    resources.start_group_load("Big");
    benchmark::DoNotOptimize(resources.load_next());
    // Unloading the group and purging the app's unused shared images run with timing paused. Each
    // timed span then holds only start_group_load and one load_next.
    state.PauseTiming();
    resources.UnloadGroup("Big");
    app.PurgeUnusedSharedImages();
    state.ResumeTiming();
  }
  // This is the same inversion as "ms", scaled by 5 ms. A 2.5 ms average load gives 2.5 / 5 = 0.5.
  state.counters["of_budget"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBudgetMs * 1e-3,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SingleResource)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

// The lambda runs during static initialisation, before main, so the comparison is registered
// before RunWithReferences runs.
const bool kCompared = [] {
  bench::Compare("screen image + grey 800x600 / memcpy of the frame", "BM_ScreenImageAndGrey",
                 "BM_MemcpyFrame", bench::kMegapixels);
  return true;
}();

}  // namespace

int main(int argc, char** argv) { return bench::RunWithReferences(argc, argv); }

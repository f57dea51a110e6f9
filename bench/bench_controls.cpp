// The control layer's per-frame cost: 1,000 controls under one root updated and drawn by the
// framework's tree walks, beside the same tree of plain framework widgets, so the ratio shows
// what the controls add (their hooks, profile scopes and effect checks).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "lark/LarkAppBase.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/WidgetManager.h"
#include "vorna/tindra/gui/Control.h"

namespace {

constexpr int kCount = 1000;
constexpr int kFrames = 100;

// A control that counts its hooks, as the game's controls do a little work in each.
class CountingControl : public vorna::tindra::Control {
 public:
  explicit CountingControl(Control* parent) : Control(parent, "", "lang_property_manager_id") {}
  void on_update(float dt) override { time_ += dt; }
  void on_draw(Lark::Graphics*) override { ++draws_; }

 private:
  float time_ = 0;
  int draws_ = 0;
};

struct Frame {
  Frame() : manager(&app) {
    manager.mWidth = 800;
    manager.mHeight = 600;
    target.Create(800, 600);
  }
  // One framework update and one full draw.
  void run() {
    manager.UpdateOnce();
    Lark::Graphics g(&target);
    manager.DrawInto(&g);
  }

  Lark::LarkAppBase app;
  Lark::WidgetManager manager;
  Lark::MemoryImage target;
};

void BM_ControlsFrame(benchmark::State& state) {
  Frame frame;
  vorna::tindra::Control root;
  root.set_dimensions({800, 600});
  std::vector<std::unique_ptr<CountingControl>> controls;
  for (int i = 0; i < kCount; ++i) {
    controls.push_back(std::make_unique<CountingControl>(&root));
    controls.back()->set_position({(i % 40) * 20, (i / 40) * 24});
    controls.back()->set_dimensions({18, 22});
  }
  frame.manager.AddWidget(root.widget());
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) frame.run();
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  frame.manager.RemoveWidget(root.widget());
}
BENCHMARK(BM_ControlsFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WidgetsFrame(benchmark::State& state) {
  Frame frame;
  Lark::Widget root;
  root.Resize(0, 0, 800, 600);
  std::vector<std::unique_ptr<Lark::Widget>> widgets;
  for (int i = 0; i < kCount; ++i) {
    widgets.push_back(std::make_unique<Lark::Widget>());
    widgets.back()->Resize((i % 40) * 20, (i / 40) * 24, 18, 22);
    root.AddWidget(widgets.back().get());
  }
  frame.manager.AddWidget(&root);
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) frame.run();
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  frame.manager.RemoveAllWidgets(false, true);
}
BENCHMARK(BM_WidgetsFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

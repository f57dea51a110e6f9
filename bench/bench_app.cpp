// The application's loop: one update step over 500 idle widgets, 10,000 pointer moves from SDL
// through the message queue to the widgets, and ten seconds of the real loop (updates per
// second and the processor time it takes).
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "lark/LarkAppBase.h"
#include "lark/widgets/Widget.h"
#include "lark/widgets/WidgetManager.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/Window.h"

namespace {

using namespace Lark;

// An application on the dummy drivers with its own single-instance name.
std::unique_ptr<LarkAppBase> MakeApp(const char* name) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  platform::set_audio_device_kind(platform::AudioDeviceKind::null);
  auto app = std::make_unique<LarkAppBase>();
  app->mProdName = std::string("LarkBench") + name + std::to_string(getpid());
  app->mCompanyName = "LarkBench";
  app->mStartLoader = false;
  app->Init();
  return app;
}

std::vector<std::unique_ptr<Widget>> AddIdleWidgets(LarkAppBase& app, int count) {
  std::vector<std::unique_ptr<Widget>> widgets;
  for (int i = 0; i < count; ++i) {
    auto widget = std::make_unique<Widget>();
    widget->Resize((i % 25) * 25, (i / 25) * 24, 20, 20);
    app.mWidgetManager->AddWidget(widget.get());
    widgets.push_back(std::move(widget));
  }
  return widgets;
}

void BM_LoopUpdateWith500IdleWidgets(benchmark::State& state) {
  platform::FakeClock clock(1'000'000'000);
  platform::ScopedClock scoped(clock);
  auto app = MakeApp("Step");
  // The loop waits out each step on the fake clock, which moves at once.
  app->mAllowSleep = true;
  auto widgets = AddIdleWidgets(*app, 500);
  for (auto _ : state) {
    // The loop pumps, waits for the frame's time, updates the tree once and draws what changed.
    app->UpdateApp();
  }
  state.SetItemsProcessed(state.iterations());
  for (auto& widget : widgets) app->mWidgetManager->RemoveWidget(widget.get());
}
BENCHMARK(BM_LoopUpdateWith500IdleWidgets)->UseRealTime();

void BM_PointerMovesThroughTheQueue(benchmark::State& state) {
  auto app = MakeApp("Moves");
  auto widgets = AddIdleWidgets(*app, 50);
  const uint32_t window = app->mMainWindow->sdl_id();
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) {
      SDL_Event e{};
      e.type = SDL_MOUSEMOTION;
      e.motion.windowID = window;
      e.motion.x = i % 640;
      e.motion.y = (i / 640) % 480;
      SDL_PushEvent(&e);
      // SDL's queue holds 65,535 events; the pump takes them in batches as the loop does.
      if (i % 4096 == 4095) {
        app->mUpdateState = LarkAppBase::UPDATESTATE_MESSAGES;
        app->UpdateAppStep(nullptr);
      }
    }
    app->mUpdateState = LarkAppBase::UPDATESTATE_MESSAGES;
    app->UpdateAppStep(nullptr);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
  for (auto& widget : widgets) app->mWidgetManager->RemoveWidget(widget.get());
}
BENCHMARK(BM_PointerMovesThroughTheQueue)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TenSecondsOfTheRealLoop(benchmark::State& state) {
  auto app = MakeApp("Run");
  app->mVSyncUpdates = true;
  app->mAllowSleep = true;
  for (auto _ : state) {
    const int updates = app->mUpdateCount;
    const std::clock_t cpu = std::clock();
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::seconds(10));
      app->Shutdown();  // from another thread: the loop ends at its next step
    });
    app->mShutdown = false;
    app->mAbortUpdateStep = false;
    app->RunLoop();
    stopper.join();
    state.counters["updates_per_second"] = (app->mUpdateCount - updates) / 10.0;
    state.counters["cpu_seconds"] = double(std::clock() - cpu) / CLOCKS_PER_SEC;
  }
}
BENCHMARK(BM_TenSecondsOfTheRealLoop)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

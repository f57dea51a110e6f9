// Input delivery against the frame budget: cursor moves through the screen system's two phases
// over three attached screens of 300 buttons each (every button takes part in cursor events).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "lark/LarkAppBase.h"
#include "lark/widgets/WidgetManager.h"
#include "vorna/tindra/BasicScreen.h"
#include "vorna/tindra/ScreenSystem.h"
#include "vorna/tindra/gui/BasicButton.h"
#include "vorna/tindra/gui/Skin.h"

namespace {

using namespace vorna::tindra;

constexpr int kScreens = 3;
constexpr int kButtonsPerScreen = 300;
constexpr int kMoves = 1000;

int32_t at(int x, int y) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                              static_cast<uint16_t>(x));
}

// A full screen with two dialogs over it, each with a grid of 20 by 15 buttons.
struct Stack {
  Stack() : manager(&app), system(&manager, nullptr) {
    manager.mWidth = 800;
    manager.mHeight = 600;
    set_screen_dimensions(800, 600);
    for (int s = 0; s < kScreens; ++s) {
      screens.push_back(std::make_unique<BasicScreen>(system, ""));
      Control* root = screens.back()->control();
      root->set_dimensions({800, 600});
      for (int i = 0; i < kButtonsPerScreen; ++i) {
        buttons.push_back(std::make_unique<BasicButton>(root, ""));
        BasicButton& b = *buttons.back();
        b.set_position({(i % 20) * 40, (i / 20) * 40});
        b.set_dimensions({36, 36});
        b.set_sound_function([](const std::string&) {});
      }
      if (s == 0) {
        system.push_screen(screens.back().get());
      } else {
        system.push_modal_screen(screens.back().get());
      }
    }
    system.calculate();
  }
  ~Stack() {
    buttons.clear();
    system.pop_all_screens();
    system.calculate();
  }

  Lark::LarkAppBase app;
  Lark::WidgetManager manager;
  ScreenSystem system;
  std::vector<std::unique_ptr<BasicScreen>> screens;
  std::vector<std::unique_ptr<BasicButton>> buttons;
};

void BM_DispatchMoves(benchmark::State& state) {
  Stack stack;
  int step = 0;
  for (auto _ : state) {
    for (int i = 0; i < kMoves; ++i, ++step) {
      stack.system.process_message(0x0200, 0, at((step * 7) % 800, (step * 13) % 600));
    }
  }
  state.SetItemsProcessed(state.iterations() * kMoves);
  state.counters["controls"] = kScreens * kButtonsPerScreen;
}
BENCHMARK(BM_DispatchMoves)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

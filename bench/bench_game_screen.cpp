// The game screen's whole frame over a busy gather level: the toolkit's step (the level, its
// board's falls and chains, the screen's own timers and balloon) and the screen's picture drawn
// in software at 800 x 600, while a scripted player turns a run whenever the board is still.
// Besides the mean it reports the median ("p50_ms") and the 95th percentile ("p95_ms") of one
// frame against the 5 ms budget of a frame, and the process's peak resident memory
// ("peak_rss_mb").
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "FrameFigures.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/App.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/GameSound.h"
#include "petalis/screens/GameScreen.h"
#include "petalis/screens/screens_fixture.h"
#include "petalis/session/GamePaths.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "petalis/session/UsersManager.h"
#include "support/lark/FixedWidthFont.h"
#include "support/petalis/session/RunBot.h"
#include "vorna/Random.h"
#include "vorna/tindra/Utilities.h"
#include "vorna/tindra/gui/Control.h"

namespace {

using namespace vorna::petalis;

// One gather level that does not end while measured: flowers to gather far beyond reach, no
// illness.
std::string level_file() {
  std::string cells;
  for (int i = 0; i < 9 * 8; ++i) cells += i ? ";1" : "1";
  return R"(<?xml version="1.0" encoding="utf-8"?>
<root>
  <boards>
    <b9 width="9" height="8" cells=")" +
         cells + R"(" position="250,80" dimensions="500,440"/>
  </boards>
  <adventure board="b9" flowers_count="5" mode="gather_flowers" count="1000000"
             turns_to_ill="1000000" dead_limit="1000000">
    <prehistory><l1/></prehistory>
  </adventure>
</root>
)";
}

// A picture with some see-through parts, so that the decor blends.
void paint(Lark::MemoryImage& image, int width, int height) {
  image.Create(width, height);
  uint32_t* bits = image.GetBits();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bits[y * width + x] = (y < 80 ? 0xFF000000u : 0x40000000u) | uint32_t((x * 7) ^ (y * 3));
  image.MarkBitsChanged();
}

void BM_GameScreenFrame(benchmark::State& state) {
  // The level screen of a whole game: the map's and the effects' pictures blank, every font
  // the fixed-width one, every animation half a second.
  screens_test::GameScreensFixture fixture("<game><menu_button/></game>");
  Lark::MemoryImage decor;
  paint(decor, 800, 600);
  fixture.skin.resources.images["root/game/decor"] = &decor;
  set_profiles_dir(fixture.skin.managers.dir.file("profiles"));
  set_levels_xml_path(fixture.skin.managers.dir.write("levels.xml", level_file()));
  vorna::srand(5);
  {
    App& app = fixture.app;
    GameSession session(app);
    session.set_user(session.users().create_user("Bench"));
    session.start_adventure();
    session.game_state()->start_level("prehistory", 0);
    GameScreen screen(session);
    screen.disable_push_effect();
    // The data set gives every screen's root control the window's size.
    screen.control()->set_dimensions({800, 600});
    app.screen_system().push_screen(&screen);
    app.screen_system().calculate();
    Level& level = *session.current_level();
    std::vector<double> frames;
    int turns = 0;
    for (auto _ : state) {
      BoardManager& board = *level.board_manager();
      if (!level.board_sliding_in() && board.is_settled() && board.falls_in_progress() == 0 &&
          board.removals_in_progress() == 0 && board.arrivals_in_progress() == 0 &&
          board.rotations_in_progress() == 0) {
        if (testing_support::play_a_run_turn(level) || testing_support::play_any_turn(level))
          ++turns;
      }
      const auto start = std::chrono::steady_clock::now();
      app.screen_system().calculate();
      std::unique_ptr<Lark::MemoryImage> frame(vorna::tindra::create_screen_image(&screen));
      benchmark::DoNotOptimize(frame->GetBits());
      if (frame->GetWidth() != 800) state.SkipWithError("the frame is not the window's size");
      frames.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
    }
    state.counters["turns"] = turns;
    // The process's peak resident memory so far includes the level in play.
    bench_support::report_frames(state, frames);
    app.screen_system().pop_all_screens();
    app.screen_system().calculate();
  }
  set_profiles_dir("");
  set_levels_xml_path("");
}
BENCHMARK(BM_GameScreenFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2000);

}  // namespace

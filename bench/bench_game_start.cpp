// The game's start-up and its cursor trail. The start-up runs the whole sequence over the
// game's data set (main.pak) in a temporary folder (software drawing, headless video driver);
// its figures are the time from the entry to the first frame the display presents, and to the
// first presented frame that shows the main menu: at once ("debug/@show_load_progress" off), or
// after the loading screen loads "Common" a fixed number of items a step (the logos skipped as
// a click skips them). The trail is updated at the game's 100 updates a second while the cursor
// sweeps the window.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "lark/graphics/MemoryImage.h"
#include "petalis/App.h"
#include "petalis/GameStart.h"
#include "petalis/common/CommonControls.h"
#include "petalis/screens/StartScreens.h"
#include "petalis/session/GamePaths.h"
#include "platform/GpuDevice.h"
#include "vorna/tindra/Input.h"
#include "vorna/tindra/ScreenSystem.h"
#include "vorna/tindra/gui/LogoFaderScreen.h"
#include "vorna/tindra/gui/Skin.h"

namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

#ifdef PETALIS_DATASET_DIR
const fs::path kDataSet = PETALIS_DATASET_DIR;
#else
const fs::path kDataSet;
#endif

// The game stopping at its first presented frame, or at the first one that shows the main menu.
class StartGame : public vorna::petalis::App {
 public:
  StartGame(const fs::path& folder, bool until_menu, bool three_d) : until_menu_(until_menu) {
    set_config_paths({(folder / "app/config.cfg.xml").string(),
                      (folder / "app/config_user.cfg.xml").string(),
                      (folder / "user/config_user.cfg.xml").string()});
    mIs3D = three_d;
  }
  bool OnChangeDirectory(const std::string&) override { return true; }
  bool DrawDirtyStuff() override {
    const bool presented = App::DrawDirtyStuff();
    // The logos end at the first click.
    auto* logos =
        dynamic_cast<vorna::tindra::LogoFaderScreen*>(vorna::petalis::logo_screen_holder().get());
    if (logos != nullptr && logos->logos_left() > 0) logos->skip();
    const vorna::tindra::BasicScreen* menu = vorna::petalis::main_menu_holder().get();
    const bool arrived = !until_menu_ || (menu != nullptr && screen_system().contains(menu));
    if (presented && arrived && !done) {
      done = std::chrono::steady_clock::now();
      Shutdown();
    }
    return presented;
  }
  static std::optional<std::chrono::steady_clock::time_point> done;

 private:
  bool until_menu_;
};

std::optional<std::chrono::steady_clock::time_point> StartGame::done;

// Runs the start-up until its stop; false when it failed or did not get there.
bool run_start(const fs::path& folder, bool until_menu, benchmark::State& state,
               bool three_d = false) {
  write(folder / "user/config_user.cfg.xml",
        std::string("<root><options full_screen=\"0\" acceleration=\"") + (three_d ? "1" : "0") +
            "\" custom_cursor=\"0\"/></root>");
  StartGame::done.reset();
  vorna::petalis::GameStart start;
  start.enter_program_folder = false;
  start.make_app = [&] { return std::make_unique<StartGame>(folder, until_menu, three_d); };
  const auto begin = std::chrono::steady_clock::now();
  const int status = vorna::petalis::run_game(start);
  if (status != 0 || !StartGame::done) return false;
  state.SetIterationTime(std::chrono::duration<double>(*StartGame::done - begin).count());
  return true;
}

// A folder with the data set's archive and an application configuration of its own; the
// players' files go into it too.
fs::path data_set_folder(const std::string& name, bool load_progress) {
  const fs::path folder = fs::temp_directory_path() / (name + std::to_string(getpid()));
  fs::create_directories(folder);
  fs::copy_file(kDataSet.parent_path() / "main.pak", folder / "main.pak",
                fs::copy_options::overwrite_existing);
  write(folder / "app/config.cfg.xml",
        std::string("<root><app dt=\"0.01\" dt_fixed=\"true\" allow_sleep=\"1\"/><debug "
                    "show_load_progress=\"") +
            (load_progress ? "1" : "0") + "\"/></root>");
  setenv("XDG_DATA_HOME", folder.c_str(), 1);
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  return folder;
}

void BM_StartUpToFirstFrame(benchmark::State& state) {
  if (kDataSet.empty()) return state.SkipWithError("the data set is not part of this build");
  const fs::path folder = data_set_folder("petalis_bench_", false);
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  for (auto _ : state) {
    if (!run_start(folder, false, state)) {
      state.SkipWithError("the game did not reach its first frame");
      break;
    }
  }
  fs::current_path(previous);
  fs::remove_all(folder);
}
BENCHMARK(BM_StartUpToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Argument 0: the main menu at once; N: the loading screen first, N items a step.
void BM_StartUpToMainMenu(benchmark::State& state) {
  if (kDataSet.empty()) return state.SkipWithError("the data set is not part of this build");
  const int items = static_cast<int>(state.range(0));
  const fs::path folder = data_set_folder("petalis_menu_", items > 0);
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  vorna::petalis::set_loading_items_per_step(items);
  for (auto _ : state) {
    if (!run_start(folder, true, state)) {
      state.SkipWithError("the game did not reach the main menu");
      break;
    }
  }
  vorna::petalis::set_loading_items_per_step(0);
  fs::current_path(previous);
  fs::remove_all(folder);
}
BENCHMARK(BM_StartUpToMainMenu)
    ->Arg(0)
    ->Arg(4)
    ->Arg(16)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The main menu at once on the 3-D path (Mesa's surfaceless EGL under the headless driver).
void BM_StartUpToMainMenu3D(benchmark::State& state) {
  if (kDataSet.empty()) return state.SkipWithError("the data set is not part of this build");
  if (!platform::gpu::Direct3D::headless_available())
    return state.SkipWithError("no headless OpenGL context can be made here");
  const fs::path folder = data_set_folder("petalis_menu3d_", false);
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  for (auto _ : state) {
    if (!run_start(folder, true, state, true)) {
      state.SkipWithError("the game did not reach the main menu");
      break;
    }
  }
  fs::current_path(previous);
  fs::remove_all(folder);
}
BENCHMARK(BM_StartUpToMainMenu3D)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The four star animations as 16 by 16 pictures.
class StarResources : public vorna::tindra::SkinResources {
 public:
  StarResources() { star_.Create(16, 16); }
  bool ReadManifest(const std::string&) override { return true; }
  bool LoadGroup(const std::string&) override { return true; }
  void UnloadGroup(const std::string&) override {}
  std::string ErrorText() const override { return {}; }
  Lark::Image* GetImage(const std::string&, bool) override { return &star_; }
  Lark::Font* GetFont(const std::string&, bool) override { return nullptr; }
  boost::shared_ptr<Lark::Image> LoadImageFile(const std::string&) override { return nullptr; }

 private:
  Lark::MemoryImage star_;
};

void BM_CursorTrailUpdate(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / ("petalis_trail_" + std::to_string(getpid()));
  write(folder / "skin.xml",
        "<root><main_menu><cursor_menu_star><t0 play_time=\"0.5\"/><t1 play_time=\"0.5\"/>"
        "<t2 play_time=\"0.5\"/><t3 play_time=\"0.5\"/></cursor_menu_star></main_menu></root>");
  vorna::tindra::set_skin_path((folder / "skin.xml").string());
  vorna::tindra::set_language_text_path("");
  StarResources resources;
  vorna::tindra::create_skin(&resources);
  Lark::LarkAppBase app;
  app.mWidth = 800;
  app.mHeight = 600;
  vorna::petalis::CursorControl trail;
  vorna::tindra::Input input;
  vorna::math::Point2<int> cursor{0, 300};
  trail.set_cursor_source([&] { return std::optional<vorna::math::Point2<int>>(cursor); });
  int step = 0;
  for (auto _ : state) {
    // The cursor sweeps the window 8 pixels an update, so stars keep coming and going.
    cursor.x = (step * 8) % 800;
    ++step;
    input.set_position(cursor);
    vorna::tindra::PositionEvent move(input, {8, 0});
    trail.on_process_event(move);
    trail.update(0.01f);
  }
  state.counters["stars"] = static_cast<double>(trail.stars().size());
  state.SetItemsProcessed(state.iterations());
  vorna::tindra::destroy_skin();
  fs::remove_all(folder);
}
BENCHMARK(BM_CursorTrailUpdate)->UseRealTime();

}  // namespace

// The game's start-up and its cursor trail. The start-up runs the whole sequence over a small
// data set in a temporary folder (software drawing, headless video driver) and stops at the
// first frame the display presents; its figure is the time from the entry to that frame. The
// trail is updated at the game's 100 updates a second while the cursor sweeps the window.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "lark/graphics/MemoryImage.h"
#include "petalis/App.h"
#include "petalis/GamePaths.h"
#include "petalis/GameStart.h"
#include "petalis/common/CommonControls.h"
#include "vorna/tindra/Input.h"
#include "vorna/tindra/ScreenSystem.h"
#include "vorna/tindra/gui/Skin.h"

namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// The game stopping at its first presented frame.
class FirstFrameGame : public vorna::petalis::App {
 public:
  explicit FirstFrameGame(const fs::path& folder) {
    set_config_paths({(folder / "app/config.cfg.xml").string(),
                      (folder / "app/config_user.cfg.xml").string(),
                      (folder / "user/config_user.cfg.xml").string()});
    mIs3D = false;
  }
  bool OnChangeDirectory(const std::string&) override { return true; }
  bool DrawDirtyStuff() override {
    const bool presented = App::DrawDirtyStuff();
    if (presented && !first_frame) {
      first_frame = std::chrono::steady_clock::now();
      Shutdown();
    }
    return presented;
  }
  static std::optional<std::chrono::steady_clock::time_point> first_frame;
};

std::optional<std::chrono::steady_clock::time_point> FirstFrameGame::first_frame;

void BM_StartUpToFirstFrame(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / ("petalis_bench_" + std::to_string(getpid()));
  write(folder / "xml/language_id.xml", "<root><language lang=\"en\"/></root>");
  write(folder / "xml/en/properties_en.xml", "<root/>");
  write(folder / "xml/properties.xml", "<root/>");
  write(folder / "xml/en/skin_en.xml", "<root/>");
  write(folder / "xml/en/en.xml", "<root><app title=\"Petalis\"/></root>");
  write(folder / "xml/resource.xml",
        "<ResourceManifest><Resources id=\"Common\"></Resources></ResourceManifest>");
  write(folder / "app/config.cfg.xml", "<root><app allow_sleep=\"1\"/></root>");
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  setenv("XDG_DATA_HOME", folder.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  for (auto _ : state) {
    write(folder / "user/config_user.cfg.xml",
          "<root><options full_screen=\"0\" acceleration=\"0\" custom_cursor=\"0\"/></root>");
    FirstFrameGame::first_frame.reset();
    vorna::petalis::GameStart start;
    start.enter_program_folder = false;
    start.make_app = [&] { return std::make_unique<FirstFrameGame>(folder); };
    const auto begin = std::chrono::steady_clock::now();
    const int status = vorna::petalis::run_game(start);
    if (status != 0 || !FirstFrameGame::first_frame) {
      state.SkipWithError("the game did not reach its first frame");
      break;
    }
    state.SetIterationTime(
        std::chrono::duration<double>(*FirstFrameGame::first_frame - begin).count());
  }
  fs::current_path(previous);
  fs::remove_all(folder);
}
BENCHMARK(BM_StartUpToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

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

// The adventure map in software: one frame of the map screen with every location open (its
// stars rising, the icons and the navigator drawn, the screen stack's update and the widget
// tree's update and drawing into an 800 by 600 frame), and one frame of the zoom from the map
// into a level (the map picture stretched over the window). Pictures are opaque blanks of the
// data set's sizes: a map of 1200 by 900, locations of 64 by 64, star strips of 8 frames.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "GameShows.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/WidgetManager.h"
#include "petalis/App.h"
#include "petalis/map/GlobalMapScreen.h"
#include "petalis/screens/PushEffects.h"
#include "petalis/session/GamePaths.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameState.h"
#include "petalis/session/HighScoresData.h"
#include "petalis/session/UsersManager.h"
#include "support/platform/TempDir.h"
#include "support/vorna/properties/StandardManagers.h"
#include "vorna/Random.h"
#include "vorna/properties/TindraPropertyManager.h"
#include "vorna/tindra/ScreenSystem.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/skin_fixture.h"

namespace {

using namespace vorna::petalis;

const char* const kLocations[] = {"fairy_wood", "meadow", "brook",     "polyana_06", "orchard",
                                  "hills",      "lake",   "snow_peak", "star_garden"};

// An opaque picture with a pattern, so that no blit takes a transparent shortcut.
std::unique_ptr<Lark::MemoryImage> picture(int width, int height) {
  auto image = std::make_unique<Lark::MemoryImage>();
  image->Create(width, height);
  uint32_t* bits = image->GetBits();
  for (int i = 0; i < width * height; ++i)
    bits[i] = 0xFF000000u | (static_cast<uint32_t>(i) * 2654435761u >> 8);
  return image;
}

void put(const std::string& path, const std::vector<std::pair<std::string, std::string>>& props) {
  testing_support::StandardManagers::put(false, path, props);
}

// An adventure of nine locations of one level each, every one open, on the map screen.
class MapWorld {
 public:
  MapWorld() {
    std::string locations;
    for (const char* name : kLocations)
      locations += std::string("<") + name + "><l/></" + name + ">";
    std::string cells;
    for (int i = 0; i < 30; ++i) cells += i ? ";1" : "1";
    set_levels_xml_path(dir_.write(
        "levels.xml", "<root><boards><b6 width=\"6\" height=\"5\" cells=\"" + cells +
                          "\" position=\"150,100\" dimensions=\"300,250\"/></boards>"
                          "<adventure board=\"b6\" flowers_count=\"4\" mode=\"gather_flowers\" "
                          "count=\"3\">" +
                          locations + "</adventure></root>"));
    set_profiles_dir(dir_.file("profiles"));
    // The application installs its own property managers; the skin's stay in use.
    vorna::tindra::set_property_manager_registry(skin_.managers.registry.get());
    app_.mWidth = 800;
    app_.mHeight = 600;

    put("root/global_map", {{"position", "0; 0"}, {"dimensions", "800; 600"}});
    add("root/global_map/bkg", 1200, 900);
    int i = 0;
    for (const char* name : kLocations) {
      const std::string key = std::string("root/global_map/locations/") + name;
      add(key, 64, 64);
      put(key, {{"position", std::to_string(100 + (i % 3) * 300) + "; " +
                                 std::to_string(100 + (i / 3) * 250)}});
      ++i;
    }
    add("root/global_map/map_navigator/bar", 800, 80);
    put("root/global_map/map_navigator", {{"position", "0; 520"}, {"dimensions", "800; 80"}});
    put("root/global_map/map_navigator/locations",
        {{"position", "120; 8"}, {"dimensions", "560; 64"}});
    add("root/level_icon", 28, 28);
    add("root/talk_icon", 32, 32);
    for (int n = 0; n < 4; ++n) {
      const std::string key = "root/highlight_location/t" + std::to_string(n);
      add(key, 8 * 24, 24);
      put(key, {{"play_time", "1.5"}, {"loop", "false"}});
    }

    session_ = std::make_unique<GameSession>(app_);
    session_->set_user(session_->users().create_user("Bench"));
    session_->start_adventure();
    GameState& game = *session_->game_state();
    for (const char* name : kLocations) game.open_location(name);
    game.close_location("prehistory");
    map().set_pending_location("");
    for (int n = 0; n < 200; ++n) frame();
  }
  ~MapWorld() {
    app_.screen_system().pop_all_screens();
    app_.screen_system().calculate();
    session_.reset();
    HighScoresData::release_all();
    set_profiles_dir("");
    set_levels_xml_path("");
  }

  void add(const std::string& id, int width, int height) {
    images_[id] = picture(width, height);
    skin_.resources.images[id] = images_[id].get();
  }
  GlobalMapScreen& map() { return *session_->map_screen(); }
  App& app() { return app_; }
  // One step of the screen stack, the widget tree's update and its drawing.
  void frame() {
    app_.screen_system().calculate();
    app_.mWidgetManager->UpdateOnce();
    Lark::Graphics g(&target_);
    app_.mWidgetManager->DrawInto(&g);
  }
  Lark::MemoryImage& target() { return target_; }

 private:
  testing_support::TempDir dir_;
  vorna::tindra::testing::SkinFixture skin_{""};
  std::map<std::string, std::unique_ptr<Lark::MemoryImage>> images_;
  App app_;
  std::unique_ptr<GameSession> session_;
  Lark::MemoryImage target_ = [] {
    Lark::MemoryImage image;
    image.Create(800, 600);
    return image;
  }();
};

void BM_MapFrameEveryLocationOpen(benchmark::State& state) {
  vorna::srand(5);
  MapWorld world;
  if (world.map().location_controls().size() != 9) {
    state.SkipWithError("the locations did not open");
    return;
  }
  for (auto _ : state) world.frame();
  state.counters["stars"] = 0;
  for (const auto& [location, stars] : world.map().star_layer().highlights.stars())
    state.counters["stars"] += static_cast<double>(stars.size());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MapFrameEveryLocationOpen)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One frame of the zoom half way in: the map picture stretched over the window.
void BM_MapZoomIntoLevelFrame(benchmark::State& state) {
  MapWorld world;
  vorna::tindra::BasicScreen level(world.app().screen_system(), "");
  AdventureStartLevelPushScreenEffect zoom(&level, world.app());
  zoom.set_source_image(const_cast<Lark::Image*>(world.map().background().image()));
  zoom.set_zoom_factor(2.5f);
  zoom.set_start_point({600, 450});
  zoom.set_view_offset({200, 150});
  zoom.start();
  Lark::Graphics g(&world.target());
  for (int i = 0; i < 20; ++i) {
    zoom.draw(&g);
    zoom.update(0.01f);
  }
  for (auto _ : state) zoom.draw(&g);
  state.counters["zoom"] = zoom.zoom();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MapZoomIntoLevelFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

// The whole game on its 3-D path (the player's "acceleration" option, drawing through Mesa's
// surfaceless OpenGL under SDL's dummy video driver) against the same start on the software path:
// both reach the main menu, the map after "Play" and a level, and the frames they present there
// are compared. Skipped where no OpenGL context can be made.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lark/graphics/D3DDisplay.h"
#include "lark/graphics/D3DInterface.h"
#include "lark/graphics/DDInterface.h"
#include "petalis/App.h"
#include "petalis/GameStart.h"
#include "petalis/map/GlobalMapScreen.h"
#include "petalis/screens/GameScreen.h"
#include "petalis/screens/MainMenuScreen.h"
#include "petalis/screens/OptionsScreen.h"
#include "petalis/session/GamePaths.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/Level.h"
#include "platform/GpuDevice.h"
#include "platform/MemoryDisplay.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "support/lark/PngImage.h"
#include "support/petalis/LevelBot.h"
#include "support/petalis/wholegame/WholeGame.h"
#include "vorna/tindra/gui/ImageCheckButton.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/StringButton.h"

namespace {

using namespace vorna::petalis;
using testing_support::Hands;
using testing_support::Script;
using testing_support::top_as;
namespace fs = std::filesystem;

// A presented frame as opaque 0xRRGGBB words.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// The frame the display presented last, on either path.
Picture presented(App& app) {
  Picture picture;
  Lark::DDInterface* display = app.mDDInterface;
  if (display == nullptr) return picture;
  if (display->mIs3D) {
    auto* d3d = dynamic_cast<Lark::D3DDisplay*>(display->mD3DInterface);
    platform::gpu::Device* device = d3d != nullptr ? d3d->Interface().GetDevice() : nullptr;
    if (device == nullptr) return picture;
    // The frame as presented, at the game's size (a window may show it scaled).
    const platform::gpu::PresentedFrame& frame = device->last_presented();
    picture.width = frame.width;
    picture.height = frame.height;
    for (const uint32_t pixel : frame.pixels) picture.pixels.push_back(pixel & 0xFFFFFFu);
    return picture;
  }
  const std::shared_ptr<platform::dd::Device>& device =
      display->mDirectDraw7 ? display->mDirectDraw7 : display->mDirectDraw;
  if (!device) return picture;
  const platform::dd::Frame frame = device->shown_frame();
  picture.width = frame.width;
  picture.height = frame.height;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) picture.pixels.push_back(frame.argb_at(x, y) & 0xFFFFFFu);
  return picture;
}

// The share of pixels whose colour differs by more than a few steps in some channel (the two
// paths round blends and scaled pictures differently).
double differing_share(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.empty()) return 1.0;
  size_t differing = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int x = int(a.pixels[i] >> shift & 0xFF);
      const int y = int(b.pixels[i] >> shift & 0xFF);
      if (std::abs(x - y) > 24) {
        ++differing;
        break;
      }
    }
  }
  return double(differing) / double(a.pixels.size());
}

class PathGame : public App {
 public:
  explicit PathGame(const vorna::tindra::ConfigPaths& paths) { set_config_paths(paths); }
  bool OnChangeDirectory(const std::string&) override { return true; }
  void UpdateFrames() override {
    App::UpdateFrames();
    if (each_update) each_update(*this);
  }
  std::function<void(App&)> each_update;
};

// The frames a first start presents at its still moments: the main menu once it has faded in,
// the map after the start location's story once it has faded in, glided to the location and
// shown its hint, and the first gathering level (started by the test's switch) once its board
// has come to rest.
struct Shown {
  Picture menu, map, level;
  bool three_d = false;
};

// Updates a still screen is left before its frame is kept: the loop draws and presents at least
// every ten updates, so the frame presented then shows it as it stands.
constexpr int kStill = 40;

void keep_the_still_frames(Script& script, Shown& shown) {
  testing_support::name_a_new_player(script);
  script.after(
      "the main menu's frame", 150, [](App& app) { return top_as<MainMenuScreen>(app) != nullptr; },
      [&shown](App& app) {
        shown.three_d = app.mDDInterface != nullptr && app.mDDInterface->mIs3D;
        shown.menu = presented(app);
        Hands(app).click(top_as<MainMenuScreen>(app)->play_button());
      });
  testing_support::read_the_story(script);
  script.after(
      "the map's frame", kStill,
      [](App& app) {
        GlobalMapScreen* map = top_as<GlobalMapScreen>(app);
        return map && map->control()->is_visible() && !map->scroller().is_jumping() &&
               map->hint().balloon();
      },
      [&shown](App& app) { shown.map = presented(app); });
  testing_support::start_level_directly(script, "fairy_wood", 1);
  script.after(
      "the level's frame", kStill,
      [](App& app) {
        GameScreen* screen = top_as<GameScreen>(app);
        Level* level = GameSession::current()->current_level();
        return screen && screen->control()->is_visible() && level && level->board_control() &&
               level->board_control()->visible() && testing_support::board_still(*level);
      },
      [&shown](App& app) { shown.level = presented(app); });
}

class ThreeDPathTest : public testing_support::WholeGameFixture {
 protected:
  void SetUp() override {
    if (!platform::gpu::Direct3D::headless_available())
      GTEST_SKIP() << "no OpenGL context can be made here (Mesa's surfaceless EGL is missing)";
    WholeGameFixture::SetUp();
  }

  // A first start in a window of the game's size, on the path the option chooses, played by
  // the script.
  int run(bool acceleration, Script& script) {
    fs::remove_all(mData.file("Kestrova17"));
    fs::remove_all(mData.file("user"));
    mData.write("user/config_user.cfg.xml",
                std::string("<root><options full_screen=\"0\" acceleration=\"") +
                    (acceleration ? "1" : "0") + "\"/></root>");
    clock_speed = 10;
    const int status = play(script);
    vorna::tindra::destroy_skin();
    vorna::tindra::destroy_properties_skin();
    forget_found_paths();
    return status;
  }

  // The same first start on both paths, each keeping its still frames.
  void run_both(Shown& software, Shown& accelerated) {
    for (const bool acceleration : {false, true}) {
      SCOPED_TRACE(acceleration ? "3-D path" : "software path");
      Shown& shown = acceleration ? accelerated : software;
      Script script;
      keep_the_still_frames(script, shown);
      ASSERT_EQ(run(acceleration, script), 0);
      ASSERT_EQ(script.failure, "");
      ASSERT_TRUE(script.finished()) << script.progress();
      EXPECT_EQ(shown.three_d, acceleration) << "the path the option chose";
    }
    EXPECT_TRUE(platform::headless_message_box().requests().empty());
  }
};

// The player's choice of the software path holds from the first display on: the 3-D device is
// never made (its driver stays unloaded), not even to be left at once.
TEST_F(ThreeDPathTest, ASoftwareStartNeverMakesThe3DDevice) {
  fs::remove_all(mData.file("Kestrova17"));
  fs::remove_all(mData.file("user"));
  mData.write("user/config_user.cfg.xml",
              "<root><options full_screen=\"0\" acceleration=\"0\"/></root>");
  // A device made would take this failure and fall back to software.
  platform::gpu::Direct3D::fail_calls(platform::gpu::Call::create_device, 1);
  bool three_d = true;
  const int status = run_start(
      [this, &three_d] {
        auto app = std::make_unique<PathGame>(config_paths());
        app->each_update = [&three_d](App& game) {
          three_d = game.mDDInterface != nullptr && game.mDDInterface->mIs3D;
          game.screen_system().pop_all_screens();
        };
        return app;
      },
      [](App&) {});
  vorna::tindra::destroy_skin();
  vorna::tindra::destroy_properties_skin();
  forget_found_paths();
  const bool untouched = platform::gpu::Direct3D::take_failure(platform::gpu::Call::create_device);
  platform::gpu::Direct3D::clear_hooks();
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(three_d);
  EXPECT_TRUE(untouched) << "a 3-D device was made on a software start";
}

// The window stands where the work area centres it, past the edge of a desktop of the display's
// old fixed size; the software path shows the window's whole client area, the 3-D path a still
// screen as drawn. The tolerance: at most 3% of the pixels differ by more than 24 steps in a
// channel (the two paths round blends and scaled pictures differently, and the stars over the map's
// locations move on).
TEST_F(ThreeDPathTest, TheMenuTheMapAndALevelLookAsOnTheSoftwarePath) {
  Shown software, accelerated;
  run_both(software, accelerated);
  struct Frame {
    const char* name;
    const Picture& software;
    const Picture& accelerated;
  };
  const Frame frames[] = {{"main menu", software.menu, accelerated.menu},
                          {"map", software.map, accelerated.map},
                          {"level", software.level, accelerated.level}};
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.software.width, 800);
    EXPECT_EQ(f.software.height, 600);
    EXPECT_EQ(f.accelerated.width, f.software.width);
    EXPECT_EQ(f.accelerated.height, f.software.height);
    EXPECT_LT(differing_share(f.software, f.accelerated), 0.03);
    if (const char* keep = std::getenv("VORNA_KEEP_FRAMES")) {
      for (const auto& [path, picture] :
           {std::pair{"_software", &f.software}, std::pair{"_3d", &f.accelerated}}) {
        std::vector<uint32_t> argb;
        for (const uint32_t pixel : picture->pixels) argb.push_back(pixel | 0xFF000000u);
        testing_support::WritePng(std::string(keep) + "/" + f.name + path + ".png", picture->width,
                                  picture->height, argb.data());
      }
      std::fprintf(stderr, "%s: %.4f differ\n", f.name, differing_share(f.software, f.accelerated));
    }
  }
}

// The player turns 3-D drawing off in the options of a windowed game and clicks OK with its
// left part, which lies over the menu's meadow, clear of the menu's buttons. Once the menu shows
// again, on the software path, the game's own pointer is drawn where the pointer rests: not the
// hand OK had, and not in the window's corner.
TEST_F(ThreeDPathTest, TurningThe3DPathOffKeepsTheGamesPointerWhereThePointerRests) {
  Script script;
  testing_support::name_a_new_player(script);
  bool started_three_d = false;
  script.after(
      "the main menu", kStill,
      [](App& app) {
        const MainMenuScreen* menu = top_as<MainMenuScreen>(app);
        return menu != nullptr && menu->fader() == nullptr;
      },
      [&started_three_d](App& app) {
        started_three_d = app.mDDInterface != nullptr && app.mDDInterface->mIs3D;
        Hands(app).click(top_as<MainMenuScreen>(app)->options_button());
      });
  script.after(
      "3-D unticked", kStill, [](App& app) { return top_as<OptionsScreen>(app) != nullptr; },
      [](App& app) { Hands(app).click(top_as<OptionsScreen>(app)->acceleration_box()); });
  vorna::math::Point2<int> rest{};
  script.after(
      "OK", 2,
      [](App& app) {
        const OptionsScreen* options = top_as<OptionsScreen>(app);
        return options != nullptr && options->ok_button().is_enabled();
      },
      [&rest](App& app) {
        const vorna::tindra::Control& ok = top_as<OptionsScreen>(app)->ok_button();
        rest = {ok.absolute_position().x + ok.dimensions().width / 4, Hands::middle(ok).y};
        app.mMainWindow->note_pointer(rest.x, rest.y, true);
        Hands(app).click(rest);
      });
  bool over_a_button = true, three_d_after = true, drawn = false;
  int cursor = -1;
  bool pointer_picture = false;
  vorna::math::Point2<int> drawn_at{};
  script.after(
      "the menu again", kStill,
      [](App& app) {
        const MainMenuScreen* menu = top_as<MainMenuScreen>(app);
        return menu != nullptr && menu->popup() == nullptr && menu->fader() == nullptr;
      },
      [&](App& app) {
        MainMenuScreen* menu = top_as<MainMenuScreen>(app);
        // Zones 0 to 5 lie over the menu's buttons and the log-off button.
        over_a_button = false;
        for (int zone = 0; zone < 6; ++zone) {
          const vorna::math::Point2<int> at = menu->zone(zone).absolute_position();
          const vorna::math::Dimensions2<int> size = menu->zone(zone).dimensions();
          over_a_button = over_a_button || (rest.x >= at.x && rest.x < at.x + size.width &&
                                            rest.y >= at.y && rest.y < at.y + size.height);
        }
        Lark::DDInterface* display = app.mDDInterface;
        three_d_after = display->mIs3D;
        cursor = app.GetCursor();
        pointer_picture = display->mCursorDrawer != nullptr &&
                          display->mCursorDrawer == app.mCursorImages[Lark::CURSOR_POINTER];
        drawn = display->mCursorDrawn;
        drawn_at = {display->mDrawnCursorX, display->mDrawnCursorY};
      });
  ASSERT_EQ(run(true, script), 0);
  ASSERT_EQ(script.failure, "");
  ASSERT_TRUE(script.finished()) << script.progress();
  ASSERT_TRUE(started_three_d);
  EXPECT_FALSE(three_d_after);
  EXPECT_FALSE(over_a_button) << "the place OK was clicked lies over a button of the menu";
  EXPECT_EQ(cursor, int(Lark::CURSOR_POINTER));
  EXPECT_TRUE(pointer_picture) << "the picture drawn at the pointer is not the game's pointer";
  EXPECT_TRUE(drawn);
  EXPECT_EQ(drawn_at.x, rest.x);
  EXPECT_EQ(drawn_at.y, rest.y);
}

}  // namespace

// The whole game on its 3-D path (the player's "acceleration" option, drawing through Mesa's
// surfaceless OpenGL under SDL's dummy video driver) against the same start on the software path:
// both reach the main menu and, after "Play", the map, and the frames they present there are
// compared. Skipped where no OpenGL context can be made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lark/graphics/D3DDisplay.h"
#include "lark/graphics/D3DInterface.h"
#include "lark/graphics/DDInterface.h"
#include "lark/widgets/WidgetManager.h"
#include "petalis/App.h"
#include "petalis/GamePaths.h"
#include "petalis/GameStart.h"
#include "petalis/map/GlobalMapScreen.h"
#include "petalis/screens/MainMenuScreen.h"
#include "petalis/screens/UserScreens.h"
#include "platform/GpuDevice.h"
#include "platform/MemoryDisplay.h"
#include "platform/MessageBox.h"
#include "support/petalis/wholegame/WholeGame.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/StringButton.h"
#include "vorna/xml/XmlConfig.h"

namespace {

using namespace vorna::petalis;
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

// A first start: the name typed, the main menu shown for a while and its frame kept, "Play",
// the map shown for a while and its frame kept, then every screen leaves.
class MenuAndMap {
 public:
  // Updates a screen is left to settle (its entrance effects) before its frame is kept.
  static constexpr int kSettle = 150;
  static constexpr int kPatience = 3000;

  void operator()(App& app) {
    ++updates_;
    if (step_ == kDone) return;
    if (updates_ > kPatience) {
      failure = "waited too long at step " + std::to_string(step_);
      finish(app);
      return;
    }
    vorna::screens::Screen* top = app.screen_system().top_screen();
    switch (step_) {
      case 0:
        if (!dynamic_cast<NewUserScreen*>(top)) return;
        for (const wchar_t typed : std::wstring(L"Ann")) app.mWidgetManager->CharInput(typed);
        app.mWidgetManager->KeyDown(Lark::KEYCODE_RETURN);
        break;
      case 1:
        if (!dynamic_cast<MainMenuScreen*>(top)) return;
        if (updates_ < kSettle) return;
        three_d = app.mDDInterface != nullptr && app.mDDInterface->mIs3D;
        menu = presented(app);
        dynamic_cast<MainMenuScreen*>(top)->play_button().set_selected(true);
        dynamic_cast<MainMenuScreen*>(top)->play_button().set_selected(false);
        break;
      case 2:
        if (!dynamic_cast<GlobalMapScreen*>(top)) return;
        if (updates_ < kSettle) return;
        map = presented(app);
        finish(app);
        return;
    }
    ++step_;
    updates_ = 0;
  }

  Picture menu, map;
  bool three_d = false;
  std::string failure;

 private:
  static constexpr int kDone = 100;
  void finish(App& app) {
    step_ = kDone;
    app.screen_system().pop_all_screens();
  }
  int step_ = 0;
  int updates_ = 0;
};

class ThreeDPathTest : public testing_support::WholeGameFixture {
 protected:
  void SetUp() override {
    if (!platform::gpu::Direct3D::headless_available())
      GTEST_SKIP() << "no OpenGL context can be made here (Mesa's surfaceless EGL is missing)";
    WholeGameFixture::SetUp();
  }

  // A first start in a window of the game's size, on the path the option chooses.
  int run(bool acceleration, MenuAndMap& player) {
    fs::remove_all(mData.file("Kestrova17"));
    fs::remove_all(mData.file("user"));
    mData.write("user/config_user.cfg.xml",
                std::string("<root><options full_screen=\"0\" acceleration=\"") +
                    (acceleration ? "1" : "0") + "\"/></root>");
    const int status = run_start(
        [this, &player] {
          auto app = std::make_unique<PathGame>(config_paths());
          app->each_update = [&player](App& game) { player(game); };
          return app;
        },
        [](App&) {});
    vorna::tindra::destroy_skin();
    vorna::tindra::destroy_properties_skin();
    forget_found_paths();
    return status;
  }

  // The same first start on both paths.
  void run_both(MenuAndMap& software, MenuAndMap& accelerated) {
    ASSERT_EQ(run(false, software), 0);
    ASSERT_EQ(software.failure, "");
    EXPECT_FALSE(software.three_d);
    ASSERT_EQ(run(true, accelerated), 0);
    ASSERT_EQ(accelerated.failure, "");
    EXPECT_TRUE(accelerated.three_d) << "the 3-D path fell back to software";
    EXPECT_TRUE(platform::headless_message_box().requests().empty());
  }
};

TEST_F(ThreeDPathTest, BothPathsReachTheMenuAndTheMapAndThe3DPathShowsTheWholeGame) {
  MenuAndMap software, accelerated;
  run_both(software, accelerated);
  for (const Picture* picture : {&accelerated.menu, &accelerated.map}) {
    EXPECT_EQ(picture->width, 800);
    EXPECT_EQ(picture->height, 600);
  }
}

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
// old fixed size, and the menu is still when its frame is kept: the software path shows the
// window's whole client area, the 3-D path a still screen as drawn. The tolerance: at most 3% of
// the pixels differ by more than 24 steps in a channel. The map's drifting decor moves on the
// real clock, so the two paths keep it at different places: its frames are compared in size.
TEST_F(ThreeDPathTest, TheMenuLooksAsOnTheSoftwarePathAndTheMapHasItsSize) {
  MenuAndMap software, accelerated;
  run_both(software, accelerated);
  struct Shown {
    const char* name;
    const Picture& software;
    const Picture& accelerated;
    bool compared;
  };
  const Shown shown[] = {{"main menu", software.menu, accelerated.menu, true},
                         {"map", software.map, accelerated.map, false}};
  for (const Shown& s : shown) {
    SCOPED_TRACE(s.name);
    ASSERT_GT(s.software.width, 0);
    EXPECT_EQ(s.accelerated.width, s.software.width);
    EXPECT_EQ(s.accelerated.height, s.software.height);
    if (s.compared) {
      EXPECT_LT(differing_share(s.software, s.accelerated), 0.03);
    }
  }
}

}  // namespace

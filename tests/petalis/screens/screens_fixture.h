#pragma once
// The game's application, not started (no window), over a main skin whose file the test gives,
// with one fixed-width font as the resource "font", a logical screen of 800 by 600, and the game
// sounds recorded instead of played. The adventure map's pictures are blank images, so a game
// started in a test can open its map. Screens are pushed on the application's screen stack and
// its commands run with calculate(). The map opens the game's own screens.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/Widget.h"
#include "lark/widgets/WidgetManager.h"
#include "petalis/App.h"
#include "petalis/board/GameSound.h"
#include "petalis/screens/GameMapScreens.h"
#include "support/lark/FixedWidthFont.h"
#include "support/petalis/AnimationKeys.h"
#include "support/vorna/properties/StandardManagers.h"
#include "vorna/Random.h"
#include "vorna/tindra/BasicScreen.h"
#include "vorna/tindra/gui/Control.h"
#include "vorna/tindra/gui/skin_fixture.h"

namespace screens_test {

class GameScreensFixture {
 public:
  explicit GameScreensFixture(const std::string& skin_content) : skin(skin_content) {
    // The application installs its own property managers; the skin's stay in use.
    vorna::tindra::set_property_manager_registry(skin.managers.registry.get());
    app.mWidth = 800;
    app.mHeight = 600;
    skin.resources.fonts["font"] = &font;
    // The level's controls, effects and map pictures of a whole game: blank unless a test
    // declares them; every font the fixed-width one.
    skin.resources.blank_for_missing = true;
    skin.resources.fallback_font = &font;
    skin.resources.counted_prefixes = {"root/buyers/buyer_"};
    for (const auto& [id, width, height] : kPictures) {
      auto& picture = pictures_[id];
      picture = std::make_unique<Lark::MemoryImage>();
      picture->Create(width, height);
      skin.resources.images[id] = picture.get();
    }
    // Every animation a whole game plays over those pictures, half a second each.
    for (const std::string& path : session_test::animation_keys())
      testing_support::StandardManagers::put(false, path,
                                             {{"play_time", "0.5"}, {"loop", "false"}});
    previous_makers_ =
        vorna::petalis::set_map_screens(std::make_shared<vorna::petalis::GameMapScreens>());
    previous_ = vorna::petalis::set_game_sound_player(
        [this](const std::string& name) { sounds.push_back(name); });
    vorna::srand(1);
  }
  ~GameScreensFixture() {
    vorna::petalis::set_game_sound_player(previous_);
    vorna::petalis::set_map_screens(previous_makers_);
  }
  GameScreensFixture(const GameScreensFixture&) = delete;
  GameScreensFixture& operator=(const GameScreensFixture&) = delete;

  vorna::tindra::ScreenSystem& screens() { return app.screen_system(); }
  void calculate() { app.screen_system().calculate(); }

  // One update of the screens and their widgets, as the loop runs it, then a drawing of the
  // window; true when the update left something to draw on it. Whatever is drawn is drawn from the
  // bottom screen (which covers the window) up: every visible layer over a dirty one is dirty
  // too, so that no pop-up or shade blends over its own last picture.
  bool update_draws(vorna::tindra::BasicScreen& bottom) {
    calculate();
    Lark::WidgetManager& manager = *app.mWidgetManager;
    manager.UpdateOnce();
    // A part of the window marked by itself (an edit box's caret blink) is drawn with every
    // layer it touches, each clipped to it: that is a drawing too.
    const Lark::Rect area = manager.mDirtyArea;
    manager.mDirtyArea = Lark::Rect();
    const bool area_marked = area.mWidth > 0 && area.mHeight > 0;

    const bool bottom_dirty = bottom.control()->widget()->mDirty;
    std::vector<Lark::Widget*> dirty;
    for (Lark::Widget* widget : manager.GetChildren()) {
      // A layer without an area draws nothing.
      if (!widget->mVisible || widget->mWidth <= 0 || widget->mHeight <= 0) {
        widget->mDirty = false;
        continue;
      }
      for (Lark::Widget* below : dirty) {
        EXPECT_TRUE(widget->mDirty || !widget->Intersects(below))
            << "a layer over a redrawn one is left as it was";
      }
      if (widget->mDirty) dirty.push_back(widget);
      widget->mDirty = false;
    }
    EXPECT_TRUE(dirty.empty() || bottom_dirty) << "a pop-up drawn over its own last picture";
    if (window_picture_.GetWidth() == 0) window_picture_.Create(app.mWidth, app.mHeight);
    Lark::Graphics g(&window_picture_);
    manager.DrawInto(&g);
    return !dirty.empty() || area_marked;
  }
  // How many of so many updates left something to draw.
  int drawn_updates(vorna::tindra::BasicScreen& bottom, int updates) {
    int drawn = 0;
    for (int i = 0; i < updates; ++i) drawn += update_draws(bottom) ? 1 : 0;
    return drawn;
  }

  vorna::tindra::testing::SkinFixture skin;
  testing_support::FixedWidthFont font;
  vorna::petalis::App app;
  std::vector<std::string> sounds;

 private:
  struct Picture {
    const char* id;
    int width, height;
  };
  static constexpr Picture kPictures[] = {
      {"root/global_map/bkg", 800, 600},    {"root/global_map/map_navigator/bar", 800, 80},
      {"root/level_icon", 20, 20},          {"root/talk_icon", 30, 24},
      {"root/highlight_location/t0", 8, 8}, {"root/highlight_location/t1", 8, 8},
      {"root/highlight_location/t2", 8, 8}, {"root/highlight_location/t3", 8, 8},
      {"root/buyers/buyer_0", 16, 16},
  };
  std::map<std::string, std::unique_ptr<Lark::MemoryImage>> pictures_;
  Lark::MemoryImage window_picture_;
  vorna::petalis::GameSoundPlayer previous_;
  std::shared_ptr<vorna::petalis::MapScreens> previous_makers_;
};

}  // namespace screens_test

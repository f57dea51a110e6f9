// The layout editor in the whole game (the built program's data set and application
// configuration, started in this process on the dummy video driver with the software display and
// the fake clock), driven through the window's own messages as a developer's keys and mouse
// arrive: with the developer setting on, Ctrl+H shows the frames over the main menu, a button
// dragged there is saved with the property files and keeps its place after a restart; with the
// setting off, Ctrl+H shows nothing and the run saves no property file.
#include "petalis/GameStart.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/WidgetManager.h"
#include "petalis/App.h"
#include "petalis/screens/MainMenuScreen.h"
#include "petalis/screens/UserScreens.h"
#include "petalis/session/GamePaths.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "support/petalis/wholegame/WholeGame.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/StringButton.h"
#include "vorna/tindra/tools/TindraVisualHoldersManager.h"
#include "vorna/xml/XmlConfig.h"

namespace {

using namespace vorna::petalis;
namespace fs = std::filesystem;
using Point = vorna::math::Point2<int>;

class EditedGame : public App {
 public:
  explicit EditedGame(const vorna::tindra::ConfigPaths& paths) { set_config_paths(paths); }
  bool OnChangeDirectory(const std::string&) override { return true; }
  void UpdateFrames() override {
    App::UpdateFrames();
    if (each_update) each_update(*this);
  }

  std::function<void(App&)> each_update;
};

class LayoutEditorInGame : public testing_support::WholeGameFixture {
 protected:
  void SetUp() override {
    WholeGameFixture::SetUp();
    if (IsSkipped()) return;
    // A window of the game's size, so the posted points are the screens' own.
    software_window();
  }

  // The start-up as the program runs it, `each_update` called after every update.
  int run(const std::function<void(App&)>& each_update) {
    return run_start(
        [this, &each_update] {
          auto app = std::make_unique<EditedGame>(config_paths());
          app->each_update = each_update;
          return app;
        },
        [](App&) {}, "petalis");
  }
};

std::string game_start_layouteditor_top_name(App& app) {
  vorna::screens::Screen* top = app.screen_system().top_screen();
  return top ? typeid(*top).name() : "nothing";
}

void post(App& app, uint32_t message, uintptr_t wparam = 0, intptr_t lparam = 0) {
  platform::post_message(app.mMainWindow.get(), message, wparam, lparam);
}

void post_key(App& app, int key) {
  post(app, platform::WM_KEYDOWN, uintptr_t(key));
  post(app, platform::WM_KEYUP, uintptr_t(key));
}

// Ctrl+H, as the keyboard sends it.
void post_ctrl_h(App& app) {
  post(app, platform::WM_KEYDOWN, platform::VK_CONTROL);
  post_key(app, 'H');
  post(app, platform::WM_KEYUP, platform::VK_CONTROL);
}

intptr_t lparam_at(Point p) { return platform::make_lparam(p.x, p.y); }

Point centre_of(const vorna::tindra::StringButton& button) {
  const Point corner = button.absolute_position();
  return {corner.x + button.dimensions().width / 2, corner.y + button.dimensions().height / 2};
}

// The colour (0xRRGGBB) of a pixel of the frame the widget manager draws, the layout editor's
// overlay included.
uint32_t drawn_pixel(App& app, Point p) {
  Lark::MemoryImage canvas(&app);
  canvas.Create(app.mWidth, app.mHeight);
  canvas.Clear();
  Lark::Graphics g(&canvas);
  app.mWidgetManager->DrawInto(&g);
  return canvas.GetBits()[p.y * app.mWidth + p.x] & 0xFFFFFFu;
}

constexpr uint32_t kRed = 0xFF0000u;

// One run of the game: each step waits for its moment, acts as a developer would and moves on;
// a step that waits too long, or the last one, leaves the game.
class Developer {
 public:
  using Step = std::function<bool(App&)>;  // true: done, go to the next step

  explicit Developer(std::vector<Step> steps) : steps_(std::move(steps)) {}

  void operator()(App& app) {
    if (step_ >= steps_.size()) return;
    if (++waited_ > kPatience) {
      failure = "waited too long at step " + std::to_string(step_) +
                "; on top: " + game_start_layouteditor_top_name(app);
      step_ = steps_.size();
      app.screen_system().pop_all_screens();
      return;
    }
    if (!steps_[step_](app)) return;
    ++step_;
    waited_ = 0;
    if (step_ == steps_.size()) app.screen_system().pop_all_screens();
  }

  std::string failure;

 private:
  static constexpr int kPatience = 3000;
  std::vector<Step> steps_;
  size_t step_ = 0;
  int waited_ = 0;
};

MainMenuScreen* menu_on_top(App& app) {
  auto* menu = dynamic_cast<MainMenuScreen*>(app.screen_system().top_screen());
  // The first showing with a known player fades in: the menu is drawn once the fade is over.
  return menu != nullptr && menu->control()->is_visible() ? menu : nullptr;
}

// The first start's name, typed.
bool make_player(App& app) {
  if (!dynamic_cast<NewUserScreen*>(app.screen_system().top_screen())) return false;
  for (const char c : std::string("Ann")) post(app, platform::WM_CHAR, uintptr_t(c));
  post_key(app, platform::VK_RETURN);
  return true;
}

TEST_F(LayoutEditorInGame, CtrlHFramesTheMenuAndADraggedButtonKeepsItsPlaceAfterARestart) {
  configure("app/@use_visual_property_holders", true);
  const Point drag{30, -20};
  Point start_corner{-1, -1};
  Point dragged_corner{-1, -1};
  bool face_drawn = false;
  uint32_t frame_before = 0;
  uint32_t frame_over = 0;
  bool editor_on = false;
  bool editor_off_again = false;
  Point from{};
  Developer first({
      make_player,
      [&](App& app) {
        MainMenuScreen* menu = menu_on_top(app);
        if (menu == nullptr) return false;
        // The buttons lie on their face picture.
        face_drawn = menu->play_button().back_image() != nullptr;
        start_corner = menu->play_button().absolute_position();
        frame_before = drawn_pixel(app, start_corner);
        post_ctrl_h(app);
        return true;
      },
      [&](App& app) {
        if (!app.layout_editor().is_active()) return false;
        editor_on = true;
        from = centre_of(menu_on_top(app)->play_button());
        post(app, platform::WM_MOUSEMOVE, 0, lparam_at(from));
        return true;
      },
      [&](App& app) {
        // The hovered button's frame: its outline over the corner of the button.
        frame_over = drawn_pixel(app, start_corner);
        if (frame_over != kRed) return false;
        const Point to{from.x + drag.x, from.y + drag.y};
        post(app, platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, lparam_at(from));
        post(app, platform::WM_MOUSEMOVE, platform::MK_LBUTTON,
             lparam_at({from.x + 10, from.y - 5}));
        post(app, platform::WM_MOUSEMOVE, platform::MK_LBUTTON, lparam_at(to));
        post(app, platform::WM_LBUTTONUP, 0, lparam_at(to));
        return true;
      },
      [&](App& app) {
        MainMenuScreen* menu = menu_on_top(app);
        if (menu->play_button().absolute_position() == start_corner) return false;
        dragged_corner = menu->play_button().absolute_position();
        post_ctrl_h(app);
        return true;
      },
      [&](App& app) {
        if (app.layout_editor().is_active()) return false;
        editor_off_again = true;
        return true;
      },
  });
  ASSERT_EQ(run([&](App& app) { first(app); }), 0);
  EXPECT_EQ(first.failure, "");
  EXPECT_TRUE(face_drawn) << "the menu's buttons have no face picture";
  EXPECT_NE(frame_before, kRed) << "no frame before Ctrl+H";
  EXPECT_TRUE(editor_on);
  EXPECT_EQ(frame_over, kRed);
  EXPECT_EQ(dragged_corner, (Point{start_corner.x + drag.x, start_corner.y + drag.y}));
  EXPECT_TRUE(editor_off_again);
  // The moved place is written to the language's property file beside the data, at the end of
  // the run.
  EXPECT_TRUE(fs::exists(mData.file("xml/en/properties_en.xml")));

  // The restart logs Ann in and shows the menu with the button where it was left.
  Point restarted_corner{-1, -1};
  Developer second({[&](App& app) {
    MainMenuScreen* menu = menu_on_top(app);
    if (menu == nullptr) return false;
    restarted_corner = menu->play_button().absolute_position();
    return true;
  }});
  ASSERT_EQ(run([&](App& app) { second(app); }), 0);
  EXPECT_EQ(second.failure, "");
  EXPECT_EQ(restarted_corner, dragged_corner);
  EXPECT_TRUE(platform::headless_message_box().requests().empty());
}

TEST_F(LayoutEditorInGame, WithoutTheDeveloperSettingCtrlHShowsNoFrames) {
  bool published = true;
  Point before{-1, -1};
  Point after{-2, -2};
  uint32_t corner_colour = kRed;
  Developer developer({
      make_player,
      [&](App& app) {
        MainMenuScreen* menu = menu_on_top(app);
        if (menu == nullptr) return false;
        published = vorna::tindra::get_visual_holders_manager() != nullptr;
        before = menu->play_button().absolute_position();
        post_ctrl_h(app);
        post(app, platform::WM_MOUSEMOVE, 0, lparam_at(centre_of(menu->play_button())));
        return true;
      },
      [&](App& app) {
        MainMenuScreen* menu = menu_on_top(app);
        if (menu == nullptr) return false;
        after = menu->play_button().absolute_position();
        corner_colour = drawn_pixel(app, after);
        return true;
      },
  });
  ASSERT_EQ(run([&](App& app) { developer(app); }), 0);
  EXPECT_EQ(developer.failure, "");
  EXPECT_FALSE(published);
  EXPECT_EQ(after, before);
  EXPECT_NE(corner_colour, kRed);
  // A player's run writes nothing beside the data: the property files stay in the archive.
  EXPECT_FALSE(fs::exists(mData.file("xml")));
  EXPECT_TRUE(platform::headless_message_box().requests().empty());
}

}  // namespace

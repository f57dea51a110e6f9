#pragma once
// The data-set fixture with the game's application around it: an 800 x 600 App, a frame to draw
// into and a place for the session, torn down in the order the game tears them down (the
// screens popped, then the session, the skins and the application). A test makes the skins
// with the groups it needs and the session when it starts one.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/WidgetManager.h"
#include "petalis/App.h"
#include "petalis/map/GlobalMapScreen.h"
#include "petalis/map/StartLocationScreen.h"
#include "petalis/screens/GameMapScreens.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/User.h"
#include "petalis/session/UsersManager.h"
#include "support/lark/PngImage.h"
#include "support/petalis/DataSetTest.h"
#include "vorna/tindra/ScreenSystem.h"
#include "vorna/tindra/gui/StringButton.h"

namespace testing_support {

class ScreensDataSetTest : public DataSetTest {
 protected:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;

  void SetUp() override {
    DataSetTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    app_ = std::make_unique<vorna::petalis::App>();
    app_->mWidth = kWidth;
    app_->mHeight = kHeight;
    frame_.Create(kWidth, kHeight);
  }
  void TearDown() override {
    if (app_) {
      app_->screen_system().pop_all_screens();
      app_->screen_system().calculate();
    }
    release_screens();
    session_.reset();
    release_skins();
    app_.reset();
    DataSetTest::TearDown();
  }
  // What a test holds beside the session goes here, once the screens are popped.
  virtual void release_screens() {}

  // One update of the screens and one frame drawn (over a cleared frame when `clear_frames_`).
  void frame() {
    app_->screen_system().calculate();
    app_->mWidgetManager->UpdateOnce();
    if (clear_frames_) frame_.Clear();
    Lark::Graphics g(&frame_);
    app_->mWidgetManager->DrawInto(&g);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  uint32_t pixel(int x, int y) { return frame_.GetBits()[y * kWidth + x]; }
  // Keeps the frame where a developer asks for it (VORNA_KEEP_FRAMES names a folder).
  void keep(const std::string& name) {
    if (const char* folder = std::getenv("VORNA_KEEP_FRAMES"))
      WritePng(std::string(folder) + "/" + name + ".png", kWidth, kHeight, frame_.GetBits());
  }

  std::unique_ptr<vorna::petalis::App> app_;
  std::unique_ptr<vorna::petalis::GameSession> session_;
  Lark::MemoryImage frame_;
  bool clear_frames_ = false;
};

// The screens of play as the game installs them (the map opens the level screen), over the
// skins' common group.
class LevelScreensDataSetTest : public ScreensDataSetTest {
 protected:
  void SetUp() override {
    screens_ = vorna::petalis::set_map_screens(std::make_shared<vorna::petalis::GameMapScreens>());
    ScreensDataSetTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    make_skins(app_->skin_resources(), {"Common"});
  }
  void TearDown() override {
    ScreensDataSetTest::TearDown();
    if (screens_) vorna::petalis::set_map_screens(screens_);
  }

  // A new player who has seen the first tutorial starts a new adventure; the start location's
  // story is read, and the map is on top.
  vorna::petalis::GlobalMapScreen& start_adventure_on_the_map() {
    session_ = std::make_unique<vorna::petalis::GameSession>(*app_);
    session_->set_user(session_->users().create_user("Ann"));
    session_->current_user()->add_shown("first_screen");
    session_->start_adventure();
    frames(200);
    vorna::petalis::GlobalMapScreen& map = *session_->map_screen();
    if (vorna::petalis::StartLocationScreen* story = map.start_location_screen()) {
      while (!story->ok_button().is_visible()) story->next_page();
      story->accept();
    }
    frames(200);
    return map;
  }

 private:
  std::shared_ptr<vorna::petalis::MapScreens> screens_;
};

}  // namespace testing_support

#pragma once
// The data-set fixture with the game's application around it: an 800 x 600 App, a frame to draw
// into and a place for the session, torn down in the order the game tears them down (the
// screens popped, then the session, the skins and the application). A test makes the skins
// with the groups it needs and the session when it starts one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/WidgetManager.h"
#include "petalis/App.h"
#include "petalis/board/BoardManager.h"
#include "petalis/controls/GameControls.h"
#include "petalis/map/GlobalMapScreen.h"
#include "petalis/map/StartLocationScreen.h"
#include "petalis/screens/GameMapScreens.h"
#include "petalis/screens/GameScreen.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "petalis/session/User.h"
#include "petalis/session/UsersManager.h"
#include "petalis/view/CellSkin.h"
#include "support/lark/PngImage.h"
#include "support/petalis/DataSetTest.h"
#include "support/vorna/tindra/ScreenTestSupport.h"
#include "vorna/Random.h"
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

  // The pointer as the window would bring it: a move, then the left button down and up there.
  void click(vorna::math::Point2<int> point) {
    const int32_t place = at(point.x, point.y);
    app_->screen_system().process_message(kMouseMove, 0, place);
    app_->screen_system().process_message(kLeftDown, 1, place);
    app_->screen_system().process_message(kLeftUp, 0, place);
  }
  static vorna::math::Point2<int> middle(const vorna::tindra::Control& control) {
    const vorna::math::Point2<int> corner = control.absolute_position();
    const vorna::math::Dimensions2<int> size = control.dimensions();
    return {corner.x + size.width / 2, corner.y + size.height / 2};
  }

  // Frames until `done` holds, at most `limit`; whether it held.
  template <typename Done>
  bool frames_until(Done done, int limit = 3000) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      frame();
    }
    return done();
  }
  // The level `index` of the location, opened from the map as a click on the location opens
  // it, as if the levels before it had been won.
  void select_level(const std::string& location, int index) {
    start_adventure_on_the_map();
    vorna::petalis::GameState& game = *session_->game_state();
    game.open_location(location);
    while (game.location_progress(location) < index) game.advance_location(location);
    vorna::srand(1);
    session_->map_screen()->select_location(location);
  }
  // The same, once its board has come to rest.
  vorna::petalis::GameScreen& open_level(const std::string& location, int index) {
    select_level(location, index);
    return settled_screen();
  }
  // The level screen on top once its board has slid in and come to rest, 20 frames later.
  vorna::petalis::GameScreen& settled_screen() {
    const bool settled = frames_until([this] {
      vorna::petalis::GameScreen* screen = session_->game_screen();
      vorna::petalis::Level* level = session_->current_level();
      return screen && level && level->board_manager() &&
             app_->screen_system().top_screen() == screen && !board_busy(*level) &&
             level->board_control()->position() == level->cell_skin().get_board_position();
    });
    if (!settled) throw std::runtime_error("the level's board never came to rest");
    frames(20);
    return *session_->game_screen();
  }
  static bool board_busy(vorna::petalis::Level& level) {
    vorna::petalis::BoardManager& board = *level.board_manager();
    return board.arrivals_in_progress() != 0 || board.falls_in_progress() != 0 ||
           board.removals_in_progress() != 0 || board.submit_effects_running();
  }

 private:
  std::shared_ptr<vorna::petalis::MapScreens> screens_;
};

// Pictures of play, each frame drawn over a cleared one and compared with the golden pictures of
// one folder.
class LevelPicturesTest : public LevelScreensDataSetTest {
 protected:
  explicit LevelPicturesTest(std::string folder) : folder_(std::move(folder)) {}
  void SetUp() override {
    LevelScreensDataSetTest::SetUp();
    clear_frames_ = true;
  }
  // The frame against `<folder>/<name>.png`, kept first as `keep` keeps it.
  ::testing::AssertionResult matches(const std::string& name) {
    keep(name);
    return MatchesGoldenPng(folder_ + "/" + name + ".png", kWidth, kHeight, frame_.GetBits(),
                            {8, 0.002});
  }

 private:
  std::string folder_;
};

}  // namespace testing_support

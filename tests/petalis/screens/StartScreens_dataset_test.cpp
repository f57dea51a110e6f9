// The screens of a first start over the game's own data set: the start-up's cursors, the
// loading screen, the main menu and the options screen it opens. The data-set fixture records
// every image, font, text and value the screens read and fails listing those the data lacks.
#include "petalis/screens/StartScreens.h"

#include <gtest/gtest.h>

#include <memory>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/WidgetManager.h"
#include "petalis/App.h"
#include "petalis/screens/MainMenuScreen.h"
#include "petalis/session/GameSession.h"
#include "support/petalis/DataSetTest.h"
#include "vorna/tindra/BasicScreen.h"
#include "vorna/tindra/ScreenSystem.h"

namespace vorna::petalis {
namespace {

class StartDataSet : public testing_support::DataSetTest {
 protected:
  void SetUp() override {
    DataSetTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    app_ = std::make_unique<App>();
    app_->mWidth = 800;
    app_->mHeight = 600;
    frame_.Create(800, 600);
  }
  void TearDown() override {
    if (app_) {
      app_->screen_system().pop_all_screens();
      app_->screen_system().calculate();
    }
    options_.reset();
    release_loading_screen();
    release_main_menu();
    session_.reset();
    release_skins();
    app_.reset();
    DataSetTest::TearDown();
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      app_->screen_system().calculate();
      app_->mWidgetManager->UpdateOnce();
      Lark::Graphics g(&frame_);
      app_->mWidgetManager->DrawInto(&g);
    }
  }

  std::unique_ptr<App> app_;
  std::unique_ptr<GameSession> session_;
  std::unique_ptr<tindra::BasicScreen> options_;
  Lark::MemoryImage frame_;
};

// The start-up sets the cursors up while only the first group is loaded: a player who keeps
// the game's cursors has them from the first screen on.
TEST_F(StartDataSet, TheCursorsComeWithTheFirstGroupTheStartUpLoads) {
  make_skins(app_->skin_resources(), {"Loading"});
  set_config_custom_cursor(true);
  app_->setup_custom_cursors();
  EXPECT_TRUE(app_->mCustomCursorsEnabled);
}

// The loading screen loads the rest and hands over to the main menu, which opens the options.
TEST_F(StartDataSet, LoadingMainMenuAndOptionsReadOnlyWhatTheDataHolds) {
  make_skins(app_->skin_resources(), {"Loading"});
  session_ = std::make_unique<GameSession>(*app_);
  show_loading_screen(*session_);
  // A first start: the main menu asks for the first player's name over itself.
  for (int i = 0; i < 2000 && main_menu_holder() == nullptr; ++i) frames(1);
  ASSERT_NE(main_menu_holder(), nullptr);
  frames(50);

  options_ = make_options_screen(*session_);
  app_->screen_system().push_screen(options_.get());
  frames(50);
}

}  // namespace
}  // namespace vorna::petalis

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
#include "support/petalis/ScreensDataSetTest.h"
#include "vorna/tindra/BasicScreen.h"
#include "vorna/tindra/ScreenSystem.h"

namespace vorna::petalis {
namespace {

class StartDataSet : public testing_support::ScreensDataSetTest {
 protected:
  void release_screens() override {
    options_.reset();
    release_loading_screen();
    release_main_menu();
  }

  std::unique_ptr<tindra::BasicScreen> options_;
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

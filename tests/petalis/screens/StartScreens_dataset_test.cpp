// The screens of a first start over the game's own data set: the start-up's cursors and where
// they point, the loading screen, the main menu and the options screen it opens. The data-set
// fixture records every image, font, text and value the screens read and fails listing those
// the data lacks.
#include "petalis/screens/StartScreens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "lark/CursorDrawer.h"
#include "lark/LarkAppBase.h"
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

// The display draws a cursor centred on the pointer: the data's pictures put their tip at their
// centre, so the pixel under the pointer is the arrow's tip (its top left: nothing of it lies
// above or to the left) and the hand's finger tip (nothing above it, the finger's middle under
// the pointer). A tip away from the pointer puts the pointer off where the player aims.
TEST_F(StartDataSet, EachCursorsTipIsThePixelUnderThePointer) {
  make_skins(app_->skin_resources(), {"Loading"});
  set_config_custom_cursor(true);
  app_->setup_custom_cursors();
  struct Case {
    const char* name;
    int number;
    bool tip_at_left;
  };
  const Case cases[] = {{"arrow", Lark::CURSOR_ARROW, true},
                        {"hand", Lark::CURSOR_HAND_POINT, false},
                        {"dragging hand", Lark::CURSOR_HAND_DRAG, false}};
  constexpr int kSide = 200;
  const math::Point2<int> pointer{90, 110};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(app_->mCursorImages[size_t(c.number)], nullptr);
    Lark::MemoryImage canvas;
    canvas.Create(kSide, kSide);
    canvas.Clear();
    Lark::Graphics g(&canvas);
    app_->mCursorImages[size_t(c.number)]->Draw(&g, pointer.x, pointer.y);
    // A pixel the player sees as the cursor's: at least half covered.
    auto solid = [&canvas](int x, int y) { return (canvas.GetBits()[y * kSide + x] >> 24) >= 128; };
    EXPECT_TRUE(solid(pointer.x, pointer.y)) << "the pixel under the pointer";
    int top = kSide, left = kSide;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        if (!solid(x, y)) continue;
        top = std::min(top, y);
        left = std::min(left, x);
      }
    }
    EXPECT_EQ(top, pointer.y) << "the cursor's top row";
    if (c.tip_at_left) {
      EXPECT_EQ(left, pointer.x) << "the arrow's left edge";
      continue;
    }
    int from = pointer.x, to = pointer.x;
    while (from > 0 && solid(from - 1, pointer.y)) --from;
    while (to + 1 < kSide && solid(to + 1, pointer.y)) ++to;
    EXPECT_LE(std::abs(from + to - 2 * pointer.x), 1)
        << "the finger tip's row from " << from << " to " << to;
  }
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

// The adventure map over the game's own data set: a new player's new adventure tells the first
// location's story page by page, then the map shows the first open location with an icon per
// level, its stars and its thumbnail, and the location lights up under the cursor.
#include "petalis/map/GlobalMapScreen.h"

#include <gtest/gtest.h>

#include <set>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/WidgetManager.h"
#include "petalis/App.h"
#include "petalis/map/MapControls.h"
#include "petalis/map/StartLocationScreen.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameState.h"
#include "petalis/session/UsersManager.h"
#include "support/petalis/ScreensDataSetTest.h"
#include "vorna/properties/TindraPropertyManager.h"
#include "vorna/tindra/Input.h"
#include "vorna/tindra/ScreenSystem.h"
#include "vorna/tindra/gui/ImageSpot.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/StringButton.h"
#include "vorna/tindra/gui/TextSpot.h"

namespace vorna::petalis {
namespace {

class MapDataSet : public testing_support::ScreensDataSetTest {
 protected:
  void SetUp() override {
    ScreensDataSetTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    make_skins(app_->skin_resources(), {"Common"});
  }

  void settle() {
    for (int i = 0; i < 400; ++i) {
      frame();
      GlobalMapScreen* map = session_->map_screen();
      if (app_->screen_system().commands_empty() &&
          !(map && (map->start_pending() || map->scroller().is_jumping())))
        return;
    }
    ADD_FAILURE() << "the screens never settled";
  }
};

TEST_F(MapDataSet, ANewAdventureTellsItsStoryThenShowsTheFirstLocation) {
  session_ = std::make_unique<GameSession>(*app_);
  session_->set_user(session_->users().create_user("Ann"));
  session_->start_adventure();
  settle();
  GlobalMapScreen& map = *session_->map_screen();
  StartLocationScreen* story = map.start_location_screen();
  ASSERT_NE(story, nullptr);
  EXPECT_EQ(app_->screen_system().top_screen(), story);
  EXPECT_NE(story->picture().image(), nullptr) << "the location's picture";
  // Every page of the story shows a picture of its own.
  std::set<Lark::Image*> pictures = {story->picture().image()};
  int pages = 1;
  while (!story->ok_button().is_visible() && pages < 10) {
    story->next_page();
    ++pages;
    EXPECT_NE(story->picture().image(), nullptr) << "page " << pages;
    pictures.insert(story->picture().image());
  }
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(pictures.size(), size_t(pages)) << "pages that share a picture";
  story->accept();
  settle();

  ASSERT_EQ(map.location_controls().size(), 1u);
  LocationControl& wood = *map.location_controls().front();
  EXPECT_EQ(wood.get_name(), "fairy_wood");
  EXPECT_EQ(map.level_icons().at(&wood).size(), 5u);
  EXPECT_EQ(map.navigator()->points().size(), 1u);
  EXPECT_FALSE(map.closed_areas().empty()) << "the locations still to come show their names";
  frame();
  EXPECT_FALSE(map.star_layer().highlights.stars().at(&wood).empty());

  // The location lights up under the cursor: its picture is drawn over the map.
  const math::Point2<int> at = wood.position();
  const math::Point2<int> centre(at.x + wood.dimensions().width / 2,
                                 at.y + wood.dimensions().height / 2);
  const math::Dimensions2<int> size = wood.dimensions();
  auto sum = [&] {
    uint64_t total = 0;
    for (int y = at.y; y < at.y + size.height; ++y)
      for (int x = at.x; x < at.x + size.width; ++x) total += pixel(x, y) & 0xFFFFFF;
    return total;
  };
  map.star_layer().hide();
  frame();
  const uint64_t plain = sum();
  tindra::ScreenSystem& screens = app_->screen_system();
  screens.input().set_position(centre);
  tindra::PositionEvent move(screens.input(), {0, 0});
  screens.deliver(move);
  EXPECT_TRUE(wood.highlighted());
  frame();
  EXPECT_NE(sum(), plain);
}

}  // namespace
}  // namespace vorna::petalis

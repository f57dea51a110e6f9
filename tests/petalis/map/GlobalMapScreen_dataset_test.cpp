// The adventure map over the game's own data set: a new player's new adventure tells the first
// location's story page by page, then the map shows the first open location with an icon per
// level, its stars and its thumbnail, and the location lights up under the cursor.
#include "petalis/map/GlobalMapScreen.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "lark/data/PakInterface.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/WidgetManager.h"
#include "petalis/App.h"
#include "petalis/GamePaths.h"
#include "petalis/PropertyFiles.h"
#include "petalis/board/GameSound.h"
#include "petalis/map/MapControls.h"
#include "petalis/map/StartLocationScreen.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameState.h"
#include "petalis/session/HighScoresData.h"
#include "petalis/session/UsersManager.h"
#include "support/platform/TempDir.h"
#include "support/vorna/properties/StandardManagers.h"
#include "vorna/Random.h"
#include "vorna/properties/TindraPropertyManager.h"
#include "vorna/tindra/Input.h"
#include "vorna/tindra/ScreenSystem.h"
#include "vorna/tindra/base/Language.h"
#include "vorna/tindra/gui/ImageSpot.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/StringButton.h"
#include "vorna/tindra/gui/TextSpot.h"

namespace vorna::petalis {
namespace {

#ifdef PETALIS_DATASET_DIR
const std::filesystem::path kDataSet = PETALIS_DATASET_DIR;
#else
const std::filesystem::path kDataSet;
#endif

class MapDataSet : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kDataSet.empty()) GTEST_SKIP() << "the data set is not part of this build";
    const std::filesystem::path archive = kDataSet.parent_path() / "main.pak";
    ASSERT_TRUE(std::filesystem::exists(archive)) << archive << " is missing";
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    ASSERT_TRUE(pak_.AddArchive(archive.string()));
    set_profiles_dir(dir_.file("profiles"));
    set_levels_xml_path("");
    sound_ = set_game_sound_player([](const std::string&) {});
    vorna::srand(7);
    app_ = std::make_unique<App>();
    app_->mWidth = 800;
    app_->mHeight = 600;
    managers_ = std::make_unique<testing_support::StandardManagers>();
    setup_property_files("en");
    tindra::set_language("en");
    tindra::set_skin_path("xml/en/skin_en.xml");
    tindra::set_language_text_path("xml/en/en.xml");
    tindra::set_resources_path("xml/resource.xml");
    tindra::set_properties_path("xml/properties.xml");
    tindra::set_screen_dimensions(800, 600);
    tindra::create_skin(app_->skin_resources());
    tindra::create_properties_skin(app_->skin_resources());
    tindra::skin()->load_resources("Common");
    frame_.Create(800, 600);
  }
  void TearDown() override {
    if (kDataSet.empty()) return;
    if (session_) {
      app_->screen_system().pop_all_screens();
      app_->screen_system().calculate();
      session_.reset();
    }
    tindra::destroy_skin();
    tindra::destroy_properties_skin();
    tindra::set_language("");
    app_.reset();
    managers_.reset();
    HighScoresData::release_all();
    set_game_sound_player(sound_);
    set_profiles_dir("");
    std::filesystem::current_path(previous_);
  }

  void frame() {
    app_->screen_system().calculate();
    app_->mWidgetManager->UpdateOnce();
    Lark::Graphics g(&frame_);
    app_->mWidgetManager->DrawInto(&g);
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
  uint32_t pixel(int x, int y) { return frame_.GetBits()[y * 800 + x]; }

  testing_support::TempDir dir_;
  std::filesystem::path previous_;
  PakInterface pak_;
  GameSoundPlayer sound_;
  std::unique_ptr<App> app_;
  std::unique_ptr<testing_support::StandardManagers> managers_;
  std::unique_ptr<GameSession> session_;
  Lark::MemoryImage frame_;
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
  int pages = 1;
  while (!story->ok_button().is_visible() && pages < 10) {
    story->next_page();
    ++pages;
  }
  EXPECT_EQ(pages, 3);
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

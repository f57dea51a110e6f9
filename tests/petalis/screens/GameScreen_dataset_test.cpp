// The level screen over the game's own data set, as the adventure map opens it: the first level
// of the first location zooms in from the map and then shows its own picture, the board with its
// flowers, its selection and the level's controls.
#include "petalis/screens/GameScreen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "lark/Helpers.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/WidgetManager.h"
#include "petalis/App.h"
#include "petalis/controls/GameControls.h"
#include "petalis/map/GlobalMapScreen.h"
#include "petalis/map/StartLocationScreen.h"
#include "petalis/screens/GameMapScreens.h"
#include "petalis/screens/TutorialScreens.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "petalis/session/User.h"
#include "petalis/session/UsersManager.h"
#include "petalis/view/CellSelector.h"
#include "petalis/view/CellSkin.h"
#include "support/lark/PngImage.h"
#include "support/petalis/ScreensDataSetTest.h"
#include "vorna/tindra/ScreenSystem.h"
#include "vorna/tindra/gui/Control.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/StringButton.h"

namespace vorna::petalis {
namespace {

class LevelScreenDataSet : public testing_support::LevelScreensDataSetTest {
 protected:
  // A new adventure for a player who has seen the first tutorial, up to the first level.
  GameScreen& open_first_level() {
    GlobalMapScreen& map = start_adventure_on_the_map();
    keep("map");
    map.select_location("fairy_wood");
    frame();
    keep("zoom");
    frames(150);
    keep("level");
    GameScreen* screen = session_->game_screen();
    if (screen == nullptr) throw std::runtime_error("no level screen");
    return *screen;
  }
};

TEST_F(LevelScreenDataSet, TheFirstLevelShowsItsPictureControlsBoardFrameAndSelection) {
  GameScreen& screen = open_first_level();
  EXPECT_EQ(app_->screen_system().top_screen(), &screen);
  // The screen covers the window: the level's picture stands behind everything.
  EXPECT_EQ(screen.control()->dimensions(), (math::Dimensions2<int>{800, 600}));
  for (auto [x, y] : {std::pair{2, 590}, {797, 590}, {400, 300}})
    EXPECT_NE(pixel(x, y) & 0xFFFFFF, 0u) << x << ", " << y;
  // The level's controls hang in the screen's tree.
  tindra::Control& controls = screen.level_parent();
  EXPECT_EQ(controls.parent(), screen.control());

  // The board has slid in and its flowers are drawn: hiding it changes what the window shows.
  Level& level = *session_->current_level();
  LevelBoardControl& board = *level.board_control();
  EXPECT_EQ(board.position(), level.cell_skin().get_board_position());
  const math::Point2<int> at = board.absolute_position();
  const math::Dimensions2<int> size = board.size();
  auto sum = [&] {
    uint64_t total = 0;
    for (int y = at.y; y < at.y + size.height; y += 2)
      for (int x = at.x; x < at.x + size.width; x += 2) total += pixel(x, y) & 0xFFFFFF;
    return total;
  };
  const uint64_t shown = sum();

  // The selection under the pointer rings its own cells: for a triangle of each kind, the
  // picture is drawn over every cell's centre.
  CellSelector& selector = *board.get_selector();
  const CellSkin& skin = level.cell_skin();
  const math::Dimensions2<int> cell = skin.get_cell_dimensions();
  for (int type : {CellSkin::kSelectionDown, CellSkin::kSelectionUp}) {
    const SelectionTriangle* triangle = nullptr;
    for (const SelectionTriangle& t : selector.triangles())
      if (t.type == type && t.a.y == 3) triangle = &t;
    ASSERT_NE(triangle, nullptr) << type;
    selector.hover(triangle->anchor);
    ASSERT_NE(selector.selection_image(), nullptr) << type;
    const std::unique_ptr<Lark::MemoryImage> picture =
        tindra::copy_to_memory_image(selector.selection_image());
    const math::Point2<int> drawn = selector.draw_position();
    for (const CellIndex& c : {triangle->a, triangle->b, triangle->c}) {
      const math::Point2<int> p = skin.grid_to_pixel(c.x, c.y);
      const int x = p.x + cell.width / 2 - drawn.x;
      const int y = p.y + cell.height / 2 - drawn.y;
      const bool inside = x >= 0 && y >= 0 && x < picture->GetWidth() && y < picture->GetHeight();
      EXPECT_TRUE(inside && (picture->GetBits()[y * picture->GetWidth() + x] >> 24) != 0)
          << "the selection of type " << type << " misses cell " << c.x << ", " << c.y;
    }
  }
  selector.clear_selection();

  // The board's frame and background lie under the cells and nowhere far from them.
  ASSERT_NE(level.back_board(), nullptr);
  Lark::MemoryImage* back = level.back_board()->frame();
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->GetWidth(), 800);
  const math::Point2<int> first = skin.grid_to_pixel(0, 0);
  const math::Point2<int> origin = skin.get_board_position();
  const uint32_t* frame_bits = back->GetBits();
  EXPECT_NE(frame_bits[(origin.y + first.y + cell.height / 2) * 800 + origin.x + first.x +
                       cell.width / 2] >>
                24,
            0u);
  EXPECT_EQ(frame_bits[590 * 800 + 5] >> 24, 0u);

  board.set_visible(false);
  frame();
  EXPECT_NE(sum(), shown);
}

// The shooting gallery and the memory game greet a new player with their hint at the top of the
// screen, in the skin's words for the kind (the fixture fails on a key the data set lacks).
class LevelHintDataSet : public testing_support::LevelScreensDataSetTest {
 protected:
  void TearDown() override {
    GameSession::set_current(nullptr);
    testing_support::LevelScreensDataSetTest::TearDown();
  }
  void expect_hint(const std::string& location, int index, const char* key) {
    start_adventure_on_the_map();
    // The levels find the screen through the running session, as the game's start-up sets it.
    GameSession::set_current(session_.get());
    GameState& game = *session_->game_state();
    game.open_location(location);
    while (game.location_progress(location) < index) game.advance_location(location);
    session_->map_screen()->select_location(location);
    ASSERT_TRUE(frames_until([this] {
      GameScreen* screen = session_->game_screen();
      return screen && screen->warning_balloons().shown();
    }));
    const std::string shown = session_->game_screen()->warning_balloons().shown_text();
    // Slid in (at 100 pixels a second), for a look by eye with VORNA_KEEP_FRAMES.
    frames(60);
    keep(location + "_" + std::to_string(index) + "_hint");
    EXPECT_EQ(shown, Lark::NarrowString(tindra::skin()->get_text(key)));
    EXPECT_NE(shown.rfind("root/", 0), 0u) << shown;
  }
};

TEST_F(LevelHintDataSet, TheShootingGalleryHintsInTheSkinsWords) {
  expect_hint("meadow", 0, "root/tutorial/@shoot_flowers");
}
TEST_F(LevelHintDataSet, TheMemoryGameHintsInTheSkinsWords) {
  expect_hint("meadow", 3, "root/tutorial/@find_pairs");
}

// The web level's tutorial darkens everything but the board's flowers: the places its round
// board cuts from its bounding rectangle stay under the veil, its flowers show through it.
TEST_F(LevelHintDataSet, TheWebTutorialsVeilDarkensTheCornersOfARoundBoard) {
  start_adventure_on_the_map();
  GameSession::set_current(session_.get());
  GameState& game = *session_->game_state();
  game.open_location("fairy_wood");
  while (game.location_progress("fairy_wood") < 4) game.advance_location("fairy_wood");
  session_->map_screen()->select_location("fairy_wood");
  TutorialSimpleScreen* tutorial = nullptr;
  ASSERT_TRUE(frames_until([&] {
    tutorial = dynamic_cast<TutorialSimpleScreen*>(app_->screen_system().top_screen());
    return tutorial != nullptr;
  }));
  frames(60);
  keep("clear_web_tutorial");
  Level& level = *session_->current_level();
  ASSERT_EQ(level.board().at(0, 0).flags(), kShapeHole) << "the web level's board is not round";
  const CellSkin& skin = level.cell_skin();
  const math::Point2<int> origin = skin.get_board_position();
  const math::Dimensions2<int> cell = skin.get_cell_dimensions();
  Lark::MemoryImage& veil = *tutorial->veil().image;
  const auto alpha_at = [&](int x, int y) {
    const math::Point2<int> p = skin.grid_to_pixel(x, y);
    const int vx = origin.x + p.x + cell.width / 2;
    const int vy = origin.y + p.y + cell.height / 2;
    return int(veil.GetBits()[vy * veil.GetWidth() + vx] >> 24);
  };
  EXPECT_EQ(alpha_at(0, 0), kVeilAlpha) << "the cut corner at the top left";
  EXPECT_EQ(alpha_at(8, 0), kVeilAlpha) << "the cut corner at the top right";
  EXPECT_EQ(alpha_at(0, 9), kVeilAlpha) << "the cut corner at the bottom left";
  EXPECT_LT(alpha_at(4, 4), kVeilAlpha / 4) << "a flower in the middle";
  EXPECT_LT(alpha_at(1, 9), kVeilAlpha / 4) << "a flower beside a cut corner";
}

}  // namespace
}  // namespace vorna::petalis

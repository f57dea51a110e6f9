// The high-score tables: the highlighted result, the out line of a result that missed its table,
// points right-aligned, the in-game icon made once, and the table font's fallback.
#include "petalis/screens/HighScoresScreen.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/screens/menus_fixture.h"
#include "petalis/session/HighScoresData.h"
#include "vorna/properties/Properties.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/tindra/gui/StaticImage.h"
#include "vorna/tindra/gui/StringButton.h"

namespace {

using namespace vorna::petalis;

// Rows from (100, 50), 20 pixels apart; the points end 120 pixels right of a row's start; the
// selected colour has alpha 200, so the font records it. The font is 6 pixels a character with
// ascent 8 and height 10.
const char* const kHighScoresScreenSkin =
    "<highscores><line color=\"255; 255; 255; 255\"/>"
    "<selected_line color=\"255; 0; 0; 200\"/>"
    "<first_line position=\"100; 50\" offset=\"120; 20\"/><out_line position=\"100; 300\"/>"
    "</highscores>";

class HighScoresScreenTest : public ::testing::Test, public screens_test::MenusFixture {
 protected:
  HighScoresScreenTest() : MenusFixture(kHighScoresScreenSkin) {
    HighScoresData::get("adventure").insert({"Ann", 5, false});
    HighScoresData::get("adventure").insert({"Bob", 12345, true});
    HighScoresData::get("survival").insert({"Cid", 700, false});
    layout("right_side_x_offset", "300");
    target_.Create(8, 8);
  }
  // A layout property as the property file would hold it.
  void layout(const std::string& name, const std::string& value) { holder_.get_value(name, value); }
  std::vector<std::string> draw(HighScoresScreen& screen) {
    table_font.drawn.clear();
    Lark::Graphics g(&target_);
    screen.draw(&g);
    return table_font.drawn;
  }

  vorna::tindra::TindraPropertyHolder holder_{vorna::tindra::kLangPropertyManagerId,
                                              "root/highscores"};
  Lark::MemoryImage target_;
};

TEST_F(HighScoresScreenTest, TheResultIsHighlightedOrShownOnItsOutLine) {
  struct Case {
    const char* name;
    std::string mode;
    int rank;
    int points;
    std::vector<std::string> drawn;
  };
  const std::string out = "root/highscores/@out_line";
  const Case cases[] = {
      {"from the menu: no result",
       "",
       -1,
       -1,
       {"Bob@100,58", "12345@190,58", "Ann@100,78", "5@214,78", "Cid@400,58", "700@502,58"}},
      {"an adventure result ranked first",
       "adventure",
       0,
       12345,
       {"Bob@100,58/200", "12345@190,58/200", "Ann@100,78", "5@214,78", "Cid@400,58",
        "700@502,58"}},
      {"a survival result that missed the table",
       "survival",
       -1,
       42,
       {"Bob@100,58", "12345@190,58", "Ann@100,78", "5@214,78", "Cid@400,58", "700@502,58",
        out + "@400,308/200", "42@508,308/200"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HighScoresScreen screen(app, c.mode, c.rank, c.points);
    EXPECT_EQ(screen.font(), &table_font);
    EXPECT_EQ(draw(screen), c.drawn);
  }
}

// The entry of a game in progress gets its icon 7 pixels left of its name, centred on the line,
// with the in-game tooltip; the icon is made at the first drawing only.
TEST_F(HighScoresScreenTest, AGameInProgressShowsItsIconOnce) {
  HighScoresScreen screen(app, "", -1, -1);
  EXPECT_TRUE(screen.icons().empty());
  draw(screen);
  draw(screen);
  ASSERT_EQ(screen.icons().size(), 1u);
  vorna::tindra::StaticImage& icon = *screen.icons().front();
  EXPECT_EQ(icon.position(), (vorna::math::Point2<int>{100 - 16 - 7, 50 - (12 - 10) / 2}));
  EXPECT_EQ(icon.dimensions(), (vorna::math::Dimensions2<int>{16, 12}));
  EXPECT_TRUE(icon.tooltip());
}

// Once arrived over the menu, the still tables draw nothing new; a change of the OK button and
// layout's changes are drawn by the next update, with everything below drawn again under them.
TEST_F(HighScoresScreenTest, StillTablesDrawNothingNewAndAChangeDrawsWithWhatLiesBelow) {
  vorna::tindra::BasicScreen under(screens(), std::string());
  under.control()->set_dimensions({800, 600});
  under.set_redrawn_each_update(false);
  screens().push_screen(&under);
  HighScoresScreen screen(app, "adventure", 1, 12345);
  screens().push_modal_screen(&screen);
  drawn_updates(under, 300);
  EXPECT_EQ(drawn_updates(under, 100), 0) << "still tables draw nothing";
  const struct {
    const char* name;
    std::function<void()> change;
  } changes[] = {
      {"a state of OK", [&] { screen.ok_button().set_enabled(false); }},
      {"the rows' offset",
       [&] { holder_.properties()->find_property("offset")->set_value("200; 30"); }},
      {"the table's font", [&] { holder_.properties()->find_property("font")->set_value("font"); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    c.change();
    EXPECT_TRUE(update_draws(under));
    EXPECT_EQ(drawn_updates(under, 20), 0) << "still again";
  }
  screens().pop_all_screens();
  calculate();
}

TEST_F(HighScoresScreenTest, OffsetChangesMoveThePointsAtTheNextFrame) {
  HighScoresScreen screen(app, "", -1, -1);
  holder_.properties()->find_property("offset")->set_value("200; 30");
  const std::vector<std::string> drawn = draw(screen);
  ASSERT_GE(drawn.size(), 4u);
  EXPECT_EQ(drawn[1], "12345@270,58");
  EXPECT_EQ(drawn[3], "5@294,88");
}

// A font key the skin lacks falls back to "root/highscores/font"; without that either the
// screen is refused when it is built, never drawn without a font.
TEST_F(HighScoresScreenTest, AMissingTableFontFallsBackOrRefusesTheScreen) {
  layout("font", "root/no_such_font");
  skin.resources.fallback_font = nullptr;  // as the game's own resources answer
  {
    HighScoresScreen screen(app, "", -1, -1);
    EXPECT_EQ(screen.font(), &table_font);
  }
  skin.resources.fonts.erase("root/highscores/font");
  try {
    HighScoresScreen screen(app, "", -1, -1);
    ADD_FAILURE() << "built without a table font";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Font resource not found"), std::string::npos) << e.what();
  }
}

}  // namespace

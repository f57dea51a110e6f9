// The map's controls: the navigator's row of thumbnails (order by location name, pictures
// taller than the row scaled down), hovering a thumbnail (one jump per entry, the map stays on
// leaving), clicks, events another control took, and the points text with its tooltip.
#include "petalis/map/MapControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/map/MapAnimations.h"
#include "petalis/map/map_fixture.h"
#include "petalis/session/GameState.h"
#include "vorna/tindra/gui/StaticText.h"
#include "vorna/tindra/gui/StringSpot.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace {

using namespace vorna::petalis;
using Point = vorna::math::Point2<int>;
using Size = vorna::math::Dimensions2<int>;
using vorna::tindra::PositionEvent;
using vorna::tindra::SelectPressEvent;

class FakeControlsMap : public MapScroller::Map {
 public:
  Point get_map_position() const override { return position; }
  void set_map_position(const Point& p) override { position = p; }
  // No clamping, so every jump target in these tests is used as given.
  Point clamp_map_position(const Point& p) const override { return p; }
  Point position{400, 300};
};

class MapControlsTest : public ::testing::Test, public map_test::MapFixture {
 protected:
  MapControlsTest() {
    // The navigator stands at (0, 520); its row at (120, 8) inside it, 50 pixels high.
    put("root/global_map/map_navigator/points", {{"font", "font"}});
    // The %points% in this text becomes the number, as in "Points: 1234" below.
    text("root/tooltips/@points_hint", L"Points: %points%");
    text("root/locations/tooltips/@zeta", L"Zeta land");
  }

  std::unique_ptr<MapNavigatorControl> navigator() {
    // Built fresh on each call. A selected location's name goes to selected_, and the game's stat
    // supplies the points.
    return std::make_unique<MapNavigatorControl>(
        "root/global_map/map_navigator", &scroller_,
        [this](const std::string& name) { selected_.push_back(name); }, &game_.stat());
  }
  // The event at a screen point; `taken` marks it as handled by another control.
  template <class E, class... Extra>
  bool deliver(vorna::tindra::Control& control, const Point& at, bool taken, Extra... extra) {
    // The event reads the cursor from the input, so the position is set before the event is built.
    screens().input().set_position(at);
    E e(screens().input(), extra...);
    if (taken) e.set_processed_by(other_.widget());
    // Every event must pass the filter; the result of processing is what tells whether the control
    // took it.
    EXPECT_TRUE(control.on_filter_event(e).value());
    return control.on_process_event(e).value();
  }
  bool move(vorna::tindra::Control& c, const Point& at, bool taken = false) {
    return deliver<PositionEvent>(c, at, taken, Point(0, 0));
  }
  bool press(vorna::tindra::Control& c, const Point& at, bool taken = false) {
    return deliver<SelectPressEvent>(c, at, taken);
  }

  FakeControlsMap map_;
  // Declared after map_ so that the map exists when the scroller gets its address.
  MapScroller scroller_{&map_};
  GameState game_{"adventure"};
  std::vector<std::string> selected_;
  vorna::tindra::Control other_;
};

TEST_F(MapControlsTest, ThumbnailsStandInLocationNameOrderAndTallOnesAreScaledDown) {
  image("root/global_map/locations/zeta", 40, 30);
  // 100 by 200: four times the row's height of 50.
  image("root/global_map/locations/omega", 100, 200);
  image("root/global_map/locations/alpha", 60, 50);
  auto nav = navigator();
  EXPECT_EQ(nav->position(), Point(0, 520));
  EXPECT_EQ(nav->loc_pos(), Point(120, 8));
  // Added out of order, and with map names that sort the other way.
  nav->add_point("c_loc", "alpha", {1, 1}, nullptr, nullptr);
  nav->add_point("b_loc", "zeta", {2, 2}, nullptr, nullptr);
  nav->add_point("a_loc", "omega", {3, 3}, nullptr, nullptr);
  struct Expected {
    const char* location;
    Point position;
    Size size;
  };
  // Thumbnails stand side by side with no gap: 120, then 120 + 25 = 145, then 145 + 40 = 185.
  // b_loc's 30-pixel height leaves 20 pixels, so it stands at 8 + 10 = 18.
  const Expected expected[] = {
      {"a_loc", {120, 8}, {25, 50}},   // 200 high in a row of 50: a quarter of the width
      {"b_loc", {145, 18}, {40, 30}},  // lower: full size, centred in the row
      {"c_loc", {185, 8}, {60, 50}},   // exactly the row's height: full size
  };
  ASSERT_EQ(nav->points().size(), 3u);
  auto it = nav->points().begin();
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.location);
    EXPECT_EQ(it->first, e.location);
    EXPECT_EQ(it->second->position(), e.position);
    EXPECT_EQ(it->second->dimensions(), e.size);
    ++it;
  }
  // A location added again replaces its thumbnail.
  nav->add_point("b_loc", "alpha", {9, 9}, nullptr, nullptr);
  ASSERT_EQ(nav->points().size(), 3u);
  EXPECT_EQ(nav->points().at("b_loc")->map_point(), Point(9, 9));
  EXPECT_EQ(nav->points().at("c_loc")->position(), Point(205, 8));
}

TEST_F(MapControlsTest, EnteringAThumbnailJumpsOnceAndLeavingItKeepsTheMap) {
  image("root/global_map/locations/zeta", 40, 40);
  auto nav = navigator();
  int entered = 0;
  int left = 0;
  nav->add_point(
      "brook", "zeta", {900, 700}, [&] { ++entered; }, [&] { ++left; });
  MapNavigatorControl::PointControl& point = *nav->points().at("brook");
  // Ten pixels into the 40 by 40 thumbnail, which starts at the row's corner (120, 528).
  const Point inside(120 + 10, 520 + 8 + 10);

  EXPECT_TRUE(move(point, inside));
  EXPECT_EQ(entered, 1);
  ASSERT_TRUE(scroller_.is_jumping());
  EXPECT_EQ(scroller_.jump()->to, Point(900, 700));
  for (int i = 0; i < 10; ++i) scroller_.update(0.01f);
  // Noted after 0.1 s, to show that a later move inside does not restart the jump.
  const float progress = scroller_.jump()->progress;

  EXPECT_FALSE(move(point, inside + vorna::math::Vector2<int>(5, 5)))
      << "moves inside are not reported";
  EXPECT_EQ(scroller_.jump()->progress, progress) << "and do not restart the jump";
  EXPECT_EQ(entered, 1);

  // (5, 5) lies outside the thumbnail: leaving is not reported and runs the leave callback, but
  // the jump goes on.
  EXPECT_FALSE(move(point, {5, 5}));
  EXPECT_EQ(left, 1);
  EXPECT_TRUE(scroller_.is_jumping()) << "the map goes on to the location";
  while (scroller_.is_jumping()) scroller_.update(0.01f);
  EXPECT_EQ(map_.position, Point(900, 700));

  // After the jump has ended, entering counts and is reported again.
  EXPECT_TRUE(move(point, inside)) << "entering again";
  EXPECT_EQ(entered, 2);
  EXPECT_TRUE(press(point, inside));
  EXPECT_EQ(selected_, std::vector<std::string>{"brook"});
  EXPECT_FALSE(press(point, {5, 5}));
  // A press another control took reaches neither the callback nor selected_.
  EXPECT_FALSE(press(point, inside, true)) << "another control took the press";
  EXPECT_EQ(selected_.size(), 1u);
}

TEST_F(MapControlsTest, ALocationLightsUpWhileTheCursorIsOverItAndOpensOnAPress) {
  vorna::tindra::Control layer;
  // The location is placed inside this 800 by 600 layer.
  layer.set_dimensions({800, 600});
  int clicks = 0;
  LocationControl wood(&layer, "fairy_wood", "root/global_map/locations/fairy_wood",
                       [&] { ++clicks; });
  EXPECT_EQ(wood.position(), Point(300, 400)) << "placed by its position property";
  EXPECT_EQ(wood.dimensions(), Size(64, 64)) << "sized to its picture";
  EXPECT_FALSE(wood.highlighted());
  const Point inside(310, 410);
  EXPECT_TRUE(move(wood, inside));
  EXPECT_TRUE(wood.highlighted());
  EXPECT_TRUE(move(wood, inside)) << "every move over it is handled";
  EXPECT_FALSE(move(wood, {10, 10}));
  EXPECT_FALSE(wood.highlighted());
  // A move another control took also clears the light.
  EXPECT_FALSE(move(wood, inside, true)) << "a move another control took";
  EXPECT_FALSE(wood.highlighted());

  // A taken press does not count as a click.
  EXPECT_FALSE(press(wood, inside, true));
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(press(wood, inside));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(wood.get_name(), "fairy_wood");
}

TEST_F(MapControlsTest, ThePointsTextIsRebuiltOnlyWhenThePointsChange) {
  auto nav = navigator();
  Lark::MemoryImage target;
  // Drawing needs a target; 800 by 80 covers the navigator's height.
  target.Create(800, 80);
  const auto draw = [&] {
    Lark::Graphics g(&target);
    nav->on_draw(&g);
  };
  // Minus one before any draw, so the first draw builds the text even at zero points.
  EXPECT_EQ(nav->shown_points(), -1);
  draw();
  EXPECT_EQ(nav->shown_points(), 0);
  EXPECT_EQ(nav->points_text().text(), L"0");
  // Kept to compare identity: the same pointer after the next draw means the tooltip was not
  // rebuilt.
  boost::shared_ptr<vorna::tindra::Tooltip> first = nav->points_tooltip_area().tooltip();
  ASSERT_TRUE(first);
  draw();
  EXPECT_EQ(nav->points_tooltip_area().tooltip(), first) << "same points: nothing rebuilt";

  game_.stat().add_points(1234);
  draw();
  EXPECT_EQ(nav->points_text().text(), L"1234");
  const Size size = nav->points_text().text_dimensions();
  EXPECT_GT(size.width, 0);
  EXPECT_EQ(nav->points_text().dimensions(), size);
  // With x at 60 − width / 2, the text's centre stands at x 60 whatever the number's width.
  EXPECT_EQ(nav->points_text().position(), Point(60 - size.width / 2, 28))
      << "the position gives the text's centre";
  auto* tip = dynamic_cast<vorna::tindra::TextTooltip*>(nav->points_tooltip_area().tooltip().get());
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->text().text(), L"Points: 1234");
  // The tooltip area keeps its own place, (10, 20), separate from the text.
  EXPECT_EQ(nav->points_tooltip_area().position(), Point(10, 20));
}

}  // namespace

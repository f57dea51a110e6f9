// The controls of single level kinds: the highlights that point out the remaining webs and weeds
// (their period, their place on the cells, a click dropping them), the fairy (her flight on a
// bewitched cell's removal, her binds dropped and drawn), the puzzle sample's flight onto the
// board, and a shot flower's path to its counter.
#include "petalis/controls/LevelKindControls.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "controls_fixture.h"
#include "petalis/board/BoardShape.h"
#include "petalis/board/GameSound.h"
#include "petalis/view/CellSkin.h"
#include "petalis/view/CellView.h"
#include "support/petalis/BoardMove.h"
#include "vorna/Random.h"
#include "vorna/tindra/Input.h"
#include "vorna/tindra/gui/AnimationSpot.h"

namespace {

using namespace vorna::petalis;
using Point = vorna::math::Point2<int>;

// Every animation strip the controls load, 4 by 4 pixels in one frame, playing 0.3 s once.
std::string animations_skin() {
  // Builds the skin XML: web_highlight and weed_highlight, each with strips t0 to t3 of 0.3 s, and
  // the fairy's looping stand (1.0 s) and fly (0.5 s) animations.
  std::string xml;
  for (const char* strip : {"web_highlight", "weed_highlight"}) {
    xml += std::string("<") + strip + ">";
    for (int n = 0; n < 4; ++n) xml += "<t" + std::to_string(n) + " play_time=\"0.3\"/>";
    xml += std::string("</") + strip + ">";
  }
  xml +=
      "<fairy><stand><blue play_time=\"1.0\" loop=\"true\"/></stand>"
      "<fly><blue play_time=\"0.5\" loop=\"true\"/></fly></fairy>";
  return xml;
}

class LevelKindControlsTest : public ::testing::Test, public controls_test::ControlsFixture {
 protected:
  // The cell skin puts the board at (100, 50) with size 200 by 160; the control's position and the
  // sample's scales follow from these numbers.
  LevelKindControlsTest()
      : ControlsFixture(animations_skin()),
        cell_skin_("", "", {100, 50}, {200, 160}, CellSkin::Pictures::none) {
    // Each highlight frame is 4 by 4, so a highlight's corner sits 2 pixels before the centre of
    // its cell picture.
    for (const char* strip : {"root/web_highlight/t", "root/weed_highlight/t"})
      for (int n = 0; n < 4; ++n) picture(strip + std::to_string(n), 4, 4, 0xFFFFFFFFu);
    cell_skin_.set_cell_geometry({20, 20}, {0, 0});
    flower_ = picture("flower", 20, 20, 0xFF00FF00u);
    cell_skin_.set_image(CellType(0), kStateNormal, flower_);
    // Records every sound name played. The destructor puts back the previous player, so later
    // tests hear as before.
    previous_ = set_game_sound_player([this](const std::string& name) { sounds_.push_back(name); });
    // A fixed seed makes the random choices of the controls the same on every run.
    vorna::srand(7);
  }
  ~LevelKindControlsTest() override { set_game_sound_player(previous_); }

  // A click through the control's input, answered whether it was handled.
  bool click(vorna::tindra::Control& control) {
    vorna::tindra::SelectPressEvent e(screens().input());
    // The filter must claim the click wherever it falls. The returned value tells whether
    // processing handled it.
    EXPECT_TRUE(control.on_filter_event(e).value()) << "a click anywhere";
    return control.on_process_event(e).value();
  }

  CellSkin cell_skin_;
  Lark::MemoryImage* flower_;
  std::vector<std::string> sounds_;
  GameSoundPlayer previous_;
};

TEST_F(LevelKindControlsTest, HighlightsComeEachPeriodOnTheCoveredCellsAndAClickDropsThem) {
  struct Case {
    int cover;
    const char* prefix;
  };
  for (const Case& c :
       {Case{kCoverWeb, "root/web_highlight/t"}, Case{kCoverWeed, "root/weed_highlight/t"}}) {
    SCOPED_TRACE(c.prefix);
    // A 3 by 2 board of plain type-0 cells; only (1, 0) and (2, 1) carry the cover under test.
    Board board;
    board.resize(3, 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) board.set(x, y, Cell(CellType(0), kStateNormal));
    board.at(1, 0).set_cover(c.cover);
    board.at(2, 1).set_cover(c.cover);
    // The other cover is not pointed out.
    board.at(0, 1).set_cover(c.cover == kCoverWeb ? kCoverWeed : kCoverWeb);
    std::unique_ptr<HighlightCoverControl> control;
    if (c.cover == kCoverWeb)
      control = std::make_unique<HighlightWebControl>(nullptr, board, cell_skin_);
    else
      control = std::make_unique<HighlightWeedControl>(nullptr, board, cell_skin_);
    EXPECT_EQ(control->position(), (Point{100, 50})) << "over the board";
    control->update(10);
    EXPECT_TRUE(control->highlights().empty()) << "nothing before it is started";

    sounds_.clear();
    // Period 3 s: 2.9 s is not yet enough, and the 0.2 s that follows passes 3 s and shows both
    // highlights with a single sound.
    control->start(3);
    control->update(2.9f);
    EXPECT_TRUE(control->highlights().empty());
    control->update(0.2f);
    ASSERT_EQ(control->highlights().size(), 2u);
    EXPECT_EQ(control->last_blink(), (std::vector<CellIndex>{{1, 0}, {2, 1}}));
    EXPECT_EQ(sounds_, (std::vector<std::string>{"data/sounds/board/highlight_cells"}));
    // Centred on each cell's picture: its place, plus half the picture, less half the frame.
    const Point first = cell_skin_.grid_to_pixel(1, 0);
    // A 20-pixel picture and a 4-pixel frame: +10 - 2 = +8 on each axis from the cell's place.
    EXPECT_EQ(control->highlights()[0]->position(), (Point{first.x + 8, first.y + 8}));
    EXPECT_EQ(control->highlights()[0]->image()->GetWidth(), 4);

    control->update(0.1f);
    EXPECT_EQ(control->highlights().size(), 2u) << "a highlight plays 0.3 s";
    // False means the click is not consumed. It still clears the highlights and restarts the
    // countdown at 3.
    EXPECT_FALSE(click(*control)) << "the board still gets the click";
    EXPECT_TRUE(control->highlights().empty());
    EXPECT_FLOAT_EQ(control->countdown(), 3) << "a whole period again";
    control->update(2.9f);
    EXPECT_TRUE(control->highlights().empty());
    control->update(0.2f);
    EXPECT_EQ(control->highlights().size(), 2u);
    // Another 0.5 s passes the 0.3 s animation; by then blinks counts the two rounds.
    for (int i = 0; i < 5; ++i) control->update(0.1f);
    EXPECT_TRUE(control->highlights().empty()) << "played out, they go by themselves";
    EXPECT_EQ(control->blinks(), 2);

    board.at(1, 0).set_cover(kCoverNone);
    board.at(2, 1).set_cover(kCoverNone);
    sounds_.clear();
    // 3.1 s passes a full period, but with no covered cell left nothing is shown or heard.
    control->update(3.1f);
    EXPECT_TRUE(control->highlights().empty());
    EXPECT_TRUE(sounds_.empty()) << "no covered cell, no sound";
  }
}

TEST_F(LevelKindControlsTest, TheFairyDrawsTheBindsThatRemain) {
  for (int n = 1; n <= FairyControl::kBinds; ++n) {
    const std::string key = "root/fairy/bind_" + std::to_string(n);
    picture(key, 4, 4, 0xFFFF0000u);
    // Bind n is a 4 by 4 red square at (10n, 40), so pixel (10n + 1, 41) is inside it.
    property(key, {{"position", std::to_string(10 * n) + "; 40"}});
  }
  picture("root/fairy/stand/blue", 8, 8, 0xFF0000FFu);
  picture("root/fairy/fly/blue", 8, 8, 0xFF00FF00u);
  // The layout place (40, 200) is what home_position reports.
  property("root/fairy", {{"position", "40; 200"}, {"dimensions", "120; 60"}});
  // Binds 2 and 5 dropped.
  FairyBinds binds;
  ASSERT_TRUE(binds.drop({5, 3}));
  ASSERT_TRUE(binds.drop({3, 7}));
  FairyControl fairy("root/fairy", "blue", binds);
  EXPECT_EQ(fairy.home_position(), (Point{40, 200})) << "her layout's place";
  EXPECT_EQ(&fairy.binds(), &binds);
  auto canvas = draw(fairy, 120, 60);
  // Blue at (2, 2) is the standing picture, not the green flying one.
  EXPECT_EQ(at(*canvas, 2, 2), 0xFF0000FFu) << "she stands";
  for (int n = 1; n <= FairyControl::kBinds; ++n) {
    SCOPED_TRACE(n);
    const bool shown = n != 2 && n != 5;
    // Black where a dropped bind would have been drawn.
    EXPECT_EQ(at(*canvas, 10 * n + 1, 41), shown ? 0xFFFF0000u : 0xFF000000u);
  }
}

TEST(FairyControlFlight, ABewitchedCellMakesHerFlyOnce) {
  // Eight rows of six cells: every bound cell lies on the board.
  std::string text;
  // Odd rows start with a space; each row lists six cells.
  for (int y = 0; y < 8; ++y) text += std::string(y % 2 ? " " : "") + "1 2 3 4 5 6\n";
  board_test::Move move(text, board_test::script({}));
  Board& board = move.level().board();
  // The bewitched flag is ORed in, so the cells keep their other flags.
  for (const CellIndex& p : {CellIndex{0, 0}, CellIndex{2, 3}})
    board.at(p.x, p.y).set_flags(board.at(p.x, p.y).flags() | kShapeBewitched);
  // Const binds: removals make the fairy fly but leave all six binds in place.
  const FairyBinds binds;
  FairyControl fairy("root/fairy", "blue", binds);

  fairy.on_cell_removed(move.manager(), {1, 1});
  EXPECT_FALSE(fairy.is_flying()) << "an ordinary cell";
  fairy.on_cell_removed(move.manager(), {0, 0});
  EXPECT_TRUE(fairy.is_flying()) << "a bewitched cell";
  // Without pictures the flight has nothing to play: it ends with the next update.
  fairy.update(0.01f);
  EXPECT_FALSE(fairy.is_flying());
  // A second bewitched removal starts a new flight once the first has ended.
  fairy.on_cell_removed(move.manager(), {2, 3});
  EXPECT_TRUE(fairy.is_flying());
  EXPECT_EQ(binds.binds().size(), 6u) << "the binds are the level's to drop";
}

TEST_F(LevelKindControlsTest, ThePuzzleSampleFliesOntoTheBoardInOneSecond) {
  // 100 by 80 against the board's 200 by 160 gives both scales 0.5.
  property("root/puzzle_sample_control", {{"position", "10; 20"}, {"dimensions", "100; 80"}});
  PuzzleMap map;
  map.width = 2;
  map.height = 1;
  map.cells = {1, 0};
  PuzzleSampleControl sample("root/puzzle_sample_control", map, cell_skin_);
  EXPECT_FLOAT_EQ(sample.scale_x(), 0.5f) << "100 of the board's 200";
  EXPECT_FLOAT_EQ(sample.scale_y(), 0.5f) << "80 of the board's 160";
  auto small = draw(sample, 100, 80);
  const Point p = cell_skin_.grid_to_pixel(0, 0);
  // The cell's place at half scale, rounded by adding 0.5 before truncation; the flower then spans
  // 10 pixels, so +9 is green and +11 is black.
  const Point q{int(float(p.x) * 0.5f + 0.5f), int(float(p.y) * 0.5f + 0.5f)};
  EXPECT_EQ(at(*small, q.x + 9, q.y + 9), 0xFF00FF00u) << "a flower at half its size";
  EXPECT_EQ(at(*small, q.x + 11, q.y + 11), 0xFF000000u);

  // Starting the completion moves the control to cover the whole 800 by 600 screen.
  sample.start_completion();
  EXPECT_EQ(sample.position(), (Point{0, 0}));
  EXPECT_EQ(sample.size(), (vorna::math::Dimensions2<int>{800, 600}));
  EXPECT_TRUE(sample.update_completion(0.4f));
  EXPECT_TRUE(sample.update_completion(0.4f));
  // The third 0.4 s step brings the total to 1.2 s, past the one-second flight, so
  // update_completion answers false and progress is held at 1.
  EXPECT_FALSE(sample.update_completion(0.4f));
  EXPECT_FLOAT_EQ(sample.progress(), 1.0f);
  EXPECT_FALSE(sample.update_completion(0.4f)) << "it stays over the board";
  auto full = draw(sample, 800, 600);
  // At full size the cell sits at its grid place plus the board offset (100, 50); the 20-pixel
  // flower covers +19 but not +20.
  const Point cell{p.x + 100, p.y + 50};
  EXPECT_EQ(at(*full, cell.x + 19, cell.y + 19), 0xFF00FF00u) << "full size over its cell";
  EXPECT_EQ(at(*full, cell.x + 20, cell.y + 20), 0xFF000000u);
}

TEST(GatherShootedFlowerPath, RisesBendsAndWavesOnLongWaysToTheIconsCorner) {
  struct Case {
    const char* what;
    float scale;
    Point target;
    std::vector<Point> path;
  };
  // The flower at (100, 100); the icon 20 by 20.
  for (const Case& c : {
           // Each path ends at the target less half the icon: (60, 260) - (10, 10) = (50, 250),
           // and (450, 100) gives (440, 90).
           Case{"a near flower of half size",
                0.5f,
                {60, 260},
                {{100, 100}, {100, 150}, {80, 175}, {50, 200}, {50, 250}}},
           Case{"a far one of full size waves",
                1.0f,
                {450, 100},
                {{100, 100}, {100, 100}, {80, 100}, {50, 100}, {148, 48}, {343, 143}, {440, 90}}},
       }) {
    SCOPED_TRACE(c.what);
    Cell cell(CellType(0), kStateNormal);
    auto shared_cell = boost::make_shared<Cell>(cell);
    // The view starts at the flower's place (100, 100) and takes the case's scale, which changes
    // the path.
    auto view = boost::make_shared<CellView>(shared_cell.get(), nullptr);
    view->set_position(100, 100);
    view->set_scale(c.scale);
    int redraws = 0;
    GatherShootedFlowerController flight(view, shared_cell, [&redraws] { ++redraws; }, c.target,
                                         {20, 20});
    EXPECT_EQ(flight.path().positions(), c.path);
    int updates = 0;
    // 1000 updates of 0.01 s cap the loop at 10 s, so a flight that never lands fails the check
    // instead of hanging.
    while (!flight.has_landed() && updates < 1000) {
      flight.update(0.01f);
      ++updates;
    }
    EXPECT_TRUE(flight.has_landed());
    EXPECT_EQ(redraws, updates) << "every update asks for a drawing pass";
    EXPECT_FLOAT_EQ(view->get_alpha(), 1);
    EXPECT_FALSE(flight.is_done()) << "it lands on the next update";
    // The update after landing ends the flight; with no particles it is done at once.
    flight.update(0.01f);
    EXPECT_FALSE(flight.is_flying());
    EXPECT_TRUE(flight.is_done()) << "without particles it is done once landed";
  }
}

}  // namespace

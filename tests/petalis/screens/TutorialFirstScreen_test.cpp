// The first tutorial: its board file (a file that does not fit the level skips the tutorial
// and leaves the board alone), and its eleven steps on the data set's board and first level,
// driven by the pointer as the player would: wrong clicks change nothing, the asked ones lead on.
#include "petalis/screens/TutorialFirstScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lark/data/PakInterface.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/WidgetManager.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/Cell.h"
#include "petalis/board/CellGenerator.h"
#include "petalis/board/LevelData.h"
#include "petalis/controls/GameControls.h"
#include "petalis/screens/TutorialScreens.h"
#include "petalis/screens/tutorial_fixture.h"
#include "petalis/session/BasicLevel.h"
#include "petalis/session/GamePaths.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "petalis/view/BoardPresentation.h"
#include "petalis/view/CellSelector.h"
#include "petalis/view/CellSkin.h"
#include "petalis/view/CellView.h"
#include "support/lark/PngImage.h"
#include "support/platform/TempDir.h"
#include "support/vorna/LogCapture.h"
#include "vorna/stream.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace {

using namespace vorna::petalis;
using vorna::math::Dimensions2;
using vorna::math::Point2;

#ifdef PETALIS_DATASET_DIR
const std::filesystem::path kDataSet = PETALIS_DATASET_DIR;
#else
const std::filesystem::path kDataSet;
#endif

std::vector<int> kinds_of(const Board& board) {
  std::vector<int> out;
  for (int y = 0; y < board.height(); ++y)
    for (int x = 0; x < board.width(); ++x) out.push_back(board.at(x, y).kind());
  return out;
}

// The file's kinds as the level shows them: a flower kind N of the file is the N-th of the
// kinds the level plays with.
std::vector<int> kinds_on_level(const Board& file, Level& level) {
  std::vector<int> kinds;
  level.cell_generator().kinds(kinds);
  std::vector<int> out = kinds_of(file);
  for (int& kind : out)
    if (kind >= 0 && kind < kFlowerKindCount) kind = kinds.at(size_t(kind));
  return out;
}

// Gives the level's cell skin a geometry that fills its board's area, so that the pointer can
// find every triangle.
void give_cells_a_size(Level& level) {
  auto& basic = dynamic_cast<BasicLevel&>(level);
  const Dimensions2<int> area = level.description().board.dimensions;
  const int w = area.width / (level.board().width() + 1);
  const int h = area.height / level.board().height();
  basic.skin().set_cell_geometry({w, h}, {0, 0});
}

std::string cells_text(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += i ? ";1" : "1";
  return out;
}

// ---------------------------------------------------------------------------------------------
// The board file

class FirstTutorialFileTest : public tutorial_test::TutorialFixture {
 protected:
  // A board of the size whose kinds run 0, 1, ... kinds - 1, 0, ... place by place.
  static Board counted_board(int width, int height, int kinds = 4) {
    Board board;
    board.resize(width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) board.set(x, y, Cell((x + y * width) % kinds));
    return board;
  }
  void write_board(const Board& board, size_t cut_to = 0) {
    std::filesystem::create_directories(dir_.path() / "data/tutorial");
    const std::string path = (dir_.path() / kTutorialBoardPath).string();
    {
      vorna::io::OFStream out(path.c_str(), 18, vorna::io::Stream::kSavedDataMask);
      board.write(out);
      out.close();
    }
    if (cut_to > 0) std::filesystem::resize_file(path, cut_to);
  }

  testing_support::ScopedCurrentFolder folder_{dir_.path()};
  // A level file with fairy_wood on a board of 6 x 9 and a location on one of 6 x 5.
  bool levels_set_ = [this] {
    set_levels_xml_path(dir_.write("tutorial.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<root>
  <boards>
    <b9 width="6" height="9" cells=")" + cells_text(54) +
                                                       R"(" position="150,50" dimensions="350,450"/>
    <b5 width="6" height="5" cells=")" + cells_text(30) +
                                                       R"(" position="150,50" dimensions="350,250"/>
  </boards>
  <adventure board="b9" flowers_count="4" mode="gather_flowers" count="3" turns_to_ill="5"
             dead_limit="3">
    <fairy_wood><l1/></fairy_wood>
    <small><l board="b5"/></small>
  </adventure>
  <survival board="b9" flowers_count="4" mode="survival" dead_limit="3">
    <survival><l/></survival>
  </survival>
</root>
)"));
    return true;
  }();
  GameState game_{"adventure"};
  GameControl parent_;
};

TEST_F(FirstTutorialFileTest, ABoardFileThatDoesNotFitSkipsTheTutorialAndLeavesTheBoard) {
  struct Case {
    const char* name;
    const char* location;
    int file_width;  // 0: no file
    int file_height;
    size_t cut_to;  // bytes kept of the file; 0: all
    int kinds;      // flower kinds of the file
    bool shown;
  };
  const Case cases[] = {
      {"no file", "fairy_wood", 0, 0, 0, 4, false},
      {"a smaller board", "fairy_wood", 3, 3, 0, 4, false},
      {"a wider board", "fairy_wood", 7, 9, 0, 4, false},
      {"a damaged file", "fairy_wood", 6, 9, 40, 4, false},
      {"more kinds than the level plays", "fairy_wood", 6, 9, 0, 5, false},
      {"a board of the level's size", "fairy_wood", 6, 9, 0, 4, true},
      {"a level too small for the tutorial's moves", "small", 6, 5, 0, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_.path() / "data");
    const Board file = counted_board(c.file_width, c.file_height, c.kinds);
    if (c.file_width > 0) write_board(file, c.cut_to);
    ASSERT_TRUE(game_.start_level(c.location, 0));
    Level& level = *game_.current_level();
    level.create_controls(parent_);
    const std::vector<int> before = kinds_of(level.board());

    std::string log;
    std::unique_ptr<TutorialFirstScreen> screen;
    {
      testing_support::LogCapture capture;
      screen = TutorialFirstScreen::create(session, level);
      log = capture.text();
    }
    EXPECT_EQ(screen != nullptr, c.shown);
    // A skipped tutorial says so once, in a line that names the file (the board's reading may
    // have said what was wrong with it before).
    std::vector<std::string> skipped;
    for (size_t at = 0, end = 0; at < log.size(); at = end + 1) {
      end = std::min(log.find('\n', at), log.size());
      const std::string line = log.substr(at, end - at);
      if (line.find("first tutorial is skipped") != std::string::npos) skipped.push_back(line);
    }
    ASSERT_EQ(skipped.size(), c.shown ? 0u : 1u) << log;
    if (!c.shown) {
      EXPECT_NE(skipped[0].find(kTutorialBoardPath), std::string::npos) << skipped[0];
    }
    if (c.shown) {
      // The file's four kinds are the four the level plays with, whichever it drew.
      EXPECT_EQ(kinds_of(level.board()), kinds_on_level(file, level));
      std::vector<int> played;
      level.cell_generator().kinds(played);
      for (const int kind : kinds_of(level.board()))
        EXPECT_NE(std::find(played.begin(), played.end(), kind), played.end()) << kind;
      // Every cell view was refreshed in place.
      for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 6; ++x)
          EXPECT_EQ(level.board_presentation()->view().at(x, y).get_cell(),
                    &level.board().at(x, y));
      EXPECT_FALSE(game_.savable());
      screen.reset();
      EXPECT_TRUE(game_.savable());
    } else {
      EXPECT_EQ(kinds_of(level.board()), before);
      // The level goes on.
      level.board_arrive();
      for (int i = 0; i < 20; ++i) game_.update(0.01f);
      EXPECT_EQ(level.board_control()->position().x, level.cell_skin().get_board_position().x);
    }
    level.release_controls();
    game_.drop_level();
  }
}

// ---------------------------------------------------------------------------------------------
// The steps, on the data set

class FirstTutorialTest : public tutorial_test::TutorialFixture {
 protected:
  void SetUp() override {
    if (kDataSet.empty()) GTEST_SKIP() << "the data set is not part of this build";
    const std::filesystem::path archive = kDataSet.parent_path() / "main.pak";
    ASSERT_TRUE(std::filesystem::exists(archive)) << archive << " is missing";
    folder_ = std::make_unique<testing_support::ScopedCurrentFolder>(dir_.path());
    ASSERT_TRUE(pak_.AddArchive(archive.string()));
    set_levels_xml_path("");
    game_ = std::make_unique<GameState>("adventure");
    ASSERT_TRUE(game_->start_level("fairy_wood", 0));
    level_ = game_->current_level();
    give_cells_a_size(*level_);
    // Every flower a disc with a half-transparent rim, so that the veil's holes show its shape.
    const Dimensions2<int> cell = level_->cell_skin().get_cell_dimensions();
    flower_ = std::make_unique<Lark::MemoryImage>();
    flower_->Create(cell.width, cell.height);
    for (int y = 0; y < cell.height; ++y) {
      for (int x = 0; x < cell.width; ++x) {
        const int dx = 2 * x + 1 - cell.width;
        const int dy = 2 * y + 1 - cell.height;
        const int d2 = dx * dx + dy * dy;
        const int r = std::min(cell.width, cell.height);
        const uint32_t alpha = d2 <= (r - 8) * (r - 8) ? 255u : d2 <= r * r ? 128u : 0u;
        flower_->GetBits()[y * cell.width + x] = (alpha << 24) | 0x00FFFFFFu;
      }
    }
    flower_->MarkBitsChanged();
    auto& skin = dynamic_cast<BasicLevel&>(*level_).skin();
    for (CellType kind = 0; kind < kFlowerKindCount; ++kind)
      skin.set_image(kind, kStateNormal, flower_.get());
    level_->create_controls(parent_);
    under_ = std::make_unique<vorna::tindra::BasicScreen>(screens(), std::string());
    screens().push_screen(under_.get());
    calculate();
  }
  void TearDown() override {
    if (kDataSet.empty()) return;
    screens().pop_all_screens();
    calculate();
    screen_.reset();
    if (level_) level_->release_controls();
    game_.reset();
    folder_.reset();
  }

  BoardManager& manager() { return *level_->board_manager(); }
  // One frame: the game, then the screens.
  void frame() {
    game_->update(0.01f);
    calculate();
  }
  bool frames_until(const std::function<bool()>& done, int limit = 3000) {
    for (int i = 0; i < limit && !done(); ++i) frame();
    return done();
  }
  bool reach(int mode) {
    return frames_until([&] { return screen_->mode() == mode; });
  }
  // The screen point the selection of the triangle is made from.
  Point2<int> triangle_point(CellList cells) {
    std::sort(cells.begin(), cells.end());
    for (const SelectionTriangle& t : level_->board_control()->get_selector()->triangles()) {
      CellList own = {t.a, t.b, t.c};
      std::sort(own.begin(), own.end());
      if (own == cells) return t.anchor;
    }
    ADD_FAILURE() << "no such triangle";
    return {0, 0};
  }
  ::testing::AssertionResult marker_covers(const Point2<int>& p) {
    const Lark::Image* image = screen_->marker_image();
    if (image == nullptr) return ::testing::AssertionFailure() << "no marker";
    const Point2<int> at = screen_->marker_position();
    if (p.x >= at.x && p.x < at.x + image->GetWidth() && p.y >= at.y &&
        p.y < at.y + image->GetHeight())
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the marker at " << at.x << ", " << at.y << " (" << image->GetWidth() << " x "
           << image->GetHeight() << ") misses " << p.x << ", " << p.y;
  }
  Point2<int> inside_balloon() {
    const vorna::tindra::Control& content = screen_->balloon()->content();
    const Point2<int> at = content.absolute_position();
    return {at.x + 3, at.y + content.dimensions().height / 2};
  }
  // The board does not move: no rotation starts and the kinds stay.
  void expect_board_still(const std::function<void()>& act) {
    const std::vector<int> before = kinds_of(level_->board());
    act();
    EXPECT_EQ(manager().rotations_in_progress(), 0);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(kinds_of(level_->board()), before);
  }
  void start() {
    std::unique_ptr<vorna::screens::Screen> intro = level_->show_intro(session);
    screen_.reset(dynamic_cast<TutorialFirstScreen*>(intro.release()));
    ASSERT_TRUE(screen_);
    screens().push_modal_screen(screen_.get());
    level_->board_arrive();
  }

  // The whole window over a grey ground, as the step shows it.
  void expect_picture(const std::string& name) {
    auto canvas = tutorial_test::solid_image(800, 600, 0xFF808080u);
    Lark::Graphics g(canvas.get());
    app.mWidgetManager->DrawInto(&g);
    EXPECT_TRUE(testing_support::MatchesGoldenPng("petalis/tutorial/first_" + name + ".png", 800,
                                                  600, canvas->GetBits()))
        << name;
  }

  const CellList first_ = {{4, 7}, {5, 7}, {5, 8}};
  const CellList second_ = {{0, 6}, {1, 6}, {0, 7}};
  std::unique_ptr<Lark::MemoryImage> flower_;
  PakInterface pak_;
  std::unique_ptr<testing_support::ScopedCurrentFolder> folder_;
  std::unique_ptr<GameState> game_;
  Level* level_ = nullptr;
  GameControl parent_;
  std::unique_ptr<vorna::tindra::BasicScreen> under_;
  std::unique_ptr<TutorialFirstScreen> screen_;
};

TEST_F(FirstTutorialTest, TheStepsFollowOnlyTheAskedClicks) {
  Board file;
  file.resize(level_->board().width(), level_->board().height());
  ASSERT_TRUE(read_board_file(kTutorialBoardPath, file));
  start();
  EXPECT_EQ(kinds_of(level_->board()), kinds_on_level(file, *level_));

  // 0: waits for the board to come to rest; 1: the veil fades in over the triangle.
  calculate();
  EXPECT_EQ(screen_->mode(), 0);
  ASSERT_TRUE(reach(1));
  EXPECT_EQ(level_->board_control()->position().x, level_->cell_skin().get_board_position().x);
  ASSERT_TRUE(reach(2));
  EXPECT_EQ(screen_->veil_alpha(), 1);
  ASSERT_TRUE(screen_->balloon());
  // The flashing marker lies over the triangle asked for, wherever the board stands.
  EXPECT_TRUE(marker_covers(triangle_point(first_)));

  // 2: another triangle, a right click on the asked one, a click on the veil: nothing moves.
  expect_board_still([&] { left_click(triangle_point(second_).x, triangle_point(second_).y); });
  expect_board_still([&] { right_click(triangle_point(first_).x, triangle_point(first_).y); });
  expect_board_still([&] { left_click(5, 5); });
  EXPECT_EQ(screen_->mode(), 2);
  // The asked triangle turns.
  left_click(triangle_point(first_).x, triangle_point(first_).y);
  EXPECT_GT(manager().rotations_in_progress(), 0);
  ASSERT_TRUE(reach(3));
  EXPECT_FALSE(screen_->marker_image());

  // 3: the game waits with the run it made; the board and the veil take no clicks.
  EXPECT_TRUE(game_->paused());
  const int removing = manager().removals_in_progress();
  EXPECT_EQ(removing, 3);
  expect_board_still([&] { left_click(triangle_point(first_).x, triangle_point(first_).y); });
  EXPECT_EQ(manager().removals_in_progress(), removing);
  EXPECT_EQ(screen_->mode(), 3);
  const Point2<int> chain_balloon = inside_balloon();
  left_click(chain_balloon.x, chain_balloon.y);
  EXPECT_EQ(screen_->mode(), 4);
  EXPECT_FALSE(game_->paused());
  EXPECT_FALSE(screen_->balloon());

  // 4, 5: the veil fades out while the chain plays out; 6: the gather control's veil.
  ASSERT_TRUE(reach(5));
  ASSERT_TRUE(reach(6));
  EXPECT_EQ(manager().removals_in_progress() + manager().falls_in_progress() +
                manager().arrivals_in_progress(),
            0);
  ASSERT_TRUE(reach(7));
  EXPECT_TRUE(screen_->balloon()->tooltip().is_flipped_horizontally());

  // 7: only the balloon leads on.
  expect_board_still([&] { left_click(triangle_point(second_).x, triangle_point(second_).y); });
  EXPECT_EQ(screen_->mode(), 7);
  const Point2<int> gather_balloon = inside_balloon();
  left_click(gather_balloon.x, gather_balloon.y);
  EXPECT_EQ(screen_->mode(), 8);
  EXPECT_TRUE(marker_covers(triangle_point(second_)));

  // 8: a left click on the asked triangle, a right click on another: nothing moves.
  expect_board_still([&] { left_click(triangle_point(second_).x, triangle_point(second_).y); });
  expect_board_still([&] { right_click(triangle_point(first_).x, triangle_point(first_).y); });
  EXPECT_FALSE(ann->has_shown("first_screen"));
  // The right click turns the triangle the other way: (0,6) takes (1,6)'s flower.
  const std::vector<int> before = kinds_of(level_->board());
  const int width = level_->board().width();
  right_click(triangle_point(second_).x, triangle_point(second_).y);
  ASSERT_TRUE(reach(9));
  EXPECT_EQ(kinds_of(level_->board())[size_t(6 * width)], before[size_t(6 * width + 1)]);
  EXPECT_EQ(screen_->balloon(), nullptr);

  // 9: the veil fades out, the id is recorded, the screen leaves.
  ASSERT_TRUE(reach(10));
  EXPECT_TRUE(ann->has_shown("first_screen"));
  calculate();
  EXPECT_FALSE(screens().contains(screen_.get()));
}

TEST_F(FirstTutorialTest, TheBalloonsCloseButtonsMakeTheMovesForThePlayer) {
  start();
  ASSERT_TRUE(reach(2));
  const std::vector<int> before = kinds_of(level_->board());
  vorna::tindra::Control* close = screen_->close_button();
  ASSERT_TRUE(close);
  // A click in the middle of the button's picture.
  Point2<int> at = close->absolute_position();
  left_click(at.x + close->dimensions().width / 2, at.y + close->dimensions().height / 2);
  ASSERT_TRUE(reach(3));
  // The triangle turned clockwise: (5,7) holds what (4,7) held.
  const int width = level_->board().width();
  EXPECT_EQ(kinds_of(level_->board())[size_t(7 * width + 5)], before[size_t(7 * width + 4)]);
  left_click(inside_balloon().x, inside_balloon().y);
  ASSERT_TRUE(reach(7));
  left_click(inside_balloon().x, inside_balloon().y);
  ASSERT_EQ(screen_->mode(), 8);
  const std::vector<int> ahead = kinds_of(level_->board());
  close = screen_->close_button();
  ASSERT_TRUE(close);
  at = close->absolute_position();
  left_click(at.x + close->dimensions().width / 2, at.y + close->dimensions().height / 2);
  ASSERT_TRUE(reach(9));
  // Turned the other way: (0,6) holds what (1,6) held.
  EXPECT_EQ(kinds_of(level_->board())[size_t(6 * width)], ahead[size_t(6 * width + 1)]);
  ASSERT_TRUE(reach(10));
  EXPECT_TRUE(ann->has_shown("first_screen"));
}

TEST_F(FirstTutorialTest, PicturesAtEachStep) {
  start();
  ASSERT_TRUE(reach(2));
  expect_picture("rotate_1");
  left_click(triangle_point(first_).x, triangle_point(first_).y);
  ASSERT_TRUE(reach(3));
  expect_picture("show_chain");
  left_click(inside_balloon().x, inside_balloon().y);
  ASSERT_EQ(screen_->mode(), 4);
  expect_picture("dark");
  ASSERT_TRUE(reach(7));
  expect_picture("show_gather_ctrl");
  left_click(inside_balloon().x, inside_balloon().y);
  ASSERT_EQ(screen_->mode(), 8);
  expect_picture("rotate_2");
}

TEST_F(FirstTutorialTest, KeysDoNotLeaveTheStep) {
  start();
  ASSERT_TRUE(reach(2));
  for (int key : {0x1B, 0x0D, 0x20}) {  // Escape, Return, space
    send(testing_support::kKeyDown, static_cast<uint32_t>(key), 0, 0);
    send(testing_support::kKeyUp, static_cast<uint32_t>(key), 0, 0);
  }
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(screen_->mode(), 2);
  EXPECT_EQ(screens().top_screen(), screen_.get());
}

TEST_F(FirstTutorialTest, LeavingTheLevelDuringTheTutorialLeavesItUnrecorded) {
  start();
  ASSERT_TRUE(reach(2));
  left_click(triangle_point(first_).x, triangle_point(first_).y);
  ASSERT_TRUE(reach(3));
  EXPECT_TRUE(game_->paused());
  EXPECT_FALSE(game_->savable());
  screens().pop_screen();
  calculate();
  screen_.reset();
  EXPECT_FALSE(ann->has_shown("first_screen"));
  EXPECT_FALSE(game_->paused());
  EXPECT_TRUE(game_->savable());
  // The tutorial is offered once per level (other hints may follow).
  const std::unique_ptr<vorna::screens::Screen> next = level_->show_intro(session);
  EXPECT_FALSE(dynamic_cast<TutorialFirstScreen*>(next.get()));
}

}  // namespace

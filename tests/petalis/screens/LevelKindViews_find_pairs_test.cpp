// The find-pairs level: layout and dealing, the refused grids, the goal, the controls it makes
// and leaves out, the hint and the record; and its control: clicks, turns, scores and the
// layout editor with its file.
#include "petalis/screens/LevelKindViews.h"
#include "petalis/session/FindPairsLevel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "level_kinds_fixture.h"
#include "petalis/App.h"
#include "petalis/board/BoardManager.h"
#include "petalis/screens/GameScreen.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/PlayerFile.h"
#include "petalis/session/User.h"
#include "petalis/session/UsersManager.h"
#include "support/petalis/FindPairsArt.h"
#include "support/petalis/effects/FloatingImages.h"
#include "support/vorna/LogCapture.h"
#include "vorna/stream_bytes_fixture.h"
#include "vorna/stream_operators.h"
#include "vorna/tindra/Input.h"

namespace {

using namespace vorna::petalis;
using vorna::math::Point2;

class FindPairsLevelTest : public session_test::LevelKindsTest {
 protected:
  // The layout files go under the working folder: a temporary one.
  FindPairsLevelTest() : previous_(std::filesystem::current_path()) {
    // The working folder changes before any level starts, because the layout files sit under the
    // relative path data/find_pairs/boards.
    std::filesystem::current_path(dir_.path());
    DragObjectsManager::instance().reset();
  }
  ~FindPairsLevelTest() override {
    // The level is dropped before the old folder comes back, because dropping a level with a moved
    // layout writes its file and that file must land in the temporary folder.
    game_.drop_level();
    DragObjectsManager::instance().reset();
    std::filesystem::current_path(previous_);
  }
  // The place of a spot on screen, one pixel inside it.
  Point2<int> on(FindPairsLevel& level, int x, int y) {
    // The skin gives the spot's place relative to the control. The control's absolute place is
    // added, and one more pixel in each axis, so the point falls inside the spot and not on its
    // edge: a spot at (200, 120) with the control at (0, 0) gives (201, 121).
    const Point2<int> at = level.find_pairs_skin().position(x, y);
    const Point2<int> origin = level.control()->absolute_position();
    return {origin.x + at.x + 1, origin.y + at.y + 1};
  }
  void press(FindPairsControl& control, const Point2<int>& at) {
    input_.set_position(at);
    vorna::tindra::SelectPressEvent event(input_);
    // The press must be taken by the filter before it is processed. A refused press fails the test
    // and leaves this helper before the control sees it.
    ASSERT_TRUE(control.on_filter_event(event).value());
    control.on_process_event(event);
  }
  void move(FindPairsControl& control, const Point2<int>& at) {
    input_.set_position(at);
    // The event carries no motion of its own, so the control has to read the pointer's new place
    // from input_.
    vorna::tindra::PositionEvent event(input_, {0, 0});
    control.on_process_event(event);
  }
  void release(FindPairsControl& control) {
    vorna::tindra::SelectReleaseEvent event(input_);
    control.on_process_event(event);
  }
  // Holding the control's own Alt key puts it in editor mode, which alt_held reports.
  void alt(FindPairsControl& control, bool down) {
    if (down) {
      vorna::tindra::KeyPressEvent event(input_, FindPairsControl::kAltKey, false);
      control.on_process_event(event);
    } else {
      vorna::tindra::KeyReleaseEvent event(input_, FindPairsControl::kAltKey);
      control.on_process_event(event);
    }
  }
  // The two places of the pair of a kind.
  std::vector<Point2<int>> pair_of(FindPairsLevel& level, int kind) {
    // The grid is scanned row by row, so the places come in grid order. On the 4 by 4 grid each
    // kind has exactly two spots.
    std::vector<Point2<int>> out;
    for (int y = 0; y < level.grid().height(); ++y)
      for (int x = 0; x < level.grid().width(); ++x)
        if (level.grid().at(x, y).kind == kind) out.push_back({x, y});
    return out;
  }
  void turn(FindPairsLevel& level) {
    // Ten steps of 0.1 let a turned spot finish before the next press.
    for (int i = 0; i < 10; ++i) level.control()->update(0.1f);
  }
  // A press on an editor without the cheats flag: the control made again with the flag.
  std::unique_ptr<FindPairsControl> editor_control(FindPairsLevel& level) {
    // The control is made without a parent and with true as its last argument. The tests release
    // the level's own control before calling this, so only this control takes the events.
    return std::make_unique<FindPairsControl>(nullptr, level.grid(), level.game(),
                                              level.find_pairs_skin(), level.drag_objects(),
                                              level.stat(), game_.stat(), nullptr, true);
  }

  std::filesystem::path previous_;
  vorna::tindra::Input input_;
};

TEST_F(FindPairsLevelTest, DealsPairsKindByKind) {
  struct Case {
    int index;
    int width;
    int height;
  };
  for (const Case& c : {Case{0, 4, 4}, Case{1, 6, 4}}) {
    SCOPED_TRACE(c.width);
    ASSERT_TRUE(game_.start_level("pairs", c.index));
    auto& level = dynamic_cast<FindPairsLevel&>(*game_.current_level());
    ASSERT_EQ(level.grid().width(), c.width);
    ASSERT_EQ(level.grid().height(), c.height);
    std::map<int, int> kinds;
    for (const auto& spot : level.grid().spots()) ++kinds[spot->kind];
    // Eight kinds share the pairs, and the first pairs % 8 kinds get one pair more. On 4 by 4
    // there are 8 pairs, so every kind has 2 spots. On 6 by 4 there are 12 pairs, so kinds 0 to 3
    // have 4 spots and kinds 4 to 7 have 2.
    const int pairs = c.width * c.height / 2;
    for (int kind = 0; kind < 8; ++kind)
      EXPECT_EQ(kinds[kind], 2 * (pairs / 8 + (kind < pairs % 8 ? 1 : 0))) << kind;
    // The default layout: from (200, 120) at the spot size.
    const auto size = level.find_pairs_skin().cell_size();
    EXPECT_EQ(level.find_pairs_skin().position(2, 1),
              (Point2<int>{200 + 2 * size.width, 120 + size.height}));
    // Each spot has one drag object for the editor.
    EXPECT_EQ(level.drag_objects().size(), size_t(c.width * c.height));
    EXPECT_FALSE(level.has_time_limit());
  }
}

TEST_F(FindPairsLevelTest, GridsThatCannotHoldPairsAreRefused) {
  for (int index : {2, 3}) {
    SCOPED_TRACE(index);
    // A start that fails leaves no current level behind.
    EXPECT_FALSE(game_.start_level("pairs", index));
    EXPECT_EQ(game_.current_level(), nullptr);
  }
}

TEST_F(FindPairsLevelTest, ControlsOfTheKind) {
  auto& level = start<FindPairsLevel>("pairs");
  // The board stays on screen but takes no input. The back board, dead limit and bonus controls
  // are never made for this kind.
  EXPECT_TRUE(level.board_control()->inactive());
  EXPECT_FALSE(level.back_board());
  EXPECT_FALSE(level.dead_limit_control());
  EXPECT_FALSE(level.select_bonus_control());
  ASSERT_TRUE(level.progress());
  ASSERT_TRUE(level.control());
  EXPECT_EQ(level.control()->position(), (Point2<int>{0, 0}));
  // The spots lie on the level's screen, where the pointer reaches them.
  EXPECT_EQ(level.control()->parent(), level.control_parent());
  EXPECT_EQ(level.control_parent()->parent(), &parent_);
  // The finish callback does not run inside finish; it runs on the next update.
  int done = 0;
  level.finish(
      parent_, [&done] { ++done; }, false);
  EXPECT_FALSE(level.progress());
  level.update(0.01f);
  EXPECT_EQ(done, 1);
  // Releasing the controls is what takes the pairs control away; finishing alone does not.
  level.release_controls();
  EXPECT_FALSE(level.control());
}

TEST_F(FindPairsLevelTest, ClicksTurnSpotsCountTurnsAndScorePairs) {
  auto& level = start<FindPairsLevel>("pairs");
  FindPairsControl& control = *level.control();
  // A gap between spots: nothing.
  press(control, {level.control()->absolute_position().x + 5, 5});
  EXPECT_EQ(level.stat().turns(), 0);
  // A wrong try: two turns, both close again.
  const auto zero = pair_of(level, 0);
  const auto one = pair_of(level, 1);
  press(control, on(level, zero[0].x, zero[0].y));
  EXPECT_EQ(level.stat().turns(), 1);
  turn(level);
  press(control, on(level, one[0].x, one[0].y));
  EXPECT_EQ(level.stat().turns(), 2);
  // Three seconds of updates let the mismatched pair close again.
  for (int i = 0; i < 30; ++i) level.update(0.1f);
  EXPECT_EQ(level.grid().at(zero[0].x, zero[0].y).state, FindPairsSpot::kClosed);
  EXPECT_EQ(level.stat().turns(), 2);  // closing is no turn
  // Two pairs in a row: 50 a spot, then 100 a spot, each floated from the spot's centre in
  // the frame of the board's other floats.
  EXPECT_TRUE(effects_test::floating_images(presentation().submit_effects()).empty());
  int expected = 0;
  for (int kind : {0, 1}) {
    const auto pair = pair_of(level, kind);
    for (const auto& p : pair) {
      press(control, on(level, p.x, p.y));
      turn(level);
    }
    // The score per spot rises with the run of pairs found. Kind 0 is the first pair, worth 2 × 50
    // = 100, and kind 1 the second, worth 2 × 100 = 200, so expected goes 100, then 300.
    expected += 2 * (50 + 50 * kind);
    EXPECT_EQ(level.stat().points(), expected);
    EXPECT_EQ(game_.stat().points(), expected);
    const auto floats = effects_test::floating_images(presentation().submit_effects());
    // Earlier floats stay in the list: two after the first pair, four after the second, with the
    // new ones at indices 2 × kind and 2 × kind + 1.
    ASSERT_EQ(floats.size(), size_t(2 * kind + 2));
    for (int i = 0; i < 2; ++i) {
      const effects_test::Floating& shown = floats[size_t(2 * kind + i)];
      const Point2<int> board = level.board_control()->position();
      const Point2<int> spot =
          level.find_pairs_skin().position(pair[size_t(i)].x, pair[size_t(i)].y);
      EXPECT_EQ(shown.label, L"+" + std::to_wstring(50 + 50 * kind));
      // The start is the board's place plus the spot's place, plus 32 in each axis.
      EXPECT_EQ(shown.from,
                (Point2<float>{float(board.x + spot.x + 32), float(board.y + spot.y + 32)}));
    }
  }
  EXPECT_FALSE(level.is_goal_reached());
  // Once the pairs of all eight kinds are found, the goal is reached.
  for (int kind = 2; kind < 8; ++kind)
    for (const auto& p : pair_of(level, kind)) {
      press(control, on(level, p.x, p.y));
      turn(level);
    }
  EXPECT_TRUE(level.is_goal_reached());
  EXPECT_FALSE(level.is_failed());
}

TEST_F(FindPairsLevelTest, TheSpotsGoWithTheBoardAsItSlidesIn) {
  auto& level = start<FindPairsLevel>("pairs");
  // The spots are drawn over the board, where the board is drawn.
  const Point2<int> off_screen = level.board_control()->absolute_position();
  EXPECT_EQ(level.control()->absolute_position(), off_screen);
  level.board_arrive();
  const Point2<int> home = level.cell_skin().get_board_position();
  // The loop is capped at 1000 steps, so a board that never arrives fails the next assertion
  // instead of hanging.
  for (int i = 0; i < 1000 && level.board_control()->position() != home; ++i) level.update(0.01f);
  ASSERT_EQ(level.board_control()->position(), home);
  // Without this check a board that never moved would pass the final comparison trivially.
  ASSERT_NE(home, off_screen);
  EXPECT_EQ(level.control()->absolute_position(), level.board_control()->absolute_position());
}

TEST_F(FindPairsLevelTest, ASkinWithoutTheSpotPicturesRefusesTheLevel) {
  // This skin has none of the find-pairs pictures until FindPairsArt adds them.
  testing_support::SkinFixture skin;
  {
    testing_support::LogCapture log;
    EXPECT_FALSE(game_.start_level("pairs", 0));
    EXPECT_EQ(game_.current_level(), nullptr);
    EXPECT_NE(log.text().find("Level pairs 0 cannot be played: Image resource not found: "
                              "root/find_pairs_skin/simple/closed"),
              std::string::npos)
        << log.text();
  }
  // With its pictures the level starts, its spots of the closed picture's size.
  testing_support::FindPairsArt::add(skin, 20, 4);
  ASSERT_TRUE(game_.start_level("pairs", 0));
  auto& level = dynamic_cast<FindPairsLevel&>(*game_.current_level());
  EXPECT_EQ(level.find_pairs_skin().cell_size(), (vorna::math::Dimensions2<int>{20, 20}));
  EXPECT_EQ(level.find_pairs_skin().position(1, 2), (Point2<int>{220, 160}));
  // The level goes while the skin fixture still lives.
  game_.drop_level();
}

TEST_F(FindPairsLevelTest, TheEditorIsInertWithoutTheCheatsFlag) {
  auto& level = start<FindPairsLevel>("pairs");
  FindPairsControl& control = *level.control();
  alt(control, true);
  EXPECT_TRUE(control.alt_held());
  const Point2<int> before = level.find_pairs_skin().position(0, 0);
  press(control, on(level, 0, 0));
  // A 30-pixel drag would move the spot if the editor were active.
  move(control, {on(level, 0, 0).x + 30, on(level, 0, 0).y});
  release(control);
  EXPECT_EQ(level.find_pairs_skin().position(0, 0), before);
  EXPECT_EQ(level.stat().turns(), 0);  // with Alt held a press is no click either
  alt(control, false);
  EXPECT_FALSE(control.alt_held());
  press(control, on(level, 0, 0));
  EXPECT_EQ(level.stat().turns(), 1);
}

TEST_F(FindPairsLevelTest, TheEditorSelectsAndDrags) {
  auto& level = start<FindPairsLevel>("pairs");
  level.release_controls();
  auto control = editor_control(level);
  FindPairsSkin& skin = level.find_pairs_skin();
  alt(*control, true);
  // Drag objects are keyed by the address of the grid spot.
  auto spot = [&](int x, int y) { return level.drag_objects().at(&level.grid().at(x, y)).get(); };
  auto at = [&](int x, int y) {
    // Points are given in the skin's own coordinates, one pixel inside the spot.
    const Point2<int> p = skin.position(x, y);
    return Point2<int>{p.x + 1, p.y + 1};
  };
  // A press and release on an unselected spot selects it alone; again deselects it.
  press(*control, at(0, 0));
  release(*control);
  EXPECT_TRUE(spot(0, 0)->selected);
  press(*control, at(1, 0));
  release(*control);
  EXPECT_FALSE(spot(0, 0)->selected);
  EXPECT_TRUE(spot(1, 0)->selected);
  press(*control, at(1, 0));
  release(*control);
  EXPECT_FALSE(spot(1, 0)->selected);
  // A band over the first row's two first spots selects them; a band of zero width nothing.
  const Point2<int> a = skin.position(0, 0);
  const Point2<int> b = skin.position(1, 0);
  // The band starts 5 pixels above and to the left of (0, 0). While the pointer is held, band_rect
  // reports a band.
  press(*control, {a.x - 5, a.y - 5});
  move(*control, {b.x + 5, b.y + 5});
  Point2<int> min, max;
  EXPECT_TRUE(DragObjectsManager::instance().band_rect(min, max));
  release(*control);
  EXPECT_TRUE(spot(0, 0)->selected && spot(1, 0)->selected);
  EXPECT_FALSE(spot(2, 0)->selected);
  // Dragging a selected spot moves the whole selection.
  press(*control, at(0, 0));
  // Pressing a selected spot and moving by (7, 3) shifts every selected spot by the same amount.
  move(*control, {at(0, 0).x + 7, at(0, 0).y + 3});
  release(*control);
  EXPECT_EQ(skin.position(0, 0), (Point2<int>{a.x + 7, a.y + 3}));
  EXPECT_EQ(skin.position(1, 0), (Point2<int>{b.x + 7, b.y + 3}));
  EXPECT_TRUE(spot(0, 0)->selected);  // a drag keeps the selection
  // Dragging an unselected spot moves it alone.
  const Point2<int> c = skin.position(3, 3);
  // (3, 3) is not selected, so only it moves. The selection made before keeps its places.
  press(*control, at(3, 3));
  move(*control, {at(3, 3).x - 4, at(3, 3).y});
  release(*control);
  EXPECT_EQ(skin.position(3, 3), (Point2<int>{c.x - 4, c.y}));
  EXPECT_EQ(skin.position(0, 0), (Point2<int>{a.x + 7, a.y + 3}));
  // A moved spot marks the skin as changed; this is what the layout file is written from.
  EXPECT_TRUE(skin.changed());
  // The band from (0, 0) to (0, 500) has zero width. It selects nothing, and it clears the earlier
  // selection.
  press(*control, {0, 0});
  move(*control, {0, 500});
  release(*control);
  EXPECT_TRUE(DragObjectsManager::instance().selection().empty());
}

TEST_F(FindPairsLevelTest, OverlappingSpotsGoToTheEarlierForClicksAndTheLaterForTheEditor) {
  auto& level = start<FindPairsLevel>("pairs");
  level.release_controls();
  FindPairsSkin& skin = level.find_pairs_skin();
  const Point2<int> a = skin.position(0, 0);
  // The spot (1, 0) now lies 10 pixels to the right of (0, 0), so the point (a.x + 20, a.y + 5)
  // hits both.
  skin.move_position(1, 0, {a.x + 10, a.y});  // (1, 0) now covers most of (0, 0)
  auto control = editor_control(level);
  int x = 0, y = 0;
  // For clicks, spot_at returns the earlier spot in grid order and writes its place into x and y.
  EXPECT_EQ(control->spot_at({a.x + 20, a.y + 5}, x, y), &level.grid().at(0, 0));
  EXPECT_EQ((Point2<int>{x, y}), (Point2<int>{0, 0}));
  alt(*control, true);
  // An Alt press at the same point selects the later spot (1, 0).
  press(*control, {a.x + 20, a.y + 5});
  release(*control);
  EXPECT_TRUE(level.drag_objects().at(&level.grid().at(1, 0))->selected);
  EXPECT_FALSE(level.drag_objects().at(&level.grid().at(0, 0))->selected);
}

TEST_F(FindPairsLevelTest, AMovedLayoutIsWrittenWhenTheLevelEnds) {
  {
    auto& level = start<FindPairsLevel>("pairs");
    level.find_pairs_skin().move_position(2, 2, {11, 12});
    // Moving a spot writes nothing yet. The file name is the level's name and index: pairs and 0.
    EXPECT_FALSE(std::filesystem::exists("data/find_pairs/boards/pairs_0"));
    level.release_controls();
    game_.drop_level();
  }
  // The file appears once the level has been dropped.
  EXPECT_TRUE(std::filesystem::exists("data/find_pairs/boards/pairs_0"));
  auto& again = start<FindPairsLevel>("pairs");
  // A level started again with the same name and index reads the saved place.
  EXPECT_EQ(again.find_pairs_skin().position(2, 2), (Point2<int>{11, 12}));
}

TEST_F(FindPairsLevelTest, TheLayoutFileKeepsMovedSpotsAndRefusesHostileNames) {
  Point2<int> moved;
  {
    // The skin is built alone: skin simple, level pairs, index 0, a 4 by 4 grid.
    FindPairsSkin skin("simple", "pairs", 0, 4, 4);
    EXPECT_FALSE(skin.loaded_from_cache());
    skin.set_default_position(0, 0, {10, 10});
    skin.set_default_position(1, 0, {80, 10});
    // Default places do not count as a change.
    EXPECT_FALSE(skin.changed());
    skin.move_position(1, 0, {90, 15});
    // When the skin leaves this scope it writes the file, because it was changed.
    moved = skin.position(1, 0);
  }
  const std::string file = "data/find_pairs/boards/pairs_0";
  ASSERT_TRUE(std::filesystem::exists(file));
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file holds a count, then x, y and the place for each spot that has one. Here that is 2
  // entries: (0, 0) at its default (10, 10), and (1, 0) at its moved (90, 15).
  EXPECT_EQ(bytes, player_file_bytes([](vorna::io::OStream& out) {
              out << 2 << 0 << 0 << 10 << 10 << 1 << 0 << 90 << 15;
            }));
  {
    FindPairsSkin skin("simple", "pairs", 0, 4, 4);
    EXPECT_TRUE(skin.loaded_from_cache());
    // After a load, a default place does not replace the place from the file.
    skin.set_default_position(1, 0, {0, 0});  // the file's place stays
    EXPECT_EQ(skin.position(1, 0), moved);
  }
  // A level made afterwards uses the file's places.
  auto& level = start<FindPairsLevel>("pairs");
  EXPECT_EQ(level.find_pairs_skin().position(1, 0), moved);
  // Names that lead elsewhere make no path: nothing read, nothing written.
  for (const char* name : {"../evil", "a/b", "a\\b", ".."}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(find_pairs_cache_path(name, 0), "");
    FindPairsSkin skin("simple", name, 0, 4, 4);
    skin.move_position(0, 0, {1, 1});
    EXPECT_FALSE(skin.save_cache());
  }
  // Nothing was written outside the boards folder.
  EXPECT_FALSE(std::filesystem::exists("data/find_pairs/evil_0"));
  EXPECT_FALSE(std::filesystem::exists("data/evil_0"));
}

TEST_F(FindPairsLevelTest, ADamagedLayoutFileLeavesTheDefaultLayout) {
  std::filesystem::create_directories("data/find_pairs/boards");
  struct Case {
    const char* what;
    std::string bytes;
    bool loaded;
  };
  for (const Case& c :
       {Case{"count past the data",
             player_file_bytes([](vorna::io::OStream& out) { out << 100000 << 0 << 0 << 5 << 5; }),
             false},
        Case{"entries outside the grid (a spot of the file keeps its place)",
             player_file_bytes([](vorna::io::OStream& out) {
               // Of the three entries, (9, 0) and (-1, 2) lie outside the 4 by 4 grid and are
               // skipped. (1, 1) is inside, so it goes to (7, 7) and the file counts as loaded.
               out << 3 << 9 << 0 << 5 << 5 << -1 << 2 << 6 << 6 << 1 << 1 << 7 << 7;
             }),
             true},
        Case{"garbage", "not a stream", false}}) {
    SCOPED_TRACE(c.what);
    std::ofstream("data/find_pairs/boards/pairs_0", std::ios::binary) << c.bytes;
    FindPairsSkin skin("simple", "pairs", 0, 4, 4);
    skin.set_default_position(0, 0, {200, 120});
    skin.set_default_position(1, 1, {300, 220});
    // (0, 0) appears in no case's file, so its default stays.
    EXPECT_EQ(skin.position(0, 0), (Point2<int>{200, 120}));
    EXPECT_EQ(skin.loaded_from_cache(), c.loaded);
    EXPECT_EQ(skin.position(1, 1), (c.loaded ? Point2<int>{7, 7} : Point2<int>{300, 220}));
    // Any pairs_0.bad left beside the file is removed, so each case starts alike.
    std::filesystem::remove("data/find_pairs/boards/pairs_0.bad");
  }
}

TEST_F(FindPairsLevelTest, TheHintIsShownOncePerUserWhenAGameScreenExists) {
  expect_hint_once_per_user<FindPairsLevel>("pairs", "find_pairs_mode",
                                            "root/tutorial/@find_pairs");
}

TEST_F(FindPairsLevelTest, TheRecordKeepsGridAndGame) {
  auto& level = start<FindPairsLevel>("pairs");
  // Finding the pair of kind 3 gives the game one found pair to record.
  const auto pair = pair_of(level, 3);
  for (const auto& p : pair) {
    press(*level.control(), on(level, p.x, p.y));
    turn(level);
  }
  const std::string bytes = player_file_bytes([&](vorna::io::OStream& out) { level.write(out); });
  // The level's record ends with the generator, then the grid, then the game. Their bytes written
  // alone must match the tail of the whole record.
  stream_test::MemoryOut parts;
  level.generator().write(parts.stream);
  level.grid().write(parts.stream);
  level.game().write(parts.stream);
  EXPECT_EQ(bytes.substr(bytes.size() - parts.bytes().size()), parts.bytes());
  // The record is read into a separate game state, so game_ plays no part in the read.
  GameState other("adventure");
  auto read = Level::create(other, "pairs", 0);
  {
    stream_test::MemoryIn in(bytes, vorna::io::Stream::kSavedDataMask);
    in.stream.read_header();
    read->read(in.stream);
    // The read must use up exactly the bytes that were written.
    EXPECT_EQ(in.stream.remaining(), 0);
  }
  auto& pairs = dynamic_cast<FindPairsLevel&>(*read);
  // The grid is 4 by 4, so there are 16 spots, read in the order they were written.
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(pairs.grid().spots()[size_t(i)]->kind, level.grid().spots()[size_t(i)]->kind);
  EXPECT_EQ(pairs.game().found().size(), 2u);
  // The editor's objects belong to the spots read.
  for (const auto& spot : pairs.grid().spots())
    EXPECT_EQ(pairs.drag_objects().count(spot.get()), 1u);
  // A damaged game record fails the read.
  std::string damaged = bytes;
  // Cutting 4 bytes off the end damages the game record, which is written last.
  damaged.resize(damaged.size() - 4);
  GameState third("adventure");
  auto broken = Level::create(third, "pairs", 0);
  stream_test::MemoryIn in(damaged);
  in.stream.read_header();
  broken->read(in.stream);
  // Here the stream reports the failure and no exception is expected. The found pairs stay empty.
  EXPECT_FALSE(in.stream.ok());
  EXPECT_TRUE(dynamic_cast<FindPairsLevel&>(*broken).game().found().empty());
}

}  // namespace

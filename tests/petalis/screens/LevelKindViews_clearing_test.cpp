// Clearing levels: covers cleared by combinations, removals and deaths, the flights to the
// panel, the highlight, the fairy's goal and clock, the tutorial and the records.
#include "petalis/screens/LevelKindViews.h"
#include "petalis/session/ClearingLevels.h"

#include <gtest/gtest.h>

#include <array>

#include "level_kinds_fixture.h"
#include "petalis/board/BoardManager.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/PlayerFile.h"
#include "petalis/session/User.h"
#include "petalis/session/UsersManager.h"
#include "vorna/stream_bytes_fixture.h"
#include "vorna/tindra/ScreenSystem.h"

namespace {

using namespace vorna::petalis;

class ClearingTest : public session_test::LevelKindsTest {
 protected:
  // The level made, its board covered as asked (n places from the top left under the cover,
  // every other place bare), and its controls made.
  template <typename Kind>
  Kind& covered(const char* location, int cover, int n, int index = 0) {
    // The reference cast throws std::bad_cast when the location makes a level of another kind.
    EXPECT_TRUE(game_.start_level(location, index));
    auto& level = dynamic_cast<Kind&>(*game_.current_level());
    Board& board = level.board();
    // left counts down across the places in row order. With n = 2 on a board six wide, (0, 0) and
    // (1, 0) take the cover and every other place is bare. Every cell is also set to the normal
    // state.
    int left = n;
    for (int y = 0; y < board.height(); ++y)
      for (int x = 0; x < board.width(); ++x) {
        Cell& cell = board.at(x, y);
        cell.set_state(kStateNormal);
        cell.set_cover(left-- > 0 ? cover : kCoverNone);
      }
    // The parent's offset of 10, 20 shows up in the flight targets checked below.
    parent_.set_position({10, 20});
    level.create_controls(parent_);
    level.create_visualizers(layer_);
    return level;
  }
  // Sounds are recorded with their "data/sounds" prefix, so name begins with a slash, as in
  // "/board/web_submit".
  int count(const std::vector<std::string>& list, const std::string& name) {
    return int(std::count(list.begin(), list.end(), "data/sounds" + name));
  }
};

TEST_F(ClearingTest, SetUpCountsTheCoversOfTheKind) {
  struct Case {
    const char* location;
    int index;
    int cover;
  };
  for (const Case& c :
       {Case{"web", 0, kCoverWeb}, Case{"web", 1, kCoverWeb}, Case{"weed", 0, kCoverWeed}}) {
    SCOPED_TRACE(std::string(c.location) + std::to_string(c.index));
    ASSERT_TRUE(game_.start_level(c.location, c.index));
    auto& level = dynamic_cast<ClearingLevel&>(*game_.current_level());
    int covered = 0;
    // The loops walk a board six wide and five high, counting only covers of the case's kind.
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) covered += level.board().at(x, y).cover() == c.cover;
    EXPECT_EQ(level.total(), covered);
    EXPECT_EQ(level.remaining(), covered);
    // A board without covers is won at the first test.
    EXPECT_EQ(level.is_goal_reached(), covered == 0);
    EXPECT_FALSE(level.has_time_limit());
  }
}

TEST_F(ClearingTest, ACombinationClearsEachCoverOnceAndTheLandingCounts) {
  struct Case {
    const char* location;
    int cover;
    int web_sounds;
    int weed_sounds;
  };
  // With two covered places in one combination, web plays its submit sound once and weed plays its
  // sound twice.
  for (const Case& c : {Case{"web", kCoverWeb, 1, 0}, Case{"weed", kCoverWeed, 0, 2}}) {
    SCOPED_TRACE(c.location);
    sounds.clear();
    auto& level = covered<ClearingLevel>(c.location, c.cover, 2);
    EXPECT_FALSE(level.scores_minimum({0, 0}));
    EXPECT_TRUE(level.scores_minimum({3, 0}));
    // Of the three places only (0, 0) and (1, 0) are covered. Their covers go at once, and both
    // wait in pending until they are removed.
    level.on_combination(manager(), {{0, 0}, {1, 0}, {2, 0}});
    EXPECT_EQ(level.pending(), (std::set<CellIndex>{{0, 0}, {1, 0}}));
    EXPECT_EQ(level.board().at(0, 0).cover(), kCoverNone);
    EXPECT_EQ(count(sounds, "/board/web_submit"), c.web_sounds);
    EXPECT_EQ(count(sounds, "/board/weed_submit"), c.weed_sounds);
    ASSERT_EQ(level.gather_effect()->flights().size(), 2u);
    const GatherEffectController::Flight& flight = level.gather_effect()->flights()[1];
    const vorna::math::Point2<int> cell = level.cell_skin().grid_to_pixel(1, 0);
    // A flight starts at the board's origin of 150, 100 plus the cell's pixel offset.
    EXPECT_EQ(flight.from, (vorna::math::Point2<int>{150 + cell.x, 100 + cell.y}));
    const vorna::math::Point2<int> icon = level.progress()->get_icon_center();
    const vorna::math::Dimensions2<int> dim = level.progress()->get_icon_dim();
    // A flight ends at the panel icon's center, moved by the parent's 10, 20 and back by half the
    // icon's size.
    EXPECT_EQ(flight.to, (vorna::math::Point2<int>{icon.x + 10 - dim.width / 2,
                                                   icon.y + 20 - dim.height / 2}));
    // The removal that follows only forgets the record: nothing flies twice.
    level.on_cell_removed(manager(), {0, 0});
    level.on_cell_removed(manager(), {1, 0});
    EXPECT_TRUE(level.pending().empty());
    EXPECT_EQ(level.gather_effect()->flights().size(), 2u);
    // remaining waits for the flights. Two are still in the air, so it stays at 2 until run(2)
    // lands them.
    EXPECT_EQ(level.remaining(), 2);
    EXPECT_FALSE(level.is_goal_reached());
    run(2);
    EXPECT_EQ(level.remaining(), 0);
    EXPECT_EQ(level.progress()->removed(), level.total());
    // With the goal reached, the panel has counted every cover and 20 sparkles are made.
    EXPECT_EQ(level.stars()->stars().size(), 20u);
    EXPECT_EQ(level.stars()->parent(), &parent_) << "the sparkles are drawn over the level";
    EXPECT_TRUE(level.is_goal_reached());
    EXPECT_EQ(level.hint_key(), std::string("root/tooltips/@") +
                                    (c.cover == kCoverWeb ? "clear_web" : "clear_weed") + "_hint");
    EXPECT_EQ(level.hint_left(), 0);
    // The level is released and dropped so the next case starts a fresh one.
    level.release_controls();
    game_.drop_level();
  }
}

TEST_F(ClearingTest, ARemovalWithoutACombinationClearsItsCover) {
  auto& level = covered<ClearWebLevel>("web", kCoverWeb, 1);
  // No combination came first, so the removal itself clears the cover and starts one flight,
  // leaving nothing pending.
  level.on_cell_removed(manager(), {0, 0});
  EXPECT_EQ(level.board().at(0, 0).cover(), kCoverNone);
  EXPECT_EQ(level.gather_effect()->flights().size(), 1u);
  EXPECT_TRUE(level.pending().empty());
}

TEST_F(ClearingTest, ADyingCellLosesWebOrWeedButNotInTheFairyKind) {
  {
    auto& web = covered<ClearWebLevel>("web", kCoverWeb, 1);
    // The death is sent through the game's listeners, not to the level directly.
    game_.listeners().cell_dead(manager(), {0, 0});
    EXPECT_EQ(web.board().at(0, 0).cover(), kCoverNone);
    // Landing the flight brings remaining to zero, as it does after a combination.
    run(2);
    EXPECT_EQ(web.remaining(), 0);
    web.release_controls();
  }
  {
    auto& weed = covered<ClearWeedLevel>("weed", kCoverWeed, 1);
    game_.listeners().cell_dead(manager(), {0, 0});
    EXPECT_EQ(weed.board().at(0, 0).cover(), kCoverNone);
    weed.release_controls();
  }
  {
    auto& fairy = covered<FairyLevel>("fairy", kCoverWeed, 1);
    game_.listeners().cell_dead(manager(), {0, 0});
    // The fairy level keeps the weed on a dying cell.
    EXPECT_EQ(fairy.board().at(0, 0).cover(), kCoverWeed);
    fairy.release_controls();
  }
}

TEST_F(ClearingTest, TheHighlightStartsBelowFifteenCovers) {
  auto& level = covered<ClearWebLevel>("web", kCoverWeb, 16);
  ASSERT_TRUE(level.highlight());
  EXPECT_EQ(level.highlight()->size(), level.cell_skin().get_board_dimensions());
  auto clear_one = [&](int x) {
    level.on_combination(manager(), {{x, 0}});
    run(2);
  };
  // With 16 covers, clearing one leaves 15 and no highlight. The second clear leaves 14 and starts
  // it, so the highlight starts once fewer than 15 covers remain.
  clear_one(0);
  EXPECT_EQ(level.remaining(), 15);
  EXPECT_FALSE(level.highlight()->is_active());
  clear_one(1);
  EXPECT_EQ(level.remaining(), 14);
  EXPECT_TRUE(level.highlight()->is_active());
  EXPECT_FLOAT_EQ(level.highlight()->period(), 3.0f);
  clear_one(2);
  EXPECT_TRUE(level.highlight()->is_active());
  // Thirty-one updates of 0.1 s pass the 3 s period once. That gives one blink over the 13 covers
  // left after three clears.
  for (int i = 0; i < 31; ++i) level.update(0.1f);
  EXPECT_EQ(level.highlight()->blinks(), 1);
  EXPECT_EQ(level.highlight()->last_blink().size(), 13u);
}

TEST_F(ClearingTest, ALevelMadeWithFewCoversHighlightsAtOnce) {
  auto& level = covered<ClearWeedLevel>("weed", kCoverWeed, 14);
  // Fourteen covers from the start is already below 15, so no clear is needed before the highlight
  // shows.
  EXPECT_TRUE(level.highlight()->is_active());
}

TEST_F(ClearingTest, TheFairyPanelCountsWeedWhileTheGoalCountsBewitchedCells) {
  ASSERT_TRUE(game_.start_level("fairy", 0));
  auto& level = dynamic_cast<FairyLevel&>(*game_.current_level());
  // Fairy level 0 has two bewitched cells, a goal of two and a 20 s clock.
  EXPECT_EQ(level.bewitched_left(), 2);
  EXPECT_EQ(level.total(), 2);
  EXPECT_TRUE(level.has_time_limit());
  EXPECT_FLOAT_EQ(level.time_left(), 20);
  level.create_controls(parent_);
  level.create_visualizers(layer_);
  FairyControl* fairy = level.fairy();
  ASSERT_NE(fairy, nullptr);
  // Making the controls registers the fairy as a listener under the level's parent.
  EXPECT_TRUE(game_.listeners().contains(fairy));
  EXPECT_EQ(fairy->parent(), &parent_);
  EXPECT_EQ(fairy->type(), "red");
  EXPECT_EQ(level.progress()->total(), 2);
  // A bare weed elsewhere flies to the panel but does not bring the goal closer.
  level.board().at(4, 4).set_cover(kCoverWeed);
  level.on_combination(manager(), {{4, 4}});
  EXPECT_EQ(count(sounds, "/board/weed_submit"), 1);
  run(2);
  // The panel drops to 1 of 2 while the bewitched count stays at 2.
  EXPECT_EQ(level.remaining(), 1);
  EXPECT_EQ(level.bewitched_left(), 2);
  // The bewitched cells leave the board.
  level.on_combination(manager(), {{0, 0}, {1, 0}});
  level.on_cell_removed(manager(), {0, 0});
  EXPECT_FALSE(level.is_goal_reached());
  level.on_cell_removed(manager(), {1, 0});
  EXPECT_EQ(level.bewitched_left(), 0);
  EXPECT_TRUE(level.is_goal_reached());
  // The clock stands still once the last bewitched cell is gone.
  const float left = level.time_left();
  // Fifty seconds of updates, well past the 20 s limit, leave the clock unchanged and the level
  // not failed.
  for (int i = 0; i < 100; ++i) level.update(0.5f);
  EXPECT_FLOAT_EQ(level.time_left(), left);
  EXPECT_FALSE(level.is_failed());
  level.release_controls();
  // Releasing the controls unregisters the fairy and clears the fairy and clock pointers.
  EXPECT_FALSE(game_.listeners().contains(fairy));
  EXPECT_EQ(level.fairy(), nullptr);
  EXPECT_EQ(level.clock(), nullptr);
}

TEST_F(ClearingTest, TheFairyClockFailsTheLevel) {
  auto& timed = start<FairyLevel>("fairy", 0);
  // At 0.5 s a step, 39 steps reach 19.5 s of the 20 s limit. Two more steps reach 20.5 s and fail
  // the level.
  for (int i = 0; i < 39; ++i) timed.update(0.5f);
  EXPECT_FALSE(timed.is_failed());
  timed.update(0.5f);
  timed.update(0.5f);
  EXPECT_TRUE(timed.is_failed());
  int done = 0;
  // Finished as failed, the level stops its countdown, hides the clock and drops the panel.
  timed.finish(
      parent_, [&done] { ++done; }, true);
  EXPECT_TRUE(timed.countdown().stopped());
  EXPECT_FALSE(timed.clock()->visible());
  EXPECT_FALSE(timed.progress());
  timed.release_controls();
  game_.drop_level();
  // Without a "time" the clock runs 300 seconds.
  ASSERT_TRUE(game_.start_level("fairy", 1));
  EXPECT_FLOAT_EQ(dynamic_cast<FairyLevel&>(*game_.current_level()).time_left(), 300);
}

TEST_F(ClearingTest, UnseenTheFairyLevelRunsItsClockAndDropsBinds) {
  ASSERT_TRUE(game_.start_level("fairy", 0));  // 20 seconds
  auto& level = dynamic_cast<FairyLevel&>(*game_.current_level());
  // Started without controls, the level has no fairy or clock, yet its countdown runs: 20 - 2 = 18
  // s left.
  level.start_board();
  EXPECT_EQ(level.fairy(), nullptr);
  EXPECT_EQ(level.clock(), nullptr);
  level.update(2.0f);
  EXPECT_FLOAT_EQ(level.time_left(), 18);
  // A bound bewitched cell goes: its bind's picture goes with it, and a bewitched cell less is
  // left.
  Cell& bound = level.board().at(2, 3);
  // The bewitched flag makes (2, 3) count as a bound cell. Its removal keeps the bind entry but
  // turns off the picture of bind 0 and lowers the bewitched count to 1.
  bound.set_flags(bound.flags() | kShapeBewitched);
  level.on_cell_removed(manager(), {2, 3});
  EXPECT_EQ(level.binds().binds().count({2, 3}), 1u);
  EXPECT_FALSE(level.binds().shown()[0]);
  EXPECT_EQ(level.bewitched_left(), 1);
  // Shown later, the fairy draws the level's binds and the clock shows the time left.
  level.create_controls(parent_);
  ASSERT_NE(level.fairy(), nullptr);
  EXPECT_EQ(&level.fairy()->binds(), &level.binds());
  EXPECT_FLOAT_EQ(level.clock()->get_time(), 18);
  level.release_controls();
  // Twenty more seconds exceed the 18 left, so the level fails without any controls.
  for (int i = 0; i < 40; ++i) level.update(0.5f);
  EXPECT_TRUE(level.is_failed()) << "the time ran out unseen";
}

TEST_F(ClearingTest, TheFairyFollowsTheBoard) {
  auto& level = start<FairyLevel>("fairy", 0);
  // The fairy stays hidden until the board has arrived and a frame has run.
  EXPECT_FALSE(level.fairy()->visible());
  level.board_arrive();
  level.update(0.01f);
  EXPECT_TRUE(level.fairy()->visible());
  const vorna::math::Point2<int> home = level.fairy()->home_position();
  // The fairy moves with the board by the board's offset from x = 150, while y stays at home.
  const int dx = level.board_control()->position().x - 150;
  EXPECT_EQ(level.fairy()->position(), (vorna::math::Point2<int>{home.x + dx, home.y}));
}

TEST_F(ClearingTest, WinningBurstsAtThePanel) {
  auto& level = covered<ClearWebLevel>("web", kCoverWeb, 1);
  // A flight is still in the air when the level is finished.
  level.on_combination(manager(), {{0, 0}});
  const vorna::math::Point2<int> panel = level.progress()->absolute_position();
  const vorna::math::Point2<int> icon = level.progress()->get_icon_center();
  int done = 0;
  level.finish(
      parent_, [&done] { ++done; }, false);
  // Finishing clears the flights, the sparkles and the panel. It then starts a burst of 100 stars
  // at the panel's icon center, in absolute coordinates.
  EXPECT_TRUE(level.gather_effect()->flights().empty());
  EXPECT_FALSE(level.stars());
  EXPECT_FALSE(level.progress());
  ASSERT_TRUE(level.explosion());
  ASSERT_EQ(level.explosion()->stars().size(), 100u);
  EXPECT_EQ(level.explosion()->parent(), &parent_) << "the burst is drawn over the level";
  EXPECT_EQ(level.explosion()->stars().front().start,
            (vorna::math::Point2<int>{panel.x + icon.x, panel.y + icon.y}));
  EXPECT_EQ(sounds.back(), "data/sounds/board/gather_flowers_level_complete");
  // A copy that lands after the panel went changes nothing.
  EXPECT_EQ(level.remaining(), 1);
  // The callback comes once after the burst; the loop stops at the first call.
  for (int i = 0; i < 100 && done == 0; ++i) level.update(0.01f);
  EXPECT_EQ(done, 1);
}

TEST_F(ClearingTest, TheTutorialIsOfferedOncePerLevelAndUser) {
  // The tutorials go on a toolkit screen system (nothing is pushed).
  vorna::tindra::ScreenSystem screens(nullptr, nullptr);
  GameSession session(&screens);
  boost::shared_ptr<User> ann = session.users().create_user("Ann");
  session.set_user(ann);
  ann->add_shown("first_screen");
  auto& level = covered<ClearWeedLevel>("weed", kCoverWeed, 3);
  EXPECT_FALSE(level.show_intro(session));  // the board is still sliding in
  level.board_arrive();
  for (int i = 0; i < 20; ++i) level.update(0.01f);
  // Once the board has arrived and 0.2 s has passed, the weed tutorial comes as a simple screen.
  auto screen = level.show_intro(session);
  auto* simple = dynamic_cast<TutorialSimpleScreen*>(screen.get());
  ASSERT_NE(simple, nullptr);
  EXPECT_EQ(simple->id(), "clear_weed");
  EXPECT_EQ(simple->text(), "root/tutorial/@clear_weed");
  EXPECT_EQ(simple->point(), (vorna::math::Point2<int>{30, 170}));
  EXPECT_TRUE(simple->flip_horizontally() && simple->flip_vertically());
  // The panel, then the three weed cells.
  ASSERT_EQ(simple->veil().holes.size(), 4u);
  EXPECT_EQ(simple->veil().holes[0].point, (vorna::math::Point2<int>{0, 132}));
  EXPECT_EQ(simple->veil().holes[3].cell, (vorna::math::Point2<int>{2, 0}));
  // Asked again on the same level, nothing is offered.
  EXPECT_FALSE(level.show_intro(session));
  level.release_controls();
  game_.drop_level();
  // Marking clear_web as shown for the user keeps the web level from offering its tutorial.
  ann->add_shown("clear_web");
  auto& web = covered<ClearWebLevel>("web", kCoverWeb, 3);
  web.board_arrive();
  for (int i = 0; i < 20; ++i) web.update(0.01f);
  EXPECT_FALSE(web.show_intro(session));
}

TEST_F(ClearingTest, RecordsKeepTheCountsAndTheRecountFollowsTheBoard) {
  auto& level = covered<ClearWebLevel>("web", kCoverWeb, 3);
  // One copy is in the air when the game is saved: it is never counted, the board tells.
  level.on_combination(manager(), {{0, 0}});
  // The level's record ends with two 32-bit fields, remaining and total, followed by the
  // generator's bytes. Remaining is 3 because the copy in the air is not counted.
  const std::string bytes = player_file_bytes([&](vorna::io::OStream& out) { level.write(out); });
  stream_test::MemoryOut generator;
  level.generator().write(generator.stream);
  EXPECT_EQ(bytes.substr(bytes.size() - 8 - generator.bytes().size()),
            stream_test::Bytes().i32(3).i32(level.total()).str() + generator.bytes());
  GameState other("adventure");
  auto read = Level::create(other, "web", 0);
  // Read back with the saved-data mask after the header, the record is used up exactly.
  stream_test::MemoryIn in(bytes, vorna::io::Stream::kSavedDataMask);
  in.stream.read_header();
  read->read(in.stream);
  EXPECT_EQ(in.stream.remaining(), 0);
  auto& web = dynamic_cast<ClearWebLevel&>(*read);
  EXPECT_EQ(web.total(), level.total());
  // The read record says 3. Making the controls recounts from the board, where (0, 0) is bare,
  // which gives 2.
  EXPECT_EQ(web.remaining(), 3);
  GameControl parent;
  web.create_controls(parent);
  EXPECT_EQ(web.remaining(), 2);
  EXPECT_EQ(web.progress()->removed(), level.total() - 2);
  web.release_controls();
}

TEST_F(ClearingTest, TheFairyRecordKeepsItsFieldsAndTheFairy) {
  auto& level = start<FairyLevel>("fairy", 0);
  level.update(2.0f);
  const std::string bytes = player_file_bytes([&](vorna::io::OStream& out) { level.write(out); });
  stream_test::MemoryOut generator;
  level.generator().write(generator.stream);
  // bewitched left, weed left, weed total, 18.0 seconds; the generator; the fairy: version, her
  // six bound cells in board order (x, y, bind), six bind flags set.
  stream_test::Bytes fairy_record;
  fairy_record.i32(0).i32(6);
  for (const auto& [x, y, bind] :
       {std::array<int, 3>{2, 3, 0}, std::array<int, 3>{5, 3, 1}, std::array<int, 3>{2, 5, 5},
        std::array<int, 3>{5, 5, 2}, std::array<int, 3>{3, 7, 4}, std::array<int, 3>{4, 7, 3}})
    fairy_record.i32(x).i32(y).i32(bind);
  fairy_record.i32(6).raw(std::string(6, '\1'));
  const std::string fields =
      stream_test::Bytes().i32(2).i32(2).i32(2).raw(std::string("\0\0\x90\x41", 4)).str() +
      generator.bytes() + fairy_record.str();
  // The level's fields are the last bytes of the record.
  EXPECT_EQ(bytes.substr(bytes.size() - fields.size()), fields);
  GameState other("adventure");
  auto read = Level::create(other, "fairy", 0);
  stream_test::MemoryIn in(bytes, vorna::io::Stream::kSavedDataMask);
  in.stream.read_header();
  read->read(in.stream);
  // Read back, the record is used up exactly and restores the counts and the 18 s left.
  EXPECT_EQ(in.stream.remaining(), 0);
  auto& fairy = dynamic_cast<FairyLevel&>(*read);
  EXPECT_EQ(fairy.bewitched_left(), 2);
  EXPECT_FLOAT_EQ(fairy.time_left(), 18);
}

}  // namespace

// Saved games: writing, reading, and what a failed write or a damaged file leaves behind.
#include "petalis/session/GameFileSlot.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <boost/make_shared.hpp>

#include "petalis/board/Comb.h"
#include "petalis/board/CombsManager.h"
#include "petalis/board/GameHolder.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "petalis/session/PlayerNotices.h"
#include "support/petalis/board/BoardText.h"
#include "support/petalis/session/GameWorld.h"
#include "support/platform/TempDir.h"
#include "vorna/stream_bytes_fixture.h"

namespace {

using namespace vorna::petalis;
using stream_test::Bytes;
using testing_support::TempDir;
namespace fs = std::filesystem;

class SlotTest : public session_test::SessionTest {
 protected:
  // Each slot in these tests lives in the profiles folder's "0" subfolder, the same folder `slot_`
  // is built over.
  std::string folder() const { return profiles() + "/0"; }
  // The damaged-file test writes "profiles/0/adventure.game" through `dir_` and expects
  // `load("adventure")` to read it here, so this path and that one must agree.
  std::string file() const { return GameFileSlot::path(folder(), "adventure"); }
  // A slot holding an adventure with an open location, some progress and a running level.
  GameFileSlot& played() {
    // `reset` gives the slot a fresh state under the name, so `played()` may be called again, as
    // the board-size loop does, and each call starts over from an empty game.
    slot_.reset("adventure");
    GameState& game = *slot_.state();
    game.open_location("prehistory");
    game.advance_location("prehistory");
    game.set_map_position({12, -3});
    game.stat().add_points(70);
    // EXPECT rather than ASSERT, because a fatal assertion cannot return from a helper that
    // returns a reference.
    EXPECT_TRUE(game.start_level("prehistory", 1));
    return slot_;
  }

  // Built over the same folder that `folder()` names, so slots made in the tests read and write
  // the same files as this one.
  GameFileSlot slot_{profiles() + "/0", nullptr};
};

TEST_F(SlotTest, SavedGameReadsBackAndWritesTheSameBytes) {
  ASSERT_TRUE(played().save());
  // The first save's bytes are kept so that loading and saving again can be checked to reproduce
  // them exactly.
  const std::string bytes = TempDir::read(file());
  GameFileSlot other(folder(), nullptr);
  ASSERT_TRUE(other.exists("adventure"));
  ASSERT_TRUE(other.load("adventure"));
  GameState& game = *other.state();
  EXPECT_TRUE(game.is_location_open("prehistory"));
  EXPECT_EQ(game.location_progress("prehistory"), 1);
  EXPECT_EQ(game.map_position(), (vorna::math::Point2<int>{12, -3}));
  ASSERT_TRUE(game.current_level());
  EXPECT_EQ(game.current_level()->index(), 1);
  EXPECT_EQ(testing_support::board_to_text(game.current_level()->board()),
            testing_support::board_to_text(slot_.state()->current_level()->board()));
  // A loaded game saved unchanged must give the same file, so reading and writing are exact
  // inverses for this state.
  ASSERT_TRUE(other.save());
  EXPECT_EQ(TempDir::read(file()), bytes);
}

TEST_F(SlotTest, CombsReferToTheHolderOfTheirGame) {
  GameState& game = *played().state();
  game.current_level()->combs().add(boost::make_shared<SmallComb>(2, game.holder()));
  ASSERT_EQ(game.current_level()->combs().combs().size(), 1u);
  ASSERT_TRUE(slot_.save());
  const std::string bytes = TempDir::read(file());
  // The holder's class name appears once and before the comb's, so the holder is written once as a
  // shared object and the comb's record refers back to it.
  const std::string holder = "class vorna::petalis::GameHolder";
  const size_t first = bytes.find(holder);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(bytes.find(holder, first + 1), std::string::npos);
  EXPECT_LT(first, bytes.find("class vorna::petalis::SmallComb"));
  GameFileSlot other(folder(), nullptr);
  ASSERT_TRUE(other.load("adventure"));
  GameState& loaded = *other.state();
  const auto& combs = loaded.current_level()->combs().combs();
  ASSERT_EQ(combs.size(), 1u);
  // After loading, the comb points to the loaded game's own holder, and that holder points back to
  // the loaded state.
  EXPECT_EQ(combs[0]->holder(), loaded.holder());
  EXPECT_EQ(combs[0]->holder()->state(), &loaded);
}

TEST_F(SlotTest, GameWithoutLevelGoldenBytes) {
  slot_.reset("adventure");
  GameState& game = *slot_.state();
  // Locations are opened "b" then "a", yet the golden bytes list "a" before "b", so the set of
  // open locations is written in sorted order.
  game.open_location("b");
  game.open_location("a");
  game.advance_location("a");
  game.set_map_position({5, 6});
  game.set_new_bonus();
  game.enable_local_bonus("bomb");
  ASSERT_TRUE(slot_.save());
  // Only "a" was advanced, so only it has a progress entry (1); the map position 5, 6, the
  // new-bonus flag and the one local bonus "bomb" follow, then a level reference with no level.
  const Bytes golden = Bytes()
                           .header()
                           .i32(0)
                           // the holder, the first shared object: its record (int32 0), then
                           // its pointer's count block
                           .head(2)
                           .new_factory("class vorna::petalis::GameHolder")
                           .i32(4)
                           .i32(0)
                           .head(3)
                           .new_factory("long")
                           .i32(4)
                           .i32(0)
                           .text("root")
                           .text("adventure")
                           .text("root/adventure")
                           .i32(2)
                           .text("a")
                           .text("b")
                           // statistics: version, points, gold, totals, max chain, combs,
                           // butterflies, time
                           .i32(0)
                           .i32(0)
                           .i32(0)
                           .i32(0)
                           .i32(0)
                           .i32(0)
                           .i32(0)
                           .i32(0)
                           .i32(0)
                           .i32(0)
                           // the bonus stock: version, no charges, no progress
                           .i32(0)
                           .i32(0)
                           .i32(0)
                           // the bonus registry: version, nothing enabled
                           .i32(0)
                           .i32(0)
                           .i32(1)
                           .text("a")
                           .i32(1)
                           .i32(5)
                           .i32(6)
                           .u8(1)
                           .i32(1)
                           .text("bomb")
                           .i32(0)
                           // the level reference: version, no level
                           .i32(0)
                           .u8(0);
  EXPECT_EQ(TempDir::read(file()), golden.str());
}

TEST_F(SlotTest, NotSavableWritesNothing) {
  played().state()->set_savable(false);
  // A game marked not savable still reports success but creates no file.
  EXPECT_TRUE(slot_.save());
  EXPECT_FALSE(fs::exists(file()));
  slot_.state()->set_savable(true);
  ASSERT_TRUE(slot_.save());
  const std::string before = TempDir::read(file());
  slot_.state()->set_savable(false);
  slot_.state()->advance_location("prehistory");
  // The result is ignored: only the file matters here, which must keep the bytes of the last
  // savable save even though the game has moved on.
  slot_.save();
  EXPECT_EQ(TempDir::read(file()), before);
}

TEST_F(SlotTest, FailedWriteKeepsTheFileAndTheGame) {
  ASSERT_TRUE(played().save());
  const std::string before = TempDir::read(file());
  // A directory where the temporary file would go makes the write fail before the real file is
  // touched.
  fs::create_directories(file() + ".tmp");
  slot_.state()->advance_location("prehistory");
  EXPECT_FALSE(slot_.save());
  // The failed save keeps the slot's state and name, so the player's game is not lost and a later
  // save can succeed.
  EXPECT_TRUE(slot_.has_state());
  EXPECT_EQ(slot_.name(), "adventure");
  EXPECT_EQ(TempDir::read(file()), before);
  fs::remove(file() + ".tmp");
  // With the obstacle gone, the save goes through and writes the advanced location, so the bytes
  // differ.
  EXPECT_TRUE(slot_.save());
  EXPECT_NE(TempDir::read(file()), before);
}

TEST_F(SlotTest, UnreadableFilesAreSetAsideAndGiveNoGame) {
  ASSERT_TRUE(played().save());
  const std::string good = TempDir::read(file());
  const struct {
    const char* why;
    std::string bytes;
  } cases[] = {
      {"truncated in the level record", good.substr(0, good.size() - 40)},
      {"a byte after the game", good + "x"},
      {"not a stream", "hello"},
      {"a level index past the location",
       [&] {
         std::string b = Bytes().header().i32(0).text("root").text("adventure").str();
         b += Bytes().text("root/adventure").i32(0).str();
         // Ten zero int32 fields of the statistics record, as in the golden bytes above.
         b += std::string(40, '\0');  // statistics
         // The `u8(1)` marks a level record present; the location name and level index follow it,
         // here index 9.
         b += Bytes()
                  .i32(0)
                  .i32(0)
                  .i32(0)
                  .u8(0)
                  .i32(0)
                  .i32(0)
                  .i32(0)
                  .u8(1)
                  .text("prehistory")
                  .i32(9)
                  .str();
         return b;
       }()},
      {"an unknown location",
       [&] {
         std::string b = Bytes().header().i32(0).text("root").text("adventure").str();
         b += Bytes().text("root/adventure").i32(0).str();
         b += std::string(40, '\0');
         // Same layout as the previous case, but the level names a location the game does not
         // know.
         b += Bytes()
                  .i32(0)
                  .i32(0)
                  .i32(0)
                  .u8(0)
                  .i32(0)
                  .i32(0)
                  .i32(0)
                  .u8(1)
                  .text("gone")
                  .i32(0)
                  .str();
         return b;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Removing the previous case's set-aside file makes the ".bad" check below see only this
    // case's bytes.
    fs::remove(file() + ".bad");
    dir_.write("profiles/0/adventure.game", c.bytes);
    GameFileSlot slot(folder(), nullptr);
    EXPECT_FALSE(slot.load("adventure"));
    EXPECT_FALSE(slot.has_state());
    // A file that cannot be read is moved aside rather than left in place, so the next load does
    // not meet it again.
    EXPECT_FALSE(fs::exists(file()));
    // The set-aside copy keeps the damaged bytes exactly.
    EXPECT_EQ(TempDir::read(file() + ".bad"), c.bytes);
  }
  GameFileSlot slot(folder(), nullptr);
  // A slot never saved loads nothing.
  EXPECT_FALSE(slot.load("survival"));
}

// The running level's board is played against its shape (6 x 5 here): a saved board of another
// size, from before the level's shape changed or made up, is damage. The save is set aside and
// the player told, instead of a game that fails at its first move and is saved again as it is.
TEST_F(SlotTest, ASavedBoardOfAnotherSizeThanItsShapeIsSetAside) {
  const struct {
    const char* why;
    int width;
    int height;
    bool loads;
  } cases[] = {
      {"wider", 7, 5, false},           {"taller", 6, 6, false},
      {"smaller", 5, 4, false},         {"narrower but as many cells", 5, 6, false},
      {"the shape's size", 6, 5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    fs::remove(file() + ".bad");
    // Notices are cleared per case so that exactly the notices of this load are counted.
    player_notices().reset();
    Board& board = played().state()->current_level()->board();
    ASSERT_EQ(board.width(), 6);
    ASSERT_EQ(board.height(), 5);
    // Resizing only when the size differs keeps the matching case's board as the level made it.
    if (board.width() != c.width || board.height() != c.height) board.resize(c.width, c.height);
    ASSERT_TRUE(slot_.save());
    const std::string saved = TempDir::read(file());
    GameFileSlot other(folder(), nullptr);
    EXPECT_EQ(other.load("adventure"), c.loads);
    const std::vector<PlayerNotice> notes = player_notices().take();
    // A board of the shape's own size loads back the same and tells the player nothing.
    if (c.loads) {
      ASSERT_TRUE(other.state()->current_level());
      EXPECT_EQ(testing_support::board_to_text(other.state()->current_level()->board()),
                testing_support::board_to_text(board));
      EXPECT_TRUE(notes.empty());
      continue;
    }
    EXPECT_FALSE(other.has_state());
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_EQ(TempDir::read(file() + ".bad"), saved);
    // One notice, of the set-aside kind, naming the ".bad" file the save was moved to.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].kind, PlayerNotice::Kind::game_set_aside);
    EXPECT_EQ(notes[0].file, file() + ".bad");
  }
}

TEST_F(SlotTest, RemoveDeletesTheFileClearKeepsIt) {
  ASSERT_TRUE(played().save());
  // `clear` only drops the state in memory; the file stays and loads again.
  slot_.clear();
  EXPECT_FALSE(slot_.has_state());
  EXPECT_TRUE(fs::exists(file()));
  ASSERT_TRUE(slot_.load("adventure"));
  // `remove` deletes the file as well as the state.
  slot_.remove();
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_FALSE(slot_.has_state());
}

}  // namespace

// The level kinds played without being shown: the board plays with no presentation, every step
// of a move completing at once, the level makes no controls, no cell skin and no cell view; a
// board in play can be shown later from where it stands.
#include <gtest/gtest.h>

#include <string>

#include "level_kinds_fixture.h"
#include "petalis/board/BoardManager.h"
#include "petalis/session/BasicLevel.h"
#include "petalis/session/PlayerFile.h"
#include "petalis/view/CellView.h"
#include "support/petalis/LevelBot.h"
#include "support/petalis/session/RunBot.h"
#include "vorna/Random.h"
#include "vorna/stream_bytes_fixture.h"

namespace {

using namespace vorna::petalis;

std::string level_kinds_unseen_game_bytes(const GameState& game) {
  return player_file_bytes([&game](vorna::io::OStream& out) { game.write(out); });
}

class UnseenTest : public session_test::LevelKindsTest {
 protected:
  UnseenTest() {
    // The kinds' file with a gather location of the adventure's own mode.
    std::string text = session_test::kinds_file_text();
    text.insert(text.find("<bot>"), "<gather><l/></gather>\n    ");
    set_levels_xml_path(dir_.write("unseen.xml", text));
  }

  struct Played {
    testing_support::LevelBotOutcome outcome;
    long views = 0;
    std::string bytes;
  };
  // The level played unseen by the bot from the seed, and the game's record after it.
  static Played play(const char* location, int index, unsigned seed) {
    vorna::srand(seed);
    GameState game("adventure");
    EXPECT_TRUE(game.start_level(location, index));
    const long before = cell_views_made();
    Played out;
    out.outcome = testing_support::play_level_unseen(game, 300);
    out.views = cell_views_made() - before;
    const Level& level = *game.current_level();
    EXPECT_FALSE(level.controls_created());
    EXPECT_EQ(level.board_presentation(), nullptr);
    EXPECT_EQ(level.board_manager()->animator(), nullptr);
    EXPECT_EQ(level.board_manager()->screen(), nullptr);
    const auto* basic = dynamic_cast<const BasicLevel*>(&level);
    EXPECT_TRUE(basic && !basic->skin_made()) << "no cell picture was read";
    out.bytes = level_kinds_unseen_game_bytes(game);
    return out;
  }

  // Updates until the board is still; false when it never is.
  static bool settle(GameState& game) {
    for (int i = 0; i < 100; ++i) {
      game.update(testing_support::kBotFrame);
      if (testing_support::board_still(*game.current_level())) return true;
    }
    return false;
  }
};

TEST_F(UnseenTest, EveryKindIsPlayedWithoutAViewTheSameWayForTheSameSeed) {
  struct Case {
    const char* location;
    int index;
    // The ending: "" when the level is won.
    const char* ending;
  };
  const Case cases[] = {
      {"gather", 0, ""},
      {"bot", 0, ""},  // web
      {"bot", 1, ""},  // weed
      {"bot", 2, ""},  // fairy
      {"puzzle", 0, ""},
      {"shoot", 0, "no player for the shooting gallery unseen"},
      {"pairs", 0, "no player for the memory game unseen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.location) + " " + std::to_string(c.index));
    const Played first = play(c.location, c.index, 7);
    EXPECT_EQ(first.views, 0) << "a cell view was made";
    EXPECT_EQ(first.outcome.ending, c.ending);
    EXPECT_EQ(first.outcome.won, *c.ending == 0);
    if (first.outcome.won) {
      EXPECT_GT(first.outcome.moves, 0);
    }
    const Played again = play(c.location, c.index, 7);
    EXPECT_EQ(again.outcome.moves, first.outcome.moves);
    EXPECT_EQ(again.bytes, first.bytes) << "the same seed plays the same game";
  }
}

TEST_F(UnseenTest, ABoardInPlayIsShownFromWhereItStands) {
  vorna::srand(3);
  GameState game("adventure");
  ASSERT_TRUE(game.start_level("bot", 0));
  Level& level = *game.current_level();
  level.start_board();
  level.board_arrive();
  ASSERT_TRUE(settle(game));
  ASSERT_TRUE(testing_support::play_a_run_turn(level));
  ASSERT_TRUE(settle(game));
  EXPECT_GT(level.stat().turns(), 0);

  BoardManager* manager = level.board_manager();
  const std::string before = level_kinds_unseen_game_bytes(game);
  level.create_controls(parent_);
  EXPECT_EQ(level.board_manager(), manager) << "the board plays on";
  EXPECT_EQ(level_kinds_unseen_game_bytes(game), before)
      << "showing the board changes nothing on it";
  ASSERT_NE(level.board_presentation(), nullptr);
  EXPECT_EQ(manager->animator(), level.board_presentation());
  const Board& board = level.board();
  for (int y = 0; y < board.height(); ++y)
    for (int x = 0; x < board.width(); ++x)
      EXPECT_EQ(level.board_presentation()->view().at(x, y).get_cell(), &board.at(x, y));

  // Shown, a move takes its frames.
  ASSERT_TRUE(testing_support::play_a_run_turn(level));
  EXPECT_NE(manager->rotations_in_progress(), 0);
}

}  // namespace

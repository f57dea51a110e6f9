// A game stopped inside a level and continued after the program starts again: the player plays a
// few turns on a fairy level with buyers waiting for bouquets, closes the window, starts the game
// again in the same folders, answers "continue" on the main menu, and finds the level as it was
// (the board, the score, the buyers and their orders, the fairy and her binds, the clock), then
// plays on.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "petalis/board/Comb.h"
#include "petalis/controls/GameControls.h"
#include "petalis/controls/LevelKindControls.h"
#include "petalis/screens/GameScreen.h"
#include "petalis/screens/MainMenuScreen.h"
#include "petalis/screens/MessageScreens.h"
#include "petalis/session/ClearingLevels.h"
#include "petalis/session/GamePaths.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "petalis/view/BouquetsControl.h"
#include "platform/MessageBox.h"
#include "platform/WindowMessages.h"
#include "support/petalis/LevelBot.h"
#include "support/petalis/wholegame/WholeGame.h"

namespace {

using namespace vorna::petalis;
using testing_support::BoardPlayer;
using testing_support::Hands;
using testing_support::Script;
using testing_support::top_as;

// What the player sees of a running fairy level with buyers, written as text so that a
// difference shows where it lies.
struct LevelView {
  std::string level;   // location and index
  int points = 0;      // the level's points so far
  std::string score;   // the game's and the level's statistics
  std::string board;   // every cell: kind, state, cover, counter, flags
  std::string buyers;  // each buyer: look, order (price and kinds), prize
  int orders = 0;      // buyers waiting with an order
  std::string fairy;   // shown or not, the bewitched flowers left, the binds still shown
  float time_left = 0;

  std::string text() const {
    return level + "\nscore " + score + "\nbuyers" + buyers + "\nfairy " + fairy + "\nboard " +
           board;
  }
};

std::string order_text(const boost::shared_ptr<Comb>& order) {
  if (!order) return "none";
  std::string out = std::to_string(order->price());
  for (const CellType kind : order->kinds()) out += "." + std::to_string(int(kind));
  return out;
}

// The view of the running level, or nothing while it has no fairy level with a buyers' panel.
bool look_at(LevelView& out) {
  GameSession* session = GameSession::current();
  auto* level = session ? dynamic_cast<FairyLevel*>(session->current_level()) : nullptr;
  if (!level || !level->bouquets_control()) return false;
  out.level = level->location_name() + " " + std::to_string(level->index());
  const GameStat& game = session->game_state()->stat();
  out.points = level->stat().points();
  out.score = "game " + std::to_string(game.points()) + " " + std::to_string(game.gold()) +
              " level " + std::to_string(out.points) + " " + std::to_string(level->stat().turns()) +
              " " + std::to_string(level->stat().gold());
  std::ostringstream board;
  const Board& cells = level->board();
  for (int y = 0; y < cells.height(); ++y) {
    for (int x = 0; x < cells.width(); ++x) {
      const Cell& cell = cells.at(x, y);
      board << int(cell.kind()) << ':' << cell.state() << ':' << cell.cover() << ':'
            << cell.counter() << ':' << cell.flags() << (x + 1 < cells.width() ? " " : "\n");
    }
  }
  out.board = board.str();
  std::vector<BouquetsControl::BuyerState> buyers;
  level->bouquets_control()->save_buyers(buyers);
  out.buyers.clear();
  out.orders = 0;
  for (const BouquetsControl::BuyerState& buyer : buyers) {
    if (!buyer.look.empty() && buyer.order) ++out.orders;
    out.buyers += " [" + buyer.look + " " + order_text(buyer.order) + " " + buyer.prize + " " +
                  std::to_string(buyer.prize_points) + "]";
  }
  const FairyControl* fairy = level->fairy();
  out.fairy = std::string(fairy && fairy->is_visible() ? "shown" : "hidden") + " left " +
              std::to_string(level->bewitched_left()) + " binds";
  for (const bool shown : level->binds().shown()) out.fairy += shown ? " 1" : " 0";
  out.time_left = level->time_left();
  return true;
}

class WholeGameContinue : public testing_support::WholeGameFixture {};

TEST_F(WholeGameContinue, AGameStoppedInALevelWithBuyersAndTheFairyContinuesAsItWas) {
  software_window();
  clock_speed = 10;

  // The first run: a new player, the fairy level with buyers, a few turns, the window closed
  // once the board is still and a buyer waits with an order.
  LevelView before;
  bool closed = false;
  {
    Script script;
    start_a_new_game(script);
    read_the_story(script);
    start_level_directly(script, "brook", 4);
    std::string ending;
    script.add(
        "a few turns",
        [player = BoardPlayer(6), &ending](App& app) mutable {
          if (!player(app)) return false;
          ending = player.ending;
          return true;
        },
        20000);
    // A buyer who shows a wish takes an order when clicked; the board then comes to rest.
    script.add(
        "a buyer waits with an order",
        [still = 0, updates = 0](App& app) mutable {
          Level* level = GameSession::current()->current_level();
          if (!top_as<GameScreen>(app)) {
            if (++updates % 20 == 0) testing_support::answer_pop_up(app);
            return false;
          }
          BouquetsControl* buyers = level ? level->bouquets_control() : nullptr;
          if (!buyers) return false;
          still = testing_support::board_still(*level) ? still + 1 : 0;
          LevelView now;
          if (look_at(now) && now.orders == 0) {
            for (int i = 0; i < BouquetsControl::kBuyers; ++i) {
              if (buyers->buyer(i).is_waiting_for_order() && ++updates % 20 == 0) {
                Hands(app).click(buyers->buyer(i));
                break;
              }
            }
            return false;
          }
          return still > 100;
        },
        20000);
    // The window closes as a player closes it; what the level shows at each update until the
    // program stops is what must come back.
    script.add("the window closed", [&before, &closed](App& app) {
      if (!closed) platform::post_message(app.mMainWindow.get(), platform::WM_CLOSE);
      closed = true;
      look_at(before);
      return false;
    });
    EXPECT_EQ(play(script), 0);
    EXPECT_EQ(script.failure, "");
    EXPECT_EQ(ending, "out of moves");
    ASSERT_TRUE(closed) << script.progress();
  }
  EXPECT_EQ(before.level, "brook 4");
  EXPECT_GT(before.points, 0) << before.text();
  EXPECT_GT(before.orders, 0) << before.text();
  EXPECT_EQ(before.fairy.substr(0, 5), "shown");

  // The second run in the same folders: Play, "continue", and the level comes back.
  forget_found_paths();
  LevelView after;
  bool continued = false;
  int score_at_end = 0;
  std::string ending;
  {
    Script script;
    testing_support::play_until_asked_to_continue(script);
    script.add("continue the saved game", [updates = 0](App& app) mutable {
      if (top_as<GameScreen>(app)) return true;
      if (auto* question = top_as<NewOrContinueGameScreen>(app); question && ++updates % 50 == 0)
        Hands(app).click(question->continue_button());
      return false;
    });
    // The buyers take their places once the board has come in.
    script.add("the level again", [&after, &continued](App& app) {
      Level* level = GameSession::current() ? GameSession::current()->current_level() : nullptr;
      if (!top_as<GameScreen>(app) || !level || !level->board_control() ||
          !level->board_control()->visible() || level->board_sliding_in())
        return false;
      continued = look_at(after);
      return true;
    });
    script.add(
        "a few turns more",
        [player = BoardPlayer(6), &ending, &score_at_end](App& app) mutable {
          if (!player(app)) return false;
          ending = player.ending;
          if (Level* level = GameSession::current()->current_level())
            score_at_end = level->stat().points();
          return true;
        },
        20000);
    EXPECT_EQ(play(script), 0);
    EXPECT_EQ(script.failure, "");
    EXPECT_TRUE(script.finished()) << script.progress();
  }
  ASSERT_TRUE(continued);
  EXPECT_EQ(after.text(), before.text());
  EXPECT_LE(after.time_left, before.time_left);
  EXPECT_GT(after.time_left, before.time_left - 1);
  // The game goes on from there.
  EXPECT_TRUE(ending == "out of moves" || ending == "won") << ending;
  EXPECT_GT(score_at_end, after.points);
  EXPECT_TRUE(platform::headless_message_box().requests().empty());
}

}  // namespace

#pragma once
// A player for every level kind that can be won, logic only, for tests that prove levels
// winnable: it plays the running level of a game through the board manager and the level's own
// controls, with the frame step the game screen gives, until the level is won, lost or out of
// moves. Run levels (gathering, clearing, the fairy) are played by turns that make runs through
// the cells the goal still wants; puzzles by placing the picture's flowers; the shooting
// gallery by shooting wanted flowers as they fall; the memory game with a perfect memory.
// Survival is never won and is not played.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "petalis/board/Cell.h"
#include "vorna/math/Vector2.h"

namespace vorna::petalis {
class FindPairsLevel;
class FlyFlowersEffectLayer;
class GameControl;
class GameState;
class Level;
class PuzzleLevel;
class ShootFlowersLevel;
struct FindPairsSpot;
}  // namespace vorna::petalis

namespace testing_support {

// The frame step of the bot's game: 50 updates a second, as fine as the board's animations
// need (the game screen's own step is finer; the "+N" floats redraw at every step).
inline constexpr float kBotFrame = 0.02f;

struct LevelBotOutcome {
  bool won = false;
  // Turns, shots or clicks made.
  int moves = 0;
  // Seconds of play.
  float seconds = 0;
  // Why it was not won: "failed" (the level's own failure: the clock or the dead-cell limit),
  // "out of moves", "stuck: ..." (no move the bot knows), "never still" (the board did not
  // settle), "no player for ..." (a kind the bot does not play).
  std::string ending;
};

// Plays the game's current level, freshly started: makes its controls in `parent` and its
// flights in `layer`, brings its board in and plays at most `max_moves` moves; a won level is
// finished (its complete effect runs to the end). Randomness comes from `vorna::rand`.
// Whether nothing moves on the level's board (the flights to the side panels may go on: a
// player does not wait for them).
bool board_still(vorna::petalis::Level& level);
// The turn the player makes next on the still board of a run level, in turning order (each
// cell's flower moves to the next cell of the list); empty when no group can turn. Ties go to
// one draw of `vorna::rand`.
vorna::petalis::CellList choose_turn(vorna::petalis::Level& level);
// The turns that bring the still board of a puzzle to its picture, each in turning order;
// nothing when no turns are found.
std::optional<std::vector<vorna::petalis::CellList>> puzzle_turns(
    vorna::petalis::PuzzleLevel& level);
// Where a player clicks to shoot a wanted flower that falls across the board, in the
// coordinates of the pointer (the falling flowers' own); nothing while no wanted flower can be
// hit there.
std::optional<vorna::math::Point2<int>> choose_shot(vorna::petalis::ShootFlowersLevel& level);
// Whether the memory game takes the next click: no spot is turning and not two are open.
bool pairs_ready(vorna::petalis::FindPairsLevel& level);
// The two spots a player with a perfect memory opens next: the first closed spot and its
// partner; nulls when no closed pair is left.
std::pair<vorna::petalis::FindPairsSpot*, vorna::petalis::FindPairsSpot*> choose_pair(
    vorna::petalis::FindPairsLevel& level);

LevelBotOutcome play_level(vorna::petalis::GameState& game, vorna::petalis::GameControl& parent,
                           vorna::petalis::FlyFlowersEffectLayer& layer, int max_moves);
// Plays the game's current level, freshly started, without showing it: the board plays with
// no presentation (every step of a move completes at once) and the level makes no controls.
// Only what the board alone decides is played: turns on run levels (whose goals count through
// their controls, so they end "out of moves") and puzzles; the shooting gallery and the memory
// game, played through their controls, end "no player for ... unseen". A won level is not
// finished (its complete effect is a control).
LevelBotOutcome play_level_unseen(vorna::petalis::GameState& game, int max_moves);

}  // namespace testing_support

/*
 * Plays the current level of a GameState the way a player would, for tests. play_level sets up the
 * level's controls and visualizers before the board arrives, and play_level_unseen only starts the
 * board. Both hand the level to a Player, which tells the level kinds apart by dynamic_cast and
 * then alternates waiting for a still board with one move, counting moves and simulated seconds.
 * Run levels take the best-scored turn from tried_turns, puzzles follow a plan from placing_turns,
 * the shooting gallery shoots wanted falling flowers and the memory game clicks closed spots of
 * one kind.
 */
#include "support/petalis/LevelBot.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "lark/graphics/Image.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/LevelData.h"
#include "petalis/board/MatchFinder.h"
#include "petalis/controls/GameControls.h"
#include "petalis/controls/GatherEffectController.h"
#include "petalis/effects/ArriveCellForShootController.h"
#include "petalis/findpairs/FindPairsControl.h"
#include "petalis/session/ClearingLevels.h"
#include "petalis/session/FindPairsLevel.h"
#include "petalis/session/GameState.h"
#include "petalis/session/GatherFlowersLevel.h"
#include "petalis/session/Level.h"
#include "petalis/session/PuzzleLevel.h"
#include "petalis/session/ShootFlowersLevel.h"
#include "petalis/session/SurvivalLevel.h"
#include "petalis/view/CellSkin.h"
#include "petalis/view/CellView.h"
#include "support/petalis/session/PuzzleSearch.h"
#include "support/petalis/session/RunBot.h"
#include "vorna/Random.h"

namespace testing_support {

using namespace vorna::petalis;

namespace {

// The cells whose runs bring the goal nearer.
std::function<bool(const Cell&)> wanted_cells(Level& level) {
  // A kind missing from gathered() or still below needed_count() is wanted: with needed 5, a kind
  // gathered 3 times is wanted and one gathered 5 times is not.
  if (auto* gather = dynamic_cast<GatherFlowersLevel*>(&level)) {
    return [gather](const Cell& cell) {
      const auto it = gather->gathered().find(cell.kind());
      return it == gather->gathered().end() || it->second < gather->needed_count();
    };
  }
  if (dynamic_cast<FairyLevel*>(&level)) {
    return [](const Cell& cell) {
      return (cell.flags() & kShapeBewitched) != 0 || cell.cover() == kCoverWeed;
    };
  }
  if (dynamic_cast<ClearWebLevel*>(&level))
    return [](const Cell& cell) { return cell.cover() == kCoverWeb; };
  if (dynamic_cast<ClearWeedLevel*>(&level))
    return [](const Cell& cell) { return cell.cover() == kCoverWeed; };
  // Other levels give an empty function, and choose_turn then scores only the ill flowers taken
  // and the penalties.
  return {};
}

// One turn chosen as a careful player chooses: the turn whose runs take the most wanted
// cells, never one that kills an ill flower it does not take away (an ill flower dies at its
// next turn), and rather not one that makes a flower fall ill; a turn without a run only
// when none makes one. Ties go to one draw of `vorna::rand`. Empty when no group can turn.
CellList choose_turn(Level& level, const std::function<bool(const Cell&)>& wanted) {
  struct Choice {
    CellList cells;
    int score = 0;
  };
  // best holds every turn tied with the best choice so far, so the final draw picks among equals
  // only.
  std::vector<Choice> best;
  int best_score = 0;
  bool best_runs = false;
  bool any = false;
  for (const TriedTurn& turn : tried_turns(level)) {
    const CellList& cells = turn.cells;
    const Board& copy = turn.board;
    const bool makes_runs = turn.makes_runs;
    CellSet taken;
    // The union of all runs, so a cell in two crossing runs scores once.
    for (const CellSet& run : turn.runs) taken.insert(run.begin(), run.end());
    int score = 0;
    // Each taken cell scores 10 when wanted and 20 when ill, so a wanted ill flower is worth 30.
    for (const CellIndex& p : taken) {
      if (wanted && wanted(copy.at(p.x, p.y))) score += 10;
      if (copy.at(p.x, p.y).state() == kStateIll) score += 20;
    }
    // Using index i + 1 modulo the size visits each place of the turned group exactly once. Places
    // left untaken cost 1000 when their flower is ill and 5 when a normal flower's counter will
    // reach turns_to_ill.
    for (size_t i = 0; i < cells.size(); ++i) {
      const CellIndex& to = cells[(i + 1) % cells.size()];
      if (taken.count(to) != 0) continue;
      const Cell& cell = copy.at(to.x, to.y);
      if (cell.state() == kStateIll) score -= 1000;
      if (cell.state() == kStateNormal && cell.counter() + 1 >= level.turns_to_ill()) score -= 5;
    }
    // A turn that makes runs always beats one that does not, whatever the scores; otherwise the
    // higher score wins. A new leader clears the ties: a no-run turn scoring 20 is replaced by a
    // later run-making turn scoring -5.
    if (!any || (makes_runs != best_runs ? makes_runs : score > best_score)) {
      best.clear();
      best_score = score;
      best_runs = makes_runs;
      any = true;
    }
    if (makes_runs == best_runs && score == best_score) best.push_back({cells, score});
  }
  if (best.empty()) return {};
  // One draw of vorna::rand modulo the tie count, so a seeded stream repeats the same game.
  return best[size_t(vorna::rand()) % best.size()].cells;
}

// The longest wait for a still board, and for the complete effect: a minute of play.
constexpr int kMaxWaitFrames = 6000;

// Captures the level current at construction. A null parent means the level is played unseen, and
// the kinds that need controls then end at once.
class Player {
 public:
  // Without a parent the level is played unseen.
  Player(GameState& game, GameControl* parent, int max_moves)
      : game_(game), level_(*game.current_level()), parent_(parent), max_moves_(max_moves) {}

  // Every outcome carries the moves and seconds used. A seen win must also end its complete
  // effect, or it becomes a loss.
  LevelBotOutcome play() {
    LevelBotOutcome out = play_kind();
    out.moves = moves_;
    out.seconds = seconds_;
    if (out.won && parent_ && !finish()) {
      out.won = false;
      out.ending = "the complete effect never ends";
    }
    return out;
  }

 private:
  static LevelBotOutcome ending(const std::string& why) {
    LevelBotOutcome out;
    out.ending = why;
    return out;
  }
  static LevelBotOutcome won() {
    LevelBotOutcome out;
    out.won = true;
    return out;
  }

  // seconds_ grows by the same kBotFrame given to the game, so it measures simulated time, not
  // real time.
  void frame() {
    game_.update(kBotFrame);
    seconds_ += kBotFrame;
  }
  // Whether nothing moves on the board (the flights to the side panels may go on: a player
  // does not wait for them).
  bool still() { return board_still(level_); }
  // What still moves on the board.
  std::string busy() const {
    // Each busy reason is appended with a leading space, and substr(1) drops the first one.
    const BoardManager& m = *level_.board_manager();
    std::string out;
    if (level_.board_sliding_in()) out += " sliding in";
    if (!m.is_settled()) out += " not settled";
    if (m.falls_in_progress() != 0) out += " falls " + std::to_string(m.falls_in_progress());
    if (m.removals_in_progress() != 0)
      out += " removals " + std::to_string(m.removals_in_progress());
    if (m.arrivals_in_progress() != 0)
      out += " arrivals " + std::to_string(m.arrivals_in_progress());
    if (m.rotations_in_progress() != 0)
      out += " rotations " + std::to_string(m.rotations_in_progress());
    if (auto* gather = dynamic_cast<GatherFlowersLevel*>(&level_))
      if (!gather->gathering().empty())
        out += " gathering " + std::to_string(gather->gathering().size());
    return out.empty() ? "nothing" : out.substr(1);
  }
  // Frames until the board is still (false when it never is) or the level has failed.
  bool settle() {
    for (int i = 0; i < kMaxWaitFrames; ++i) {
      // A failed level counts as settled, so the caller reports the failure instead of waiting out
      // kMaxWaitFrames.
      if (level_.is_failed()) return true;
      if (still()) return true;
      frame();
    }
    return false;
  }
  // Runs the complete effect of a won level until its callback comes.
  bool finish() {
    // Success needs exactly one callback call: none within the wait, or a second call, both fail.
    int done = 0;
    level_.finish(
        *parent_, [&done] { ++done; }, false);
    for (int i = 0; i < kMaxWaitFrames && done == 0; ++i) frame();
    return done == 1;
  }
  LevelBotOutcome play_kind() {
    if (dynamic_cast<SurvivalLevel*>(&level_)) return ending("no player for survival");
    if (auto* puzzle = dynamic_cast<PuzzleLevel*>(&level_)) return play_puzzle(*puzzle);
    if (auto* shoot = dynamic_cast<ShootFlowersLevel*>(&level_))
      return parent_ ? play_shooting(*shoot) : ending("no player for the shooting gallery unseen");
    if (auto* pairs = dynamic_cast<FindPairsLevel*>(&level_))
      return parent_ ? play_pairs(*pairs) : ending("no player for the memory game unseen");
    return play_runs(wanted_cells(level_));
  }

  // The goal is checked before failure, so a level both won and failed counts as won. The move
  // limit is checked only after both.
  LevelBotOutcome play_runs(const std::function<bool(const Cell&)>& wanted) {
    while (true) {
      if (!settle()) return ending("never still: " + busy());
      if (level_.is_goal_reached()) return won();
      if (level_.is_failed())
        return ending("failed with " + std::to_string(level_.dead_count()) + " dead flowers");
      if (moves_ >= max_moves_) return ending("out of moves");
      const CellList turn = choose_turn(level_, wanted);
      if (turn.empty()) return ending("stuck: no group can turn");
      level_.board_manager()->rotate_cells(turn);
      ++moves_;
    }
  }

  // The plan is computed once from the first still board. After each turn the bot waits and checks
  // the goal, so the plan may end early.
  LevelBotOutcome play_puzzle(PuzzleLevel& level) {
    if (!settle()) return ending("never still");
    if (level.is_goal_reached()) return won();
    const std::optional<std::vector<CellList>> plan = puzzle_turns(level);
    if (!plan) return ending("stuck: no turns reach the picture");
    for (const CellList& cells : *plan) {
      if (moves_ >= max_moves_) return ending("out of moves");
      level.board_manager()->rotate_cells(cells);
      ++moves_;
      if (!settle()) return ending("never still");
      if (level.is_goal_reached()) return won();
    }
    return ending("stuck: the picture is not reached after the planned turns");
  }

  // No settle here: a frame runs on every pass, and a shot is tried on frames 0, 20, 40 and so on.
  // A win also needs no flower left in flight.
  LevelBotOutcome play_shooting(ShootFlowersLevel& level) {
    if (!level.board_control()->get_arrival_controller())
      return ending("stuck: no falling flowers");
    // A player aims and clicks about five times a second.
    constexpr int kFramesPerShot = 20;
    for (int f = 0;; ++f) {
      if (level.is_goal_reached() && level.in_flight().empty()) return won();
      if (level.is_failed()) return ending("failed");
      if (f % kFramesPerShot == 0) {
        if (moves_ >= max_moves_) return ending("out of moves");
        if (const std::optional<vorna::math::Point2<int>> aim = choose_shot(level)) {
          level.board_control()->shoot(*aim);
          ++moves_;
        }
      }
      // The clock of the level ends it; this only guards a clock that never runs.
      if (seconds_ > 3600) return ending("never still");
      frame();
    }
  }

  // Each click waits until pairs_ready first, and the pair's outcome is awaited before the goal is
  // checked again.
  LevelBotOutcome play_pairs(FindPairsLevel& level) {
    auto wait = [this, &level] {
      for (int i = 0; i < kMaxWaitFrames; ++i) {
        if (pairs_ready(level)) return true;
        frame();
      }
      return false;
    };
    if (!settle()) return ending("never still");
    while (!level.is_goal_reached()) {
      if (moves_ >= max_moves_) return ending("out of moves");
      const auto [first, second] = choose_pair(level);
      if (!first || !second) return ending("stuck: no closed pair left");
      for (FindPairsSpot* spot : {first, second}) {
        if (!wait()) return ending("never still");
        level.game().click(spot);
        ++moves_;
      }
      if (!wait()) return ending("never still");
    }
    return won();
  }

  GameState& game_;
  Level& level_;
  GameControl* parent_;
  int max_moves_;
  int moves_ = 0;
  float seconds_ = 0;
};

}  // namespace

// Any sliding board, unsettled manager or running fall, removal, arrival or rotation means the
// board is not still. On a gather level, flowers still being gathered do too.
bool board_still(Level& level) {
  const BoardManager& m = *level.board_manager();
  if (level.board_sliding_in() || !m.is_settled() || m.falls_in_progress() != 0 ||
      m.removals_in_progress() != 0 || m.arrivals_in_progress() != 0 ||
      m.rotations_in_progress() != 0)
    return false;
  // Unseen, the steps of a move are over as it is made, but its runs are searched at the next
  // update.
  if (!m.animator() && !level.board_manager()->finder().empty()) return false;
  if (auto* gather = dynamic_cast<GatherFlowersLevel*>(&level)) return gather->gathering().empty();
  return true;
}

CellList choose_turn(Level& level) { return choose_turn(level, wanted_cells(level)); }

// wanted lists the places row by row: -1 for holes and for places past the picture, otherwise the
// picture's value minus one. On a board 4 wide, place (1, 2) reads picture[9].
std::optional<std::vector<CellList>> puzzle_turns(PuzzleLevel& level) {
  const std::vector<CellList> groups = turnable_groups(level);
  std::vector<int> wanted;
  const std::vector<int>& picture = level.description().puzzle_map.cells;
  const Board& board = level.board();
  for (int y = 0; y < board.height(); ++y) {
    for (int x = 0; x < board.width(); ++x) {
      const size_t i = size_t(y * board.width() + x);
      wanted.push_back(board.at(x, y).is_hole() || i >= picture.size() ? -1 : picture[i] - 1);
    }
  }
  const std::optional<std::vector<PuzzleTurn>> plan = placing_turns(board, wanted, groups);
  if (!plan) return std::nullopt;
  std::vector<CellList> out;
  for (const PuzzleTurn& turn : *plan) {
    CellList cells = groups[turn.group];
    // Reversing a group's cell list turns it the other way, which gives the counter-clockwise
    // turn.
    if (!turn.clockwise) std::reverse(cells.begin(), cells.end());
    out.push_back(std::move(cells));
  }
  return out;
}

std::optional<vorna::math::Point2<int>> choose_shot(ShootFlowersLevel& level) {
  ArriveCellForShootController* arrival =
      level.board_control() ? level.board_control()->get_arrival_controller() : nullptr;
  if (!arrival) return std::nullopt;
  // Without an image, a flower's size is taken from the cell skin's dimensions.
  const vorna::math::Dimensions2<int> cell = level.cell_skin().get_cell_dimensions();
  for (const ArriveCellForShootController::FallingFlower& flower : arrival->flowers()) {
    if (flower.fall->is_done() || flower.fall->is_leaving()) continue;
    if (!level.wants_kind(flower.cell->kind())) continue;
    const Lark::Image* image = flower.view->get_image();
    const int w = image ? image->GetWidth() : cell.width;
    const int h = image ? image->GetHeight() : cell.height;
    // Aims at the centre of the view: a view at (100, 40) with a 48 x 48 image gives (124, 64).
    const vorna::math::Point2<int> aim{flower.view->get_x() + w / 2, flower.view->get_y() + h / 2};
    // The shot is taken only when find_at at the aim returns this very flower, not another one
    // lying over it.
    if (arrival->find_at(aim) == &flower) return aim;
  }
  return std::nullopt;
}

// Not ready while any turn animation of the control runs. Once they are done, ready means at most
// one spot is picked.
bool pairs_ready(FindPairsLevel& level) {
  if (level.control()) {
    for (const auto& turn : level.control()->turns())
      if (turn) return false;
  }
  return level.game().first() == nullptr || level.game().second() == nullptr;
}

// Only pairs with the first closed spot in grid order: the result is the first later closed spot
// of the same kind, or two nulls.
std::pair<FindPairsSpot*, FindPairsSpot*> choose_pair(FindPairsLevel& level) {
  FindPairsSpot* first = nullptr;
  for (const FindPairsSpotPtr& spot : level.grid().spots()) {
    if (spot->state != FindPairsSpot::kClosed) continue;
    if (!first)
      first = spot.get();
    else if (spot->kind == first->kind)
      return {first, spot.get()};
  }
  return {nullptr, nullptr};
}

LevelBotOutcome play_level(GameState& game, GameControl& parent, FlyFlowersEffectLayer& layer,
                           int max_moves) {
  Level& level = *game.current_level();
  // Controls, visualizers and then the board's arrival, all done before the Player is created.
  level.create_controls(parent);
  level.create_visualizers(layer);
  level.board_arrive();
  return Player(game, &parent, max_moves).play();
}

LevelBotOutcome play_level_unseen(GameState& game, int max_moves) {
  Level& level = *game.current_level();
  // Unseen, start_board takes the place of the controls and visualizers before the board arrives.
  level.start_board();
  level.board_arrive();
  return Player(game, nullptr, max_moves).play();
}

}  // namespace testing_support

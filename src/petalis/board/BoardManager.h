#pragma once
// The board of a running level in motion. A rotation moves the selected cells; the runs
// through the changed places are then submitted through the game events and removed, cells
// fall into the gaps, new cells arrive at the top and the entry places, and the search repeats
// until nothing moves: then the board is settled.
//
// Every step is started through the board's animator (BoardAnimator), whose completion
// continues the cascade: the level's board presentation runs each as a one-shot controller in
// the level's controller list; the level updates its controller list and then the board
// manager, once per frame, so the runs made by a completion are found in the same frame.
// Without an animator every step completes at once, in the order the steps were started, right
// after the step or the call that started it.
//
// The board manager talks to its level only through BoardHost and to the screen only through
// its animator: it includes nothing of the levels, the views or the screens.
//
// Removal kinds: 0 fade out (runs), 1 gathered (every cell the level counts as gathered,
// whatever kind was asked), 2 at once.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "petalis/board/BoardAnimator.h"
#include "petalis/board/Cell.h"
#include "petalis/board/CellLocks.h"
#include "petalis/board/CombPlace.h"
#include "petalis/board/MatchFinder.h"
#include "petalis/board/NoMoreConnectChecker.h"
#include "vorna/math/Vector2.h"

namespace Lark {
class Image;
}

namespace vorna::petalis {

class BoardHost;
class BoardManager;
class BoardScreen;
class CellGenerator;
class CellPictures;

// Lets the cells fall into the empty places and new cells arrive.
class BoardGravity {
 public:
  explicit BoardGravity(BoardManager& manager) : manager_(&manager) {}

  // Every idle empty place from the bottom row up, right to left, pulls a cell from above;
  // then the idle empty places of row 0, right to left, get new cells.
  void run();
  // Fills the empty place from its upper neighbour in the same column, else from the other
  // upper neighbour, and goes on with the place the cell fell from.
  void pull_into(int x, int y);

 private:
  BoardManager* manager_;
};

// Puts a newly generated plain cell into the place, re-rolled (the whole cell) while a run
// passes through the place among the idle places, at most 20 times.
void make_arrival_cell(int x, int y, Board& board, const CellLocks& places,
                       CellGenerator& generator);

// The middle of the rectangle that holds the pictures of the cells, on screen.
math::Point2<int> cells_centre(BoardManager& manager, const CellList& cells);

class BoardManager {
 public:
  // The board of the level; no animator until one is set.
  explicit BoardManager(BoardHost& host);
  ~BoardManager();
  BoardManager(const BoardManager&) = delete;
  BoardManager& operator=(const BoardManager&) = delete;

  // Makes every place pending and runs gravity once.
  void start();
  // The animator the steps of a move are started through (not owned); none: every step
  // completes at once.
  void set_animator(BoardAnimator* animator) { animator_ = animator; }
  BoardAnimator* animator() const { return animator_; }
  // What the board shows besides its moves (not owned); none: nothing is shown.
  void set_screen(BoardScreen* screen) { screen_ = screen; }
  BoardScreen* screen() const { return screen_; }
  // Submits the runs through the pending places, then fires board_settled when the board has
  // just turned idle (without an animator: and no changed place waits for the search).
  void update();

  // Starts a rotation of the cells along the list: each cell's content moves one step forward
  // and the last wraps to the first.
  void rotate_cells(const CellList& cells);
  // Starts the removal of one cell; refused silently when the rules refuse it. A cell that
  // carries a player bonus the game knows sends its icon to the bonus's button, when the level
  // shows one; its arrival adds a piece to the player's stock.
  void remove_cell(int x, int y, int kind);
  // Starts one fall; false when the rules refuse it.
  bool fall_cell(const CellIndex& from, const CellIndex& to);
  // Starts one arrival; refused silently when the rules refuse it or the limit is spent.
  void arrive_cell(int x, int y);
  // 0: no limit. Otherwise every arrival attempt counts it down; the attempt that brings it to
  // 0 and every later one are refused.
  void set_arrival_limit(int n) { arrival_limit_ = n; }
  int arrival_limit() const { return arrival_limit_; }
  // The local bonuses carried by cells of the combinations found in a pass (submitted or not)
  // strike the board, in this order: a lightning bolt clears the flowers of its row (once per
  // row), a bomb every flower of its kind, a sota its six neighbours whatever they hold. The
  // places of the found combinations, the comb cells and the places that start empty are
  // spared. A struck place scores 5 (the sota: 10; 1 where the level scores the minimum), is
  // told to the level alone as a one-cell combination, and is removed when the rules let it.
  void apply_lightning_bolt(const CellSet& comb_cells, const CellSets& combinations);
  void apply_bomb(const CellSet& comb_cells, const CellSets& combinations);
  void apply_sota(const CellSet& comb_cells, const CellSets& combinations);
  // Floats the text named `what` (a local bonus's name) up from the cell's centre on the
  // board's screen; every name is kept in announced().
  void float_text(const std::string& what, const CellIndex& position);
  // Floats the picture up from the cell's centre on the board's screen, with no target; `what`
  // names it in announced().
  void float_image(const std::string& what, const boost::shared_ptr<Lark::Image>& image,
                   const CellIndex& position);
  // True while something the moves brought about still plays on the board's screen.
  bool submit_effects_running() const;
  // Lands every bonus icon still in flight: its button is charged now. The level calls it before
  // it saves; the screen's end does it too, so each flight charges exactly once.
  void complete_bonus_flights();
  // The cell's centre on screen, as the board's screen shows it ((0, 0) without one).
  math::Point2<int> cell_centre(const CellIndex& position) const;
  // The texts floated so far: what they showed and the cell they rose from.
  const std::vector<std::pair<std::string, CellIndex>>& announced() const { return announced_; }

  // Floats "+points" at the cell; points for one place within a frame are summed.
  void add_float_points(int points, const CellIndex& position);
  // Floats "+points" up from a screen point that is no cell (a find-pairs spot's centre), at
  // once, never summed with another, in a random direction within 45 degrees of straight up.
  void float_points_at(int points, const math::Point2<int>& point);
  // Copies the cell into the place and moves its view there with a fresh image.
  void place_cell(int x, int y, const Cell& cell);
  // The cell at the place changed (its kind, state or cover): the animator shows it anew.
  void cell_changed(const CellIndex& position);

  BoardHost& host() const { return *host_; }
  Board& board() const;
  // The busy places of the board: what the rules, the run finder and the combs look at.
  CellLocks& places() { return locks_; }
  const CellLocks& places() const { return locks_; }
  // Where the cells stand on screen (the level's cell pictures).
  const CellPictures& pictures() const;
  MatchFinder& finder() { return finder_; }
  NoMoreConnectChecker& move_checker() { return move_checker_; }
  BoardGravity& gravity() { return gravity_; }

  int chain_count() const { return chain_; }
  int falls_in_progress() const { return falls_; }
  int removals_in_progress() const { return removals_; }
  int arrivals_in_progress() const { return arrivals_; }
  int rotations_in_progress() const { return rotating_; }
  bool is_settled() const { return settled_; }

 private:
  void rotation_done(const CellList& cells);
  void removal_done(const CellIndex& position);
  void fall_done(const CellIndex& from, const CellIndex& to);
  void arrival_done(const CellIndex& position);
  void submit_combinations();
  void submit_combs(CellSet& comb_cells);
  void send_bonus_icon(const CellIndex& position);
  bool is_entry(const CellIndex& position) const;
  bool is_protected(const CellIndex& position, const CellSet& comb_cells,
                    const CellSets& combinations) const;
  void strike(const CellIndex& position, int points);
  // The bodies of the public steps; the public ones complete the steps queued meanwhile when
  // they are the outermost call.
  void do_rotate_cells(const CellList& cells);
  void do_remove_cell(int x, int y, int kind);
  bool do_fall_cell(const CellIndex& from, const CellIndex& to);
  void do_arrive_cell(int x, int y);
  void begin_steps() { ++step_depth_; }
  void end_steps();
  // Starts a step through the animator, or queues its completion when there is none.
  void start_step(const std::function<void(BoardAnimator&, BoardAnimator::Done)>& start,
                  BoardAnimator::Done done);

  BoardHost* host_;
  CellLocks locks_;
  BoardAnimator* animator_ = nullptr;
  BoardScreen* screen_ = nullptr;
  std::deque<BoardAnimator::Done> completions_;
  int step_depth_ = 0;
  BoardGravity gravity_;
  MatchFinder finder_;
  std::vector<std::pair<std::string, CellIndex>> announced_;
  NoMoreConnectChecker move_checker_;
  std::vector<CombPlace> comb_places_;
  int chain_ = 0;
  int falls_ = 0;
  int removals_ = 0;
  int arrivals_ = 0;
  int rotating_ = 0;
  bool settled_ = true;
  int arrival_limit_ = 0;
};

}  // namespace vorna::petalis

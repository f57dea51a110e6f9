/*
 * Runs the moves on a level's board: a rotation, the runs and combs it brings, their removals, and
 * the falls and arrivals that refill the board. Each step locks its places, raises its counter and
 * is started through the animator, or has its completion queued when there is none. Its completion
 * unlocks the places, changes the cells, runs gravity and hands the changed places to the match
 * finder. update submits what the finder found and reports the board settled once every step
 * counter is zero. Completions queued inside begin_steps/end_steps pairs wait for the outermost
 * end_steps, which runs them in order.
 */
#include "petalis/board/BoardManager.h"

#include <algorithm>
#include <set>

#include "petalis/board/BoardHost.h"
#include "petalis/board/BoardScreen.h"
#include "petalis/board/BoardShape.h"
#include "petalis/board/Bonus.h"
#include "petalis/board/BonusRegistry.h"
#include "petalis/board/CellGenerator.h"
#include "petalis/board/CellPictures.h"
#include "petalis/board/CellRules.h"
#include "petalis/board/CombsManager.h"
#include "petalis/board/GameSound.h"

namespace vorna::petalis {

namespace {
constexpr int kBoardManagerMaxRerolls = 20;
const char* const kBombParticles = "data/particles/bomb_bonus.psi";
const char* const kSotaParticles = "data/particles/sota_bonus.psi";
}  // namespace

Board& board_of(BoardManager& manager) { return manager.board(); }

math::Point2<int> cells_centre(BoardManager& manager, const CellList& cells) {
  return cells_centre(manager.pictures(), cells);
}

// ---- gravity ----

void BoardGravity::run() {
  // Scans from the bottom row up and right to left, pulling a cell into each empty free place; row
  // 0 has nothing above it, so its empty places get new cells instead.
  Board& board = manager_->board();
  const CellLocks& places = manager_->places();
  for (int y = board.height() - 1; y >= 1; --y) {
    for (int x = board.width() - 1; x >= 0; --x) {
      if (!places.is_busy({x, y}) && board.at(x, y).is_empty()) pull_into(x, y);
    }
  }
  for (int x = board.width() - 1; x >= 0; --x) {
    // The height test keeps a board with no rows from reading row 0.
    if (board.height() > 0 && !places.is_busy({x, 0}) && board.at(x, 0).is_empty())
      manager_->arrive_cell(x, 0);
  }
}

void BoardGravity::pull_into(int x, int y) {
  const int width = manager_->board().width();
  // Follows the chain upwards: once a cell falls from `from`, that place is the next one to fill,
  // until row 0 or until no source can fall.
  while (y > 0) {
    const CellIndex to(x, y);
    bool fell = false;
    for (const CellIndex& from : fall_sources(x, y, width)) {
      if (!manager_->fall_cell(from, to)) continue;
      x = from.x;
      --y;
      fell = true;
      break;
    }
    if (!fell) return;
  }
}

void make_arrival_cell(int x, int y, Board& board, const CellLocks& places,
                       CellGenerator& generator) {
  // Unlike place_without_runs, each re-roll generates the whole cell anew, and the run search is
  // also given the locks.
  board.set(x, y, generator.generate());
  for (int i = 0; i < kBoardManagerMaxRerolls; ++i) {
    MatchFinder finder(board);
    finder.add({x, y});
    CellSets runs;
    if (!finder.find(runs, &places)) return;
    board.set(x, y, generator.generate());
  }
}

// ---- the manager ----

BoardManager::BoardManager(BoardHost& host)
    : host_(&host), locks_(host.board()), gravity_(*this), finder_(host.board()) {
  // Added here and removed in the destructor, so the move checker is registered only while the
  // manager exists.
  host_->board_listeners().add(&move_checker_);
}

BoardManager::~BoardManager() { host_->board_listeners().remove(&move_checker_); }

Board& BoardManager::board() const { return host_->board(); }

const CellPictures& BoardManager::pictures() const { return host_->cell_pictures(); }

bool BoardManager::is_entry(const CellIndex& p) const { return host_->cell_mask().test(p.x, p.y); }

void BoardManager::start() {
  // Every place is queued for the first search, so runs on the board at the start are found by the
  // first update.
  for (int y = 0; y < board().height(); ++y) {
    for (int x = 0; x < board().width(); ++x) finder_.add({x, y});
  }
  // Gravity runs inside a step pair, so without an animator the arrivals it starts complete only
  // after the whole scan.
  begin_steps();
  gravity_.run();
  end_steps();
}

void BoardManager::start_step(const std::function<void(BoardAnimator&, BoardAnimator::Done)>& start,
                              BoardAnimator::Done done) {
  // With an animator the completion belongs to it; without one it waits in the queue that
  // end_steps drains.
  if (animator_)
    start(*animator_, std::move(done));
  else
    completions_.push_back(std::move(done));
}

void BoardManager::end_steps() {
  // A nested call only lowers the depth; only the outermost pair drains the queue.
  if (--step_depth_ > 0) return;
  // The completions run as the outermost call; the steps they start queue behind them.
  ++step_depth_;
  // Example: removal_done runs gravity, whose fall_cell queues fall_done, and this loop then runs
  // it in turn.
  while (!completions_.empty()) {
    const BoardAnimator::Done done = std::move(completions_.front());
    completions_.pop_front();
    done();
  }
  --step_depth_;
}

void BoardManager::cell_changed(const CellIndex& p) {
  if (animator_) animator_->cell_changed(p);
}

void BoardManager::update() {
  begin_steps();
  submit_combinations();
  end_steps();
  // The previous value lets board_settled be sent once, on the change to settled, rather than on
  // every settled update.
  const bool was_settled = settled_;
  settled_ = falls_ == 0 && removals_ == 0 && arrivals_ == 0 && rotating_ == 0;
  // Without an animator the completions ran within this update: the places they changed are
  // searched by the next one, and the board is not settled before.
  if (!animator_ && !finder_.empty()) settled_ = false;
  if (settled_ && !was_settled) host_->board_listeners().board_settled(*this);
}

void BoardManager::rotate_cells(const CellList& cells) {
  begin_steps();
  do_rotate_cells(cells);
  end_steps();
}

void BoardManager::do_rotate_cells(const CellList& cells) {
  play_game_sound("/board/rotate");
  host_->count_turn();
  // A turn starts a new chain, so the first combination it brings is counted as chain 1.
  chain_ = 0;
  locks_.lock(cells);
  rotating_ += int(cells.size());
  // The start function runs inside start_step, so capturing `cells` by reference is enough; the
  // completion may run later and keeps its own copy.
  start_step([&cells](BoardAnimator& animator,
                      BoardAnimator::Done done) { animator.rotate(cells, std::move(done)); },
             [this, cells] { rotation_done(cells); });
}

void BoardManager::rotation_done(const CellList& cells) {
  const size_t n = cells.size();
  rotating_ -= int(n);
  if (n > 0) {
    // Each cell moves one place along the list, and the last one, saved first, wraps to the first
    // place. Example: A, B, C become C, A, B. With one cell the loop does nothing and the cell is
    // put back where it was.
    const Cell last = board().at(cells[n - 1]);
    for (size_t k = n - 1; k >= 1; --k) {
      const CellIndex& to = cells[k];
      place_cell(to.x, to.y, Cell(board().at(cells[k - 1])));
    }
    place_cell(cells[0].x, cells[0].y, last);
  }
  // The places are unlocked before the listeners hear of them and before the finder is given them.
  locks_.unlock(cells);
  GameEventsListenerList& listeners = host_->board_listeners();
  for (const CellIndex& p : cells) {
    listeners.cell_moved(*this, p);
    finder_.add(p);
  }
  listeners.turn_done(*this, cells);
}

void BoardManager::submit_combinations() {
  if (finder_.empty()) return;
  CellSet comb_cells;
  submit_combs(comb_cells);
  CellSet run_cells;
  CellSets runs;
  // Combs are taken first, so their cells can no longer let a run submit.
  if (finder_.find(runs, &locks_)) {
    // A run goes when each of its cells may go and none lies in a comb taken now; runs that
    // share cells go as one combination. A run that may not go (one through a landed cell that
    // at once began to fall again) stays, but it does not hold back a run beside it that
    // shares cells with it: merged with it, that run would stand on the board until the
    // player's next move.
    const CellOperationRules& rules = host_->cell_rules();
    CellSets submitted;
    for (const CellSet& run : runs) {
      const bool submits = std::all_of(run.begin(), run.end(), [&](const CellIndex& p) {
        return rules.can_submit(locks_, p) && comb_cells.count(p) == 0;
      });
      if (submits) submitted.insert(run);
    }
    // The submitted runs are merged among themselves, and all found runs are merged too; the local
    // bonuses below look through all of them and spare every one of their cells.
    merge_runs(submitted);
    merge_runs(runs);
    GameEventsListenerList& listeners = host_->board_listeners();
    for (const CellSet& combination : submitted) {
      // Each combination raises the chain, so the second one in a move is counted as chain 2.
      ++chain_;
      host_->count_chain(chain_);
      play_game_sound("/board/chain_submit");
      listeners.combination(*this, combination);
      run_cells.insert(combination.begin(), combination.end());
    }
    apply_lightning_bolt(comb_cells, runs);
    apply_bomb(comb_cells, runs);
    apply_sota(comb_cells, runs);
  }
  // Comb cells go at once and run cells fade.
  for (const CellIndex& p : comb_cells) remove_cell(p.x, p.y, BoardAnimator::kAtOnce);
  for (const CellIndex& p : run_cells) remove_cell(p.x, p.y, BoardAnimator::kFade);
}

void BoardManager::submit_combs(CellSet& comb_cells) {
  // comb_places_ is refilled with the comb places that the locks allow.
  host_->combs().collect_places(locks_, comb_places_);
  if (comb_places_.empty()) return;
  std::vector<const Comb*> submitted;
  GameEventsListenerList& listeners = host_->board_listeners();
  // The listeners may drop the comb from the manager: each record keeps its own.
  const std::vector<CombPlace> places = comb_places_;
  for (const CombPlace& place : places) {
    // A comb can have several places: only the first one that is free of cells taken earlier is
    // submitted, and any place sharing a cell with an earlier submitted one is skipped.
    if (std::find(submitted.begin(), submitted.end(), place.comb.get()) != submitted.end())
      continue;
    if (std::any_of(place.cells.begin(), place.cells.end(),
                    [&comb_cells](const CellIndex& p) { return comb_cells.count(p) != 0; }))
      continue;
    host_->count_comb();
    play_game_sound("/board/comb_submit");
    listeners.comb(*this, place.comb, place);
    comb_cells.insert(place.cells.begin(), place.cells.end());
    submitted.push_back(place.comb.get());
  }
}

void BoardManager::remove_cell(int x, int y, int kind) {
  begin_steps();
  do_remove_cell(x, y, kind);
  end_steps();
}

void BoardManager::do_remove_cell(int x, int y, int kind) {
  const CellIndex p(x, y);
  // A refused removal counts nothing and starts no step.
  if (!host_->cell_rules().can_remove(locks_, p)) return;
  ++removals_;
  locks_.lock(p);
  // The level may turn any removal into a gathered one, whatever kind was asked for.
  if (host_->is_gathered_cell(*this, p)) kind = BoardAnimator::kGathered;
  start_step([&p, kind](BoardAnimator& animator,
                        BoardAnimator::Done done) { animator.remove(p, kind, std::move(done)); },
             [this, p] { removal_done(p); });
  // The cell is still whole here, because it is emptied only in removal_done, so its cover and
  // bonus text can be read.
  const Cell& cell = board().at(p);
  if (cell.cover() == kCoverSnowflake) play_game_sound("/board/dead_snowflake");
  if (cell.cover() == kCoverIce) play_game_sound("/board/dead_ice");
  send_bonus_icon(p);
}

void BoardManager::send_bonus_icon(const CellIndex& p) {
  const std::string& name = board().at(p).text();
  // Cells without text, or with a name the registry does not know, send nothing.
  if (name.empty() || !host_->bonus_registry().has(name)) return;
  const boost::shared_ptr<Bonus> prototype = host_->bonus_registry().prototype(name);
  if (!prototype) return;
  // The stock and the prototype belong to the game, which outlives every flight.
  Bonuses* stock = &host_->bonus_stock();
  std::function<void()> charge = [stock, prototype] { stock->add_charge(*prototype); };
  // Without a screen the charge is added at once; with one it is handed over with the icon.
  if (screen_)
    screen_->send_bonus_icon(p, name, charge);
  else
    charge();
}

void BoardManager::complete_bonus_flights() {
  if (screen_) screen_->complete_bonus_flights();
}

void BoardManager::removal_done(const CellIndex& p) {
  --removals_;
  locks_.unlock(p);
  // The kind is emptied only now, at the end of the removal step.
  board().at(p).set_kind(kEmptyCell);
  cell_changed(p);
  host_->board_listeners().cell_removed(*this, p);
  // An entry place is refilled directly; elsewhere gravity pulls a cell down into the hole.
  if (is_entry(p)) {
    arrive_cell(p.x, p.y);
  } else {
    gravity_.run();
  }
}

bool BoardManager::fall_cell(const CellIndex& from, const CellIndex& to) {
  begin_steps();
  const bool started = do_fall_cell(from, to);
  end_steps();
  return started;
}

bool BoardManager::do_fall_cell(const CellIndex& from, const CellIndex& to) {
  // Returning false lets pull_into try its next source.
  if (!host_->cell_rules().can_fall(locks_, from, to)) return false;
  ++falls_;
  play_game_sound("/board/fall_cell");
  locks_.lock(from);
  // Both ends stay locked, and the source marked falling, until fall_done.
  locks_.set_falling(from, true);
  locks_.lock(to);
  start_step([&from, &to](BoardAnimator& animator,
                          BoardAnimator::Done done) { animator.fall(from, to, std::move(done)); },
             [this, from, to] { fall_done(from, to); });
  return true;
}

void BoardManager::fall_done(const CellIndex& from, const CellIndex& to) {
  --falls_;
  locks_.unlock(from);
  locks_.set_falling(from, false);
  locks_.unlock(to);
  const Cell moved = board().at(from);
  // The cells at the two ends swap places, so the source receives what stood at the target.
  place_cell(from.x, from.y, Cell(board().at(to)));
  place_cell(to.x, to.y, moved);
  // A source at an entry place gets a new cell; gravity then fills the holes left, and the landed
  // cell is searched for runs in the next update.
  if (is_entry(from)) arrive_cell(from.x, from.y);
  gravity_.run();
  finder_.add(to);
}

void BoardManager::arrive_cell(int x, int y) {
  begin_steps();
  do_arrive_cell(x, y);
  end_steps();
}

void BoardManager::do_arrive_cell(int x, int y) {
  const CellIndex p(x, y);
  if (!host_->cell_rules().can_arrive(locks_, p)) return;
  // 0 means no limit. A positive limit counts down, and the arrival that brings it to 0 is
  // refused, as is every later one, since -1 drops to 0 or below again. Example: a limit of 3 lets
  // two cells arrive and refuses the third.
  if (arrival_limit_ != 0) {
    if (--arrival_limit_ <= 0) {
      arrival_limit_ = -1;
      return;
    }
  }
  ++arrivals_;
  play_game_sound("/board/arrive_cell");
  make_arrival_cell(x, y, board(), locks_, host_->cell_generator());
  // The text is set after the run re-rolls, so the new cell carries the level's pick.
  board().at(p).set_text(host_->pick_local_bonus());
  cell_changed(p);
  locks_.lock(p);
  start_step([&p](BoardAnimator& animator,
                  BoardAnimator::Done done) { animator.arrive(p, std::move(done)); },
             [this, p] { arrival_done(p); });
}

void BoardManager::arrival_done(const CellIndex& p) {
  --arrivals_;
  locks_.unlock(p);
  // Gravity runs before the place is searched, so the cell may start falling again before the next
  // update looks at it.
  gravity_.run();
  finder_.add(p);
}

void BoardManager::place_cell(int x, int y, const Cell& cell) {
  board().set(x, y, cell);
  if (animator_) animator_->cell_placed({x, y});
}

bool BoardManager::is_protected(const CellIndex& p, const CellSet& comb_cells,
                                const CellSets& combinations) const {
  // Places that start empty, comb cells and the cells of any found run are never struck by a local
  // bonus.
  if (board().at(p).flags() & kShapeStartsEmpty) return true;
  if (comb_cells.count(p)) return true;
  for (const CellSet& combination : combinations) {
    if (combination.count(p)) return true;
  }
  return false;
}

void BoardManager::strike(const CellIndex& p, int points) {
  // The level may cap a struck cell at 1 point; the points are counted and floated, and the level
  // told, before the removal starts.
  if (host_->scores_minimum(p)) points = 1;
  host_->add_points(points);
  add_float_points(points, p);
  host_->cell_struck(*this, p);
  remove_cell(p.x, p.y, BoardAnimator::kFade);
}

void BoardManager::float_text(const std::string& what, const CellIndex& p) {
  // The announcement is recorded even without a screen.
  announced_.emplace_back(what, p);
  if (screen_) screen_->float_text(what, p);
}

void BoardManager::float_image(const std::string& what, const boost::shared_ptr<Lark::Image>& image,
                               const CellIndex& p) {
  announced_.emplace_back(what, p);
  if (screen_) screen_->float_image(what, image, p);
}

math::Point2<int> BoardManager::cell_centre(const CellIndex& p) const {
  // Without a screen every cell centre is (0, 0).
  return screen_ ? screen_->cell_centre(p) : math::Point2<int>(0, 0);
}

bool BoardManager::submit_effects_running() const { return screen_ && screen_->effects_running(); }

void BoardManager::apply_lightning_bolt(const CellSet& comb_cells, const CellSets& combinations) {
  // Each row is struck once, by the first bolt found in it; later bolts in the same row do
  // nothing.
  std::set<int> struck_rows;
  for (const CellSet& combination : combinations) {
    for (const CellIndex& p : combination) {
      if (struck_rows.count(p.y) || board().at(p).text() != "lightning_bolt") continue;
      float_text("lightning_bolt", p);
      struck_rows.insert(p.y);
      if (screen_) screen_->lightning(p);
      for (int x = 0; x < board().width(); ++x) {
        const CellIndex target(x, p.y);
        // Only flower kinds are struck, each for 5 points before any cap.
        if (!is_protected(target, comb_cells, combinations) &&
            board().at(target).kind() < kFlowerKindCount)
          strike(target, 5);
      }
    }
  }
  if (!struck_rows.empty()) play_game_sound("/board/local_bonus/lightning_bolt");
}

void BoardManager::apply_bomb(const CellSet& comb_cells, const CellSets& combinations) {
  bool fired = false;
  for (const CellSet& combination : combinations) {
    for (const CellIndex& p : combination) {
      if (board().at(p).text() != "bomb") continue;
      fired = true;
      float_text("bomb", p);
      // The kind is read from the bomb's own cell; every unprotected cell of that kind on the
      // whole board is struck for 5, bomb by bomb.
      const CellType kind = board().at(p).kind();
      for (int y = 0; y < board().height(); ++y) {
        for (int x = 0; x < board().width(); ++x) {
          const CellIndex target(x, y);
          if (is_protected(target, comb_cells, combinations) || board().at(target).kind() != kind)
            continue;
          if (screen_) screen_->explosion(target, kBombParticles);
          strike(target, 5);
        }
      }
    }
  }
  // The sound plays once, however many bombs fired.
  if (fired) play_game_sound("/board/local_bonus/bomb");
}

void BoardManager::apply_sota(const CellSet& comb_cells, const CellSets& combinations) {
  bool fired = false;
  CellList neighbours;
  for (const CellSet& combination : combinations) {
    for (const CellIndex& p : combination) {
      if (board().at(p).text() != "sota") continue;
      fired = true;
      float_text("sota", p);
      if (screen_) screen_->explosion(p, kSotaParticles);
      // Every unprotected neighbour is struck for 10 points, whatever its kind.
      hex_neighbours(board(), p, neighbours);
      for (const CellIndex& target : neighbours) {
        if (!is_protected(target, comb_cells, combinations)) strike(target, 10);
      }
    }
  }
  if (fired) play_game_sound("/board/local_bonus/sota");
}

void BoardManager::add_float_points(int points, const CellIndex& position) {
  if (screen_) screen_->float_points(points, position);
}

void BoardManager::float_points_at(int points, const math::Point2<int>& point) {
  if (screen_) screen_->float_points_at(points, point);
}

}  // namespace vorna::petalis

/*
 * Builds a level from the game's level data, choosing the kind by the description's mode, and runs
 * the rules all kinds share. The constructor joins the level and its born ice to the game's
 * listeners, and the event handlers apply the illness rule and note in the moments what the
 * tutorials look back on. The show is made lazily through the installed maker; every screen-facing
 * call forwards to it once controls exist, and otherwise update completes arrivals and finishes
 * itself. write_base and read_base keep one field order.
 */
#include "petalis/session/Level.h"

#include "petalis/board/BoardManager.h"
#include "petalis/board/BuzzCompleteHandler.h"
#include "petalis/board/Comb.h"
#include "petalis/board/CombsManager.h"
#include "petalis/board/GameError.h"
#include "petalis/board/GameSound.h"
#include "petalis/board/LevelData.h"
#include "petalis/session/GameState.h"
#include "petalis/session/GatherFlowersLevel.h"
#include "petalis/session/LevelKinds.h"
#include "petalis/session/SurvivalLevel.h"
#include "vorna/stream_operators.h"
#include "vorna/stream_ptr.h"

namespace vorna::petalis {
namespace {

// Written at the head of every base record; read_base reads the value and ignores it.
constexpr int kLevelVersion = 0;
// The fewest bytes of one buyer's state: version, empty reference, strings, numbers.
constexpr int kBuyerStateMin = 4 + 12 + 4 + 4 + 4 + 4 + 4;

}  // namespace

// An index outside 0 up to the location's level count yields no level; for a location with 5
// levels, index 5 returns null. Modes other than the two named here go to create_other_kind.
std::unique_ptr<Level> Level::create(GameState& game, const std::string& location, int index) {
  LevelData& data = game.level_data();
  if (index < 0 || index >= data.level_count(location)) return nullptr;
  const LevelDescription& description = data.level(location, index);
  if (description.mode == "gather_flowers")
    return std::make_unique<GatherFlowersLevel>(game, description);
  if (description.mode == "survival") return std::make_unique<SurvivalLevel>(game, description);
  return create_other_kind(game, description);
}

// Members are built in declaration order, not list order: born_ice_ and whirl_ are declared after
// the combs and butterflies, so they are built after them. mask_ copies the description's board
// shape, which read_base later checks records against.
Level::Level(GameState& game, const LevelDescription& description)
    : description_(&description),
      game_(&game),
      mask_(description.board),
      location_(description.location),
      index_(description.index),
      turns_to_ill_(description.turns_to_ill),
      dec_turns_(description.dec_turns),
      dead_limit_(description.dead_limit),
      comb_set_(description.comb_set),
      butterflies_(game, description.butterfly),
      combs_(std::make_unique<CombsManager>(game.listeners(), description.combs)),
      born_ice_(std::make_unique<BornIceManager>(*this)),
      // The whirl's paths and stars are the skin's: a level shown takes them with its controls,
      // one played unseen walks straight from the click to the corner.
      whirl_(std::make_unique<Whirl>(*this, WhirlArt{})) {
  // The board gets the shape's size, so a fresh board and the mask match before the kind fills it.
  board_.resize(description.board.width, description.board.height);
  game.listeners().add(this);
  game.listeners().add(born_ice_.get());
}

// Removes the listeners in the reverse of the order the constructor added them.
Level::~Level() {
  // The board manager's listeners and views go before the level's board.
  drop_show();
  board_manager_.reset();
  game_->listeners().remove(born_ice_.get());
  game_->listeners().remove(this);
}

// init_board is the kind's own filling; the born ice sources are set up only after it.
void Level::init() {
  init_board();
  born_ice_->init_sources();
}

// ---------------------------------------------------------------------------------------------
// Game events

void Level::on_cell_moved(BoardManager& board, const CellIndex& position) {
  // The decay counts every moved cell, dead and grass included, because it runs before their
  // check. With dec_turns_ 3 and turns_to_ill_ 5, the third move resets the events to 0 and lowers
  // the threshold to 4; once at 1 it stays 1. A dec_turns_ of 0 turns the decay off.
  if (dec_turns_ != 0 && ++illness_events_ >= dec_turns_) {
    illness_events_ = 0;
    turns_to_ill_ = std::max(1, turns_to_ill_ - 1);
  }
  Cell& cell = board.board().at(position);
  if (cell.state() == kStateDead || cell.kind() == kGrassCell) return;
  cell.inc_counter();
  // The counter is compared after it is raised: with turns_to_ill_ 4, the fourth counted move
  // changes the cell. States other than healthy (0) and ill change nothing.
  if (cell.counter() < turns_to_ill_) return;
  if (cell.state() == 0) {
    play_game_sound("/board/ill");
    cell.set_state(kStateIll);
    board.cell_changed(position);
    // Only the latest ill cell is kept; an earlier one is overwritten.
    moments_.cell_fell_ill = true;
    moments_.ill_cell = position;
  } else if (cell.state() == kStateIll) {
    moments_.cell_died = true;
    ++dead_count_;
    // Uses show_, not show(), so a death never makes the show; an unmade show learns nothing.
    if (show_) show_->dead_added();
    play_game_sound("/board/dead");
    cell.set_state(kStateDead);
    board.cell_changed(position);
  }
}

void Level::on_cell_removed(BoardManager& board, const CellIndex& position) {
  // The state is read before the cell is gone, so only a cell still dead when removed heals a
  // dead.
  if (board_of(board).at(position.x, position.y).state() == kStateDead) dead_cell_healed();
}

void Level::on_butterfly_arrived(BoardManager& /*board*/, const CellIndex& position) {
  moments_.butterfly_arrived = true;
  moments_.butterfly_cell = position;
}

void Level::on_comb(BoardManager& /*board*/, const boost::shared_ptr<Comb>& comb,
                    const CombPlace& place) {
  // The comb leaves the active combs whether or not a buyer's flight shows it, so that a comb
  // delivered while the controls were away is not found on the board again.
  if (show_) show_->comb_taken(comb, place);
  // The moments keep their own reference to the comb, so it stays alive after the combs manager
  // drops it.
  moments_.last_comb_cells = place.cells;
  moments_.last_comb = comb;
  combs_->remove(comb);
}

void Level::start_whirl(const math::Point2<int>& point) { whirl_->start(point); }

void Level::shake_board(BoardManager& board,
                        const boost::shared_ptr<BuzzCompleteHandler>& handler) {
  // show() may make the show here if a maker is installed.
  if (LevelShow* shown = show()) {
    shown->shake_board(board, handler);
    return;
  }
  // Without a show the shake is over at once, row by row.
  const Board& cells = board.board();
  // Holes are skipped, and a null handler makes the loop do nothing.
  for (int y = 0; y < cells.height(); ++y)
    for (int x = 0; x < cells.width(); ++x)
      if (!cells.at(x, y).is_hole() && handler) handler->on_buzz_complete(board, {x, y});
}

void Level::no_move_left() {
  if (LevelShow* shown = show()) shown->no_move_left();
}

void Level::dead_cell_healed() {
  --dead_count_;
  // As with deaths, only a show already made is told.
  if (show_) show_->dead_healed();
}

// ---------------------------------------------------------------------------------------------
// The kind's defaults

bool Level::scores_minimum(const CellIndex& /*position*/) { return true; }

bool Level::is_gathered_cell(BoardManager& /*board*/, const CellIndex& /*position*/) {
  return false;
}

GameEventsListenerList& Level::board_listeners() { return game_->listeners(); }

BonusRegistry& Level::bonus_registry() { return game_->bonus_registry(); }

Bonuses& Level::bonus_stock() { return game_->bonuses(); }

std::string Level::pick_local_bonus() { return game_->local_bonus_generator().pick(); }

void Level::count_turn() { stat_.inc_turns(); }

void Level::count_chain(int chain) { stat_.update_max_avalanche(chain); }

void Level::count_comb() { stat_.inc_combs(); }

void Level::add_points(int points) {
  game_->stat().add_points(points);
  stat_.add_points(points);
}

void Level::cell_struck(BoardManager& board, const CellIndex& position) {
  on_combination(board, CellSet{position});
}

// A kind without a dead limit is never failed. With a limit of 10, a count of 10 fails.
bool Level::is_failed() { return has_dead_limit() && dead_count_ >= dead_limit_; }

void Level::update_mode(float /*dt*/) {}

// ---------------------------------------------------------------------------------------------
// On screen

void Level::start_board() {
  // Returns when any manager exists, so one from make_board_manager is neither started nor
  // attached to the whirl here. The whirl is attached before the manager starts.
  if (board_manager_) return;
  board_manager_ = std::make_unique<BoardManager>(*this);
  whirl_->attach(board_manager_.get());
  board_manager_->start();
}

BoardManager& Level::make_board_manager() {
  // Unlike start_board, this neither starts the manager nor attaches the whirl.
  if (!board_manager_) board_manager_ = std::make_unique<BoardManager>(*this);
  return *board_manager_;
}

void Level::drop_board_manager() { board_manager_.reset(); }

void Level::create_controls(GameControl& parent) {
  if (controls_created_) return;
  LevelShow* shown = show();
  // The error is raised before the flag is set, so a failed call leaves the level without
  // controls.
  if (shown == nullptr) raise_game_error("Level: no maker of shows installed");
  controls_created_ = true;
  shown->create_controls(parent);
}

void Level::board_arrive() {
  // The sound plays whether or not the level is shown.
  play_game_sound("/board/board_arrive");
  if (controls_created_)
    show_->board_arrive();
  else
    arriving_unseen_ = true;
}

void Level::update(float dt) {
  // With controls, the show drives the whole step and nothing below runs.
  if (controls_created_) {
    show_->update(dt);
    return;
  }
  if (completion_) {
    // The callback is moved out and cleared before it runs, so a callback that calls finish again
    // can store a new one without it being wiped.
    const std::function<void()> callback = std::move(completion_);
    completion_ = nullptr;
    callback();
  }
  if (show_) show_->update_unseen(dt);
  if (board_manager_) board_manager_->update();
  whirl_->update(dt);
  update_mode(dt);
  // The flag set by board_arrive holds until this point, so board_sliding_in reports true for
  // exactly one unseen step; it is cleared before listeners hear of the arrival.
  if (arriving_unseen_) {
    // Unseen, the board is in its place at once.
    arriving_unseen_ = false;
    if (board_manager_) game_->listeners().board_arrived(*board_manager_);
  }
}

void Level::finish(GameControl& parent, std::function<void()> callback, bool failed) {
  // The clock stops before the show's effect or the stored callback. Unseen, the callback waits
  // for the next update.
  stop_clock();
  if (controls_created_)
    show_->finish(parent, std::move(callback), failed);
  else
    completion_ = std::move(callback);
}

void Level::leave(std::function<void()> callback) {
  // Without controls the callback is dropped and never run.
  if (controls_created_) show_->leave(std::move(callback));
}

void Level::release_controls() {
  // Only the flag changes here; the show is passed the release and stays.
  if (!controls_created_) return;
  controls_created_ = false;
  show_->release_controls();
}

boost::shared_ptr<Level::ExtraScreen> Level::extra_screen(GameSession& /*session*/) { return {}; }

std::unique_ptr<screens::Screen> Level::show_intro(GameSession& session) {
  return show_ ? show_->show_intro(session) : nullptr;
}

void Level::create_visualizers(FlyFlowersEffectLayer& layer) {
  if (LevelShow* shown = show()) shown->create_visualizers(layer);
}

bool Level::bonus_target(const std::string& name, math::Point2<int>& point) const {
  return show_ && show_->bonus_target(name, point);
}

// ---------------------------------------------------------------------------------------------
// The show

std::unique_ptr<LevelShow> Level::make_show(LevelShows& shows) { return shows.make(*this); }

LevelShow* Level::show() const {
  // show_made_ is set only once a maker exists, so a maker installed later is still used. After
  // that the show is never made again, even if make_show returned null.
  if (!show_made_) {
    LevelShows* shows = LevelShows::installed();
    if (shows == nullptr) return nullptr;
    show_made_ = true;
    // make_show is a non-const virtual, hence the cast from this const accessor.
    show_ = const_cast<Level*>(this)->make_show(*shows);
  }
  return show_.get();
}

void Level::drop_show() {
  // show_made_ stays true, so after this show() returns null rather than making a new show.
  controls_created_ = false;
  show_.reset();
}

ControllerList& Level::controllers() {
  LevelShow* shown = show();
  if (shown == nullptr) raise_game_error("Level: no maker of shows installed");
  return shown->controllers();
}

// These accessors read show_ directly, so none of them makes the show.
BoardPresentation* Level::board_presentation() const {
  return show_ ? show_->board_presentation() : nullptr;
}
BouquetsControl* Level::bouquets_control() const {
  return show_ ? show_->bouquets_control() : nullptr;
}
FlyCombController* Level::fly_comb_controller() const {
  return show_ ? show_->fly_comb_controller() : nullptr;
}
GetGoldEffectController* Level::gold_effect() const {
  return show_ ? show_->gold_effect() : nullptr;
}
LevelBoardControl* Level::board_control() const { return show_ ? show_->board_control() : nullptr; }
BackBoardControl* Level::back_board() const { return show_ ? show_->back_board() : nullptr; }
DeadLimitControl* Level::dead_limit_control() const {
  return show_ ? show_->dead_limit_control() : nullptr;
}
GameStatControl* Level::game_stat_control() const {
  return show_ ? show_->game_stat_control() : nullptr;
}
SelectBonusControl* Level::select_bonus_control() const {
  return show_ ? show_->select_bonus_control() : nullptr;
}
LevelCompleteEffectControl* Level::complete_effect() const {
  return show_ ? show_->complete_effect() : nullptr;
}
bool Level::board_sliding_in() const {
  // Unseen, the answer is the pending arrival flag set by board_arrive.
  return controls_created_ ? show_->board_sliding_in() : arriving_unseen_;
}
bool Level::board_slid_out() const { return show_ && show_->board_slid_out(); }

// ---------------------------------------------------------------------------------------------
// Record

void Level::write_base(io::OStream& out) const {
  // The bonus icons still flying charge their buttons before the stock is saved.
  if (board_manager_) board_manager_->complete_bonus_flights();
  // Every field below must keep the order read_base reads them in.
  out << kLevelVersion;
  board_.write(out);
  combs_->write(out);
  stat_.write(out);
  butterflies_.write(out);
  out << dead_count_ << turns_to_ill_ << illness_events_;
  born_ice_->write(out);
  out << comb_set_;
  whirl_->write(out);
  std::vector<BuyerState> buyers;
  bool follow = false;
  // The show's buyers are used when it has them; otherwise the kept buyers, which follow only when
  // there is at least one.
  if (!show_ || !show_->buyers_to_write(follow, buyers)) {
    buyers = saved_buyers_;
    follow = !buyers.empty();
  }
  out << follow;
  if (!follow) return;
  // The count is written plainly; read_base also accepts the -2 marker before it.
  out << int(buyers.size());
  for (const BuyerState& b : buyers) b.write(out);
}

void Level::read_base(io::IStream& in) {
  int version = 0;
  in >> version;
  board_.read(in);
  // The board is played against its shape's mask: a board of another size (saved before the
  // level's shape changed, or made up) would fail at its first move, so the record is damaged.
  if (in.ok() && (board_.width() != mask_.width() || board_.height() != mask_.height())) {
    fail_record(in, "Level " + std::to_string(index_) + " of '" + location_ + "': a board of " +
                        std::to_string(board_.width()) + " x " + std::to_string(board_.height()) +
                        " for a shape of " + std::to_string(mask_.width()) + " x " +
                        std::to_string(mask_.height()) + ".");
    return;
  }
  combs_->read(in);
  stat_.read(in);
  butterflies_.read(in);
  in >> dead_count_ >> turns_to_ill_ >> illness_events_;
  born_ice_->read(in);
  in >> comb_set_;
  whirl_->read(in);
  // Cleared before the flag is read, so a record without buyers, or one failing among them, leaves
  // no kept buyers.
  saved_buyers_.clear();
  bool buyers = false;
  in >> buyers;
  if (!in.ok() || !buyers) return;
  int count = 0;
  in >> count;
  // A count of -2 means the real count comes next.
  if (in.ok() && count == -2) in >> count;
  if (!in.ok()) return;
  if (count < 0) {
    fail_record(in, "Level: " + std::to_string(count) + " buyers.");
    return;
  }
  // Rejects a count that cannot fit at kBuyerStateMin bytes per state before any state is made.
  if (!in.check_count(count, kBuyerStateMin)) return;
  std::vector<BuyerState> states;
  // States are collected apart and moved in only when all were read.
  for (int i = 0; i < count; ++i) {
    states.emplace_back().read(in);
    if (!in.ok()) return;
  }
  saved_buyers_ = std::move(states);
}

// The kinds override these to put their own version before the base and their fields after it.
void Level::write(io::OStream& out) const { write_base(out); }

void Level::read(io::IStream& in) { read_base(in); }

}  // namespace vorna::petalis

/*
 * Implements the clearing levels, which count covered cells at set-up into total_ and remaining_
 * and then lower remaining_ as covers go. A cover goes through clear_at, which is reached from a
 * submitted combination, a removed cell or a dead cell. Positions cleared by a combination are
 * kept in pending_, so the later removal of the same cell does not clear it a second time. Each
 * kind supplies its own board initer. The fairy kind adds a bewitched count and a countdown that
 * it advances itself. Every reader reads into locals and takes the values only if the stream is
 * still good at the end.
 */
#include "petalis/session/ClearingLevels.h"

#include "petalis/board/BoardIniter.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/GameSound.h"
#include "petalis/board/LevelData.h"
#include "petalis/session/GameState.h"
#include "vorna/stream_operators.h"

namespace vorna::petalis {

ClearingLevel::ClearingLevel(GameState& game, const LevelDescription& description, int cover,
                             const char* id)
    : BasicLevel(game, description), cover_(cover), id_(id) {}

ClearingLevel::~ClearingLevel() { drop_show(); }

std::unique_ptr<LevelShow> ClearingLevel::make_show(LevelShows& shows) { return shows.make(*this); }

void ClearingLevel::update_mode(float dt) {
  if (LevelShow* show = shown()) show->update_mode(dt);
}

ClearingShow* ClearingLevel::kind_show() const { return dynamic_cast<ClearingShow*>(shown()); }

void ClearingLevel::init_board() {
  // The initer must fill the board before the covers are counted.
  run_initer();
  count_covers();
}

// count_on_board is virtual, so for a FairyLevel both counts are bewitched cells rather than
// covers.
void ClearingLevel::count_covers() { total_ = remaining_ = count_on_board(); }

// Counts the cells under this kind's cover; for example, a board with three webbed cells gives 3
// for the web kind.
int ClearingLevel::count_on_board() const {
  int n = 0;
  for (int y = 0; y < board().height(); ++y)
    for (int x = 0; x < board().width(); ++x)
      if (board().at(x, y).cover() == cover_) ++n;
  return n;
}

// True only for cells that are not under the kind's cover.
bool ClearingLevel::scores_minimum(const CellIndex& position) {
  return board().at(position.x, position.y).cover() != cover_;
}

bool ClearingLevel::clear_at(BoardManager& board, const CellIndex& position) {
  Cell& cell = board_of(board).at(position.x, position.y);
  // A cell without the kind's cover is left alone, which makes a second clear of the same cell a
  // no-op.
  if (cell.cover() != cover_) return false;
  // The weed sound plays once for each weed cleared; the web sound is played per combination
  // instead, in ClearWebLevel::on_combination.
  if (cover_ == kCoverWeed) play_game_sound("/board/weed_submit");
  cell.set_cover(kCoverNone);
  ClearingShow* show = kind_show();
  if (show != nullptr && show->fly_cover(position)) return true;
  // Unseen, no icon flies: the cover counts as cleared at once.
  if (!controls_created()) --remaining_;
  return true;
}

void ClearingLevel::on_combination(BoardManager& board, const CellSet& cells) {
  for (const CellIndex& p : cells)
    if (clear_at(board, p)) pending_.insert(p);
}

void ClearingLevel::on_cell_removed(BoardManager& board, const CellIndex& position) {
  Level::on_cell_removed(board, position);
  // A cover its combination cleared already is only forgotten; a covered cell removed some
  // other way (taken by a comb) loses its cover now.
  if (pending_.erase(position) == 0) clear_at(board, position);
}

std::string ClearingLevel::hint_key() const {
  // For example, the id "clear_web" gives "root/tooltips/@clear_web_hint".
  return std::string("root/tooltips/@") + id_ + "_hint";
}

RemoveSpecCellsProgressControl* ClearingLevel::progress() const {
  return kind_show() ? kind_show()->progress() : nullptr;
}
HighlightCoverControl* ClearingLevel::highlight() const {
  return kind_show() ? kind_show()->highlight() : nullptr;
}
StarExplosionControl* ClearingLevel::stars() const {
  return kind_show() ? kind_show()->stars() : nullptr;
}
StarExplosionControl* ClearingLevel::explosion() const {
  return kind_show() ? kind_show()->explosion() : nullptr;
}
GatherEffectController* ClearingLevel::gather_effect() const {
  return kind_show() ? kind_show()->gather_effect() : nullptr;
}
tindra::Tooltip* ClearingLevel::hint() const { return kind_show() ? kind_show()->hint() : nullptr; }
// -1 when the level has no show.
int ClearingLevel::hint_left() const { return kind_show() ? kind_show()->hint_left() : -1; }

void ClearingLevel::write_counts(io::OStream& out) const {
  write_framed(out);
  // Fields are written in the order that read_counts expects: remaining, then total, then the
  // generator's record.
  out << remaining_ << total_;
  generator().write(out);
}

void ClearingLevel::read_counts(io::IStream& in) {
  read_framed(in);
  int remaining = 0, total = 0;
  in >> remaining >> total;
  generator().read(in);
  // Counts are taken only when the framing, both ints and the generator's record all read well.
  if (!in.ok()) return;
  remaining_ = remaining;
  total_ = total;
}

// ---------------------------------------------------------------------------------------------
// Web

ClearWebLevel::ClearWebLevel(GameState& game, const LevelDescription& description)
    : ClearingLevel(game, description, kCoverWeb, "clear_web") {}

void ClearWebLevel::run_initer() { WebBoardIniter(description(), generator()).init(board()); }

void ClearWebLevel::on_combination(BoardManager& board, const CellSet& cells) {
  // Comparing pending's size before and after makes the web sound play once per combination that
  // cleared at least one web, however many webs it cleared.
  const size_t before = pending().size();
  ClearingLevel::on_combination(board, cells);
  if (pending().size() != before) play_game_sound("/board/web_submit");
}

void ClearWebLevel::on_cell_dead(BoardManager& board, const CellIndex& position) {
  // A dying cell loses its web; the false result for an uncovered cell is not needed.
  clear_at(board, position);
}

void ClearWebLevel::write(io::OStream& out) const { write_counts(out); }
void ClearWebLevel::read(io::IStream& in) { read_counts(in); }

// ---------------------------------------------------------------------------------------------
// Weed

ClearWeedLevel::ClearWeedLevel(GameState& game, const LevelDescription& description)
    : ClearingLevel(game, description, kCoverWeed, "clear_weed") {}

void ClearWeedLevel::run_initer() { WeedBoardIniter(description(), generator()).init(board()); }

void ClearWeedLevel::on_cell_dead(BoardManager& board, const CellIndex& position) {
  // Same as the web kind: a dead weed cell loses its weed.
  clear_at(board, position);
}

void ClearWeedLevel::write(io::OStream& out) const { write_counts(out); }
void ClearWeedLevel::read(io::IStream& in) { read_counts(in); }

// ---------------------------------------------------------------------------------------------
// Fairy

FairyLevel::FairyLevel(GameState& game, const LevelDescription& description)
    : ClearingLevel(game, description, kCoverWeed, "clear_weed_fairy"),
      countdown_(description.time) {}

FairyLevel::~FairyLevel() { drop_show(); }

std::unique_ptr<LevelShow> FairyLevel::make_show(LevelShows& shows) { return shows.make(*this); }

void FairyLevel::run_initer() { FairyBoardIniter(description(), generator()).init(board()); }

// Counts the bewitched flag rather than the cover, so total_, and from it bewitched_left_, are the
// number of bewitched cells.
int FairyLevel::count_on_board() const {
  int n = 0;
  for (int y = 0; y < board().height(); ++y)
    for (int x = 0; x < board().width(); ++x)
      if (board().at(x, y).flags() & kShapeBewitched) ++n;
  return n;
}

void FairyLevel::init_board() {
  ClearingLevel::init_board();
  // total_ was just set from FairyLevel::count_on_board, so this is the bewitched count at set-up.
  bewitched_left_ = total_;
}

// Fails on the base level's own failure or once the countdown reaches 0.
bool FairyLevel::is_failed() { return Level::is_failed() || countdown_.is_time_over(); }

void FairyLevel::on_cell_removed(BoardManager& board, const CellIndex& position) {
  // The flag is read before the base handling clears the cell's cover. The count never drops below
  // 0, and the fairy's binds forget the position.
  if (board_of(board).at(position.x, position.y).flags() & kShapeBewitched) {
    if (bewitched_left_ > 0) --bewitched_left_;
    binds_.drop(position);
  }
  ClearingLevel::on_cell_removed(board, position);
}

void FairyLevel::update_mode(float dt) {
  LevelShow* show = shown();
  // Once the last bewitched cell is gone the clock stands still: the win cannot be lost.
  if (bewitched_left_ != 0) {
    countdown_.update(dt);
    // The clock control is only told the time; the countdown stays the level's.
    if (show) show->time_set(countdown_.time());
  }
  if (show) show->update_mode(dt);
}

FairyControl* FairyLevel::fairy() const { return kind_show() ? kind_show()->fairy() : nullptr; }
TimeControl* FairyLevel::clock() const { return kind_show() ? kind_show()->clock() : nullptr; }

void FairyLevel::write(io::OStream& out) const {
  write_framed(out);
  // The order here must match read: bewitched left, remaining, total, time left, then the
  // generator's and the binds' records.
  out << bewitched_left_ << remaining_ << total_ << countdown_.time();
  generator().write(out);
  binds_.write(out);
}

void FairyLevel::read(io::IStream& in) {
  read_framed(in);
  int bewitched = 0, left = 0, total = 0;
  float time = 0;
  in >> bewitched >> left >> total >> time;
  generator().read(in);
  binds_.read(in);
  if (!in.ok()) return;
  bewitched_left_ = bewitched;
  remaining_ = left;
  total_ = total;
  countdown_.set_time(time);
  // Keeps a shown clock in step with the restored time.
  if (LevelShow* show = shown()) show->time_set(time);
}

}  // namespace vorna::petalis

/*
 * Runs a gather-flowers level on top of BasicLevel. gathered_ counts flowers per kind, and
 * gathering_ maps each cell marked for gathering to its kind. on_combination marks cells of wanted
 * kinds, is_gathered_cell tells the board which cells they are, and on_cell_removed unmarks a cell
 * and either counts it at once (no counter) or has the show fly it. A show with a counter decides
 * completion and counts arrivals through count_gathered. scores_minimum gives completed kinds the
 * minimum score, and is_goal_reached checks every kind.
 */
#include "petalis/session/GatherFlowersLevel.h"

#include "petalis/board/BoardIniter.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/GameSound.h"
#include "petalis/board/LevelData.h"
#include "vorna/stream_operators.h"

namespace vorna::petalis {
namespace {

// The fewest bytes of one gathered entry: kind and count.
constexpr int kEntryMin = 8;

}  // namespace

GatherFlowersLevel::GatherFlowersLevel(GameState& game, const LevelDescription& description)
    : BasicLevel(game, description), needed_(description.count) {}

GatherFlowersLevel::~GatherFlowersLevel() { drop_show(); }

std::unique_ptr<LevelShow> GatherFlowersLevel::make_show(LevelShows& shows) {
  return shows.make(*this);
}

// Null both while nothing is shown and when the shown object is not a gather show.
GatherShow* GatherFlowersLevel::kind_show() const { return dynamic_cast<GatherShow*>(shown()); }

bool GatherFlowersLevel::has_counter() const {
  const GatherShow* show = kind_show();
  return show != nullptr && show->has_counter();
}

void GatherFlowersLevel::init_board() {
  SimpleBoardIniter(description(), generator()).init(board());
}

void GatherFlowersLevel::list_kinds() {
  // Listing happens only on an empty map, so counts read from a record are kept as they are.
  if (!gathered_.empty()) return;
  std::vector<int> kinds;
  generator().kinds(kinds);
  for (int kind : kinds) gathered_[kind] = 0;
}

bool GatherFlowersLevel::kind_complete(int kind) const {
  if (has_counter()) return kind_show()->kind_complete(kind);
  const auto it = gathered_.find(kind);
  // A kind missing from the map counts as complete, so its flowers are neither gathered nor scored
  // above the minimum.
  return it == gathered_.end() || it->second >= needed_;
}

void GatherFlowersLevel::on_combination(BoardManager& board, const CellSet& cells) {
  const bool counter = has_counter();
  // With controls but no counter, nothing is ever gathered.
  if (!counter && controls_created()) return;
  if (!counter) list_kinds();
  for (const CellIndex& p : cells) {
    // A cell the board cannot remove now (struck while it falls, arrives or is already on its
    // way out) is never removed as gathered: marked, its place would count the next flower
    // removed there as this kind, and the board would never be still.
    if (!cell_rules().can_remove(board.places(), p)) continue;
    // The kind is read now, while the flower is still on the board.
    const int kind = board_of(board).at(p.x, p.y).kind();
    // emplace keeps the first kind if the place is already marked.
    if (!kind_complete(kind)) gathering_.emplace(p, kind);
  }
}

bool GatherFlowersLevel::is_gathered_cell(BoardManager& /*board*/, const CellIndex& position) {
  return gathering_.count(position) != 0;
}

void GatherFlowersLevel::on_cell_removed(BoardManager& board, const CellIndex& position) {
  // The base level handles the removal first, whether or not the cell was gathered.
  Level::on_cell_removed(board, position);
  const auto it = gathering_.find(position);
  if (it == gathering_.end()) return;
  const int kind = it->second;
  gathering_.erase(it);
  const bool counter = has_counter();
  // Without a counter the flower counts at once, for example moving a kind from 9 to 10 of 10
  // needed.
  if (!counter && !controls_created() && !kind_complete(kind)) {
    play_game_sound("/board/gather_flowers");
    play_game_sound("/board/gather_flowers_detonate");
    ++gathered_[kind];
    return;
  }
  // With a counter the flower flies unless its kind completed meanwhile; it counts only when the
  // show calls count_gathered on arrival.
  if (!counter || kind_show()->kind_complete(kind)) return;
  kind_show()->fly_flower(position, kind);
}

bool GatherFlowersLevel::scores_minimum(const CellIndex& position) {
  // This is the same case in which on_combination gathers nothing, so every cell then scores the
  // minimum.
  if (!has_counter() && controls_created()) return true;
  return kind_complete(board().at(position.x, position.y).kind());
}

bool GatherFlowersLevel::is_goal_reached() {
  if (has_counter()) return kind_show()->counter_complete();
  // Unseen only while the board plays: a level read from a record is not won before it plays.
  if (controls_created() || !board_manager() || gathered_.empty()) return false;
  // For example, with 10 needed, counts {0: 10, 1: 9} are not yet a win.
  for (const auto& [kind, count] : gathered_)
    if (count < needed_) return false;
  return true;
}

void GatherFlowersLevel::update_mode(float dt) {
  // Nothing runs while no show is set.
  if (LevelShow* show = shown()) show->update_mode(dt);
}

GatheredFlowersControl* GatherFlowersLevel::counter() const {
  // The accessors below reach into the show and return null, or the origin for last_target, while
  // no gather show exists.
  return kind_show() ? kind_show()->counter() : nullptr;
}
StarExplosionControl* GatherFlowersLevel::stars() const {
  return kind_show() ? kind_show()->stars() : nullptr;
}
StarExplosionControl* GatherFlowersLevel::explosion() const {
  return kind_show() ? kind_show()->explosion() : nullptr;
}
GatherEffectController* GatherFlowersLevel::gather_effect() const {
  return kind_show() ? kind_show()->gather_effect() : nullptr;
}
math::Point2<int> GatherFlowersLevel::last_target() const {
  return kind_show() ? kind_show()->last_target() : math::Point2<int>{0, 0};
}

void GatherFlowersLevel::write(io::OStream& out) const {
  // Framing, counts, then the generator; read() takes them in the same order.
  write_framed(out);
  out << gathered_;
  generator().write(out);
}

void GatherFlowersLevel::read(io::IStream& in) {
  read_framed(in);
  int count = 0;
  in >> count;
  if (!in.ok()) return;
  if (count < 0) {
    fail_record(in, "Gather level: " + std::to_string(count) + " gathered kinds.");
    return;
  }
  // Each entry takes at least 8 bytes, so the count is checked against the bytes left before the
  // loop.
  if (!in.check_count(count, kEntryMin)) return;
  std::map<int, int> gathered;
  for (int i = 0; i < count; ++i) {
    int kind = 0, n = 0;
    in >> kind >> n;
    if (!in.ok()) return;
    // Only kinds 0 to 7 are accepted; the counts themselves are not checked.
    if (kind < 0 || kind > 7) {
      fail_record(in, "Gather level: gathered kind " + std::to_string(kind) + " out of range.");
      return;
    }
    // A kind listed twice keeps its later count.
    gathered[kind] = n;
  }
  generator().read(in);
  // The counts replace the old ones only after the generator's record has also read without
  // failure.
  if (in.ok()) gathered_ = std::move(gathered);
}

}  // namespace vorna::petalis

/*
 * Tracks born-ice sources: each iced place counts turns down and, at zero, freezes one random
 * plain neighbour into new ice (which becomes a source itself) or a snowflake. Sources are made by
 * init_sources from the board's ice flags. They are counted down in on_turn_done, dropped in
 * on_cell_removed, and saved and restored as a flat list by write and read. Sources born during a
 * turn are held apart and appended only after the loop, so the loop never grows the vector it
 * walks.
 */
#include "petalis/board/BornIceManager.h"

#include <boost/make_shared.hpp>

#include "petalis/board/BoardHost.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/CellGenerator.h"
#include "petalis/board/GameSound.h"
#include "vorna/Random.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/properties/ValueUpdater.h"
#include "vorna/stream_operators.h"

namespace vorna::petalis {

namespace {
constexpr int kBornIceManagerVersion = 0;
// Five int32 values per stored source (version, x, y, countdown, grown), the per-entry size given
// to read_list_count.
constexpr int kSourceRecordSize = 5 * 4;
}  // namespace

BornIceManager::BornIceManager(BoardHost& level)
    : level_(&level),
      settings_(boost::make_shared<tindra::TindraPropertyHolder>("root/born_ice", false)) {
  // Each setting starts from the member's default; the value updater keeps the member in step with
  // later changes of the property file.
  swaps_to_born_ = settings_->get_int("swaps_to_born", swaps_to_born_,
                                      properties::make_value_updater(&swaps_to_born_));
  inc_swaps_per_born_ = settings_->get_int("inc_swaps_per_born", inc_swaps_per_born_,
                                           properties::make_value_updater(&inc_swaps_per_born_));
  born_ice_prc_ = settings_->get_float("born_ice_prc", born_ice_prc_,
                                       properties::make_value_updater(&born_ice_prc_));
}

BornIceManager::~BornIceManager() = default;

void BornIceManager::init_sources() {
  sources_.clear();
  const Board& board = level_->board();
  for (int y = 0; y < board.height(); ++y) {
    for (int x = 0; x < board.width(); ++x) {
      // A new source waits the full swaps_to_born_ turns and has grown nothing yet.
      if (board.at(x, y).flags() & kShapeIce) sources_.push_back({{x, y}, swaps_to_born_, 0});
    }
  }
}

CellIndex BornIceManager::pick_neighbour(BoardManager& board, const CellIndex& position) const {
  CellList candidates;
  hex_neighbours(board.board(), position, candidates);
  // Tries neighbours in random order; a rejected one is erased so each is tried at most once, and
  // an exhausted list yields a default CellIndex.
  while (!candidates.empty()) {
    const size_t i = size_t(vorna::rand()) % candidates.size();
    const CellIndex p = candidates[i];
    const Cell& cell = board.board().at(p);
    // Only an idle, untexted, normal flower with bare kShapeCell flags and no cover qualifies, so
    // ice, snowflakes and covered cells are never frozen again.
    if (!board.places().is_busy(p) && cell.text().empty() && cell.state() == kStateNormal &&
        cell.kind() < kFlowerKindCount && cell.flags() == kShapeCell && cell.cover() == kCoverNone)
      return p;
    candidates.erase(candidates.begin() + std::ptrdiff_t(i));
  }
  return {};
}

void BornIceManager::on_turn_done(BoardManager& board, const CellList& /*cells*/) {
  std::vector<Source> born;
  for (Source& source : sources_) {
    // Pre-decrement: a countdown of 5 skips four turns (4, 3, 2, 1) and grows on the fifth. With
    // no free neighbour the countdown stays below 1 and the source retries every turn.
    if (--source.countdown >= 1) continue;
    const CellIndex p = pick_neighbour(board, source.position);
    if (!p.valid()) continue;
    ++source.grown;
    // With the defaults 5 and 1, the first growth makes the next wait 1*1+5 = 6 turns, the second
    // 7.
    source.countdown = inc_swaps_per_born_ * source.grown + swaps_to_born_;
    Cell& cell = board.board().at(p);
    if (rand_float() < born_ice_prc_) {
      cell.set_flags(cell.flags() + kShapeIce);
      // Collected apart so that sources_ is not changed while it is walked and the new source
      // first counts down next turn.
      born.push_back({p, swaps_to_born_, 0});
      cell.set_cover(kCoverIce);
      play_game_sound("/board/born_ice");
    } else {
      cell.set_flags(cell.flags() + kShapeSnowflake);
      cell.set_cover(kCoverSnowflake);
      play_game_sound("/board/born_snowflake");
    }
    // Tells the board manager the place changed after its flags and cover are set.
    board.cell_changed(p);
  }
  sources_.insert(sources_.end(), born.begin(), born.end());
}

void BornIceManager::on_cell_removed(BoardManager& /*board*/, const CellIndex& position) {
  // Only the first source at the place is erased; returning at once also keeps the erased iterator
  // from being advanced.
  for (auto it = sources_.begin(); it != sources_.end(); ++it) {
    if (it->position == position) {
      sources_.erase(it);
      return;
    }
  }
}

void BornIceManager::write(io::OStream& out) const {
  // The count is written plainly; read_list_count also accepts the form with a -2 marker before
  // it.
  out << kBornIceManagerVersion << int(sources_.size());
  for (const Source& source : sources_) {
    out << kBornIceManagerVersion << source.position.x << source.position.y << source.countdown
        << source.grown;
  }
}

void BornIceManager::read(io::IStream& in) {
  int version = 0;
  in >> version;
  int count = 0;
  // Rejects a negative count or one larger than the remaining data allows at 20 bytes per source.
  if (!read_list_count(in, count, kSourceRecordSize, "BornIceManager")) return;
  std::vector<Source> sources;
  const Board& board = level_->board();
  for (int i = 0; i < count; ++i) {
    // Each source's version is read and ignored.
    int source_version = 0;
    Source source;
    in >> source_version >> source.position.x >> source.position.y >> source.countdown >>
        source.grown;
    // Sources are gathered in a local vector, so any return before the swap leaves sources_ as it
    // was.
    if (!in.ok()) return;
    if (!board.contains(source.position)) {
      fail_record(in, "BornIceManager: source at " + std::to_string(source.position.x) + ", " +
                          std::to_string(source.position.y) + " outside the board.");
      return;
    }
    sources.push_back(source);
  }
  // Swapped in only after every source was read and checked.
  sources_.swap(sources);
}

}  // namespace vorna::petalis

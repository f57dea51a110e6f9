#pragma once
// Born ice: every iced cell is a source that, after some turns, freezes one of its plain
// neighbours: with a small probability the neighbour is iced and becomes a source itself,
// otherwise it gets a snowflake. A source's first growth comes after `swaps_to_born` turns,
// each later one `inc_swaps_per_born` turns later than the one before.
//
// Settings, in the language property file at "root/born_ice": "swaps_to_born" (5),
// "inc_swaps_per_born" (1) and "born_ice_prc" (0.1); they follow later changes of the file.
//
// Record: int32 version (written 0, ignored), int32 source count (-2: the count follows),
// then per source: int32 version (0), x, y, countdown, grown. A position outside the board
// fails the stream.
#include <vector>

#include <boost/shared_ptr.hpp>

#include "petalis/board/GameEvents.h"
#include "vorna/stream.h"

namespace vorna::tindra {
class TindraPropertyHolder;
}

namespace vorna::petalis {

class BoardHost;

class BornIceManager : public GameEventsListener {
 public:
  struct Source {
    CellIndex position;
    int countdown = 0;
    int grown = 0;
    friend bool operator==(const Source&, const Source&) = default;
  };

  // Reads the settings; the level registers the manager with the listeners.
  explicit BornIceManager(BoardHost& level);
  ~BornIceManager() override;
  BornIceManager(const BornIceManager&) = delete;
  BornIceManager& operator=(const BornIceManager&) = delete;

  // One source per iced place (flags 0x20), row by row.
  void init_sources();

  // Counts every source down and grows those at 0; sources born in this turn wait for the
  // next one.
  void on_turn_done(BoardManager& board, const CellList& cells) override;
  // The source at the removed place ends.
  void on_cell_removed(BoardManager& board, const CellIndex& position) override;

  const std::vector<Source>& sources() const { return sources_; }
  int swaps_to_born() const { return swaps_to_born_; }
  int inc_swaps_per_born() const { return inc_swaps_per_born_; }
  float born_ice_prc() const { return born_ice_prc_; }

  void write(io::OStream& out) const;
  // Replaces the sources; a failed or damaged record leaves them as they were.
  void read(io::IStream& in);

 private:
  // A random idle plain neighbour of the place, or an invalid index.
  CellIndex pick_neighbour(BoardManager& board, const CellIndex& position) const;

  BoardHost* level_;
  int swaps_to_born_ = 5;
  int inc_swaps_per_born_ = 1;
  float born_ice_prc_ = 0.1f;
  std::vector<Source> sources_;
  boost::shared_ptr<tindra::TindraPropertyHolder> settings_;
};

}  // namespace vorna::petalis

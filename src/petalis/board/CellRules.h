#pragma once
// The rules a level gives its board: whether a cell may fall, arrive, rotate, be submitted in
// a combination or be removed. They look at the cell and at whether its place is busy (the
// board's locks), so a cell whose move still runs is left alone; a hole is always busy.
#include "petalis/board/Cell.h"

namespace vorna::petalis {

class CellLocks;

class CellOperationRules {
 public:
  virtual ~CellOperationRules() = default;
  virtual bool can_fall(const CellLocks& places, const CellIndex& from,
                        const CellIndex& to) const = 0;
  virtual bool can_arrive(const CellLocks& places, const CellIndex& position) const = 0;
  virtual bool can_rotate(const CellLocks& places, const CellIndex& position) const = 0;
  virtual bool can_submit(const CellLocks& places, const CellIndex& position) const = 0;
  virtual bool can_remove(const CellLocks& places, const CellIndex& position) const = 0;
};

class SimpleCellOperationRules : public CellOperationRules {
 public:
  // An idle, non-empty cell without the bewitched, snowflake or ice flag falls into a place
  // whose cell is falling out, or into an idle empty place.
  bool can_fall(const CellLocks& places, const CellIndex& from, const CellIndex& to) const override;
  // An idle empty place.
  bool can_arrive(const CellLocks& places, const CellIndex& position) const override;
  // An idle, non-empty cell not under weed, a snowflake or ice.
  bool can_rotate(const CellLocks& places, const CellIndex& position) const override;
  // An idle, non-empty cell that is not dead.
  bool can_submit(const CellLocks& places, const CellIndex& position) const override;
  // An idle, non-empty cell.
  bool can_remove(const CellLocks& places, const CellIndex& position) const override;
};

// On a puzzle board runs are found but never submitted.
class PuzzleCellOperationRules : public SimpleCellOperationRules {
 public:
  bool can_submit(const CellLocks& places, const CellIndex& position) const override;
};

// Every cell passes the rules' can_rotate (true for no cells).
bool all_can_rotate(const CellOperationRules& rules, const CellLocks& places,
                    const CellList& cells);

}  // namespace vorna::petalis

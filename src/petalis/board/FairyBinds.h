#pragma once
// The fairy's binds on a fairy level's board: six bind pictures hang over the board, each tied
// to one bound cell; when a bound bewitched cell goes, its bind's picture goes with it (the cell
// stays in the map). The level keeps them, shown or not; the fairy's control draws those that
// remain.
//
// Record: int32 version (written 0, ignored); the bind-cell map (int32 count, then per entry in
// board order int32 x, int32 y, int32 bind index); the bind flags (int32 count, 6 when written,
// -2 meaning the count follows, then one byte per bind, 1 while the bind is still shown). A
// fairy with every bind in place writes 90 bytes, and so does one with binds dropped.
#include <map>
#include <vector>

#include "petalis/board/Cell.h"

namespace vorna::io {
class IStream;
class OStream;
}  // namespace vorna::io

namespace vorna::petalis {

class FairyBinds {
 public:
  static constexpr int kBinds = 6;

  // Every bind hangs on its cell.
  FairyBinds();

  // The cell at the position went: its bind, if it has one still shown, is no longer shown.
  // False when it had none.
  bool drop(const CellIndex& position);

  const std::map<CellIndex, int>& binds() const { return binds_; }
  // One flag per bind, true while it is shown.
  const std::vector<bool>& shown() const { return shown_; }

  void write(io::OStream& out) const;
  // A damaged record fails the stream and leaves the binds as they were. A dropped bind that
  // the record's map leaves out (earlier saves did) is put back on its own cell.
  void read(io::IStream& in);

 private:
  std::map<CellIndex, int> binds_;
  std::vector<bool> shown_;
};

}  // namespace vorna::petalis

#include "petalis/board/FairyBinds.h"

#include <algorithm>
#include <string>

#include "vorna/stream_operators.h"

namespace vorna::petalis {
namespace {

// The fewest bytes of one bind entry: x, y and bind index.
constexpr int kBindEntry = 12;

// The cell each bind hangs on, by bind.
const CellIndex kBindCells[FairyBinds::kBinds] = {{2, 3}, {5, 3}, {5, 5}, {4, 7}, {3, 7}, {2, 5}};

}  // namespace

FairyBinds::FairyBinds() : shown_(kBinds, true) {
  for (int bind = 0; bind < kBinds; ++bind) binds_[kBindCells[bind]] = bind;
}

bool FairyBinds::drop(const CellIndex& position) {
  const auto bind = binds_.find(position);
  if (bind == binds_.end() || !shown_[size_t(bind->second)]) return false;
  shown_[size_t(bind->second)] = false;
  return true;
}

void FairyBinds::write(io::OStream& out) const {
  out << 0 << int(binds_.size());
  for (const auto& [cell, bind] : binds_) out << cell.x << cell.y << bind;
  out << int(shown_.size());
  for (bool shown : shown_) out << shown;
}

void FairyBinds::read(io::IStream& in) {
  int version = 0, count = 0;
  in >> version >> count;
  if (!in.ok()) return;
  if (count < 0) {
    fail_record(in, "Fairy: " + std::to_string(count) + " bound cells.");
    return;
  }
  if (!in.check_count(count, kBindEntry)) return;
  std::map<CellIndex, int> binds;
  for (int i = 0; i < count; ++i) {
    int x = 0, y = 0, bind = 0;
    in >> x >> y >> bind;
    if (!in.ok()) return;
    if (bind < 0 || bind >= kBinds) {
      fail_record(in, "Fairy: bind " + std::to_string(bind) + " out of range.");
      return;
    }
    binds[{x, y}] = bind;
  }
  int flags = 0;
  in >> flags;
  if (in.ok() && flags == -2) in >> flags;
  if (!in.ok() || !in.check_count(flags, 1)) return;
  std::vector<bool> shown(kBinds, true);
  for (int i = 0; i < flags; ++i) {
    bool flag = false;
    in >> flag;
    if (!in.ok()) return;
    if (i < kBinds) shown[size_t(i)] = flag;
  }
  // Earlier saves left a dropped bind out of the map: it hangs on its cell again, so that the
  // next save writes every bind.
  for (int bind = 0; bind < kBinds; ++bind) {
    if (shown[size_t(bind)]) continue;
    const bool listed = std::any_of(binds.begin(), binds.end(),
                                    [bind](const auto& entry) { return entry.second == bind; });
    if (!listed) binds.emplace(kBindCells[bind], bind);
  }
  binds_ = std::move(binds);
  shown_ = std::move(shown);
}

}  // namespace vorna::petalis

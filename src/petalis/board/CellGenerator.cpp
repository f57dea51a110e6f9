/*
 * Chooses a level's flower kinds once, by dropping random kinds from all eight until the level's
 * count remains, then draws each new cell uniformly from the kinds kept; write stores those kinds
 * and read restores them.
 */
#include "petalis/board/CellGenerator.h"

#include "petalis/board/LevelData.h"
#include "vorna/Random.h"
#include "vorna/stream_operators.h"

namespace vorna::petalis {

float rand_float() { return float(vorna::rand()) / float(kRandMax); }

SimpleCellGenerator::SimpleCellGenerator(const LevelDescription& level) {
  for (int kind = 0; kind < kFlowerKindCount; ++kind) kinds_.push_back(kind);
  // A negative count clamps to 0, and a count of 8 or more drops nothing.
  const size_t keep = size_t(std::max(level.flowers_count, 0));
  while (kinds_.size() > keep) kinds_.erase(kinds_.begin() + vorna::rand() % int(kinds_.size()));
}

Cell SimpleCellGenerator::generate() {
  if (kinds_.empty()) return Cell();
  return Cell(kinds_[size_t(vorna::rand()) % kinds_.size()]);
}

void SimpleCellGenerator::write(io::OStream& out) const { out << 0 << kinds_; }

void SimpleCellGenerator::read(io::IStream& in) {
  int version = 0;
  std::vector<int> kinds;
  in >> version >> kinds;
  if (!in.ok()) return;
  for (int kind : kinds)
    if (kind < 0 || kind >= kFlowerKindCount) {
      fail_record(in, "Cell generator: kind " + std::to_string(kind) + " out of range.");
      return;
    }
  // The list is replaced only after every kind has passed, so a bad record keeps the old kinds.
  kinds_ = std::move(kinds);
}

}  // namespace vorna::petalis

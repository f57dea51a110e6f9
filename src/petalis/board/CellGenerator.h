#pragma once
// New flowers: a level plays with a subset of the eight flower kinds, chosen at random when
// the level is made, and its generator draws uniformly from it.
//
// Generator record: int32 version (written 0, ignored), int32 count (-2: the count follows),
// the kinds as int32 each.
#include <vector>

#include "petalis/board/Cell.h"

namespace vorna::petalis {

struct LevelDescription;

// The program's uniform random number: rand() / 32767 as a float, 1 included.
float rand_float();

class CellGenerator {
 public:
  virtual ~CellGenerator() = default;
  // Copies the flower kinds the generator makes.
  virtual void kinds(std::vector<int>& out) const = 0;
  virtual Cell generate() = 0;
  virtual void write(io::OStream& out) const = 0;
  virtual void read(io::IStream& in) = 0;
};

class SimpleCellGenerator : public CellGenerator {
 public:
  // Keeps `flowers_count` of the kinds 0 to 7: while more remain, the kind at rand() mod the
  // number left is dropped. A count of 0 or less keeps none (the generator then makes empty
  // cells only).
  explicit SimpleCellGenerator(const LevelDescription& level);

  void kinds(std::vector<int>& out) const override { out = kinds_; }
  // A cell of a kind drawn with one rand(); an empty cell without a draw when there are no
  // kinds.
  Cell generate() override;
  void write(io::OStream& out) const override;
  // Replaces the kinds. A kind that is not a flower kind fails the stream.
  void read(io::IStream& in) override;

 private:
  std::vector<int> kinds_;
};

}  // namespace vorna::petalis

#pragma once
// What every level kind is made of: a cell skin from the description's flower set, size set
// and board geometry, the simple cell generator and the simple rules. Each kind's record is an
// int32 version (written 0, ignored), the level's record, then the kind's own fields.
#include "petalis/board/CellGenerator.h"
#include "petalis/board/CellRules.h"
#include "petalis/session/Level.h"
#include "petalis/view/CellSkin.h"

namespace vorna::petalis {

class BasicLevel : public Level {
 public:
  BasicLevel(GameState& game, const LevelDescription& description);
  // A level whose board shows no flowers reads no cell pictures.
  BasicLevel(GameState& game, const LevelDescription& description, CellSkin::Pictures pictures);

  const CellSkin& cell_skin() const override { return skin_; }
  CellSkin& skin() { return skin_; }
  CellGenerator& cell_generator() override { return generator_; }
  const CellOperationRules& cell_rules() const override { return rules_; }
  SimpleCellGenerator& generator() { return generator_; }
  const SimpleCellGenerator& generator() const { return generator_; }

 protected:
  // The kind's framing around the level's record.
  void write_framed(io::OStream& out) const;
  void read_framed(io::IStream& in);

 private:
  CellSkin skin_;
  SimpleCellGenerator generator_;
  SimpleCellOperationRules rules_;
};

}  // namespace vorna::petalis

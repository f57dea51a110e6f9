#pragma once
// What every level kind is made of: the board's geometry from the description's flower set,
// size set and board place, the simple cell generator and the simple rules. The cell skin that
// shows the cells is made over the geometry when the level is first shown (or its skin first
// asked for), so a level played unseen reads no pictures. Each kind's record is an int32
// version (written 0, ignored), the level's record, then the kind's own fields.
#include <memory>

#include "petalis/board/CellGenerator.h"
#include "petalis/board/CellGeometry.h"
#include "petalis/board/CellRules.h"
#include "petalis/session/Level.h"

namespace vorna::petalis {

class BasicLevel : public Level {
 public:
  BasicLevel(GameState& game, const LevelDescription& description);
  // A level whose board shows no flowers reads no cell pictures.
  BasicLevel(GameState& game, const LevelDescription& description, SkinPictures pictures);
  ~BasicLevel() override;

  // The skin, made over the geometry at the first ask by the installed maker of shows; without
  // one the ask raises a game error.
  const CellSkin& cell_skin() const override;
  CellSkin& skin();
  bool skin_made() const { return skin_.skin != nullptr; }
  // The skin once made, else the geometry.
  const CellPictures& cell_pictures() const override;
  const CellGeometry& geometry() const { return geometry_; }
  CellGenerator& cell_generator() override { return generator_; }
  const CellOperationRules& cell_rules() const override { return rules_; }
  SimpleCellGenerator& generator() { return generator_; }
  const SimpleCellGenerator& generator() const { return generator_; }

 protected:
  // The kind's framing around the level's record.
  void write_framed(io::OStream& out) const;
  void read_framed(io::IStream& in);

 private:
  CellGeometry geometry_;
  // Made on demand by the const accessor too: the pictures are the screen's, not the level's
  // state.
  mutable LevelSkin skin_;
  SimpleCellGenerator generator_;
  SimpleCellOperationRules rules_;
};

}  // namespace vorna::petalis

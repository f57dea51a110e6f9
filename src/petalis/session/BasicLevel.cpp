#include "petalis/session/BasicLevel.h"

#include "petalis/board/LevelData.h"
#include "vorna/stream_operators.h"

namespace vorna::petalis {

BasicLevel::BasicLevel(GameState& game, const LevelDescription& description)
    : BasicLevel(game, description, CellSkin::Pictures::from_skin) {}

BasicLevel::BasicLevel(GameState& game, const LevelDescription& description,
                       CellSkin::Pictures pictures)
    : Level(game, description),
      skin_(description.flowers_set, description.skin_size_set, description.board.position,
            description.board.dimensions, pictures),
      generator_(description) {}

void BasicLevel::write_framed(io::OStream& out) const {
  out << 0;
  write_base(out);
}

void BasicLevel::read_framed(io::IStream& in) {
  int version = 0;
  in >> version;
  read_base(in);
}

}  // namespace vorna::petalis

/*
 * BasicLevel builds its board geometry and generator from the level description. Its cell skin is
 * created lazily, on the first request, by the installed LevelShows and then cached. Until the
 * skin exists, cell pictures come from the geometry. Framed writing puts a version 0 before the
 * base data.
 */
#include "petalis/session/BasicLevel.h"

#include "petalis/board/GameError.h"
#include "petalis/board/LevelData.h"
#include "vorna/stream_operators.h"

namespace vorna::petalis {

BasicLevel::BasicLevel(GameState& game, const LevelDescription& description)
    : BasicLevel(game, description, SkinPictures::from_skin) {}

BasicLevel::BasicLevel(GameState& game, const LevelDescription& description, SkinPictures pictures)
    : Level(game, description),
      geometry_(description.flowers_set, description.skin_size_set, description.board.position,
                description.board.dimensions, pictures),
      generator_(description) {}

BasicLevel::~BasicLevel() = default;

const CellSkin& BasicLevel::cell_skin() const {
  // The skin is created on the first call, even through the const accessor, and is reused
  // afterwards. With no maker of shows installed, a game error is raised.
  if (!skin_.skin) {
    LevelShows* shows = LevelShows::installed();
    if (shows == nullptr) raise_game_error("Level: no maker of shows installed");
    skin_ = shows->make_skin(geometry_, description().flowers_set, description().skin_size_set);
  }
  return *skin_.skin;
}

CellSkin& BasicLevel::skin() {
  cell_skin();
  return *skin_.skin;
}

const CellPictures& BasicLevel::cell_pictures() const {
  // Before any skin exists, the geometry answers for the cell pictures.
  if (skin_.skin) return *skin_.pictures;
  return geometry_;
}

void BasicLevel::write_framed(io::OStream& out) const {
  out << 0;
  write_base(out);
}

void BasicLevel::read_framed(io::IStream& in) {
  // The version that write_framed writes first must be consumed before read_base reads the base
  // data.
  int version = 0;
  in >> version;
  read_base(in);
}

}  // namespace vorna::petalis

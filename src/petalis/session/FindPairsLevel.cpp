#include "petalis/session/FindPairsLevel.h"

#include <algorithm>

#include "petalis/board/GameError.h"
#include "petalis/board/LevelData.h"
#include "petalis/session/GameState.h"
#include "vorna/Random.h"
#include "vorna/stream.h"

namespace vorna::petalis {
namespace {

// Pairs are dealt kind by kind from 0 to 7, then from 0 again.
constexpr int kPairKinds = 8;

}  // namespace

FindPairsLevel::FindPairsLevel(GameState& game, const LevelDescription& description)
    : BasicLevel(game, description, SkinPictures::none), game_(&grid_) {
  const int width = description.board_dim.width;
  const int height = description.board_dim.height;
  grid_.init(width, height);
  // The show lays out the spots' pictures over the grid before the pairs are dealt.
  show();
  std::vector<FindPairsSpot*> open;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) open.push_back(&grid_.at(x, y));
  int kind = 0;
  while (open.size() >= 2) {
    for (int i = 0; i < 2; ++i) {
      const size_t at = size_t(vorna::rand()) % open.size();
      open[at]->kind = kind;
      open.erase(open.begin() + std::ptrdiff_t(at));
    }
    kind = (kind + 1) % kPairKinds;
  }
}

FindPairsLevel::~FindPairsLevel() { drop_show(); }

std::unique_ptr<LevelShow> FindPairsLevel::make_show(LevelShows& shows) {
  return shows.make(*this);
}

FindPairsShow& FindPairsLevel::kind_show() const {
  auto* show = dynamic_cast<FindPairsShow*>(this->show());
  if (show == nullptr) raise_game_error("Level: no maker of shows installed");
  return *show;
}

void FindPairsLevel::update_mode(float dt) {
  if (LevelShow* show = shown()) show->update_mode(dt);
}

FindPairsSkin& FindPairsLevel::find_pairs_skin() { return kind_show().find_pairs_skin(); }
const FindPairsDragObjects& FindPairsLevel::drag_objects() const {
  return kind_show().drag_objects();
}
FindPairsControl* FindPairsLevel::control() const {
  return shown() ? kind_show().control() : nullptr;
}
RemoveSpecCellsProgressControl* FindPairsLevel::progress() const {
  return shown() ? kind_show().progress() : nullptr;
}
tindra::Control* FindPairsLevel::control_parent() const {
  return shown() ? kind_show().control_parent() : nullptr;
}

void FindPairsLevel::write(io::OStream& out) const {
  write_framed(out);
  generator().write(out);
  grid_.write(out);
  game_.write(out);
}

void FindPairsLevel::read(io::IStream& in) {
  read_framed(in);
  generator().read(in);
  if (!in.ok()) return;
  // The grid's record makes new spots; the game's record then names them. A game that fails
  // after its grid was read starts afresh over the new spots (the file is set aside anyway).
  grid_.read(in);
  if (!in.ok()) return;
  game_.read(in);
  if (!in.ok()) {
    game_ = FindPairsGame(&grid_);
    return;
  }
  // The editor's objects follow the new spots.
  if (auto* show = dynamic_cast<FindPairsShow*>(shown())) show->grid_replaced();
}

}  // namespace vorna::petalis

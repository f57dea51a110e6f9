#include "petalis/session/FindPairsLevel.h"

#include <algorithm>

#include <boost/make_shared.hpp>

#include "petalis/session/GamePaths.h"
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
  find_pairs_skin_ = std::make_unique<FindPairsSkin>("simple", description.location,
                                                     description.index, width, height);
  const math::Dimensions2<int> size = find_pairs_skin_->cell_size();
  std::vector<FindPairsSpot*> open;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      open.push_back(&grid_.at(x, y));
      find_pairs_skin_->set_default_position(
          x, y, {kGridOrigin.x + size.width * x, kGridOrigin.y + size.height * y});
    }
  make_drag_objects();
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

FindPairsLevel::~FindPairsLevel() {
  control_.reset();
  if (progress_) progress_->detach();
}

void FindPairsLevel::make_drag_objects() {
  drag_objects_.clear();
  for (int y = 0; y < grid_.height(); ++y)
    for (int x = 0; x < grid_.width(); ++x)
      drag_objects_[&grid_.at(x, y)] =
          std::make_shared<FindPairsSpotDragObject>(x, y, *find_pairs_skin_);
}

void FindPairsLevel::update_mode(float dt) {
  if (control_) control_->update(dt);
  show_warning_once("find_pairs_mode", "root/tutorial/@find_pairs");
}

void FindPairsLevel::create_mode_controls(GameControl& parent) {
  if (board_control()) board_control()->set_inactive();
  progress_ = boost::make_shared<RemoveSpecCellsProgressControl>("root/remove_spec_cell_progress");
  parent.add_child(progress_.get());
  // The spots are drawn and clicked where the board stands, above the level's other controls.
  control_parent_ = std::make_unique<tindra::Control>();
  parent.tindra::Control::add_child(control_parent_.get());
  if (board_control()) {
    control_parent_->set_position(board_control()->position());
    // Wide and tall enough for every spot, which may reach past the board's own rectangle.
    math::Dimensions2<int> size = board_control()->size();
    const math::Dimensions2<int> spot = find_pairs_skin_->cell_size();
    for (int y = 0; y < grid_.height(); ++y)
      for (int x = 0; x < grid_.width(); ++x) {
        const math::Point2<int> at = find_pairs_skin_->position(x, y);
        size.width = std::max(size.width, at.x + spot.width);
        size.height = std::max(size.height, at.y + spot.height);
      }
    control_parent_->set_dimensions(size);
  }
  control_ = std::make_unique<FindPairsControl>(
      control_parent_.get(), grid_, game_, *find_pairs_skin_, drag_objects_, stat(),
      game_state().stat(), board_manager(), cheats_enabled());
}

void FindPairsLevel::on_board_moved(const math::Point2<int>& position) {
  if (control_parent_) control_parent_->set_position(position);
}

void FindPairsLevel::release_mode_controls() {
  control_.reset();
  control_parent_.reset();
  if (progress_) progress_->detach();
  progress_.reset();
}

void FindPairsLevel::start_complete_effect(GameControl& /*parent*/, bool /*failed*/) {
  if (progress_) progress_->detach();
  progress_.reset();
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
  make_drag_objects();
}

}  // namespace vorna::petalis

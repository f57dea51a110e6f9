#include "petalis/session/GatherFlowersLevel.h"

#include <boost/make_shared.hpp>

#include "petalis/board/BoardIniter.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/GameSound.h"
#include "petalis/board/LevelData.h"
#include "petalis/controls/GameControls.h"
#include "vorna/stream_operators.h"

namespace vorna::petalis {
namespace {

// The fewest bytes of one gathered entry: kind and count.
constexpr int kEntryMin = 8;

}  // namespace

GatherFlowersLevel::GatherFlowersLevel(GameState& game, const LevelDescription& description)
    : BasicLevel(game, description), needed_(description.count) {}

GatherFlowersLevel::~GatherFlowersLevel() {
  // The counter leaves its parent before the level's controls go.
  if (counter_) counter_->detach();
  if (stars_) stars_->detach();
  if (explosion_) explosion_->detach();
}

void GatherFlowersLevel::init_board() {
  SimpleBoardIniter(description(), generator()).init(board());
}

void GatherFlowersLevel::list_kinds() {
  if (!gathered_.empty()) return;
  std::vector<int> kinds;
  generator().kinds(kinds);
  for (int kind : kinds) gathered_[kind] = 0;
}

bool GatherFlowersLevel::kind_complete(int kind) const {
  if (counter_) return counter_->is_kind_complete(kind);
  const auto it = gathered_.find(kind);
  return it == gathered_.end() || it->second >= needed_;
}

void GatherFlowersLevel::on_combination(BoardManager& board, const CellSet& cells) {
  if (!counter_ && controls_created()) return;
  if (!counter_) list_kinds();
  for (const CellIndex& p : cells) {
    // A cell the board cannot remove now (struck while it falls, arrives or is already on its
    // way out) is never removed as gathered: marked, its place would count the next flower
    // removed there as this kind, and the board would never be still.
    if (!cell_rules().can_remove(board.places(), p)) continue;
    const int kind = board_of(board).at(p.x, p.y).kind();
    if (!kind_complete(kind)) gathering_.emplace(p, kind);
  }
}

bool GatherFlowersLevel::is_gathered_cell(BoardManager& /*board*/, const CellIndex& position) {
  return gathering_.count(position) != 0;
}

void GatherFlowersLevel::on_cell_removed(BoardManager& board, const CellIndex& position) {
  Level::on_cell_removed(board, position);
  const auto it = gathering_.find(position);
  if (it == gathering_.end()) return;
  const int kind = it->second;
  gathering_.erase(it);
  if (!counter_ && !controls_created() && !kind_complete(kind)) {
    play_game_sound("/board/gather_flowers");
    play_game_sound("/board/gather_flowers_detonate");
    ++gathered_[kind];
    return;
  }
  if (!counter_ || counter_->is_kind_complete(kind)) return;
  play_game_sound("/board/gather_flowers");
  const math::Point2<int> origin = skin().get_board_position();
  const math::Point2<int> cell = skin().grid_to_pixel(position.x, position.y);
  const math::Point2<int> from{origin.x + cell.x, origin.y + cell.y};
  math::Point2<int> target{0, 0};
  counter_->get_kind_target(kind, target);
  const math::Point2<int> at = counter_->absolute_position();
  const math::Dimensions2<int> size = counter_->get_flowers_dim();
  const math::Point2<int> to{target.x + at.x - size.width / 2, target.y + at.y - size.height / 2};
  if (gather_effect_)
    gather_effect_->fly(skin().get_image(CellType(kind), 0), from, to, size,
                        [this, kind] { flower_arrived(kind); });
}

void GatherFlowersLevel::flower_arrived(int kind) {
  if (!counter_) return;
  play_game_sound("/board/gather_flowers_detonate");
  counter_->get_kind_target(kind, last_target_);
  if (stars_) {
    const math::Point2<int> at = counter_->position();
    stars_->explode({at.x + last_target_.x, at.y + last_target_.y}, 10, 100, 0.1f, 400);
  }
  counter_->add_gathered(kind, 1);
  ++gathered_[kind];
}

bool GatherFlowersLevel::scores_minimum(const CellIndex& position) {
  if (!counter_ && controls_created()) return true;
  return kind_complete(board().at(position.x, position.y).kind());
}

bool GatherFlowersLevel::is_goal_reached() {
  if (counter_) return counter_->is_complete();
  // Unseen only while the board plays: a level read from a record is not won before it plays.
  if (controls_created() || !board_manager() || gathered_.empty()) return false;
  for (const auto& [kind, count] : gathered_)
    if (count < needed_) return false;
  return true;
}

void GatherFlowersLevel::update_mode(float dt) {
  if (stars_) stars_->update(dt);
  if (counter_) counter_->update_animations(dt);
}

void GatherFlowersLevel::create_visualizers(FlyFlowersEffectLayer& layer) {
  Level::create_visualizers(layer);
  gather_effect_ = boost::make_shared<GatherEffectController>(&layer);
  controllers().add(gather_effect_);
  layer.add_visualizer(gather_effect_);
}

void GatherFlowersLevel::create_mode_controls(GameControl& parent) {
  list_kinds();
  counter_ = boost::make_shared<GatheredFlowersControl>("root/gathered_flowers_control", skin());
  counter_->set_needed_count(needed_);
  counter_->show_counts(gathered_);
  parent.add_child(counter_.get());
  stars_ =
      boost::make_shared<StarExplosionControl>(&parent, "root/main_menu/cursor_menu_star/t", 4);
}

void GatherFlowersLevel::release_mode_controls() {
  counter_.reset();
  stars_.reset();
  explosion_.reset();
}

void GatherFlowersLevel::start_complete_effect(GameControl& parent, bool failed) {
  if (!failed) {
    play_game_sound("/board/gather_flowers_level_complete");
    if (gather_effect_) gather_effect_->clear();
    stars_.reset();
    explosion_ = boost::make_shared<StarExplosionControl>(&parent, "root/explosion/t", 4);
    const math::Point2<int> at = counter_ ? counter_->position() : math::Point2<int>{0, 0};
    explosion_->explode({at.x + last_target_.x, at.y + last_target_.y}, 100, 300, 0, 800);
  }
  counter_.reset();
}

bool GatherFlowersLevel::update_complete_effect(float dt) {
  if (explosion_ && explosion_->update(dt)) return true;
  explosion_.reset();
  return false;
}

void GatherFlowersLevel::write(io::OStream& out) const {
  write_framed(out);
  out << gathered_;
  generator().write(out);
}

void GatherFlowersLevel::read(io::IStream& in) {
  read_framed(in);
  int count = 0;
  in >> count;
  if (!in.ok()) return;
  if (count < 0) {
    fail_record(in, "Gather level: " + std::to_string(count) + " gathered kinds.");
    return;
  }
  if (!in.check_count(count, kEntryMin)) return;
  std::map<int, int> gathered;
  for (int i = 0; i < count; ++i) {
    int kind = 0, n = 0;
    in >> kind >> n;
    if (!in.ok()) return;
    if (kind < 0 || kind > 7) {
      fail_record(in, "Gather level: gathered kind " + std::to_string(kind) + " out of range.");
      return;
    }
    gathered[kind] = n;
  }
  generator().read(in);
  if (in.ok()) gathered_ = std::move(gathered);
}

}  // namespace vorna::petalis

#include "petalis/session/ShootFlowersLevel.h"

#include <boost/make_shared.hpp>

#include "petalis/board/LevelData.h"
#include "petalis/effects/ArriveCellForShootController.h"
#include "petalis/view/CellView.h"
#include "vorna/Random.h"
#include "vorna/stream_operators.h"

namespace vorna::petalis {
namespace {

// The fewest bytes of one kind entry: kind and count.
constexpr int kShootFlowersLevelEntryMin = 8;

// A kind table of the record: kinds 0 to 7; a bad count or kind fails the stream.
bool read_kinds(io::IStream& in, std::map<int, int>& out, const char* what) {
  int count = 0;
  in >> count;
  if (in.ok() && count == -2) in >> count;
  if (!in.ok()) return false;
  if (count < 0) {
    fail_record(in, std::string("Shoot level: ") + std::to_string(count) + " " + what + ".");
    return false;
  }
  if (!in.check_count(count, kShootFlowersLevelEntryMin)) return false;
  std::map<int, int> kinds;
  for (int i = 0; i < count; ++i) {
    int kind = 0, n = 0;
    in >> kind >> n;
    if (!in.ok()) return false;
    if (kind < 0 || kind > 7) {
      fail_record(in, std::string("Shoot level: ") + what + " kind " + std::to_string(kind) +
                          " out of range.");
      return false;
    }
    kinds[kind] = n;
  }
  out = std::move(kinds);
  return true;
}

}  // namespace

void ShootFlowersLevel::ShootedCellsVisualizer::add(
    const boost::shared_ptr<GatherShootedFlowerController>& flight) {
  flights_.push_back(flight);
}

void ShootFlowersLevel::ShootedCellsVisualizer::count_flights() {
  dirty_ = false;
  for (auto it = flights_.begin(); it != flights_.end();) {
    const GatherShootedFlowerController* flight = it->get();
    if (flight->has_arrived() && counted_.insert(flight).second)
      level_->arrived(flight->cell().kind());
    if (flight->is_done()) {
      counted_.erase(flight);
      it = flights_.erase(it);
    } else {
      ++it;
    }
  }
}

void ShootFlowersLevel::ShootedCellsVisualizer::on_draw(Lark::Graphics* g) {
  for (const auto& flight : flights_) flight->draw(*g);
}

ShootFlowersLevel::ShootFlowersLevel(GameState& game, const LevelDescription& description)
    : BasicLevel(game, description), countdown_(description.time) {
  disable_slide_in();
  disable_slide_out();
}

ShootFlowersLevel::~ShootFlowersLevel() {
  if (clock_) clock_->detach();
  if (counter_) counter_->detach();
  if (visualizer_) visualizer_->detach();
}

bool ShootFlowersLevel::wants_kind(int kind) const {
  if (!counter_) return false;
  const auto it = in_flight_.find(kind);
  if (it != in_flight_.end())
    return counter_->get_kind_gathered(kind) + it->second < description().count;
  return !counter_->is_kind_complete(kind);
}

void ShootFlowersLevel::on_cell_shot(BoardManager& /*board*/, const boost::shared_ptr<Cell>& cell) {
  const int kind = cell->kind();
  if (!wants_kind(kind)) return;
  math::Point2<int> target{0, 0};
  if (!counter_->get_kind_target(kind, target)) return;
  // The flight carries on the falling flower's own picture, found by its cell; a flower no
  // longer falling flies with a new picture of its cell.
  boost::shared_ptr<CellView> shared;
  if (board_control() && board_control()->get_arrival_controller())
    for (const auto& flower : board_control()->get_arrival_controller()->flowers())
      if (flower.cell == cell) shared = flower.view;
  if (!shared) shared = boost::make_shared<CellView>(cell.get(), &cell_skin());
  ++in_flight_[kind];
  const math::Point2<int> at = counter_->position();
  ShootedCellsVisualizer* visualizer = visualizer_.get();
  auto flight = boost::make_shared<GatherShootedFlowerController>(
      shared, cell,
      [visualizer] {
        if (visualizer) visualizer->mark_dirty();
      },
      math::Point2<int>{target.x + at.x, target.y + at.y}, counter_->get_flowers_dim());
  controllers().add(flight);
  if (visualizer_) visualizer_->add(flight);
}

void ShootFlowersLevel::arrived(int kind) {
  // After the end the counter is gone: a late arrival changes nothing.
  if (!counter_) return;
  counter_->add_gathered(kind, 1);
  ++gathered_[kind];
  const auto it = in_flight_.find(kind);
  if (it != in_flight_.end() && --it->second <= 0) in_flight_.erase(it);
}

void ShootFlowersLevel::update_mode(float dt) {
  countdown_.update(dt);
  if (clock_) clock_->set_time(countdown_.time());
  if (counter_) counter_->update_animations(dt);
  // Nothing draws a headless game: the flights' arrivals are counted here when they asked for
  // a drawing pass.
  if (visualizer_ && visualizer_->dirty()) visualizer_->count_flights();
  show_warning_once("shoot_flowers_mode", "root/tutorial/@shoot_flowers");
}

void ShootFlowersLevel::create_mode_controls(GameControl& parent) {
  if (board_control())
    board_control()->set_shoot_mode([this](int kind) { return wants_kind(kind); }, controllers());
  if (gathered_.empty()) {
    std::vector<int> kinds;
    generator().kinds(kinds);
    for (int i = 0; i < description().shoot && !kinds.empty(); ++i) {
      const size_t at = size_t(vorna::rand()) % kinds.size();
      gathered_[kinds[at]] = 0;
      kinds.erase(kinds.begin() + std::ptrdiff_t(at));
    }
  }
  const int needed = description().count;
  counter_ = boost::make_shared<GatheredFlowersControl>("root/gathered_flowers_control", skin());
  counter_->set_needed_count(needed);
  counter_->show_counts(gathered_);
  parent.add_child(counter_.get());
  // Flowers flying when the level was saved count as arrived.
  for (const auto& [kind, n] : in_flight_) {
    counter_->add_gathered(kind, n);
    gathered_[kind] += n;
  }
  in_flight_.clear();
  visualizer_ = boost::make_shared<ShootedCellsVisualizer>(*this);
  visualizer_->set_size(parent.size());
  parent.add_child(visualizer_.get());
  clock_ = std::make_unique<TimeControl>("root/levels/shoot_flowers/time");
  clock_->set_time(countdown_.time());
  parent.add_child(clock_.get());
}

void ShootFlowersLevel::release_mode_controls() {
  if (clock_) clock_->detach();
  clock_.reset();
  if (visualizer_) visualizer_->detach();
  visualizer_.reset();
  if (counter_) counter_->detach();
  counter_.reset();
  fading_ = false;
}

void ShootFlowersLevel::start_complete_effect(GameControl& /*parent*/, bool /*failed*/) {
  countdown_.stop();
  if (clock_) clock_->set_visible(false);
  // No flower arrives after the end; those in the sky fade out.
  if (ArriveCellForShootController* arrival =
          board_control() ? board_control()->get_arrival_controller() : nullptr) {
    arrival->stop_arrivals();
    fading_ = true;
  }
  if (counter_) counter_->detach();
  counter_.reset();
}

bool ShootFlowersLevel::update_complete_effect(float dt) {
  ArriveCellForShootController* arrival =
      board_control() ? board_control()->get_arrival_controller() : nullptr;
  if (fading_ && arrival && arrival->fade_remaining(dt)) return true;
  fading_ = false;
  return false;
}

void ShootFlowersLevel::write(io::OStream& out) const {
  write_framed(out);
  out << gathered_ << in_flight_ << countdown_.time();
  generator().write(out);
}

void ShootFlowersLevel::read(io::IStream& in) {
  read_framed(in);
  std::map<int, int> gathered, in_flight;
  if (!read_kinds(in, gathered, "gathered") || !read_kinds(in, in_flight, "in-flight")) return;
  float time = 0;
  in >> time;
  generator().read(in);
  if (!in.ok()) return;
  gathered_ = std::move(gathered);
  in_flight_ = std::move(in_flight);
  countdown_.set_time(time);
  if (clock_) clock_->set_time(time);
}

}  // namespace vorna::petalis

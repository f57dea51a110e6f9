#include "petalis/controls/LevelKindControls.h"

#include <boost/make_shared.hpp>

#include "petalis/board/BoardManager.h"
#include "petalis/board/GameSound.h"
#include "petalis/effects/ArriveCellForShootController.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "petalis/view/CellSkin.h"
#include "petalis/view/CellView.h"
#include "vorna/stream_operators.h"
#include "vorna/tindra/gui/Control.h"

namespace vorna::petalis {
namespace {

// The fewest bytes of one bind entry: x, y and bind index.
constexpr int kBindEntry = 12;

}  // namespace

// ---------------------------------------------------------------------------------------------
// The fairy

FairyControl::FairyControl(const std::string& path, std::string type)
    : GameControl(path), type_(std::move(type)), bind_shown_(kBinds, true) {
  set_position(home_);
  set_visible(false);
}

void FairyControl::write(io::OStream& out) const {
  out << 0 << int(binds_.size());
  for (const auto& [cell, bind] : binds_) out << cell.x << cell.y << bind;
  out << int(bind_shown_.size());
  for (bool shown : bind_shown_) out << shown;
}

void FairyControl::read(io::IStream& in) {
  int version = 0, count = 0;
  in >> version >> count;
  if (!in.ok()) return;
  if (count < 0) {
    fail_record(in, "Fairy: " + std::to_string(count) + " bound cells.");
    return;
  }
  if (!in.check_count(count, kBindEntry)) return;
  std::map<CellIndex, int> binds;
  for (int i = 0; i < count; ++i) {
    int x = 0, y = 0, bind = 0;
    in >> x >> y >> bind;
    if (!in.ok()) return;
    if (bind < 0 || bind >= kBinds) {
      fail_record(in, "Fairy: bind " + std::to_string(bind) + " out of range.");
      return;
    }
    binds[{x, y}] = bind;
  }
  int flags = 0;
  in >> flags;
  if (in.ok() && flags == -2) in >> flags;
  if (!in.ok() || !in.check_count(flags, 1)) return;
  std::vector<bool> shown(kBinds, true);
  for (int i = 0; i < flags; ++i) {
    bool flag = false;
    in >> flag;
    if (!in.ok()) return;
    if (i < kBinds) shown[size_t(i)] = flag;
  }
  // A dropped bind leaves the map with its cells.
  for (auto it = binds.begin(); it != binds.end();)
    it = shown[size_t(it->second)] ? std::next(it) : binds.erase(it);
  binds_ = std::move(binds);
  bind_shown_ = std::move(shown);
}

// ---------------------------------------------------------------------------------------------
// Highlights

HighlightCoverControl::HighlightCoverControl(GameControl* parent, const Board& board,
                                             const CellSkin& skin, int cover)
    : board_(&board), cover_(cover) {
  set_position(skin.get_board_position());
  set_size(skin.get_board_dimensions());
  if (parent) parent->add_child(this);
}

HighlightCoverControl::~HighlightCoverControl() { detach(); }

void HighlightCoverControl::start(float period) {
  active_ = true;
  period_ = period;
  countdown_ = period;
}

void HighlightCoverControl::update(float dt) {
  if (!active_) return;
  countdown_ -= dt;
  if (countdown_ > 0) return;
  countdown_ += period_;
  ++blinks_;
  last_blink_.clear();
  for (int y = 0; y < board_->height(); ++y)
    for (int x = 0; x < board_->width(); ++x)
      if (board_->at(x, y).cover() == cover_) last_blink_.push_back({x, y});
}

// ---------------------------------------------------------------------------------------------
// The puzzle's sample

bool PuzzleSampleControl::update_completion(float dt) {
  if (!completing_ || elapsed_ >= kCompletionTime) return false;
  elapsed_ += dt;
  return elapsed_ < kCompletionTime;
}

float PuzzleSampleControl::progress() const {
  if (!completing_) return 0;
  return std::min(1.0f, elapsed_ / kCompletionTime);
}

// ---------------------------------------------------------------------------------------------
// Shooting

GatherShootedFlowerController::GatherShootedFlowerController(
    const boost::shared_ptr<CellView>& view, const boost::shared_ptr<Cell>& cell,
    std::function<void()> mark_dirty, const math::Point2<int>& target,
    const math::Dimensions2<int>& size)
    : view_(view), cell_(cell), mark_dirty_(std::move(mark_dirty)), target_(target), size_(size) {}

void GatherShootedFlowerController::update(float dt) {
  if (is_done()) return;
  elapsed_ += dt;
  if (mark_dirty_) mark_dirty_();
  if (has_arrived()) finish();
}

// ---------------------------------------------------------------------------------------------
// The board control's shooting mode

LevelBoardControl::LevelBoardControl(BoardManager& manager)
    : BoardControl(manager), manager_(&manager) {
  // The board's drawing and pointer widget lies on this control, so it moves and shows with
  // it.
  if (tindra::Control* widget = control()) {
    tindra::Control::add_child(widget);
    widget->set_position({0, 0});
  }
}

LevelBoardControl::~LevelBoardControl() = default;

void LevelBoardControl::update(float dt) {
  updated_seconds_ += dt;
  BoardControl::update(dt);
}

void LevelBoardControl::set_shoot_mode(WantsKind wants_kind, ControllerList& controllers) {
  wants_kind_ = std::move(wants_kind);
  start_shooting([this](const math::Point2<int>& point) { shoot(point); });
  arrival_ = boost::make_shared<ArriveCellForShootController>(*manager_, control());
  controllers.add(arrival_);
}

void LevelBoardControl::shoot(const math::Point2<int>& point) {
  if (!wants_kind_ || !arrival_) return;
  ArriveCellForShootController::FallingFlower* flower = arrival_->find_at(point);
  if (!flower) {
    arrival_->reset_combo();
    play_game_sound("/board/shoot_flowers/empty_shot");
    return;
  }
  // The flower may go while the listeners hear of it: keep what they are given.
  const boost::shared_ptr<Cell> cell = flower->cell;
  const boost::shared_ptr<CellView> view = flower->view;
  flower->fall->finish();
  const bool wanted = wants_kind_(cell->kind());
  if (wanted)
    arrival_->gather(*flower);
  else
    arrival_->reset_combo();
  play_game_sound(wanted ? "/board/shoot_flowers/shot_and_gather"
                         : "/board/shoot_flowers/shot_not_gather");
  manager_->host().board_listeners().cell_shot(*manager_, *view, cell);
}

}  // namespace vorna::petalis

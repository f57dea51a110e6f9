#include "petalis/session/SurvivalLevel.h"

#include <boost/make_shared.hpp>

#include "petalis/board/BoardIniter.h"
#include "petalis/board/LevelData.h"
#include "petalis/session/GameState.h"
#include "vorna/stream_operators.h"

namespace vorna::petalis {

SurvivalLevel::SurvivalLevel(GameState& game, const LevelDescription& description)
    : BasicLevel(game, description), countdown_(game.level_data().survival_time()) {}

SurvivalLevel::~SurvivalLevel() {
  if (clock_) clock_->detach();
  if (progress_) progress_->detach();
}

void SurvivalLevel::init_board() { SimpleBoardIniter(description(), generator()).init(board()); }

bool SurvivalLevel::scores_minimum(const CellIndex& /*position*/) { return false; }

bool SurvivalLevel::is_failed() { return Level::is_failed() || countdown_.is_time_over(); }

void SurvivalLevel::update_mode(float dt) {
  if (countdown_.is_time_over()) return;
  countdown_.update(dt);
  if (clock_) clock_->set_time(countdown_.time());
}

void SurvivalLevel::create_select_bonus_control(GameControl& /*parent*/) {}

void SurvivalLevel::release_select_bonus_control() {}

void SurvivalLevel::create_mode_controls(GameControl& parent) {
  clock_ = std::make_unique<TimeControl>("root/levels/survival/time");
  clock_->set_time(countdown_.time());
  parent.add_child(clock_.get());
  progress_ = boost::make_shared<RemoveSpecCellsProgressControl>("root/remove_spec_cell_progress");
  parent.add_child(progress_.get());
}

void SurvivalLevel::release_mode_controls() {
  if (progress_) progress_->detach();
  progress_.reset();
  if (clock_) clock_->detach();
  clock_.reset();
}

void SurvivalLevel::start_complete_effect(GameControl& /*parent*/, bool /*failed*/) {
  if (progress_) progress_->detach();
  progress_.reset();
  countdown_.stop();
  if (clock_) clock_->set_visible(false);
}

void SurvivalLevel::write(io::OStream& out) const {
  write_framed(out);
  generator().write(out);
  out << countdown_.time() << reserved_;
}

void SurvivalLevel::read(io::IStream& in) {
  read_framed(in);
  generator().read(in);
  float time_left = 0, reserved = 0;
  in >> time_left >> reserved;
  if (!in.ok()) return;
  countdown_.set_time(time_left);
  reserved_ = reserved;
  if (clock_) clock_->set_time(time_left);
}

}  // namespace vorna::petalis

#include "petalis/session/SurvivalLevel.h"

#include <boost/make_shared.hpp>

#include "petalis/board/BoardIniter.h"
#include "petalis/board/LevelData.h"
#include "petalis/session/GameState.h"
#include "vorna/stream_operators.h"

namespace vorna::petalis {

SurvivalLevel::SurvivalLevel(GameState& game, const LevelDescription& description)
    : BasicLevel(game, description),
      clock_("root/levels/survival/time"),
      time_left_(game.level_data().survival_time()) {}

SurvivalLevel::~SurvivalLevel() {
  clock_.detach();
  if (progress_) progress_->detach();
}

void SurvivalLevel::init_board() { SimpleBoardIniter(description(), generator()).init(board()); }

bool SurvivalLevel::scores_minimum(const CellIndex& /*position*/) { return false; }

bool SurvivalLevel::is_failed() { return Level::is_failed() || clock_.is_time_over(); }

void SurvivalLevel::update_mode(float dt) {
  if (clock_.is_time_over()) return;
  clock_.update(dt);
  time_left_ = clock_.get_time();
}

void SurvivalLevel::create_select_bonus_control(GameControl& /*parent*/) {}

void SurvivalLevel::release_select_bonus_control() {}

void SurvivalLevel::create_mode_controls(GameControl& parent) {
  clock_.set_time(time_left_);
  parent.add_child(&clock_);
  progress_ = boost::make_shared<RemoveSpecCellsProgressControl>("root/remove_spec_cell_progress");
  parent.add_child(progress_.get());
}

void SurvivalLevel::release_mode_controls() {
  if (progress_) progress_->detach();
  progress_.reset();
  clock_.detach();
}

void SurvivalLevel::start_complete_effect(GameControl& /*parent*/, bool /*failed*/) {
  if (progress_) progress_->detach();
  progress_.reset();
  clock_.stop();
  clock_.set_visible(false);
}

void SurvivalLevel::write(io::OStream& out) const {
  write_framed(out);
  generator().write(out);
  out << time_left_ << reserved_;
}

void SurvivalLevel::read(io::IStream& in) {
  read_framed(in);
  generator().read(in);
  float time_left = 0, reserved = 0;
  in >> time_left >> reserved;
  if (!in.ok()) return;
  time_left_ = time_left;
  reserved_ = reserved;
}

}  // namespace vorna::petalis

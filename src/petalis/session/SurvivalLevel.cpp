/*
 * Runs the survival clock. It starts from the level data's survival time and counts down in
 * update_mode. Once over, it makes is_failed true, alongside the base level's own failure. The
 * clock and progress controls are reached only through a SurvivalShow. Reading sets the time and
 * the reserved value only when the stream stays ok.
 */
#include "petalis/session/SurvivalLevel.h"

#include "petalis/board/BoardIniter.h"
#include "petalis/board/LevelData.h"
#include "petalis/session/GameState.h"
#include "vorna/stream_operators.h"

namespace vorna::petalis {

SurvivalLevel::SurvivalLevel(GameState& game, const LevelDescription& description)
    : BasicLevel(game, description), countdown_(game.level_data().survival_time()) {}

SurvivalLevel::~SurvivalLevel() { drop_show(); }

std::unique_ptr<LevelShow> SurvivalLevel::make_show(LevelShows& shows) { return shows.make(*this); }

TimeControl* SurvivalLevel::clock() const {
  auto* show = dynamic_cast<SurvivalShow*>(shown());
  return show ? show->clock() : nullptr;
}

RemoveSpecCellsProgressControl* SurvivalLevel::progress() const {
  auto* show = dynamic_cast<SurvivalShow*>(shown());
  return show ? show->progress() : nullptr;
}

void SurvivalLevel::init_board() { SimpleBoardIniter(description(), generator()).init(board()); }

bool SurvivalLevel::scores_minimum(const CellIndex& /*position*/) { return false; }

bool SurvivalLevel::is_failed() { return Level::is_failed() || countdown_.is_time_over(); }

void SurvivalLevel::update_mode(float dt) {
  // Once the time is over, neither the clock nor the show is updated again.
  if (countdown_.is_time_over()) return;
  countdown_.update(dt);
  if (LevelShow* show = shown()) show->time_set(countdown_.time());
}

void SurvivalLevel::write(io::OStream& out) const {
  write_framed(out);
  generator().write(out);
  // The order is the one read expects: generator, time left, then reserved.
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
  // The show's clock jumps to the restored time at once.
  if (LevelShow* show = shown()) show->time_set(time_left);
}

}  // namespace vorna::petalis

/*
 * Measures elapsed performance-counter ticks from a start point, freezing the value in a stored
 * count while paused.
 */
#include "vorna/tindra/base/FrameTimer.h"

#include "vorna/PerformanceCounter.h"

namespace vorna {
namespace {

int64_t now() { return int64_t(performance_counter()); }

}  // namespace

void FrameTimer::start(int64_t offset) {
  start_ = now() + offset;
  paused_ = false;
}

void FrameTimer::set_elapsed(int64_t ticks) {
  const int64_t t = now();
  start_ = t > ticks ? t - ticks : 0;
  stored_ = ticks;
}

void FrameTimer::pause() {
  if (paused_) return;
  stored_ = now() - start_;
  paused_ = true;
}

void FrameTimer::resume() {
  if (!paused_) return;
  // Moving the start back by the stored ticks makes elapsed time continue from where pause left
  // it.
  start_ = now() - stored_;
  paused_ = false;
}

int64_t FrameTimer::elapsed_ticks() const { return paused_ ? stored_ : now() - start_; }

uint64_t FrameTimer::elapsed_milliseconds() const {
  // 128-bit product: a long elapsed time in nanosecond ticks must not overflow.
  const unsigned __int128 ticks = uint64_t(elapsed_ticks());
  // At a frequency of 1,000,000 ticks per second, 2,500,000 ticks give 2500 milliseconds.
  return uint64_t(ticks * 1000u / performance_frequency());
}

}  // namespace vorna

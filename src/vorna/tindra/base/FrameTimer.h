#pragma once
// A stopwatch over the performance counter (vorna::performance_counter), counting in its
// ticks. A plain value: copy it freely.
#include <cstdint>

namespace vorna {

class FrameTimer {
 public:
  // Starts at once with an elapsed time of 0.
  FrameTimer() { start(); }

  // Starts with an offset: the start becomes now + offset ticks (so a positive offset delays
  // the start), not paused.
  void start(int64_t offset = 0);
  // Sets the elapsed ticks: the start becomes now - ticks (0 when now is not later than
  // ticks), the stored value becomes ticks; the paused state is kept.
  void set_elapsed(int64_t ticks);
  // Stops the time at its current value (when running).
  void pause();
  // Goes on from the stopped value (when paused).
  void resume();
  bool paused() const { return paused_; }

  // The stored value while paused, else now - start.
  int64_t elapsed_ticks() const;
  // Elapsed ticks x 1000 / performance frequency (unsigned integer division).
  uint64_t elapsed_milliseconds() const;

 private:
  int64_t start_ = 0;
  int64_t stored_ = 0;
  bool paused_ = false;
};

}  // namespace vorna

#pragma once
// The program's one monotonic clock: the stand-in for the high-resolution performance counter,
// the tick count and the multimedia millisecond time.
//
// Every reading comes from the installed Clock: the real one reads CLOCK_MONOTONIC, a test
// installs a FakeClock and moves time by hand. The counter counts nanoseconds, so its
// frequency is the constant kCounterFrequency whichever clock is installed.
#include <atomic>
#include <cstdint>

namespace platform {

// Ticks per second of performance_counter().
inline constexpr uint64_t kCounterFrequency = 1'000'000'000;

class Clock {
 public:
  virtual ~Clock() = default;
  // Nanoseconds since an arbitrary fixed point; never decreases.
  virtual uint64_t now_ns() const = 0;
};

// A clock that stands still until the test moves it. Safe to read from any thread.
class FakeClock : public Clock {
 public:
  explicit FakeClock(uint64_t start_ns = 0) : now_(start_ns) {}
  uint64_t now_ns() const override { return now_.load(); }
  void set_ns(uint64_t ns) { now_.store(ns); }
  void advance_ns(uint64_t ns) { now_.fetch_add(ns); }
  void advance_ms(uint64_t ms) { now_.fetch_add(ms * 1'000'000); }

 private:
  std::atomic<uint64_t> now_;
};

// Installs a clock (not owned); null restores the real clock.
void set_clock(const Clock* clock);

// Installs a clock for the lifetime of this object and restores the previous one afterwards.
class ScopedClock {
 public:
  explicit ScopedClock(const Clock& clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  const Clock* previous_;
};

// The performance counter: nanoseconds of the installed clock.
uint64_t performance_counter();
// Milliseconds of the installed clock, wrapping at 2^32 like the system tick count.
uint32_t tick_count();
// The multimedia timer's millisecond time; the same clock as tick_count().
inline uint32_t millisecond_time() { return tick_count(); }
// Waits the given milliseconds on the installed clock: the real clock sleeps, a FakeClock
// moves forward at once.
void clock_sleep_ms(uint32_t milliseconds);

}  // namespace platform

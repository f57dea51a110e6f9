/*
 * Serves every time reading through an atomically swappable Clock pointer; when none is installed
 * a static CLOCK_MONOTONIC clock answers, and under a FakeClock a sleep becomes an advance of
 * time.
 */
#include "platform/Clock.h"

#include <time.h>

#include <chrono>
#include <thread>

namespace platform {
namespace {

class MonotonicClock : public Clock {
 public:
  uint64_t now_ns() const override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1'000'000'000u + uint64_t(ts.tv_nsec);
  }
};

const Clock& real_clock() {
  static const MonotonicClock clock;
  return clock;
}

std::atomic<const Clock*>& installed() {
  static std::atomic<const Clock*> clock{nullptr};
  return clock;
}

const Clock& current() {
  const Clock* c = installed().load();
  return c ? *c : real_clock();
}

}  // namespace

void set_clock(const Clock* clock) { installed().store(clock); }

// Restores only its own predecessor, so nested scopes must end in reverse order.
ScopedClock::ScopedClock(const Clock& clock) : previous_(installed().exchange(&clock)) {}

ScopedClock::~ScopedClock() { installed().store(previous_); }

uint64_t performance_counter() { return current().now_ns(); }

// Truncation wraps: 2^32 + 5 milliseconds reads as 5.
uint32_t tick_count() { return uint32_t(current().now_ns() / 1'000'000u); }

void clock_sleep_ms(uint32_t milliseconds) {
  // Found by type, since installed() holds the pointer as const.
  if (const auto* fake = dynamic_cast<const FakeClock*>(installed().load())) {
    // The fake clock is the test's; moving it is what a sleep means there.
    const_cast<FakeClock*>(fake)->advance_ms(milliseconds);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace platform

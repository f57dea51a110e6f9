#pragma once
// The high-resolution performance counter and its frequency, read from the platform's one
// monotonic clock (so a test's fake clock drives them).
#include <cstdint>

namespace vorna {

// Ticks per second of performance_counter(); read once and kept.
uint64_t performance_frequency();
// The current value of the performance counter.
uint64_t performance_counter();

}  // namespace vorna

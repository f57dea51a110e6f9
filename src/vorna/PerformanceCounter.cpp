/*
 * Forwards the counter to the platform clock; the frequency is the platform constant, kept static.
 */
#include "vorna/PerformanceCounter.h"

#include "platform/Clock.h"

namespace vorna {

uint64_t performance_frequency() {
  static const uint64_t frequency = platform::kCounterFrequency;
  return frequency;
}

uint64_t performance_counter() { return platform::performance_counter(); }

}  // namespace vorna

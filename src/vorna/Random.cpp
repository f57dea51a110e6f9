#include "vorna/Random.h"

#include <atomic>

namespace vorna {
namespace {

std::atomic<uint32_t> g_state{1};
std::atomic<uint64_t> g_draws{0};

}  // namespace

void srand(uint32_t seed) { g_state.store(seed, std::memory_order_relaxed); }

int rand() {
  const uint32_t next = g_state.load(std::memory_order_relaxed) * 214013u + 2531011u;
  g_state.store(next, std::memory_order_relaxed);
  g_draws.fetch_add(1, std::memory_order_relaxed);
  return static_cast<int>((next >> 16) & 0x7FFF);
}

uint64_t rand_draws() { return g_draws.load(std::memory_order_relaxed); }

uint32_t rand_state() { return g_state.load(std::memory_order_relaxed); }

}  // namespace vorna

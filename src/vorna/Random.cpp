/*
 * Keeps the shared generator state and draw count in relaxed atomics; a thread-local pointer, when
 * set, redirects every call to a lent sequence.
 */
#include "vorna/Random.h"

#include <atomic>

namespace vorna {
namespace {

std::atomic<uint32_t> g_state{1};
std::atomic<uint64_t> g_draws{0};
thread_local RandomSequence* t_lent = nullptr;

// Unsigned arithmetic wraps, so the state runs modulo 2^32.
uint32_t step(uint32_t state) { return state * 214013u + 2531011u; }

}  // namespace

void srand(uint32_t seed) {
  if (t_lent != nullptr) {
    t_lent->state = seed;
    return;
  }
  g_state.store(seed, std::memory_order_relaxed);
}

int rand() {
  uint32_t next = 0;
  if (t_lent != nullptr) {
    next = t_lent->state = step(t_lent->state);
    ++t_lent->draws;
  } else {
    next = step(g_state.load(std::memory_order_relaxed));
    g_state.store(next, std::memory_order_relaxed);
    g_draws.fetch_add(1, std::memory_order_relaxed);
  }
  // Bits 16 to 30 of the new state: from state 1 the state becomes 2745024, giving 41.
  return static_cast<int>((next >> 16) & 0x7FFF);
}

uint64_t rand_draws() {
  return t_lent != nullptr ? t_lent->draws : g_draws.load(std::memory_order_relaxed);
}

uint32_t rand_state() {
  return t_lent != nullptr ? t_lent->state : g_state.load(std::memory_order_relaxed);
}

// The previously lent sequence is kept and restored on destruction, so scopes nest.
ScopedRandomSequence::ScopedRandomSequence(RandomSequence& sequence) : previous_(t_lent) {
  t_lent = &sequence;
}

ScopedRandomSequence::~ScopedRandomSequence() { t_lent = previous_; }

}  // namespace vorna

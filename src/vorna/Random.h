#pragma once
// The program's random sequence: the classic 15-bit generator of the C library
// (x = x * 214013 + 2531011, answer (x >> 16) & 0x7FFF). The game rules, the particles, the sound
// variants and demo playback all draw from it, so the same seed gives the same game. It is
// process-wide and meant for the main thread, as the C library's is.
//
// What only decorates a frame (a sparkle placed as a frame is drawn) may not take numbers from
// the game's sequence: frames come as often as the machine finds time for them, so the game
// would follow the machine's speed. The main loop lends such work a sequence of its own with
// `ScopedRandomSequence`; while it is lent, `rand` and `srand` on that thread use it instead.
#include <cstdint>

namespace vorna {

// The largest value `rand` answers.
inline constexpr int kRandMax = 0x7FFF;

// Starts the sequence again from `seed`; a fresh process behaves as after srand(1).
void srand(uint32_t seed);
// The next number of the sequence, 0..kRandMax.
int rand();
// How many numbers `rand` has answered from the sequence in use since it started; tests pin the
// number of draws.
uint64_t rand_draws();
// The generator's whole state, so that a caller can save and restore the sequence.
uint32_t rand_state();

// A second sequence of the same generator.
struct RandomSequence {
  uint32_t state = 1;
  uint64_t draws = 0;
};

// While it lives, `rand`, `srand`, `rand_draws` and `rand_state` on this thread use `sequence`;
// scopes nest.
class ScopedRandomSequence {
 public:
  explicit ScopedRandomSequence(RandomSequence& sequence);
  ~ScopedRandomSequence();
  ScopedRandomSequence(const ScopedRandomSequence&) = delete;
  ScopedRandomSequence& operator=(const ScopedRandomSequence&) = delete;

 private:
  RandomSequence* previous_;
};

}  // namespace vorna

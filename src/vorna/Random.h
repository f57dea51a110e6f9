#pragma once
// The program's one random sequence: the classic 15-bit generator of the C library
// (x = x * 214013 + 2531011, answer (x >> 16) & 0x7FFF). The game rules, the particles, the sound
// variants and demo playback all draw from it, so the same seed gives the same game. It is
// process-wide and meant for the main thread, as the C library's is.
#include <cstdint>

namespace vorna {

// The largest value `rand` answers.
inline constexpr int kRandMax = 0x7FFF;

// Starts the sequence again from `seed`; a fresh process behaves as after srand(1).
void srand(uint32_t seed);
// The next number of the sequence, 0..kRandMax.
int rand();
// How many numbers `rand` has answered since the process started; tests pin the number of draws.
uint64_t rand_draws();
// The generator's whole state, so that a caller can save and restore the sequence.
uint32_t rand_state();

}  // namespace vorna

/*
 * Implements the MT19937 generator. Seed fills the 624-word state and sets the index so that the
 * next call regenerates. Next regenerates all words when the index runs out, then tempers one
 * word.
 */
#include "lark/MersenneTwister.h"

namespace Lark {

void MersenneTwister::Seed(uint32_t seed) {
  if (seed == 0) seed = 4357;
  mState[0] = seed;
  for (uint32_t i = 1; i < 624; ++i)
    mState[i] = 1812433253u * (mState[i - 1] ^ (mState[i - 1] >> 30)) + i;
  mIndex = 624;
}

uint32_t MersenneTwister::Next() {
  constexpr uint32_t kUpper = 0x80000000u;
  constexpr uint32_t kLower = 0x7FFFFFFFu;
  constexpr uint32_t kMatrix = 0x9908B0DFu;
  if (mIndex >= 624) {
    for (int i = 0; i < 624; ++i) {
      const uint32_t y = (mState[i] & kUpper) | (mState[(i + 1) % 624] & kLower);
      // Updates happen in place, so from word 227 on the wrapping index reads words that are
      // already regenerated.
      mState[i] = mState[(i + 397) % 624] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
    }
    mIndex = 0;
  }
  uint32_t y = mState[mIndex++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

MersenneTwister& GetMersenneTwister() {
  static MersenneTwister generator;
  return generator;
}

void SeedRandom(uint32_t seed) { GetMersenneTwister().Seed(seed); }

}  // namespace Lark

#pragma once
// The process-wide MT19937 generator state.
#include <cstdint>

namespace Lark {

class MersenneTwister {
 public:
  // Seeded with 4357, as at process start.
  MersenneTwister() { Seed(4357); }

  // The standard MT19937 initialisation; a seed of 0 stands for 4357.
  void Seed(uint32_t seed);
  // The next tempered 32-bit output.
  uint32_t Next();

  uint32_t mState[624];
  int mIndex = 624;
};

// The one process-wide generator.
MersenneTwister& GetMersenneTwister();
void SeedRandom(uint32_t seed);

}  // namespace Lark

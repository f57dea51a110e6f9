// AU sound files of any bytes: the decoder fills a playable buffer or leaves none.
#include <cstdint>

#include "SoundFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz_support::FuzzDecoder("sound_au", ".au", &Lark::DSoundManager::ReadAU, data, size);
}

// WAV sound files of any bytes, plain ones and the cache's with their "dep " and "xor "
// chunks: the decoder fills a playable buffer or leaves none.
#include <cstdint>

#include "SoundFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz_support::FuzzDecoder("sound_wav", ".wav", &Lark::DSoundManager::ReadWAV, data, size);
}

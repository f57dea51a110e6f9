// WAV sound files of any bytes (plain ones and the cache's, with their "dep " and "xor " chunks):
// the decoder fills a playable buffer or leaves none.
#include <cstdint>
#include <string>

#include "FuzzFiles.h"
#include "SoundFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz_support::FuzzFiles files("sound_wav");
  Lark::DSoundManager& manager = fuzz_support::NullDeviceSoundManager();
  if (!files.write(".wav", data, size)) return 0;
  const bool loaded = manager.ReadWAV(9, files.path(".wav"));
  fuzz_support::CheckDecoded(manager, 9, loaded);
  return 0;
}

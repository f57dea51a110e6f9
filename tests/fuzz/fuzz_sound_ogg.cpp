// OGG sound files of any bytes: the decoder fills a playable buffer or leaves none.
#include <cstdint>
#include <string>

#include "FuzzFiles.h"
#include "SoundFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz_support::FuzzFiles files("sound_ogg");
  Lark::DSoundManager& manager = fuzz_support::NullDeviceSoundManager();
  if (!files.write(".ogg", data, size)) return 0;
  const bool loaded = manager.ReadOGG(9, files.path(".ogg"));
  fuzz_support::CheckDecoded(manager, 9, loaded);
  return 0;
}

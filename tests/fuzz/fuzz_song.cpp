// Songs of any bytes, as Ogg or WAV streams (by the lowest bit of the first byte, so the Ogg
// and WAV seeds keep their kind): a song either loads and plays through the mixer, or is
// refused.
#include <cstdint>
#include <string>

#include "FuzzFiles.h"
#include "SoundFuzz.h"
#include "lark/sound/MusicInterface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz_support::FuzzFiles files("song");
  static Lark::BassMusicInterface* music = [] {
    fuzz_support::NullDeviceSoundManager();  // the null device
    return new Lark::BassMusicInterface(nullptr, [](int) { __builtin_trap(); });
  }();
  const char* ending = size > 0 && (data[0] & 1) ? ".ogg" : ".wav";
  if (!files.write(ending, data, size) || !music->LoadSong(1, files.path(ending))) return 0;
  music->PlaySong(1, 0, false);
  fuzz_support::NullDeviceSoundManager().Mixer()->render(512);
  music->PlaySong(1, int(size / 2), true);
  fuzz_support::NullDeviceSoundManager().Mixer()->render(512);
  music->UnloadSong(1);
  return 0;
}

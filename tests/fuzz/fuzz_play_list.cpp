// Any bytes as the music's play list: each entry is one line without its line end (LF or CR-LF),
// never empty and never holding a byte that would cut the name short when the song is opened;
// the player then plays, skips and stops through the list without a sound device.
#include <cstdint>
#include <string>

#include "vorna/tindra/MusicPlayer.h"

#include "FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz_support::FuzzFiles files("play_list");
  if (!files.write(".txt", data, size)) return 0;
  vorna::tindra::MusicPlayer player;
  if (!player.load_play_list(files.path(".txt"))) __builtin_trap();
  size_t bytes = 0;
  for (const std::string& entry : player.play_list()) {
    if (entry.empty() || entry.find('\n') != std::string::npos ||
        entry.find('\0') != std::string::npos)
      __builtin_trap();
    bytes += entry.size();
  }
  if (bytes > size) __builtin_trap();
  player.set_order(size % 3);
  player.play();
  player.next();
  player.update();
  player.stop();
  return 0;
}

// A high-score table (".hs") over any bytes: the table is read whole or replaced by the
// defaults (the file set aside), never allocates beyond the input, takes an insertion into at
// most ten entries, and writes out and reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzLog.h"
#include "PlayerFilesFuzz.h"
#include "petalis/session/HighScoresData.h"
#include "petalis/session/PlayerFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::keep_log_closed();
  static fuzz_support::FuzzProfiles profiles("high_scores");
  profiles.reset_with("survival.hs", data, size);
  const std::string path = profiles.folder() + "/survival.hs";
  vorna::petalis::HighScoresData table;
  table.load_from(path, profiles.folder() + "/no_defaults.xml", "survival");
  const bool damaged = profiles.exists("survival.hs.bad");
  if (damaged && table.size() != 0) __builtin_trap();
  if (size_t(table.size()) * 13 > size) __builtin_trap();
  const int index = table.insert({"Ann", 500, true});
  if (table.size() > 10 || index < -1 || index >= 10) __builtin_trap();
  vorna::petalis::HighScoresData again;
  again.load_from(path, profiles.folder() + "/no_defaults.xml", "survival");
  auto bytes = [](const vorna::petalis::HighScoresData& t) {
    return vorna::petalis::player_file_bytes([&](vorna::io::OStream& out) { t.write(out); });
  };
  if (bytes(again) != bytes(table)) __builtin_trap();
  return 0;
}

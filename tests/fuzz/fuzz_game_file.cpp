// A saved game over any bytes, read by the game file slot of a user's folder against a small
// level file: the slot holds a game only when the whole file was read (else the file is set
// aside), and a game it holds writes out, reads back and writes out the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzLog.h"
#include "PlayerFilesFuzz.h"
#include "petalis/GamePaths.h"
#include "petalis/session/GameFileSlot.h"
#include "petalis/session/GameState.h"
#include "petalis/session/PlayerFile.h"

namespace {

const char kLevels[] = R"(<root>
  <boards><b width="4" height="3" cells="1;1;1;1;1;1;1;1;1;1;1;1"/>
          <f width="4" height="3" cells="3;3;1;1;1;1;1;1;1;1;1;1"/></boards>
  <puzzle_maps><m width="4" height="3" cells="1;2;3;4;1;2;3;4;1;2;3;4"/></puzzle_maps>
  <adventure board="b" flowers_count="4" mode="gather_flowers" count="3" combs="2">
    <prehistory><l1/><l2 count="0"/></prehistory>
    <odd><l mode="puzzle"/></odd>
    <kinds><l mode="clear_web" percent="0.3"/><l mode="clear_weed" percent="0.3"/>
           <l mode="fairy" board="f"/><l mode="puzzle" puzzle_map="m"/>
           <l mode="shoot_flowers" shoot="2"/><l mode="find_pairs" board_dim="4,2"/></kinds>
  </adventure>
  <survival board="b" flowers_count="5" mode="survival"><survival><l/></survival></survival>
</root>)";

std::string bytes_of(const vorna::petalis::GameState& game) {
  return vorna::petalis::player_file_bytes([&game](vorna::io::OStream& out) { game.write(out); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::keep_log_closed();
  static fuzz_support::FuzzProfiles profiles("game_file");
  static const std::string levels = [] {
    const std::string path = platform::temp_folder() + "/petalis-fuzz-game-file-levels.xml";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) __builtin_trap();
    std::fputs(kLevels, out);
    std::fclose(out);
    vorna::petalis::set_levels_xml_path(path);
    return path;
  }();
  profiles.reset_with("adventure.game", data, size);
  vorna::petalis::GameFileSlot slot(profiles.folder(), nullptr);
  const bool loaded = slot.load("adventure");
  const bool set_aside = profiles.exists("adventure.game.bad");
  if (loaded == set_aside || loaded != slot.has_state()) __builtin_trap();
  if (!loaded) return 0;
  const std::string bytes = bytes_of(*slot.state());
  if (!slot.save()) __builtin_trap();
  vorna::petalis::GameFileSlot again(profiles.folder(), nullptr);
  if (!again.load("adventure") || bytes_of(*again.state()) != bytes) __builtin_trap();
  return 0;
}

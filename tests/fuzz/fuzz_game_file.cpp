// A saved game over any bytes, read by the game file slot of a user's folder against a small
// level file: the slot holds a game only when the whole file was read (else the file is set
// aside), and a game it holds writes out, reads back and writes out the same bytes.
//
// The seeds are games of every kind of level of that file, written by the game's own writer:
//     VORNA_FUZZ_WRITE_SEEDS=1 fuzz_game_file_run tests/fuzz/corpus/game_file 0
// rewrites them. Before the inputs run, every seed of that list found in a corpus folder given
// on the command line must load; one that does not stops the run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <boost/make_shared.hpp>

#include "FuzzLog.h"
#include "PlayerFilesFuzz.h"
#include "petalis/board/Comb.h"
#include "petalis/board/CombsManager.h"
#include "petalis/session/GameFileSlot.h"
#include "petalis/session/GamePaths.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "petalis/session/PlayerFile.h"
#include "platform/File.h"
#include "vorna/Random.h"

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

// Writes the level file once and makes the game read it.
void use_levels() {
  static const std::string levels = [] {
    const std::string path = platform::temp_folder() + "/petalis-fuzz-game-file-levels.xml";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) __builtin_trap();
    std::fputs(kLevels, out);
    std::fclose(out);
    vorna::petalis::set_levels_xml_path(path);
    return path;
  }();
}

fuzz_support::FuzzProfiles& profiles() {
  static fuzz_support::FuzzProfiles folder("game_file");
  return folder;
}

// One seed: a game with the level of that location and index running (none without one).
struct Seed {
  const char* file;
  const char* game;
  const char* location;
  int index;
  bool combs;
};
const Seed kSeeds[] = {
    {"no_level.game", "adventure", nullptr, 0, false},
    {"gather_with_combs.game", "adventure", "prehistory", 0, true},
    {"gather_nothing_wanted.game", "adventure", "prehistory", 1, false},
    {"clear_web.game", "adventure", "kinds", 0, false},
    {"clear_weed.game", "adventure", "kinds", 1, false},
    {"fairy.game", "adventure", "kinds", 2, false},
    {"puzzle.game", "adventure", "kinds", 3, false},
    {"shoot_flowers.game", "adventure", "kinds", 4, false},
    {"find_pairs.game", "adventure", "kinds", 5, false},
    {"survival.game", "survival", "survival", 0, false},
};

// The bytes of a seed's game as the game's writer saves them.
std::string seed_bytes(const Seed& seed) {
  vorna::srand(20261213u);
  vorna::petalis::GameState game("root", seed.game, nullptr);
  if (seed.location) {
    game.open_location(seed.location);
    game.advance_location(seed.location);
  }
  game.set_map_position({12, -3});
  game.stat().add_points(70);
  if (seed.location && !game.start_level(seed.location, seed.index)) __builtin_trap();
  if (seed.combs) {
    vorna::petalis::CombsManager& combs = game.current_level()->combs();
    combs.add(boost::make_shared<vorna::petalis::SmallComb>(2, game.holder()));
    combs.add(boost::make_shared<vorna::petalis::LargeComb>(1, 3, 4, game.holder()));
  }
  return bytes_of(game);
}

// Whether the slot loads a file of these bytes as a whole game.
bool loads(const std::string& bytes) {
  profiles().reset_with("adventure.game", reinterpret_cast<const uint8_t*>(bytes.data()),
                        bytes.size());
  vorna::petalis::GameFileSlot slot(profiles().folder(), nullptr);
  return slot.load("adventure");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::keep_log_closed();
  use_levels();
  const bool write = std::getenv("VORNA_FUZZ_WRITE_SEEDS") != nullptr;
  for (int i = 1; i < *argc; ++i) {
    const std::string folder = (*argv)[i];
    if (folder.empty() || folder[0] == '-' || !platform::is_folder(folder)) continue;
    for (const Seed& seed : kSeeds) {
      const std::string path = folder + "/" + seed.file;
      if (write) {
        std::ofstream(path, std::ios::binary) << seed_bytes(seed);
        std::printf("wrote %s\n", path.c_str());
      }
      std::ifstream in(path, std::ios::binary);
      if (!in) continue;
      const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      if (!loads(bytes)) {
        std::fprintf(stderr, "the seed %s does not load as a saved game\n", path.c_str());
        std::abort();
      }
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::keep_log_closed();
  use_levels();
  fuzz_support::FuzzProfiles& folder = profiles();
  folder.reset_with("adventure.game", data, size);
  vorna::petalis::GameFileSlot slot(folder.folder(), nullptr);
  const bool loaded = slot.load("adventure");
  const bool set_aside = folder.exists("adventure.game.bad");
  if (loaded == set_aside || loaded != slot.has_state()) __builtin_trap();
  if (!loaded) return 0;
  const std::string bytes = bytes_of(*slot.state());
  if (!slot.save()) __builtin_trap();
  vorna::petalis::GameFileSlot again(folder.folder(), nullptr);
  if (!again.load("adventure") || bytes_of(*again.state()) != bytes) __builtin_trap();
  return 0;
}

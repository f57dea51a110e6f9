// Players' files: saving and loading a game whose level is 30 x 30 with three buyers holding
// three combs (through the temporary file and the rename, and in memory alone), a high-score
// insertion with its save, and the users list of 200 users read and written. Copying the
// game's bytes with memcpy gives the ceiling its memory figures are compared with.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include <boost/make_shared.hpp>

#include "GameShows.h"
#include "petalis/board/Comb.h"
#include "petalis/board/CombsManager.h"
#include "petalis/controls/GameControls.h"
#include "petalis/session/GameFileSlot.h"
#include "petalis/session/GamePaths.h"
#include "petalis/session/GameState.h"
#include "petalis/session/HighScoresData.h"
#include "petalis/session/Level.h"
#include "petalis/session/PlayerFile.h"
#include "petalis/session/UsersManager.h"
#include "petalis/view/BouquetsControl.h"
#include "platform/Folders.h"
#include "vorna/Log.h"
#include "vorna/Random.h"

namespace {

using namespace vorna::petalis;

// A folder of its own, with a level file of one 30 x 30 gather level wanting three combs.
struct World {
  World()
      : folder(platform::temp_folder() + "/petalis-bench-session-" +
               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())) {
    vorna::log_close_all_levels();
    platform::create_folder(folder);
    std::string cells;
    for (int i = 0; i < 30 * 30; ++i) cells += i ? ";1" : "1";
    const std::string levels = folder + "/levels.xml";
    std::FILE* out = std::fopen(levels.c_str(), "wb");
    std::fputs(("<root><boards><b width=\"30\" height=\"30\" cells=\"" + cells +
                "\"/></boards><comb_prob small=\"1\" quadro=\"1\" large=\"1\"/>"
                "<adventure board=\"b\" flowers_count=\"6\" "
                "mode=\"gather_flowers\" count=\"20\" combs=\"3\"><big><l/></big></adventure>"
                "</root>")
                   .c_str(),
               out);
    std::fclose(out);
    set_levels_xml_path(levels);
    set_profiles_dir(folder + "/profiles");
  }
  ~World() {
    HighScoresData::release_all();
    platform::remove_tree(folder);
  }
  std::string folder;
};

World& world() {
  static World w;
  return w;
}

// A slot holding the 30 x 30 game on screen, its three buyers each holding an ordered comb.
GameFileSlot& big_game() {
  static GameControl parent;
  static GameFileSlot slot = [] {
    GameFileSlot s(world().folder + "/player", nullptr);
    vorna::srand(5);
    set_comb_preview_scale(0.5f);
    s.reset("adventure");
    GameState& game = *s.state();
    game.open_location("big");
    game.start_level("big", 0);
    Level& level = *game.current_level();
    level.create_controls(parent);
    // The buyers come within two seconds; each then orders.
    for (int frame = 0; frame < 210; ++frame) level.bouquets_control()->update(0.01f);
    for (int buyer = 0; buyer < BouquetsControl::kBuyers; ++buyer) {
      level.bouquets_control()->click(buyer);
    }
    return s;
  }();
  return slot;
}

std::string game_bytes() {
  const GameState& game = *big_game().state();
  return player_file_bytes([&game](vorna::io::OStream& out) { game.write(out); });
}

void BM_GameSaveToFile(benchmark::State& state) {
  GameFileSlot& slot = big_game();
  for (auto _ : state) benchmark::DoNotOptimize(slot.save());
  state.counters["bytes"] = double(game_bytes().size());
  state.counters["combs"] = double(big_game().state()->current_level()->combs().combs().size());
}
BENCHMARK(BM_GameSaveToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GameLoadFromFile(benchmark::State& state) {
  big_game().save();
  GameFileSlot slot(world().folder + "/player", nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(slot.load("adventure"));
}
BENCHMARK(BM_GameLoadFromFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GameWriteInMemory(benchmark::State& state) {
  size_t size = 0;
  for (auto _ : state) {
    const std::string bytes = game_bytes();
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations() * size));
}
BENCHMARK(BM_GameWriteInMemory)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_GameBytesMemcpy(benchmark::State& state) {
  const std::string bytes = game_bytes();
  std::string copy(bytes.size(), '\0');
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
}
BENCHMARK(BM_GameBytesMemcpy)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_HighScoreInsertAndSave(benchmark::State& state) {
  world();
  HighScoresData& table = HighScoresData::get("adventure");
  int points = 0;
  for (auto _ : state) benchmark::DoNotOptimize(table.insert({"Ann", ++points % 1000, true}));
}
BENCHMARK(BM_HighScoreInsertAndSave)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_UsersIndex200(benchmark::State& state) {
  const std::string profiles = world().folder + "/users200";
  {
    UsersManager users(profiles);
    while (users.users().size() < 200)
      users.create_user("player " + std::to_string(users.users().size()));
  }
  for (auto _ : state) {
    UsersManager users(profiles);
    benchmark::DoNotOptimize(users.save_index());
  }
}
BENCHMARK(BM_UsersIndex200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

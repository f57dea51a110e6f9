// The board's data files: the level file read into one game's levels (every game start and
// level start reads it), the file's document against pugixml reading the same file into its
// tree, and the board record written and read at a usual and a large size.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "petalis/board/Cell.h"
#include "petalis/board/LevelData.h"
#include "platform/Folders.h"
#include "vorna/xml/Document.h"

namespace {

using vorna::petalis::Board;
using vorna::petalis::LevelData;

// 10 locations of 20 levels give the 200 levels; each level takes board n % 50, so every shape
// serves 4 levels.
constexpr int kShapes = 50;
constexpr int kLocations = 10;
constexpr int kLevelsPerLocation = 20;

// A level file of 200 levels in 10 locations, 50 board shapes of 12 x 10, puzzle maps and
// comb sets.
std::string LevelFile() {
  // Lines end in CR LF throughout the generated file.
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root>\r\n  <boards>\r\n";
  for (int s = 0; s < kShapes; ++s) {
    std::string cells;
    for (int i = 0; i < 120; ++i) {
      static const char* const tokens[] = {"1", "5", "33", "b", "0", "1", "9", "1", "17", "l"};
      // Cycles the token table by (i * 7 + s) % 10, so each shape starts at a different offset; s
      // = 0, i = 1 takes entry 7.
      cells += tokens[(i * 7 + s) % 10];
      // After each 12th cell (i % 12 == 11) a line break follows, so the 120 cells make 10 lines
      // of one row each.
      cells += i % 12 == 11 ? ";\r\n        " : "; ";
    }
    xml += "    <board_" + std::to_string(s) +
           " width=\"12\" height=\"10\" position=\"40,60\" dimensions=\"720,480\"\r\n"
           "        cells=\"" +
           cells + "\"/>\r\n";
  }
  xml += "  </boards>\r\n  <puzzle_maps>\r\n";
  for (int p = 0; p < 10; ++p) {
    std::string cells;
    // Digits (i + p) % 9, from 0 to 8, each followed by a comma, the last one included.
    for (int i = 0; i < 120; ++i) cells += std::to_string((i + p) % 9) + ",";
    xml += "    <map_" + std::to_string(p) + " width=\"12\" height=\"10\" cells=\"" + cells +
           "\"/>\r\n";
  }
  xml += "  </puzzle_maps>\r\n  <comb_sets>\r\n";
  for (int c = 0; c < 10; ++c)
    xml += "    <set_" + std::to_string(c) + " small=\"" + std::to_string(c % 3 + 1) +
           "\" quadro=\"2\" penta=\"1\"/>\r\n";
  xml +=
      "  </comb_sets>\r\n  <adventure flowers_count=\"5\" mode=\"gather_flowers\" time=\"300\""
      " background=\"meadow\" deny_local_bonus=\"x2\">\r\n";
  for (int l = 0; l < kLocations; ++l) {
    xml += "    <location_" + std::to_string(l) + " map=\"spot_" + std::to_string(l) +
           "\" enable=\"location_" + std::to_string(l + 1) +
           "\" enable_bonuses=\"cut; whirl\" money_prize=\"100\" background=\"bg_" +
           std::to_string(l) + "\">\r\n";
    for (int i = 0; i < kLevelsPerLocation; ++i) {
      // n numbers the levels 0 to 199 across locations. Flowers run 4 to 7 and count 50 to 249;
      // mode is clear_weed when n % 3 is 0 (n = 3) and gather_flowers otherwise (n = 4).
      const int n = l * kLevelsPerLocation + i;
      xml += "      <level board=\"board_" + std::to_string(n % kShapes) + "\" flowers_count=\"" +
             std::to_string(4 + n % 4) + "\" count=\"" + std::to_string(50 + n) +
             "\" ill=\"0.05\" grass=\"0.1\" turns_to_ill=\"12\"" + " comb_set=\"set_" +
             std::to_string(n % 10) + "\" puzzle_map=\"map_" + std::to_string(n % 10) +
             "\" board_dim=\"6,5\" mode=\"" + (n % 3 ? "gather_flowers" : "clear_weed") +
             "\"/>\r\n";
    }
    xml += "    </location_" + std::to_string(l) + ">\r\n";
  }
  return xml + "  </adventure>\r\n  <survival_time time=\"60\" enable_min=\"50\"/>\r\n</root>\r\n";
}

struct LevelFileOnDisk {
  // The process id in the name keeps simultaneous benchmark processes from sharing one file.
  std::string path =
      platform::temp_folder() + "/petalis-bench-levels-" + std::to_string(::getpid()) + ".xml";
  size_t size = 0;
  LevelFileOnDisk() {
    const std::string bytes = LevelFile();
    // The byte count kept for the benchmarks' byte rates and the file_bytes counter.
    size = bytes.size();
    std::ofstream(path, std::ios::binary) << bytes;
  }
  ~LevelFileOnDisk() { std::remove(path.c_str()); }
};

// A function-local static: the file is written on the first call and removed by the destructor at
// program exit.
const LevelFileOnDisk& level_file() {
  static LevelFileOnDisk f;
  return f;
}

void BM_LevelData(benchmark::State& state) {
  for (auto _ : state) {
    LevelData data("root/adventure", level_file().path);
    // location_9 is the last location written, so finding its 20 levels shows the whole file was
    // read.
    if (data.level_count("location_9") != kLevelsPerLocation) state.SkipWithError("not read");
    benchmark::DoNotOptimize(data.locations().size());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(level_file().size));
  state.counters["file_bytes"] = double(level_file().size);
}
BENCHMARK(BM_LevelData)->Unit(benchmark::kMillisecond)->UseRealTime();

// The document alone: what the XML layer costs of the level data's time. "vs_pugixml" compares
// the same work, the file read into a tree in memory, with pugixml's: the median of rounds of
// each, taken in turn (pugixml's time over ours: above 1 is faster than pugixml).
void BM_LevelFileDocument(benchmark::State& state) {
  const auto ours = [] {
    vorna::tindra::xml::Document document(level_file().path);
    benchmark::DoNotOptimize(document.nodes().size());
  };
  const auto theirs = [] {
    pugi::xml_document document;
    benchmark::DoNotOptimize(document.load_file(level_file().path.c_str()));
  };
  // Only our document is timed by the benchmark loop; the pugixml comparison below runs after it,
  // outside the reported time.
  for (auto _ : state) ours();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(level_file().size));
  std::vector<double> ourRounds, theirRounds;
  // One round is the mean time of three calls.
  const auto round = [](auto fn) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 3;
  };
  // 15 rounds, ours and pugixml's taken in turn, so a change in machine load falls on both sides
  // alike.
  for (int i = 0; i < 15; ++i) {
    ourRounds.push_back(round(ours));
    theirRounds.push_back(round(theirs));
  }
  // With 15 rounds, index 15 / 2 = 7 is the middle value. pugixml at 2 ms and ours at 4 ms give
  // 0.5.
  const auto median = [](std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  state.counters["vs_pugixml"] = median(theirRounds) / median(ourRounds);
}
BENCHMARK(BM_LevelFileDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PugixmlParseOfTheLevelFile(benchmark::State& state) {
  for (auto _ : state) {
    pugi::xml_document document;
    benchmark::DoNotOptimize(document.load_file(level_file().path.c_str()));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(level_file().size));
}
BENCHMARK(BM_PugixmlParseOfTheLevelFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Kinds (x * 3 + y) % 8, from 0 to 7; text "bomb" where (x + y) % 17 == 0, which at 12 x 10 is (0,
// 0) and the four cells with x + y = 17, from (8, 9) to (11, 6).
Board board_of(int width, int height) {
  Board board;
  board.resize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      board.at(x, y).set_kind((x * 3 + y) % 8);
      if ((x + y) % 17 == 0) board.at(x, y).set_text("bomb");
    }
  return board;
}

void BM_BoardRecordWrite(benchmark::State& state) {
  const Board board = board_of(int(state.range(0)), int(state.range(1)));
  size_t bytes = 0;
  for (auto _ : state) {
    std::stringbuf buffer(std::ios::out);
    vorna::io::OStream out(&buffer);
    board.write(out);
    out.flush();
    // Every iteration writes the same board, so the size from the last one stands for all of them.
    bytes = buffer.str().size();
    benchmark::DoNotOptimize(bytes);
  }
  // Items are cells: 120 per iteration at 12 x 10, 900 at 30 x 30.
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0) * state.range(1));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_BoardRecordWrite)->Args({12, 10})->Args({30, 30})->UseRealTime();

void BM_BoardRecordRead(benchmark::State& state) {
  std::stringbuf written(std::ios::out);
  {
    vorna::io::OStream out(&written);
    board_of(int(state.range(0)), int(state.range(1))).write(out);
    out.flush();
  }
  const std::string bytes = written.str();
  // Declared outside the loop, so each iteration reads into the board the previous read filled.
  Board board;
  for (auto _ : state) {
    // A fresh buffer over a copy of the bytes on each iteration, so each read starts at the
    // beginning.
    std::stringbuf buffer(bytes, std::ios::in);
    vorna::io::IStream in(&buffer);
    board.read(in);
    if (!in.ok()) state.SkipWithError("damaged");
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0) * state.range(1));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_BoardRecordRead)->Args({12, 10})->Args({30, 30})->UseRealTime();

}  // namespace

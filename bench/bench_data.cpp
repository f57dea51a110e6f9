// Data files: tokenizing XML through the archive-aware file functions (from a plain file with
// no archive open, and from a packed archive), loading documents, and reading large archive
// entries; beside an XML library parsing the same files and beside read() for the bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ReferenceTable.h"
#include "lark/data/PakFile.h"
#include "lark/data/PakFormat.h"
#include "lark/data/PakInterface.h"
#include "lark/data/XMLParser.h"
#include "platform/Folders.h"
#include "vorna/xml/Document.h"

namespace {

namespace fs = std::filesystem;

// A property-like file of about `bytes` (1 MB by default): groups of controls with positions,
// fonts and texts.
std::string PropertyLikeXml(size_t bytes = size_t(1) << 20) {
  // Each line of the text ends in \r\n, and each group is one screen element holding eight
  // buttons.
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root>\r\n";
  // Whole groups are appended while the text is still short of `bytes`, so the result can pass
  // `bytes` by up to one group plus the closing root tag.
  for (int g = 0; xml.size() < bytes; ++g) {
    xml += "  <screen_" + std::to_string(g) + "\r\n    music=\"music/theme.ogg\"\r\n  >\r\n";
    for (int c = 0; c < 8; ++c) {
      // The y value is (20 * g) % 600, so it wraps; g = 31 gives 620 % 600 = 20. The label holds
      // the escaped entities &quot; and &amp;, so every parser has to decode them.
      xml += "    <button_" + std::to_string(c) + "\r\n      x=\"" + std::to_string(10 * c) +
             "\"\r\n      y=\"" + std::to_string(20 * g % 600) +
             "\"\r\n      font=\"fonts/main_18\"\r\n      color=\"255 240 200 255\"\r\n"
             "      label=\"Play &quot;now&quot; &amp; win\"\r\n    />\r\n";
    }
    xml += "  </screen_" + std::to_string(g) + ">\r\n";
  }
  return xml + "</root>";
}

// A level-like file of exactly 5,000 elements: levels with boards, probabilities and bonuses.
constexpr int kLevelNodes = 5000;

std::string LevelLikeXml() {
  static const char* const kLevelLines[] = {
      "  <board rows=\"9\" cols=\"8\">0 1 1 1 1 1 1 0 1 1 2 2 2 2 1 1</board>\r\n",
      "  <comb_prob small=\"0.5\" quadro=\"0.3\" penta=\"0.15\" large=\"0.05\"/>\r\n",
      "  <bonus cut=\"1\" heal=\"0\" whirl=\"2\"/>\r\n",
      "  <text>Gather the flowers before the frost comes</text>\r\n",
  };
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root>\r\n";
  // The count starts at 1 for the root element.
  int nodes = 1;
  // Each level adds one node for itself and up to four for its lines. After 999 levels the count
  // is 1 + 999 * 5 = 4996. Level 999 brings it to 4997, then its board, comb_prob and bonus lines
  // bring it to 5000, and the break skips its text line.
  for (int l = 0; nodes < kLevelNodes; ++l) {
    xml += "<level id=\"" + std::to_string(l) + "\" kind=\"gather\" time=\"180\" goal=\"40\">\r\n";
    ++nodes;
    for (const char* line : kLevelLines) {
      if (nodes == kLevelNodes) break;
      xml += line;
      ++nodes;
    }
    xml += "</level>\r\n";
  }
  return xml + "</root>";
}

// Property-like documents of growing size: their load time should grow with their size.
constexpr std::pair<const char*, size_t> kSizedDocuments[] = {
    {"properties_100k.xml", size_t(100) << 10},
    {"properties_1m.xml", size_t(1) << 20},
    {"properties_10m.xml", size_t(10) << 20},
};

// Counts the list's own entries, then adds the counts of every entry's children, recursing to any
// depth; an empty list gives 0.
size_t CountNodes(const vorna::tindra::xml::NodeList& list) {
  size_t n = list.size();
  for (const auto& node : list) n += CountNodes(node->children);
  return n;
}

// The benchmark files, written once into a temporary folder: the two XML files on the disk
// and in an archive, and an archive with one 64 MB entry.
class Files {
 public:
  // The folder name carries the process id, so two benchmark processes running at once write
  // separate folders.
  Files() : folder_(platform::temp_folder() + "/petalis-bench-data-" + std::to_string(::getpid())) {
    fs::create_directories(folder_);
    Write("properties.xml", PropertyLikeXml());
    for (const auto& [name, bytes] : kSizedDocuments) Write(name, PropertyLikeXml(bytes));
    Write("levels.xml", LevelLikeXml());
    std::string big(64u << 20, '\0');
    // The bytes are computed from their index, so the entry does not repeat a single value.
    for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 131 + (i >> 12));
    Write("big.bin", big);
    // Each record holds only a name, a size taken from the file just written, and 0. Keep the two
    // name lists below in the same order: the entries' data follows the directory in that order.
    std::vector<pak::Record> records;
    std::ofstream out(folder_ + "/main.pak", std::ios::binary);
    for (const char* name : {"properties.xml", "levels.xml", "big.bin"})
      records.push_back({name, int32_t(fs::file_size(folder_ + "/" + name)), 0});
    const std::vector<uint8_t> directory = pak::EncodeDirectory(records);
    out.write(reinterpret_cast<const char*>(directory.data()), std::streamsize(directory.size()));
    for (const char* name : {"properties.xml", "levels.xml", "big.bin"}) {
      std::ifstream in(folder_ + "/" + name, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      auto* p = reinterpret_cast<uint8_t*>(bytes.data());
      // Scrambles in place, with the same pointer as source and destination, so the archive holds
      // the scrambled bytes. `out` is closed when the constructor returns, so the archive is
      // complete before any reader opens it.
      pak::Scramble(p, p, bytes.size());
      out.write(bytes.data(), std::streamsize(bytes.size()));
    }
  }
  ~Files() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    fs::remove_all(folder_, ec);
  }

  std::string Disk(const std::string& name) const { return folder_ + "/" + name; }
  std::string ArchivePath() const { return folder_ + "/main.pak"; }

 private:
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_ + "/" + name, std::ios::binary)
        .write(bytes.data(), std::streamsize(bytes.size()));
  }
  std::string folder_;
};

// A function-local static: the files are written on the first call, once per process, and removed
// at exit. Every benchmark makes its first call before its timed loop.
Files& TheFiles() {
  static Files files;
  return files;
}

// A published reader with the archive added, for the "packed" variants.
class PackedReader {
 public:
  PackedReader() {
    // Aborts rather than letting a packed variant fall back to other files. `pak_` lives as long
    // as the reader, so the archive stays added for the benchmark's whole loop.
    if (!pak_.AddArchive(TheFiles().ArchivePath())) std::abort();
  }

 private:
  PakInterface pak_;
};

// Returns the number of elements plus their attributes. It aborts when the file cannot be opened
// or parsed, so a broken file cannot report a fast time.
size_t Tokenize(const std::string& path) {
  Lark::XMLParser parser;
  if (!parser.OpenFile(path)) std::abort();
  Lark::XMLElement e;
  size_t n = 0;
  while (parser.NextElement(&e)) n += e.mAttributes.size() + 1;
  // NextElement ends the loop both at the end of the file and on an error; Failed tells the two
  // apart.
  if (parser.Failed()) std::abort();
  return n;
}

// The size of the disk copy. The archive variants use it too, because the entry holds the same
// bytes.
int64_t FileBytes(const char* name) { return int64_t(fs::file_size(TheFiles().Disk(name))); }

void BM_TokenizePropertiesNoArchive(benchmark::State& state) {
  const std::string path = TheFiles().Disk("properties.xml");
  for (auto _ : state) benchmark::DoNotOptimize(Tokenize(path));
  state.SetBytesProcessed(int64_t(state.iterations()) * FileBytes("properties.xml"));
}
BENCHMARK(BM_TokenizePropertiesNoArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TokenizePropertiesFromArchive(benchmark::State& state) {
  PackedReader reader;
  // A bare name with no folder, left to the archive that `reader` added.
  for (auto _ : state) benchmark::DoNotOptimize(Tokenize("properties.xml"));
  state.SetBytesProcessed(int64_t(state.iterations()) * FileBytes("properties.xml"));
}
BENCHMARK(BM_TokenizePropertiesFromArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

// The XML library loading the same file into its document, from the disk.
void PugiLoad(benchmark::State& state, const char* name) {
  const std::string path = TheFiles().Disk(name);
  for (auto _ : state) {
    pugi::xml_document doc;
    // The document is built and destroyed in each iteration, so freeing it is timed as well.
    if (!doc.load_file(path.c_str())) std::abort();
    benchmark::DoNotOptimize(doc.first_child());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * FileBytes(name));
}

void BM_PugixmlLoadProperties(benchmark::State& state) { PugiLoad(state, "properties.xml"); }
BENCHMARK(BM_PugixmlLoadProperties)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PugixmlLoadLevels(benchmark::State& state) { PugiLoad(state, "levels.xml"); }
BENCHMARK(BM_PugixmlLoadLevels)->Unit(benchmark::kMillisecond)->UseRealTime();

void LoadDocument(benchmark::State& state, const std::string& path, const char* name) {
  // Keeps the last iteration's count, which is what the counter reports.
  size_t nodes = 0;
  for (auto _ : state) {
    vorna::tindra::xml::Document doc(path);
    nodes = CountNodes(doc.nodes());
    benchmark::DoNotOptimize(nodes);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * FileBytes(name));
  state.counters["nodes"] = double(nodes);
}

void BM_LoadLevelDocumentNoArchive(benchmark::State& state) {
  LoadDocument(state, TheFiles().Disk("levels.xml"), "levels.xml");
}
BENCHMARK(BM_LoadLevelDocumentNoArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadLevelDocumentFromArchive(benchmark::State& state) {
  PackedReader reader;
  LoadDocument(state, "levels.xml", "levels.xml");
}
BENCHMARK(BM_LoadLevelDocumentFromArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

// The document load of 100 KB, 1 MB and 10 MB from the disk (argument: the index of the size).
void BM_LoadPropertiesDocumentSized(benchmark::State& state) {
  // range(0) indexes kSizedDocuments, so the arguments must stay within 0 to 2.
  const char* name = kSizedDocuments[state.range(0)].first;
  LoadDocument(state, TheFiles().Disk(name), name);
}
// ArgName gives run names such as "BM_LoadPropertiesDocumentSized/size:1", and the comparison
// below names that run exactly.
BENCHMARK(BM_LoadPropertiesDocumentSized)
    ->ArgName("size")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LoadPropertiesDocumentFromArchive(benchmark::State& state) {
  PackedReader reader;
  LoadDocument(state, "properties.xml", "properties.xml");
}
BENCHMARK(BM_LoadPropertiesDocumentFromArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reads the 64 MB entry in chunks of state.range(0) bytes.
void BM_ReadArchiveEntry(benchmark::State& state) {
  PackedReader reader;
  std::vector<char> chunk(size_t(state.range(0)));
  // Sums the bytes actually read over all iterations, rather than iterations times the entry's
  // size.
  int64_t bytes = 0;
  for (auto _ : state) {
    // The entry is opened and closed inside the loop, so both are timed.
    ArchiveFile* f = PakFileOpen("big.bin", "rb");
    // Reads until PakFileRead returns 0. With 4096-byte chunks the 64 MB entry takes 65536 * 1024
    // / 4096 = 16,384 reads.
    for (size_t n; (n = PakFileRead(chunk.data(), 1, chunk.size(), f)) > 0;) bytes += int64_t(n);
    benchmark::DoNotOptimize(chunk.data());
    PakFileClose(f);
  }
  state.SetBytesProcessed(bytes);
}
// 4 << 10 is 4096 and 1 << 20 is 1048576, the suffixes the comparisons below use.
BENCHMARK(BM_ReadArchiveEntry)
    ->Arg(4 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same 64 MB read from its plain file with read(), in the same chunks.
void BM_ReadSystemCall(benchmark::State& state) {
  const std::string path = TheFiles().Disk("big.bin");
  std::vector<char> chunk(size_t(state.range(0)));
  int64_t bytes = 0;
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) std::abort();
    // read returns 0 at the end of the file and a negative value on an error; both end the loop.
    for (ssize_t n; (n = ::read(fd, chunk.data(), chunk.size())) > 0;) bytes += n;
    benchmark::DoNotOptimize(chunk.data());
    ::close(fd);
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadSystemCall)
    ->Arg(4 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A lambda invoked at once, while statics are initialised, so the comparisons are registered
// before main runs. The bool only holds its result.
const bool kCompared = [] {
  using bench::Compare;
  using bench::kMegabytes;
  // Each name must match a registered benchmark's run name exactly, argument suffix included, and
  // the unit is megabytes per second.
  Compare("XML tokenizer, 1 MB properties, no archive / load", "BM_TokenizePropertiesNoArchive",
          "BM_PugixmlLoadProperties", kMegabytes);
  Compare("XML tokenizer, 1 MB properties, from the archive / load",
          "BM_TokenizePropertiesFromArchive", "BM_PugixmlLoadProperties", kMegabytes);
  Compare("document load, 1 MB properties, no archive / load",
          "BM_LoadPropertiesDocumentSized/size:1", "BM_PugixmlLoadProperties", kMegabytes);
  Compare("document load, 5,000-node levels, no archive / load", "BM_LoadLevelDocumentNoArchive",
          "BM_PugixmlLoadLevels", kMegabytes);
  Compare("document load, 5,000-node levels, from the archive / load",
          "BM_LoadLevelDocumentFromArchive", "BM_PugixmlLoadLevels", kMegabytes);
  // These strings must be the Arg values of the two read benchmarks, written in decimal.
  for (const char* chunk : {"4096", "1048576"}) {
    Compare(std::string("archive entry, ") + chunk + "-byte reads / read()",
            std::string("BM_ReadArchiveEntry/") + chunk, std::string("BM_ReadSystemCall/") + chunk,
            kMegabytes);
  }
  return true;
}();

}  // namespace

BENCH_MAIN_WITH_REFERENCES()

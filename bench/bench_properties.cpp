// The property system: loading a property file of about 1 MB into a manager, and holder reads
// of settings that exist (the common case once the files hold every setting).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/Folders.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/properties/TindraPropertyManager.h"

namespace {

using vorna::tindra::TindraPropertyHolder;
using vorna::tindra::TindraPropertyManager;

// These counts size both the generated file and the holder set: 270 screens of 12 controls give
// 3,240 control elements and one holder for each.
constexpr int kScreens = 270;
constexpr int kControls = 12;
constexpr int kReads = 10000;

// A file shaped like the common property file: screens with their own settings, controls with
// positions, sizes, colours, fonts and texts, and numbered lists; about 1 MB.
std::string PropertyFile() {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n\r\n<root>\r\n";
  for (int s = 0; s < kScreens; ++s) {
    const std::string screen = "screen_" + std::to_string(s);
    xml += "  <" + screen + "\r\n    music=\"music/theme_" + std::to_string(s % 7) +
           ".ogg\"\r\n    fade_time=\"0.35\"\r\n    shade=\"true\"\r\n  >\r\n";
    for (int c = 0; c < kControls; ++c) {
      // Positions change with control and screen (x = 12 x c, y = 7 x s mod 600), so values differ
      // across elements; the label's entities put entity handling into each load.
      xml += "    <control_" + std::to_string(c) + "\r\n      position=\"" +
             std::to_string(12 * c) + "; " + std::to_string(7 * s % 600) +
             "\"\r\n      dimensions=\"120; 32\"\r\n      color=\"255; 240; 200; 255\"\r\n"
             "      font=\"fonts/main_18\"\r\n      offset=\"0; 2\"\r\n"
             "      label=\"Play &quot;now&quot; &amp; win\"\r\n      visible=\"true\"\r\n"
             "      speed=\"0.25\"\r\n    />\r\n";
    }
    xml += "    <list>\r\n";
    // Each screen also gets a list of ten items valued 0, 10, ... 90.
    for (int i = 0; i < 10; ++i)
      xml += "      <item.\r\n        value=\"" + std::to_string(i * 10) +
             "\"\r\n        text=\"entry number " + std::to_string(i) + "\"\r\n      />\r\n";
    xml += "    </list>\r\n  </" + screen + ">\r\n";
  }
  return xml + "</root>";
}

struct PropertyFileOnDisk {
  // The process id in the name keeps concurrent runs from writing over each other's file.
  std::string path =
      platform::temp_folder() + "/petalis-bench-properties-" + std::to_string(::getpid()) + ".xml";
  size_t size = 0;
  PropertyFileOnDisk() {
    const std::string bytes = PropertyFile();
    size = bytes.size();
    std::ofstream(path, std::ios::binary) << bytes;
  }
  ~PropertyFileOnDisk() { std::remove(path.c_str()); }
};

// The function-local static writes the file on first use only, so both benchmarks share one copy,
// a run that selects neither writes nothing, and the destructor deletes it at program exit.
const PropertyFileOnDisk& file() {
  static PropertyFileOnDisk f;
  return f;
}

void BM_LoadPropertyFile(benchmark::State& state) {
  for (auto _ : state) {
    TindraPropertyManager manager;
    manager.load(file().path);
    benchmark::DoNotOptimize(manager.nodes().size());
    manager.set_modified(false);
  }
  // Counting the file's bytes makes the reported rate the bytes of property file loaded per
  // second.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file().size));
  state.counters["file_bytes"] = double(file().size);
}
BENCHMARK(BM_LoadPropertyFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10,000 reads through the toolkit's holders (each read first looks for the property in the
// other standard manager), spread over one holder per control.
void BM_TenThousandHolderReads(benchmark::State& state) {
  vorna::tindra::PropertyManagerRegistry registry;
  // The registry is a local, so it is installed globally only for this run and uninstalled at the
  // end, after the holders created under it are cleared.
  vorna::tindra::set_property_manager_registry(&registry);
  registry.add(vorna::tindra::kCommonPropertyManagerId, file().path);
  registry.add(vorna::tindra::kLangPropertyManagerId, "");
  std::vector<std::unique_ptr<TindraPropertyHolder>> holders;
  for (int s = 0; s < kScreens; ++s)
    for (int c = 0; c < kControls; ++c)
      holders.push_back(std::make_unique<TindraPropertyHolder>(
          "root/screen_" + std::to_string(s) + "/control_" + std::to_string(c), true));
  for (auto _ : state) {
    int64_t sum = 0;
    for (int i = 0; i < kReads; ++i) {
      // Reads cycle through the holders and four kinds of read: with 3,240 holders and 10,000
      // reads, holders 0 to 279 are read four times and the rest three per iteration; i = 5 reads
      // speed as a float from holder 5.
      TindraPropertyHolder& h = *holders[size_t(i) % holders.size()];
      switch (i % 4) {
        case 0: sum += h.get_int("visible", 0); break;
        case 1: sum += int64_t(h.get_float("speed", 1.0f) * 4); break;
        case 2: sum += h.get_bool("visible", false); break;
        default: sum += int64_t(h.get_value("label", "").size()); break;
      }
    }
    // Folding every result into the marked sum keeps the reads from being dropped as unused.
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kReads);
  holders.clear();
  registry.find(vorna::tindra::kCommonPropertyManagerId)->set_modified(false);
  vorna::tindra::set_property_manager_registry(nullptr);
}
BENCHMARK(BM_TenThousandHolderReads)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

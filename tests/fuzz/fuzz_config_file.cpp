// Any bytes load into a configuration table (perhaps partly, the file then set aside); typed
// reads never throw, and what is saved loads and saves again to the same bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Folders.h"
#include "vorna/xml/XmlConfig.h"

namespace {

struct TempFiles {
  std::string base = platform::temp_folder() + "/petalis-fuzz-config-" + std::to_string(::getpid());
  std::string in = base + ".in.xml";
  std::string out = base + ".out.xml";
  std::string again = base + ".again.xml";
  ~TempFiles() {
    for (const std::string& f : {in, in + ".bad", out, again}) std::remove(f.c_str());
  }
};

std::string Read(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempFiles files;
  std::FILE* out = std::fopen(files.in.c_str(), "wb");
  if (!out) return 0;
  std::fwrite(data, 1, size, out);
  std::fclose(out);

  vorna::tindra::XmlConfig config;
  if (!config.load(files.in)) __builtin_trap();
  for (const auto& [path, entries] : config.table()) {
    for (const auto& entry : entries) {
      const std::string key = path + "/@" + entry.name;
      config.get_int(key, 0);
      config.get_float(key, 0.0f);
      config.get_bool(key);
    }
  }
  config.set_bool("app/@flag", true);
  config.set_float("app/@dt", 0.01f);
  if (!config.save(files.out)) __builtin_trap();
  vorna::tindra::XmlConfig again;
  if (!again.load(files.out) || again.load_values()) __builtin_trap();
  if (!again.save(files.again)) __builtin_trap();
  if (Read(files.out) != Read(files.again)) __builtin_trap();
  return 0;
}

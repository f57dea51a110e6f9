// Any bytes load into a configuration table (perhaps partly, the file then set aside); typed
// reads never throw, and what is saved loads and saves again to the same bytes.
#include <cstdint>
#include <string>

#include "vorna/xml/XmlConfig.h"

#include "FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz_support::FuzzFiles files("config");
  if (!files.write(".in.xml", data, size)) return 0;
  const std::string& in_path = files.path(".in.xml");
  const std::string& out_path = files.path(".out.xml");
  const std::string& again_path = files.path(".again.xml");

  vorna::tindra::XmlConfig config;
  if (!config.load(in_path)) __builtin_trap();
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
  if (!config.save(out_path)) __builtin_trap();
  vorna::tindra::XmlConfig again;
  if (!again.load(out_path) || again.load_values()) __builtin_trap();
  if (!again.save(again_path)) __builtin_trap();
  if (files.read(out_path) != files.read(again_path)) __builtin_trap();
  return 0;
}

// Any bytes load into a configuration table (perhaps partly, the file then set aside); typed
// reads never throw. What is saved loads whole with the same lookups (apart from names a file
// cannot hold), and from then on saves and loads again to the same table and bytes.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "FuzzLog.h"
#include "vorna/Log.h"
#include "vorna/xml/FileSafety.h"
#include "vorna/xml/XmlConfig.h"

#include "FuzzFiles.h"

namespace {

using vorna::tindra::XmlConfig;

// What lookups find: the first text of each attribute name at each node path that a file can
// hold.
std::map<std::pair<std::string, std::string>, std::string> Lookups(const XmlConfig& config) {
  std::map<std::pair<std::string, std::string>, std::string> found;
  for (const auto& [path, entries] : config.table()) {
    bool writable = true;
    for (size_t start = 0; writable && !path.empty();) {
      const size_t slash = path.find('/', start);
      writable = vorna::properties::is_writable_xml_name(
          std::string_view(path).substr(start, slash == std::string::npos ? slash : slash - start));
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    if (!writable) continue;
    for (const XmlConfig::Entry& entry : entries)
      if (vorna::properties::is_writable_xml_name(entry.name))
        found.emplace(std::make_pair(path, entry.name), entry.value.text());
  }
  return found;
}

std::string Dump(const XmlConfig& config) {
  std::string out;
  for (const auto& [path, entries] : config.table()) {
    out += path + "\n";
    for (const XmlConfig::Entry& entry : entries)
      out += entry.name + "=" + entry.value.text() + "\n";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::keep_log_closed();
  static fuzz_support::FuzzFiles files("config");
  if (!files.write(".in.xml", data, size)) return 0;
  const std::string& in_path = files.path(".in.xml");
  const std::string& out_path = files.path(".out.xml");
  const std::string& again_path = files.path(".again.xml");
  const std::string& third_path = files.path(".third.xml");

  XmlConfig config;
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
  XmlConfig again;
  if (!again.load(out_path) || again.load_values()) __builtin_trap();
  if (Lookups(again) != Lookups(config)) __builtin_trap();
  if (!again.save(again_path)) __builtin_trap();
  XmlConfig third;
  if (!third.load(again_path) || third.load_values()) __builtin_trap();
  if (Dump(third) != Dump(again)) __builtin_trap();
  if (!third.save(third_path)) __builtin_trap();
  if (files.read(again_path) != files.read(third_path)) __builtin_trap();
  return 0;
}

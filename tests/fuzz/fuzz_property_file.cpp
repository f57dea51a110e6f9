// Any bytes load into a property manager (perhaps partly, the file then set aside); holders read
// through the tree, and what is saved loads and saves again to the same bytes.
#include <cstdint>
#include <string>

#include "FuzzLog.h"
#include "vorna/Log.h"
#include "vorna/properties/PropertyHolder.h"
#include "vorna/properties/TindraPropertyManager.h"

#include "FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::keep_log_closed();
  static fuzz_support::FuzzFiles files("props");
  if (!files.write(".in.xml", data, size)) return 0;
  const std::string& in_path = files.path(".in.xml");
  const std::string& out_path = files.path(".out.xml");
  const std::string& again_path = files.path(".again.xml");

  {
    vorna::tindra::TindraPropertyManager manager;
    manager.load(in_path);
    if (manager.nodes().size() > size) __builtin_trap();
    vorna::properties::PropertyHolder holder(&manager, "root/menu");
    holder.inherit_or_create("style", "root/styles/plain");
    holder.get_int("x", 1);
    for (const auto& [path, node] : manager.nodes()) {
      vorna::properties::PropertyHolder reader(&manager, path);
      reader.get_value("label", "text");
    }
    if (!manager.write_file(out_path.c_str())) __builtin_trap();
    manager.set_modified(false);
  }
  vorna::tindra::TindraPropertyManager reloaded;
  reloaded.load(out_path);
  if (!reloaded.write_file(again_path.c_str())) __builtin_trap();
  reloaded.set_modified(false);
  if (files.read(out_path) != files.read(again_path)) __builtin_trap();
  return 0;
}

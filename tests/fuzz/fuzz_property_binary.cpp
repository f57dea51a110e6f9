// Any bytes as a property file in the managers' own binary form: the reading ends with a whole
// tree or sets the file aside with an empty tree; a tree it reads is written and read back the
// same.
#include <cstdint>
#include <string>

#include "FuzzLog.h"
#include "vorna/Log.h"
#include "vorna/properties/Properties.h"
#include "vorna/properties/PropertyManager.h"

#include "FuzzFiles.h"

namespace {

// The base manager, which reads and writes its binary form.
class BinaryManager : public vorna::properties::PropertyManager {
 public:
  ~BinaryManager() override { set_modified(false); }
};

std::string Dump(const BinaryManager& manager) {
  std::string out;
  for (const auto& [path, node] : manager.nodes()) {
    out += std::to_string(path.size()) + ":" + path;
    for (const vorna::properties::Property* p : node->property_list())
      out += "|" + std::to_string(p->name().size()) + ":" + p->name() + "=" +
             std::to_string(p->value().size()) + ":" + p->value();
    out += "\n";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::keep_log_closed();
  static fuzz_support::FuzzFiles files("binprops");
  if (!files.write(".in.dat", data, size)) return 0;
  const std::string& in_path = files.path(".in.dat");
  const std::string& out_path = files.path(".out.dat");

  BinaryManager manager;
  manager.load(in_path);
  if (manager.nodes().size() > size) __builtin_trap();
  if (!manager.write_file(out_path.c_str())) __builtin_trap();
  BinaryManager again;
  again.load(out_path);
  if (again.is_modified() || Dump(again) != Dump(manager)) __builtin_trap();
  return 0;
}

// Any bytes load into a property manager (perhaps partly, the file then set aside); holders read
// through the tree, and what is saved loads and saves again to the same bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Folders.h"
#include "vorna/properties/PropertyHolder.h"
#include "vorna/properties/TindraPropertyManager.h"

namespace {

struct TempFiles {
  std::string base = platform::temp_folder() + "/petalis-fuzz-props-" + std::to_string(::getpid());
  std::string in = base + ".in.xml";
  std::string out = base + ".out.xml";
  std::string again = base + ".again.xml";
  ~TempFiles() {
    for (const std::string& f : {in, in + ".bad", out, out + ".bak", again})
      std::remove(f.c_str());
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

  {
    vorna::tindra::TindraPropertyManager manager;
    manager.load(files.in);
    if (manager.nodes().size() > size) __builtin_trap();
    vorna::properties::PropertyHolder holder(&manager, "root/menu");
    holder.inherit_or_create("style", "root/styles/plain");
    holder.get_int("x", 1);
    for (const auto& [path, node] : manager.nodes()) {
      vorna::properties::PropertyHolder reader(&manager, path);
      reader.get_value("label", "text");
    }
    if (!manager.write_file(files.out.c_str())) __builtin_trap();
    manager.set_modified(false);
  }
  vorna::tindra::TindraPropertyManager reloaded;
  reloaded.load(files.out);
  if (!reloaded.write_file(files.again.c_str())) __builtin_trap();
  reloaded.set_modified(false);
  if (Read(files.out) != Read(files.again)) __builtin_trap();
  return 0;
}

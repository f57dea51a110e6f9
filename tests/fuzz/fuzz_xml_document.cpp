// Any bytes load into a document (perhaps empty), which saves and loads again.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/Folders.h"
#include "vorna/xml/Document.h"

namespace {

struct TempFiles {
  std::string base = platform::temp_folder() + "/petalis-fuzz-doc-" + std::to_string(::getpid());
  std::string in = base + ".in.xml";
  std::string out = base + ".out.xml";
  ~TempFiles() {
    std::remove(in.c_str());
    std::remove(out.c_str());
  }
};

size_t Count(const vorna::tindra::xml::NodeList& nodes) {
  size_t n = nodes.size();
  for (const auto& node : nodes) n += Count(node->children);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempFiles files;
  std::FILE* out = std::fopen(files.in.c_str(), "wb");
  if (!out) return 0;
  std::fwrite(data, 1, size, out);
  std::fclose(out);

  vorna::tindra::xml::Document doc;
  if (!doc.load(files.in)) __builtin_trap();
  if (Count(doc.nodes()) > size) __builtin_trap();
  doc.find_node("a/b");
  doc.set_attribute("a/b", "x", L"y");
  if (!doc.save(files.out)) __builtin_trap();
  vorna::tindra::xml::Document again;
  if (!again.load(files.out)) __builtin_trap();
  return 0;
}

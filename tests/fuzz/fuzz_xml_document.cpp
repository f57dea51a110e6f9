// Any bytes load into a document (perhaps empty), which saves and loads again.
#include <cstdint>
#include <string>

#include "vorna/xml/Document.h"

#include "FuzzFiles.h"

namespace {

size_t Count(const vorna::tindra::xml::NodeList& nodes) {
  size_t n = nodes.size();
  for (const auto& node : nodes) n += Count(node->children);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz_support::FuzzFiles files("doc");
  if (!files.write(".in.xml", data, size)) return 0;
  const std::string& in_path = files.path(".in.xml");
  const std::string& out_path = files.path(".out.xml");

  vorna::tindra::xml::Document doc;
  if (!doc.load(in_path)) __builtin_trap();
  if (Count(doc.nodes()) > size) __builtin_trap();
  doc.find_node("a/b");
  doc.set_attribute("a/b", "x", L"y");
  if (!doc.save(out_path)) __builtin_trap();
  vorna::tindra::xml::Document again;
  if (!again.load(out_path)) __builtin_trap();
  return 0;
}

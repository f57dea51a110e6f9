// Any bytes load into a document (perhaps partly, load then answering false); what the writer
// writes always loads whole, and gives back the same tree apart from the names it cannot write.
#include <cstdint>
#include <string>

#include "FuzzLog.h"
#include "vorna/Log.h"
#include "vorna/xml/Document.h"
#include "vorna/xml/FileSafety.h"

#include "FuzzFiles.h"

namespace {

using vorna::properties::is_writable_xml_name;
using vorna::tindra::xml::NodeList;

size_t Count(const NodeList& nodes) {
  size_t n = nodes.size();
  for (const auto& node : nodes) n += Count(node->children);
  return n;
}

// The tree as the writer can write it: nodes and attributes with names it cannot write are left
// out, each field framed by its length.
std::string Written(const NodeList& nodes) {
  std::string out;
  auto field = [&out](const std::string& s) { out += std::to_string(s.size()) + ":" + s; };
  for (const auto& node : nodes) {
    if (!is_writable_xml_name(node->name)) continue;
    field(node->name);
    for (const auto& a : node->attributes) {
      if (!is_writable_xml_name(a.name())) continue;
      field(a.name());
      field(std::string(reinterpret_cast<const char*>(a.value().data()),
                        a.value().size() * sizeof(wchar_t)));
    }
    field(std::string(reinterpret_cast<const char*>(node->value.data()),
                      node->value.size() * sizeof(wchar_t)));
    out += "(" + Written(node->children) + ")";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::keep_log_closed();
  static fuzz_support::FuzzFiles files("doc");
  if (!files.write(".in.xml", data, size)) return 0;
  const std::string& in_path = files.path(".in.xml");
  const std::string& out_path = files.path(".out.xml");

  vorna::tindra::xml::Document doc;
  doc.load(in_path);
  if (Count(doc.nodes()) > size) __builtin_trap();
  doc.find_node("a/b");
  doc.set_attribute("a/b", "x", L"y");
  if (!doc.save(out_path)) __builtin_trap();
  vorna::tindra::xml::Document again;
  if (!again.load(out_path)) __builtin_trap();
  if (Written(again.nodes()) != Written(doc.nodes())) __builtin_trap();
  return 0;
}

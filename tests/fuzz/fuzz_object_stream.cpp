// Reads any bytes as a saved file of object records: a stream header, then a pointer to a
// tree of nodes with children, shared leaves, texts and tables. Whatever the input, the
// reader must end in a vorna::io::Failure or give back a whole tree: no crash, no other
// exception, no leak and no allocation beyond the input's size.
#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>

#include "../vorna/stream_classes_fixture.h"
#include "FuzzLog.h"
#include "vorna/Log.h"
#include "vorna/stream.h"
#include "vorna/stream_ptr.h"

namespace {

// Touches every field of every node once, so a dangling or half-made object shows.
size_t walk(const stream_test::Node* node, std::set<const void*>& seen) {
  if (!node || !seen.insert(node).second) return 0;
  size_t total = node->name.size() + node->tags.size() + size_t(node->value & 1);
  if (const stream_test::Leaf* leaf = node->leaf.get()) total += leaf->label.size();
  for (const auto& child : node->children) total += walk(child.get(), seen);
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::keep_log_closed();

  std::stringbuf buffer(std::string(reinterpret_cast<const char*>(data), size), std::ios::in);
  vorna::io::IStream in(&buffer);
  in.set_exceptions(vorna::io::Stream::kSavedDataMask);
  try {
    in.read_header();
    vorna::Ptr<stream_test::Node> root;
    vorna::Ptr<stream_test::Leaf> leaf;
    in >> root >> leaf;
    std::set<const void*> seen;
    volatile size_t sink = walk(root.get(), seen) + (leaf ? leaf->label.size() : 0);
    (void)sink;
  } catch (const vorna::io::Failure&) {
  }
  return 0;
}

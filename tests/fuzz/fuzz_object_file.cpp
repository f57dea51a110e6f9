// Reads any bytes as a saved file of object records, once from the disk (IFStream) and once as
// an entry of a packed archive (PakIFStream): a stream header, a pointer to a tree of nodes with
// children, shared leaves, texts and tables, a shared pointer to a leaf and a set of texts.
// Whatever the input, each reading ends in a vorna::io::Failure or gives back the whole
// records, with no crash, other exception or leak, and both readings agree.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "../vorna/stream_classes_fixture.h"
#include "FuzzLog.h"
#include "lark/data/PakFormat.h"
#include "lark/data/PakInterface.h"
#include "vorna/Log.h"
#include "vorna/stream.h"
#include "vorna/stream_ptr.h"
#include "vorna/xml/PakIFStream.h"

#include "FuzzFiles.h"

namespace {

// Touches every field of every node once, so a dangling or half-made object shows.
size_t walk(const stream_test::Node* node, std::set<const void*>& seen) {
  if (!node || !seen.insert(node).second) return 0;
  size_t total = node->name.size() + node->tags.size() + size_t(node->value & 1) + 1;
  if (const stream_test::Leaf* leaf = node->leaf.get()) total += leaf->label.size() + 1;
  for (const auto& child : node->children) total += walk(child.get(), seen);
  return total;
}

// What a reading gave: "failure", or a summary of the records read.
std::string read_records(vorna::io::IStream& in) {
  try {
    vorna::Ptr<stream_test::Node> root;
    boost::shared_ptr<stream_test::Leaf> shared;
    std::set<std::string> texts;
    in >> root >> shared >> texts;
    std::set<const void*> seen;
    size_t total = walk(root.get(), seen) + (shared ? shared->label.size() + 1 : 0);
    for (const std::string& t : texts) total += t.size() + 1;
    return std::to_string(total) + (in.ok() ? " ok" : " failed");
  } catch (const vorna::io::Failure&) {
    return "failure";
  }
}

std::string archive_bytes(const uint8_t* data, size_t size, const std::string& name) {
  const std::vector<uint8_t> directory =
      pak::EncodeDirectory({pak::Record{name, int32_t(size), 0}});
  std::string bytes(directory.begin(), directory.end());
  std::string body(reinterpret_cast<const char*>(data), size);
  auto* p = reinterpret_cast<uint8_t*>(body.data());
  pak::Scramble(p, p, body.size());
  return bytes + body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::keep_log_closed();
  static fuzz_support::FuzzFiles files("objects");
  if (!files.write(".dat", data, size)) return 0;
  const std::string archive = archive_bytes(data, size, "saved.dat");
  if (!files.write(".pak", reinterpret_cast<const uint8_t*>(archive.data()), archive.size()))
    return 0;

  std::string from_disk;
  try {
    vorna::io::IFStream in(files.path(".dat").c_str(), 1, vorna::io::Stream::kSavedDataMask);
    from_disk = read_records(in);
  } catch (const vorna::io::Failure&) {
    from_disk = "failure";
  }

  std::string from_archive;
  {
    PakInterface pak;
    if (!pak.AddArchive(files.path(".pak"))) __builtin_trap();
    try {
      vorna::tindra::PakIFStream in("saved.dat");
      if (!in.is_open()) __builtin_trap();
      in.set_exceptions(vorna::io::Stream::kSavedDataMask);
      from_archive = read_records(in);
    } catch (const vorna::io::Failure&) {
      from_archive = "failure";
    }
  }
  if (from_disk != from_archive) __builtin_trap();
  return 0;
}

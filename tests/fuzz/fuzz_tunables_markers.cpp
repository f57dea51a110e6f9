// Any bytes as a block of the program's memory searched for marker records: every record
// entered lies wholly inside the block, head and terminated descriptor, and registers (the
// only write, its flag byte) inside it.
#include <cstdint>
#include <cstring>
#include <vector>

#include "lark/Tunables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A writable copy: registering a record clears its flag.
  std::vector<char> block(data, data + size);
  const char* begin = block.data();
  const char* end = begin + block.size();
  Lark::TunableRegistry registry;
  registry.ScanForMarkers(begin, block.size());
  for (auto& [path, file] : registry.Files()) {
    for (auto& [order, entry] : file.mMarkers) {
      const char* record = reinterpret_cast<const char*>(entry.first);
      if (record < begin || record + sizeof(Lark::TunableMarker) > end) __builtin_trap();
      const char* descriptor = record + sizeof(Lark::TunableMarker);
      if (std::memchr(descriptor, 0, size_t(end - descriptor)) == nullptr) __builtin_trap();
      registry.Register(entry.first);
      if (entry.first->mUnregistered != 0) __builtin_trap();
    }
  }
  return 0;
}

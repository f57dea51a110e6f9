// Archives of any bytes: the reader either refuses them or reads every entry within its bounds.
#include <cstdint>
#include <string>
#include <vector>

#include "lark/data/PakFormat.h"
#include "lark/data/PakInterface.h"

#include "FuzzFiles.h"

namespace {

// Drives one entry through every reading call: block reads, line reads after a seek, byte reads
// after a seek back to offset 0, then a put-back and a wide read; the entry must then report its
// end.
void ReadEverything(PakInterface& pak, const std::string& name) {
  ArchiveFile* f = pak.Open(name, "rb");
  if (!f) __builtin_trap();
  char buffer[97];
  while (pak.Read(buffer, 3, sizeof buffer / 3, f) > 0) {
  }
  pak.Seek(f, -5, 2);
  while (pak.GetLine(buffer, sizeof buffer, f)) {
  }
  pak.Seek(f, 0, 0);
  while (pak.GetChar(f) != EOF) {
  }
  pak.PutBackChar('x', f);
  pak.GetWideChar(f);
  if (!pak.AtEnd(f)) __builtin_trap();
  pak.Close(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz_support::FuzzFiles files("pak");
  if (!files.write(".pak", data, size)) return 0;
  const std::string& archive = files.path(".pak");

  std::vector<pak::DirectoryEntry> entries;
  std::string error;
  // The directory parser's verdict on the bytes must match whether the archive interface accepts
  // the same file.
  const bool valid = pak::ParseDirectory(data, size, &entries, &error);

  PakInterface pak;
  if (pak.AddArchive(archive) != valid) __builtin_trap();
  if (!valid) return 0;
  for (const pak::DirectoryEntry& e : entries) {
    // The sum is taken in at least 64 bits, so an entry reaching past the input's end traps rather
    // than wraps.
    if (e.offset + uint64_t(e.record.length) > size) __builtin_trap();
    // A stored name that is not in normal form (with '/' or "..") cannot be looked up.
    if (pak.IsPacked(e.record.name)) ReadEverything(pak, e.record.name);
    pak.ExistsAnyExtension(e.record.name);
  }
  if (!entries.empty()) {
    PakFindData found;
    const std::string& first = entries.front().record.name;
    ArchiveFind* find = pak.FindFirst(first.substr(0, first.size() / 2) + "*", &found);
    for (int i = 0; find && i < 1000 && pak.FindNext(find, &found); ++i) {
    }
    if (find) pak.FindEnd(find);
  }
  return 0;
}

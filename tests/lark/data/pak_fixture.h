#pragma once
// Small archives for the tests, written with the shared format description.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "lark/data/PakFormat.h"
#include "support/platform/TempDir.h"

namespace pak_fixture {

using Files = std::vector<std::pair<std::string, std::string>>;

inline std::string Scrambled(std::string bytes) {
  auto* p = reinterpret_cast<uint8_t*>(bytes.data());
  pak::Scramble(p, p, bytes.size());
  return bytes;
}

// The bytes of an archive holding the files in order; every entry gets the given time.
inline std::string ArchiveBytes(const Files& files, uint64_t file_time = 0) {
  std::vector<pak::Record> records;
  std::string data;
  for (const auto& [name, contents] : files) {
    records.push_back({name, int32_t(contents.size()), file_time});
    data += contents;
  }
  const std::vector<uint8_t> directory = pak::EncodeDirectory(records);
  return std::string(directory.begin(), directory.end()) + Scrambled(data);
}

// Writes the archive into the folder and answers its path.
inline std::string WriteArchive(const testing_support::TempDir& dir, const std::string& name,
                                const Files& files) {
  return dir.write(name, ArchiveBytes(files));
}

// Makes a folder the process's current folder for the life of the object.
using testing_support::ScopedCurrentFolder;

}  // namespace pak_fixture

#pragma once
// Temporary files of one fuzz target: named after the target and the process in the temp
// folder, and removed (with the ".bad", numbered ".bad.N" and ".bak" copies the loaders may
// leave) when the process ends.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/File.h"
#include "platform/Folders.h"

namespace fuzz_support {

class FuzzFiles {
 public:
  explicit FuzzFiles(const std::string& target)
      : base_(platform::temp_folder() + "/petalis-fuzz-" + target + "-" +
              std::to_string(::getpid())) {}
  ~FuzzFiles() {
    for (const std::string& f : used_) {
      for (const char* suffix : {"", ".bad", ".bak", ".tmp"}) std::remove((f + suffix).c_str());
      for (int n = 2; n <= platform::kMaxDamagedCopies; ++n)
        std::remove((f + ".bad." + std::to_string(n)).c_str());
    }
  }
  FuzzFiles(const FuzzFiles&) = delete;
  FuzzFiles& operator=(const FuzzFiles&) = delete;

  // The path of the target's file with that name ending.
  const std::string& path(const std::string& ending) { return *used_.insert(base_ + ending).first; }
  // Writes the input to path(ending); false when the file cannot be written.
  bool write(const std::string& ending, const uint8_t* data, size_t size) {
    std::FILE* out = std::fopen(path(ending).c_str(), "wb");
    if (!out) return false;
    const bool ok = std::fwrite(data, 1, size, out) == size;
    return std::fclose(out) == 0 && ok;
  }
  static std::string read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

 private:
  std::string base_;
  std::set<std::string> used_;
};

}  // namespace fuzz_support

#pragma once
// A profiles folder of one fuzz target for the players' files: named after the target and the
// process in the temp folder, emptied before each input and removed with everything in it
// when the process ends.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/Folders.h"

namespace fuzz_support {

class FuzzProfiles {
 public:
  explicit FuzzProfiles(const std::string& target)
      : folder_(platform::temp_folder() + "/petalis-fuzz-" + target + "-" +
                std::to_string(::getpid())) {}
  ~FuzzProfiles() { platform::remove_tree(folder_); }
  FuzzProfiles(const FuzzProfiles&) = delete;
  FuzzProfiles& operator=(const FuzzProfiles&) = delete;

  const std::string& folder() const { return folder_; }
  // Empties the folder and writes the input as the file of that name inside it.
  void reset_with(const std::string& name, const uint8_t* data, size_t size) {
    platform::remove_tree(folder_);
    platform::create_folder(folder_);
    const size_t slash = name.find('/');
    if (slash != std::string::npos) platform::create_folder(folder_ + "/" + name.substr(0, slash));
    std::FILE* out = std::fopen((folder_ + "/" + name).c_str(), "wb");
    if (!out) __builtin_trap();
    if (std::fwrite(data, 1, size, out) != size) __builtin_trap();
    std::fclose(out);
  }
  bool exists(const std::string& name) const {
    return ::access((folder_ + "/" + name).c_str(), F_OK) == 0;
  }

 private:
  std::string folder_;
};

}  // namespace fuzz_support

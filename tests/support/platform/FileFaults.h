#pragma once
// Faults of the file calls for the length of a scope: files whose paths end in a given text may
// not be opened (as a file without read permission, also for a test that runs as root), or every
// write to them fails (as on a full disk).
#include <cerrno>
#include <string>
#include <utility>

#include "platform/File.h"

namespace testing_support {

class ScopedFileFaults {
 public:
  explicit ScopedFileFaults(platform::FileFaults faults) { platform::set_file_faults(faults); }
  ~ScopedFileFaults() { platform::set_file_faults({}); }
  ScopedFileFaults(const ScopedFileFaults&) = delete;
  ScopedFileFaults& operator=(const ScopedFileFaults&) = delete;

  // Opening a path that ends in `tail` fails with `code`.
  static ScopedFileFaults refusing_open(std::string tail, int code = EACCES) {
    return ScopedFileFaults({[tail = std::move(tail), code](const std::string& path, unsigned) {
                               return ends_with(path, tail) ? code : 0;
                             },
                             {}});
  }
  // Every write to a file opened under a path that holds `part` fails with `code`; "" is every
  // file.
  static ScopedFileFaults failing_writes(std::string part, int code = ENOSPC) {
    return ScopedFileFaults({{}, [part = std::move(part), code](const std::string& path) {
                               return path.find(part) != std::string::npos ? code : 0;
                             }});
  }

 private:
  static bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  }
};

}  // namespace testing_support

#pragma once
// Test programs start with the log silenced, as the game's start-up leaves it (every level
// table closed), so no test writes a log file into the build folder. A LogCapture opens every
// table and sends the main log to a file of its own; text() answers what was written.
#include <string>

#include "support/platform/TempDir.h"

namespace testing_support {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Everything written to the main log so far (flushed first).
  std::string text() const;
  const std::string& path() const { return path_; }

 private:
  TempDir dir_;
  std::string path_;
};

}  // namespace testing_support

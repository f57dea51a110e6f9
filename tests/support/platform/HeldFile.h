#pragma once
// A file held open for writing (deny-write, as every writer of the program opens files) by a
// child process until the object is destroyed: the fixture for "another instance of the
// program has this file open".
#include <sys/types.h>
#include <string>

namespace testing_support {

class HeldByOtherProcess {
 public:
  explicit HeldByOtherProcess(const std::string& path);
  ~HeldByOtherProcess();
  HeldByOtherProcess(const HeldByOtherProcess&) = delete;
  HeldByOtherProcess& operator=(const HeldByOtherProcess&) = delete;

  // The child opened the file and holds it.
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

}  // namespace testing_support

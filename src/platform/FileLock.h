#pragma once
// An exclusive lock held through a lock file, for as long as the object lives: of all the
// processes (and of all the objects in one process) that take the lock of the same file, one at
// a time holds it. The kernel lets go of it when its holder ends, however it ends, so a lock
// left by a crash is never stale. The lock file is made for the user alone when it is missing
// and is never read or written; a link, or anything but a file of the user's own, is refused.
#include <memory>
#include <string>

namespace platform {

class FileLock {
 public:
  enum class Outcome {
    taken,  // the lock is the object's
    held,   // someone else holds it
    failed  // the lock file could not be made or opened, or is not a file of the user's own
  };

  // Takes the lock of the file at the path, without waiting. Null unless taken; with failed the
  // reason is the last error (platform/SystemError.h).
  static std::unique_ptr<FileLock> take(const std::string& path, Outcome* outcome);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace platform

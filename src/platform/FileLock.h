#pragma once
// An exclusive lock on a folder itself, for as long as the object lives: of all the processes
// (and of all the objects in one process) that take the lock of the same folder, one at a time
// holds it. The kernel lets go of it when its holder ends, however it ends, so a lock left by a
// crash is never stale. The lock needs nothing made in the folder or under any name there, so
// nothing planted in the folder can keep it from being taken or make two holders of it.
#include <memory>
#include <string>

namespace platform {

class FileLock {
 public:
  enum class Outcome {
    taken,  // the lock is the object's
    held,   // someone else holds it
    failed  // the folder could not be opened
  };

  // Takes the lock of the folder at the path (a link to a folder leads to it), without waiting;
  // a folder that may only be read can be locked too. Null unless taken; failed (the reason in
  // the last error) when the folder cannot be opened: missing, not a folder (ENOTDIR), not
  // readable for the user.
  static std::unique_ptr<FileLock> take_folder(const std::string& path, Outcome* outcome);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace platform

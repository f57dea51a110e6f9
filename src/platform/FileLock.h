#pragma once
// An exclusive lock held through a lock file, or on a folder itself, for as long as the object
// lives: of all the processes (and of all the objects in one process) that take the lock of the
// same file or folder, one at a time holds it. The kernel lets go of it when its holder ends,
// however it ends, so a lock left by a crash is never stale. A lock file is made for the user
// alone when it is missing and is never read or written; a link, or anything but a file of the
// user's own, is refused. A folder's lock needs nothing made in it or under any name there, so
// nothing planted in the folder can keep it from being taken or make two holders of it.
#include <memory>
#include <string>

namespace platform {

class FileLock {
 public:
  enum class Outcome {
    taken,  // the lock is the object's
    held,   // someone else holds it
    failed  // the lock file or the folder could not be made or opened, or the lock file is not
            // a file of the user's own
  };

  // Takes the lock of the file at the path, without waiting. Null unless taken; with failed the
  // reason is the last error (platform/SystemError.h).
  static std::unique_ptr<FileLock> take(const std::string& path, Outcome* outcome);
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
  // Locks the open descriptor (and takes it over), or closes it.
  static std::unique_ptr<FileLock> lock_open(int fd, Outcome* outcome);
  int fd_;
};

}  // namespace platform

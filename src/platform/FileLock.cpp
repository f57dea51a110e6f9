/*
 * Opens the folder itself as a descriptor and takes a non-blocking exclusive flock on it; the
 * object keeps that descriptor, and closing it in the destructor releases the lock.
 */
#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/SystemError.h"

namespace platform {

std::unique_ptr<FileLock> FileLock::take_folder(const std::string& path, Outcome* outcome) {
  *outcome = Outcome::failed;
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    capture_errno();
    return nullptr;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Only EWOULDBLOCK means another descriptor holds the lock; any other flock error is recorded
    // and reported as failed.
    if (errno == EWOULDBLOCK)
      *outcome = Outcome::held;
    else
      capture_errno();
    close(fd);
    return nullptr;
  }
  *outcome = Outcome::taken;
  return std::unique_ptr<FileLock>(new FileLock(fd));
}

FileLock::~FileLock() { close(fd_); }

}  // namespace platform

/*
 * Forks a child that opens the file for writing with deny-write sharing and keeps it open until
 * the parent closes its end of a release pipe. A ready pipe carries one byte that says whether the
 * child's open succeeded.
 */
#include "support/platform/HeldFile.h"

#include <sys/wait.h>
#include <unistd.h>

#include "platform/File.h"

namespace testing_support {

HeldByOtherProcess::HeldByOtherProcess(const std::string& path) {
  int ready[2], release[2];
  if (pipe(ready) != 0) return;
  if (pipe(release) != 0) {
    close(ready[0]);
    close(ready[1]);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    close(ready[0]);
    close(release[1]);
    platform::FileHandle h =
        platform::open_file(path, platform::kAccessWrite, platform::Sharing::deny_write,
                            platform::Creation::open_always);
    char ok = h != platform::kInvalidFile ? '1' : '0';
    if (write(ready[1], &ok, 1) != 1) _exit(2);
    char c;
    // The read returns 0 only after the destructor closes release_, so the child holds the file
    // until then.
    while (read(release[0], &c, 1) > 0) {
    }
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  release_ = release[1];
  char ok = '0';
  // A failed fork (pid_ -1), or a child that dies before writing, leaves held_ false.
  held_ = pid_ > 0 && read(ready[0], &ok, 1) == 1 && ok == '1';
  close(ready[0]);
}

HeldByOtherProcess::~HeldByOtherProcess() {
  if (release_ >= 0) close(release_);
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

}  // namespace testing_support

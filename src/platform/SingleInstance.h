#pragma once
// One running copy of the program per user: the stand-in for a named mutex.
//
// The first copy holds an exclusive lock on a file named after the product and listens on a
// Unix socket beside it; a later copy finds the lock taken, sends the first one fixed byte on
// the socket and leaves. The files live in $XDG_RUNTIME_DIR, or in the temporary folder with the
// user's id in their names; links are never followed.
#include <memory>
#include <string>
#include <vector>

namespace platform {

class SingleInstance {
 public:
  enum class Outcome { first, already_running, failed };

  // Takes the lock for a name (letters, digits, '.', '-' and '_'; other bytes become '_') and,
  // when it is this copy's, listens for later copies. With already_running the object holds
  // nothing; notify_first tells the first copy.
  static std::unique_ptr<SingleInstance> acquire(const std::string& name, Outcome* outcome);
  // The same without listening yet: a program that must know first whether it goes on takes the
  // lock at once and listens once it is ready to be woken.
  static std::unique_ptr<SingleInstance> lock(const std::string& name, Outcome* outcome);
  // First copy: listens for later copies (once; true when it listens).
  bool listen();
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Sends the first copy its wake-up byte; false when nothing listens.
  static bool notify_first(const std::string& name);
  // First copy: true when a later copy has asked since the last call. Never blocks; anything
  // but the wake-up byte is ignored.
  bool take_notification();

  // The lock file's path for a name.
  static std::string lock_path(const std::string& name);

 private:
  SingleInstance() = default;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  std::string socket_path_;
  std::vector<int> clients_;
};

}  // namespace platform

/*
 * Lets only one copy run per name: an exclusive flock on a per-user lock file picks the first
 * copy, which then listens on a Unix socket beside it. A later copy connects through notify_first
 * and sends one wake byte, and the first copy's loop calls take_notification to see it. listen
 * works only after lock has answered Outcome::first, because only then is the socket path set. The
 * destructor closes the clients, removes the socket file it bound and releases the lock by closing
 * its descriptor.
 */
#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Folders.h"

namespace platform {
namespace {

// Only this byte value counts as a request to wake the first copy.
constexpr char kWakeUp = 0x01;
// Connections beyond this count are accepted and closed at once, which keeps the poll array in
// take_notification within kMaxClients + 1 entries.
constexpr size_t kMaxClients = 8;

std::string safe_name(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == '_';
    if (!ok) c = '_';
  }
  // A leading '_' keeps the file from being hidden or nameless: "my app" gives "my_app", and ".x"
  // gives "_.x".
  if (out.empty() || out[0] == '.') out.insert(out.begin(), '_');
  return out;
}

std::string socket_path_for(const std::string& name) {
  return SingleInstance::lock_path(name) + ".sock";
}

bool fill_address(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  // sun_path must also hold the terminator; a longer path fails rather than being cut short.
  if (path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

std::string SingleInstance::lock_path(const std::string& name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat info {};
  // The runtime folder is used only when it is absolute, is a folder and belongs to this user.
  if (runtime != nullptr && runtime[0] == '/' && stat(runtime, &info) == 0 &&
      S_ISDIR(info.st_mode) && info.st_uid == getuid())
    return std::string(runtime) + "/" + safe_name(name);
  // A shared folder: the user's id keeps users apart.
  return temp_folder() + "/" + safe_name(name) + "-" + std::to_string(getuid());
}

std::unique_ptr<SingleInstance> SingleInstance::acquire(const std::string& name, Outcome* outcome) {
  std::unique_ptr<SingleInstance> instance = lock(name, outcome);
  if (*outcome == Outcome::first) instance->listen();
  return instance;
}

std::unique_ptr<SingleInstance> SingleInstance::lock(const std::string& name, Outcome* outcome) {
  std::unique_ptr<SingleInstance> instance(new SingleInstance);
  *outcome = Outcome::failed;
  const std::string path = lock_path(name);
  // O_NOFOLLOW refuses a symbolic link at the path, and 0600 keeps a newly made file for its owner
  // only.
  instance->lock_fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (instance->lock_fd_ < 0) return instance;
  struct stat info {};
  if (fstat(instance->lock_fd_, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid())
    return instance;
  if (flock(instance->lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    // EWOULDBLOCK means another process holds the lock; any other flock error leaves the outcome
    // failed.
    if (errno == EWOULDBLOCK) *outcome = Outcome::already_running;
    close(instance->lock_fd_);
    instance->lock_fd_ = -1;
    return instance;
  }
  *outcome = Outcome::first;
  instance->socket_path_ = socket_path_for(name);
  return instance;
}

bool SingleInstance::listen() {
  if (lock_fd_ < 0 || socket_path_.empty()) return false;
  if (listen_fd_ >= 0) return true;
  // The lock is ours, so a socket file left behind by an earlier run is stale.
  struct stat old {};
  // Only a socket owned by this user is removed; anything else makes the bind below fail.
  if (lstat(socket_path_.c_str(), &old) == 0 && S_ISSOCK(old.st_mode) && old.st_uid == getuid())
    unlink(socket_path_.c_str());
  sockaddr_un address{};
  if (!fill_address(socket_path_, &address)) return false;
  // A nonblocking socket lets accept4 in take_notification return at once when nobody is waiting.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 4) != 0) {
    close(fd);
    return false;
  }
  listen_fd_ = fd;
  return true;
}

SingleInstance::~SingleInstance() {
  for (int fd : clients_) close(fd);
  if (listen_fd_ >= 0) {
    close(listen_fd_);
    // The socket file is removed only by the instance that bound it.
    unlink(socket_path_.c_str());
  }
  if (lock_fd_ >= 0) close(lock_fd_);
}

bool SingleInstance::notify_first(const std::string& name) {
  sockaddr_un address{};
  if (!fill_address(socket_path_for(name), &address)) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool sent = false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
    sent = send(fd, &kWakeUp, 1, MSG_NOSIGNAL) == 1;
  close(fd);
  return sent;
}

bool SingleInstance::take_notification() {
  if (listen_fd_ < 0) return false;
  // The loop asks many times a second: one look at every socket first, since an accept that
  // finds nobody still makes and drops a socket in the kernel.
  pollfd watched[kMaxClients + 1];
  nfds_t count = 0;
  watched[count++] = pollfd{listen_fd_, POLLIN, 0};
  for (const int client : clients_) watched[count++] = pollfd{client, POLLIN, 0};
  // A timeout of 0 means poll only looks and never waits.
  if (poll(watched, count, 0) <= 0) return false;
  for (;;) {
    const int client = accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // The nonblocking accept fails once no more connections are pending.
    if (client < 0) break;
    if (clients_.size() >= kMaxClients) {
      close(client);
      continue;
    }
    clients_.push_back(client);
  }
  bool woken = false;
  for (auto it = clients_.begin(); it != clients_.end();) {
    char bytes[16];
    const ssize_t got = recv(*it, bytes, sizeof bytes, 0);
    // Nothing has arrived yet, so the client is kept for a later call.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      ++it;
      continue;
    }
    // A zero-byte read (the peer has closed) or another error adds nothing; any byte equal to
    // kWakeUp counts.
    for (ssize_t i = 0; i < got; ++i) woken |= bytes[i] == kWakeUp;
    // One message per connection: whatever came, the connection is done.
    close(*it);
    it = clients_.erase(it);
  }
  return woken;
}

}  // namespace platform

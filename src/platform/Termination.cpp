#include "platform/Termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace platform {
namespace {

constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Every piece of state is constant-initialised: the handler is installed before the program's
// static objects are made.
std::atomic<bool> g_handed_over{false};
std::atomic<bool> g_requested{false};
std::atomic<int> g_exit_depth{0};
std::atomic<int> g_exit_status{0};
std::atomic<int> g_exit_thread{0};

// The children of the TerminationExit's thread: the file that lists them, and those it had
// already when the scope began (they do not belong to the scope and are left alone).
constexpr int kMaxKeptChildren = 64;
char g_children_file[64];
int g_kept_children[kMaxKeptChildren];
std::atomic<int> g_kept_count{0};

// Reads the process ids of a children file into ids; the count read. Async-signal-safe.
int read_children(const char* file, int* ids, int max) {
  const int descriptor = ::open(file, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return 0;
  char text[1024];
  ssize_t size = 0;
  for (;;) {
    const ssize_t got = ::read(descriptor, text + size, sizeof text - size_t(size));
    if (got <= 0) break;
    size += got;
    if (size_t(size) == sizeof text) break;
  }
  ::close(descriptor);
  int count = 0;
  int value = -1;
  for (ssize_t i = 0; i <= size; ++i) {
    const char c = i < size ? text[i] : ' ';
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
    } else if (value >= 0) {
      if (count < max) ids[count++] = value;
      value = -1;
    }
  }
  return count;
}

void set_children_file(int thread) {
  std::snprintf(g_children_file, sizeof g_children_file, "/proc/self/task/%d/children", thread);
}

// Ends the processes that the scope's thread started since the scope began.
void end_scope_children() {
  int children[kMaxKeptChildren];
  const int count = read_children(g_children_file, children, kMaxKeptChildren);
  const int kept = g_kept_count.load();
  for (int i = 0; i < count; ++i) {
    bool old = false;
    for (int k = 0; k < kept && !old; ++k) old = g_kept_children[k] == children[i];
    if (!old && children[i] > 0) ::kill(children[i], SIGKILL);
  }
}

// A write to a pipe whose reader is gone then fails with EPIPE, which its writer handles.
void on_broken_pipe(int) {}

void on_termination(int) {
  if (g_exit_depth.load() > 0) {
    end_scope_children();
    _exit(g_exit_status.load());
  }
  if (g_handed_over.load()) {
    g_requested.store(true);
    return;
  }
  _exit(0);
}

}  // namespace

bool install_termination_handler() {
  static std::atomic<int> installs{0};
  static std::atomic<bool> installed{false};
  if (installs.fetch_add(1) != 0) return installed.load();
  struct sigaction action {};
  action.sa_handler = on_termination;
  // Interrupted calls go on: the flag is read by the loop, not by whoever was waiting.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal : kTerminationSignals) sigaddset(&action.sa_mask, signal);
  bool ok = true;
  for (int signal : kTerminationSignals) {
    // A signal the program was started with ignored stays ignored (nohup, a background job).
    struct sigaction started {};
    if (sigaction(signal, nullptr, &started) == 0 && started.sa_handler == SIG_IGN) continue;
    ok = sigaction(signal, &action, nullptr) == 0 && ok;
  }
  // SIGPIPE would end the process at its first write to a pipe whose reader has gone (standard
  // error piped into a program that ended): caught, the write fails instead. Caught rather than
  // ignored, because an ignored signal stays ignored in the programs this one starts.
  struct sigaction pipe_action {};
  pipe_action.sa_handler = on_broken_pipe;
  pipe_action.sa_flags = SA_RESTART;
  sigemptyset(&pipe_action.sa_mask);
  struct sigaction started {};
  if (sigaction(SIGPIPE, nullptr, &started) != 0 || started.sa_handler != SIG_IGN)
    ok = sigaction(SIGPIPE, &pipe_action, nullptr) == 0 && ok;
  installed.store(ok);
  return ok;
}

void hand_over_termination() { g_handed_over.store(true); }

bool termination_requested() { return g_requested.load(); }

TerminationExit::TerminationExit(int status)
    : previous_status_(g_exit_status.load()),
      previous_thread_(0),
      previous_depth_(g_exit_depth.load()) {
  previous_thread_ = g_exit_thread.exchange(int(gettid()));
  set_children_file(int(gettid()));
  g_kept_count.store(read_children(g_children_file, g_kept_children, kMaxKeptChildren));
  g_exit_status.store(status);
  g_exit_depth.store(previous_depth_ + 1);
}

TerminationExit::~TerminationExit() {
  g_exit_depth.store(previous_depth_);
  g_exit_status.store(previous_status_);
  g_exit_thread.store(previous_thread_);
  if (previous_depth_ > 0) set_children_file(previous_thread_);
}

}  // namespace platform

#include "crash_report_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <thread>

#include "support/platform/TempDir.h"
#include "support/vorna/LogCapture.h"
#include "vorna/CrashReport.h"

namespace crash_report_fixture {

using testing_support::LogCapture;
using testing_support::TempDir;

Crashed crash_child(const std::function<void()>& crash) {
  TempDir dir;
  LogCapture log;
  const std::string dump = dir.file("crashed.dmp");
  vorna::set_minidump_name(dump);
  Crashed result;
  result.process = fork();
  if (result.process == 0) {
    vorna::install_crash_filter();
    crash();
    _exit(99);
  }
  // The walker has 5 s; the limit here only keeps a broken handler from hanging the test.
  if (result.process > 0) result.status = wait_for(result.process, std::chrono::seconds(30));
  result.log = log.text();
  result.dump = TempDir::read(dump);
  return result;
}

int wait_for(pid_t child, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) != child) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status;
}

[[gnu::noinline]] void relay_with_line_tables_only(void (*next)()) {
  next();
  std::abort();  // not reached: keeps this frame on the stack, next is not a tail call
}

}  // namespace crash_report_fixture

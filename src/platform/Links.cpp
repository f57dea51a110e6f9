/*
 * Checks an address against the http/https rule, then hands it either to a replaceable launcher or
 * to xdg-open, started through posix_spawnp with no shell. The launcher lives in a function-local
 * static guarded by its own mutex. open_web_link copies the launcher under that lock and calls it
 * after releasing it, so a launcher may itself call set_link_launcher without deadlock.
 */
#include "platform/Links.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <mutex>
#include <thread>

extern char** environ;

namespace platform {
namespace {

std::mutex& launcher_mutex() {
  static std::mutex mutex;
  return mutex;
}
LinkLauncher& launcher() {
  // Allocated once and never freed, so it stays usable even while statics are being destroyed at
  // exit.
  static auto* installed = new LinkLauncher;
  return *installed;
}

bool spawn_browser(const std::string& url) {
  std::string program = "xdg-open";
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  // The browser helper may outlive this call; a small thread waits for it so it leaves no
  // zombie behind.
  std::thread([pid] {
    int status = 0;
    // Retries waitpid when a signal interrupts it; any other error ends the loop.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace

bool is_web_link(std::string_view url) {
  auto starts = [&](std::string_view prefix) {
    if (url.size() <= prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
      char c = url[i];
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
      if (c != prefix[i]) return false;
    }
    return true;
  };
  if (!starts("http://") && !starts("https://")) return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return false;
  return true;
}

bool open_web_link(const std::string& url) {
  if (!is_web_link(url)) return false;
  LinkLauncher current;
  {
    std::lock_guard<std::mutex> lock(launcher_mutex());
    current = launcher();
  }
  if (current) return current(url);
  return spawn_browser(url);
}

void set_link_launcher(LinkLauncher replacement) {
  std::lock_guard<std::mutex> lock(launcher_mutex());
  launcher() = std::move(replacement);
}

}  // namespace platform

/*
 * Reports a tracer from the kernel's status file for this process, raises SIGTRAP only under one,
 * and sends debug text to a sink held in one process-wide atomic pointer, else writes it straight
 * to the standard error descriptor.
 */
#include "platform/Debugger.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace platform {
namespace {

std::atomic<DebugOutputSink*>& sink() {
  static std::atomic<DebugOutputSink*> s{nullptr};
  return s;
}

}  // namespace

bool debugger_attached() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The prefix is ten characters long, so atoi starts at the whitespace after it, which it
    // skips; "TracerPid:\t0" answers false.
    if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
  }
  return false;
}

void debug_break() {
  if (debugger_attached()) std::raise(SIGTRAP);
}

void debug_output(std::string_view text) {
  if (DebugOutputSink* s = sink().load()) {
    s->write(text);
    return;
  }
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
}

void set_debug_output_sink(DebugOutputSink* s) { sink().store(s); }

DebugOutputSink* debug_output_sink() { return sink().load(); }

}  // namespace platform

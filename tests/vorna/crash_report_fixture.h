#pragma once
// Crashing child processes for the crash report's tests: a child installs the crash report,
// runs the crash and ends by its signal; the test reads its log and its dump.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

namespace crash_report_fixture {

// What a crashed process left: its log, its dump and how it ended.
struct Crashed {
  int status = -1;  // -1: it did not end in time and was killed
  pid_t process = 0;
  std::string log;
  std::string dump;
};

// Runs crash() in a child process with the crash report installed, the main log captured and
// the dump written into a temporary folder.
Crashed crash_child(const std::function<void()>& crash);

// Waits for a child for at most the given time; the status, or -1 after killing it.
int wait_for(pid_t child, std::chrono::seconds limit);

// Calls next. This file is compiled with line tables only (-g1): the debug information
// describes none of its functions' parameters, so the call stack shows this frame without them.
void relay_with_line_tables_only(void (*next)());

}  // namespace crash_report_fixture

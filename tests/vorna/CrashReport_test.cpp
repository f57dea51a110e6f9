// The crash report: a process that crashes writes its call stack into its log and a dump
// file, then ends by the signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <sstream>
#include <string>

#include "crash_report_fixture.h"
#include "support/platform/TempDir.h"
#include "vorna/CrashReport.h"
#include "vorna/Log.h"

namespace {

using crash_report_fixture::crash_child;
using crash_report_fixture::Crashed;
using crash_report_fixture::wait_for;
using testing_support::TempDir;

[[gnu::noinline]] void crash_here(int signal) {
  switch (signal) {
    case SIGSEGV: {
      volatile uintptr_t address = 16;  // read back at run time, so no compiler sees a constant
      *reinterpret_cast<volatile int*>(address) = 1;
      break;
    }
    case SIGILL: __builtin_trap();
    default: std::raise(signal);
  }
  asm volatile("");  // keeps this frame on the stack: raise is not a tail call
}

[[gnu::noinline]] void call_crash(int signal) {
  crash_here(signal);
  std::abort();  // not reached
}

uint32_t u32_at(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

uint64_t u64_at(const std::string& bytes, size_t at) {
  uint64_t v = 0;
  if (at + 8 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 8);
  return v;
}

volatile bool gStopRecursion = false;

// Recurses until the stack runs out.
[[gnu::noinline]] int overflow_stack(int depth) {
  volatile char frame[2048];
  frame[0] = char(depth);
  if (gStopRecursion) return frame[0];
  return overflow_stack(depth + 1) + frame[0];
}

// The stack section at the end of a dump: where its bytes start and how many there are; false
// when the dump ends before it.
bool dump_stack(const std::string& dump, uint64_t* start, uint32_t* size, uint64_t* pointer) {
  size_t at = 48;
  const uint32_t registers = u32_at(dump, at);
  if (registers <= REG_RSP) return false;
  *pointer = u64_at(dump, at + 4 + 8 * size_t(REG_RSP));
  at += 4 + 8 * size_t(registers);
  at += 4 + 8 * size_t(u32_at(dump, at));
  const uint32_t modules = u32_at(dump, at);
  at += 4;
  for (uint32_t i = 0; i < modules && at < dump.size(); ++i) at += 12 + u32_at(dump, at + 8);
  if (at + 12 > dump.size()) return false;
  *start = u64_at(dump, at);
  *size = u32_at(dump, at + 8);
  return at + 12 + *size == dump.size();
}

TEST(CrashReport, ACrashingProcessWritesItsCallStackAndADumpThenEnds) {
  for (int signal : {SIGSEGV, SIGILL, SIGFPE}) {
    const Crashed c = crash_child([signal] { call_crash(signal); });
    ASSERT_NE(c.status, -1) << strsignal(signal) << ": the crashed process did not end";
    EXPECT_TRUE(WIFSIGNALED(c.status)) << strsignal(signal);
    EXPECT_EQ(WTERMSIG(c.status), signal) << "the signal's own action ends the process";

    const std::string& text = c.log;
    // The signal by name and number, and the faulting address.
    const std::string crash_line = std::string("Crash: SIG") + sigabbrev_np(signal) + " (signal " +
                                   std::to_string(signal) + ", code ";
    EXPECT_NE(text.find(crash_line), std::string::npos) << text;
    if (signal == SIGSEGV) {
      EXPECT_NE(text.find(") at address 0x0000000000000010\n"), std::string::npos) << text;
    }
    // Lines carry the indent of the log's last header, so only the words are matched; the
    // parameters follow the names where the build has full debug information.
    const size_t stack = text.find("CallStack:");
    ASSERT_NE(stack, std::string::npos) << text;
    const size_t inner = text.find("crash_here(", stack);
    const size_t outer = text.find("call_crash(", stack);
    EXPECT_NE(inner, std::string::npos) << text;
    EXPECT_LT(inner, outer) << "innermost frame first: " << text;
    EXPECT_NE(text.find("test_vorna_core+0x", stack), std::string::npos) << text;
    EXPECT_EQ(text.find("on_crash"), std::string::npos) << "the handler's frames are left out";
    EXPECT_EQ(text.find("timeout"), std::string::npos) << text;

    const std::string& bytes = c.dump;
    ASSERT_GE(bytes.size(), 48u) << strsignal(signal);
    EXPECT_EQ(bytes.substr(0, 8), "VORNADMP");
    EXPECT_EQ(u32_at(bytes, 8), 1u);
    EXPECT_EQ(u32_at(bytes, 12), uint32_t(signal));
    EXPECT_EQ(u32_at(bytes, 20), uint32_t(c.process));
    if (signal == SIGSEGV) {
      EXPECT_EQ(u64_at(bytes, 32), 16u);
    }
    // The module list names the program itself.
    EXPECT_NE(bytes.find("/test_vorna_core"), std::string::npos);
  }
}

// A stack overflow leaves the stack pointer in the guard page below the stack: the dump still
// holds stack bytes, copied from the first readable address above it.
TEST(CrashReport, AStackOverflowDumpHoldsTheStackAboveTheGuardPage) {
  const Crashed c = crash_child([] {
    rlimit limit{};  // a small stack overflows soon, whatever the system's limit
    getrlimit(RLIMIT_STACK, &limit);
    limit.rlim_cur = 2 << 20;
    setrlimit(RLIMIT_STACK, &limit);
    overflow_stack(0);
  });
  ASSERT_NE(c.status, -1) << "the crashed process did not end";
  EXPECT_TRUE(WIFSIGNALED(c.status) && WTERMSIG(c.status) == SIGSEGV) << c.status;
  uint64_t start = 0;
  uint32_t size = 0;
  uint64_t pointer = 0;
  ASSERT_TRUE(dump_stack(c.dump, &start, &size, &pointer)) << c.dump.size();
  EXPECT_GT(size, 0u);
  EXPECT_GE(start, pointer);
  EXPECT_LT(start - pointer, uint64_t(1) << 20);
}

// The crashed thread holds the log's lock while it writes a line: the report must neither wait
// for that lock nor lose what the line had so far.
TEST(CrashReport, ACrashWhileALogLineIsWrittenStillGivesTheWholeReport) {
  const Crashed c = crash_child([] {
    vorna::channel::error().line() << "half a line, ";
    vorna::LogLine line = vorna::channel::error().line();
    line << "and the line being written";
    call_crash(SIGSEGV);
  });
  ASSERT_NE(c.status, -1) << "the crashed process did not end";
  EXPECT_TRUE(WIFSIGNALED(c.status) && WTERMSIG(c.status) == SIGSEGV);
  EXPECT_NE(c.log.find("and the line being written"), std::string::npos) << c.log;
  EXPECT_NE(c.log.find("Crash: SIGSEGV"), std::string::npos) << c.log;
  EXPECT_NE(c.log.find("crash_here("), std::string::npos) << c.log;
  EXPECT_EQ(c.log.find("timeout"), std::string::npos) << c.log;
  EXPECT_EQ(c.dump.substr(0, 8), "VORNADMP");
}

TEST(CrashReport, TheCallStackOfARunningThreadNamesItsCallers) {
  std::ostringstream out;
  vorna::CallStack(out);
  const std::string text = out.str();
  EXPECT_EQ(text.rfind("\nCallStack:\n\n", 0), 0u) << text;
  EXPECT_NE(text.find("TheCallStackOfARunningThreadNamesItsCallers_Test::TestBody();"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
}

// Without an open log, the crash log and the dump go to the user's crash folder (made with the
// folders above it), and one line on the standard error stream names both.
TEST(CrashReport, ReportsGoToTheCrashFolderAndAreNamedOnTheErrorStream) {
  TempDir dir;
  const std::string errors = dir.file("stderr.txt");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("XDG_STATE_HOME", dir.file("state").c_str(), 1);
    const int out = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 2);
    // The main log under the program's own name, as a program starts (earlier tests pointed it
    // elsewhere); nothing has been written, so no file is open.
    vorna::main_log_stream().buffer()->set_file_name(
        vorna::log_file_name(), vorna::open_mode::out | vorna::open_mode::trunc);
    vorna::set_crash_report_folder("Company/Product");
    vorna::set_minidump_name("");
    vorna::install_crash_filter();
    call_crash(SIGSEGV);
    _exit(99);
  }
  const int status = wait_for(child, std::chrono::seconds(30));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV);
  const std::string folder = dir.file("state/Company/Product");
  EXPECT_EQ(TempDir::read(errors), "\ntest_vorna_core: crashed (SIGSEGV); crash log " + folder +
                                       "/test_vorna_core.log; dump " + folder +
                                       "/test_vorna_core.dmp\n");
  EXPECT_NE(TempDir::read(folder + "/test_vorna_core.log").find("Crash: SIGSEGV"),
            std::string::npos);
  EXPECT_EQ(TempDir::read(folder + "/test_vorna_core.dmp").substr(0, 8), "VORNADMP");
}

TEST(CrashReport, TheDumpIsNamedAfterTheProgram) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    vorna::set_minidump_name("");
    vorna::install_crash_filter();
    _exit(vorna::minidump_name() == "test_vorna_core.dmp" ? 0 : 1);
  }
  const int status = wait_for(child, std::chrono::seconds(30));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace

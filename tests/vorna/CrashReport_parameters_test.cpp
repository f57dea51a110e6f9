// The crash log's call stack shows the parameters of each frame's function, read from the debug
// information with the crashed frame's registers. This file is compiled with full debug
// information and without optimisation, whatever the build's own settings (tests/CMakeLists.txt);
// the frame the crash passes through in crash_report_fixture.cpp has line tables only.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "crash_report_fixture.h"
#include "vorna/math/Vector3.h"

namespace {

using crash_report_fixture::crash_child;
using crash_report_fixture::Crashed;

int gAnswer = 42;
int* gInner = &gAnswer;
const std::string gName = "hello";

[[gnu::noinline]] void crash_with_parameters(int** pp, const char* text,
                                             vorna::math::Vector3<float> v, int* bad,
                                             const char* bad_text, const char* runaway,
                                             const std::string& name) {
  volatile uintptr_t address = 16;  // read back at run time, so no compiler sees a constant
  *reinterpret_cast<volatile int*>(address) = 1;
  asm volatile("");
  (void)pp, (void)text, (void)v, (void)bad, (void)bad_text, (void)runaway, (void)name;
}

// Text that runs to the end of its page, with no page readable after it.
const char* text_without_end() {
  const long page = sysconf(_SC_PAGESIZE);
  void* pages =
      mmap(nullptr, size_t(2 * page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) return nullptr;
  char* end = static_cast<char*>(pages) + page;
  mprotect(end, size_t(page), PROT_NONE);
  for (int i = 1; i <= 16; ++i) end[-i] = 'x';
  return end - 16;
}

// Crashes through a lambda: its function is nested in this one's in the debug information.
[[gnu::noinline]] void call_crash_with_parameters() {
  const char* runaway = text_without_end();
  if (runaway == nullptr) _exit(98);
  const auto crash = [runaway](int depth) {
    crash_with_parameters(&gInner, "abc", vorna::math::Vector3<float>(1, 2, 3),
                          reinterpret_cast<int*>(16), reinterpret_cast<const char*>(16), runaway,
                          gName);
    asm volatile("");
    (void)depth;
  };
  crash(3);
}

std::string address_text(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%08llX",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
  return text;
}

// The line of the call stack that holds a text, from that text to the line's end.
std::string frame_line(const std::string& log, const std::string& text) {
  const size_t stack = log.find("CallStack:");
  const size_t at = stack == std::string::npos ? stack : log.find(text, stack);
  if (at == std::string::npos) return std::string();
  return log.substr(at, log.find('\n', at) - at);
}

TEST(CrashReportParameters, TheCrashedFunctionsParametersShowTheirTypesAndValues) {
  const Crashed c = crash_child(
      [] { crash_report_fixture::relay_with_line_tables_only(call_crash_with_parameters); });
  ASSERT_NE(c.status, -1) << "the crashed process did not end";
  ASSERT_TRUE(WIFSIGNALED(c.status) && WTERMSIG(c.status) == SIGSEGV) << c.status;
  EXPECT_EQ(c.log.find("timeout"), std::string::npos) << c.log;

  const std::string line = frame_line(c.log, "::crash_with_parameters(");
  ASSERT_FALSE(line.empty()) << c.log;
  // The parameters in the order declared, each with its first value and the second in brackets.
  const std::string cases[] = {
      // two valid pointers: both pointer values, the first after " = ", the second in brackets
      "int** pp = " + address_text(&gInner) + "(" + address_text(&gAnswer) + ")",
      // a char pointer: the text
      "char* text = \"abc\"",
      // the float vector by its short name, in the stream's float form
      "Vector3F v = {1, 2, 3}",
      // a pointer to nothing readable: its value, then the object it cannot reach
      "int* bad = 0x00000010(<bad ptr>)",
      // a char pointer to nothing readable
      "char* bad_text = <bad ptr>",
      // a text that runs into memory that cannot be read
      "char* runaway = <bad string>",
      // a reference to a string: where it is, then its text
      "string& name = " + address_text(&gName) + "(\"hello\")",
  };
  std::string expected;
  for (const std::string& parameter : cases) {
    EXPECT_NE(line.find(parameter), std::string::npos) << parameter << "\nin " << line;
    expected += (expected.empty() ? "" : ", ") + parameter;
  }
  EXPECT_EQ(line.substr(0, line.find(';') + 1), "::crash_with_parameters(" + expected + ");");

  // The lambda's parameter after its closure.
  const std::string lambda = frame_line(c.log, "{lambda(int)#1}::operator()(");
  EXPECT_NE(lambda.find(", int depth = 3);  "), std::string::npos) << c.log;
  // A function without parameters, and one whose file has line tables only (the build CI
  // makes): both stay bare.
  for (const char* bare :
       {"::call_crash_with_parameters();  ", "::relay_with_line_tables_only();  "})
    EXPECT_FALSE(frame_line(c.log, bare).empty()) << bare << "\nin " << c.log;
}

}  // namespace

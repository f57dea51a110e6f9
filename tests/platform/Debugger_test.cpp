/*
 * Checks that, with no debugger attached, debug_break does not stop the test, and that
 * debug_output text reaches the installed sink.
 */
#include <gtest/gtest.h>

#include "platform/Debugger.h"

namespace {

TEST(PlatformDebugger, NoDebuggerUnderTestAndBreakIsHarmless) {
  ASSERT_FALSE(platform::debugger_attached()) << "run the tests without a debugger";
  platform::debug_break();  // would stop the test with SIGTRAP if it broke anyway
  SUCCEED();
}

TEST(PlatformDebugger, OutputGoesToTheInstalledSink) {
  struct Sink : platform::DebugOutputSink {
    std::string text;
    void write(std::string_view t) override { text += t; }
  } sink;
  platform::set_debug_output_sink(&sink);
  platform::debug_output("[x] error: a\n");
  // The sink is uninstalled before the local sink goes out of scope with the test.
  platform::set_debug_output_sink(nullptr);
  EXPECT_EQ(sink.text, "[x] error: a\n");
}

}  // namespace

// What the application prints: fatal messages also as one line on the standard error stream,
// and the framework's debugger output in the log instead of on the terminal.
#include <gtest/gtest.h>

#include <string>

#include "lark/app_fixture.h"
#include "platform/Debugger.h"
#include "support/vorna/LogCapture.h"
#include "vorna/Log.h"

namespace {

using lark_test::AppFixture;
using lark_test::TestApp;

class AppMessagesTest : public AppFixture {};

TEST_F(AppMessagesTest, AFatalMessageAlsoGoesToTheErrorStreamAsOneLine) {
  struct Case {
    const char* text;
    const char* line;
  };
  const Case cases[] = {
      {"Demo file not found: /x.dmo", "test_lark: Demo file not found: /x.dmo\n"},
      {"Font error on Line 3:\r\n\r\nbad line\r\n", "test_lark: Font error on Line 3: bad line\n"},
      {"one\ntwo", "test_lark: one two\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TestApp app;
    platform::headless_message_box().clear();
    testing::internal::CaptureStderr();
    app.ErrorBox(c.text);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    // The box is still shown (where a box can be shown).
    ASSERT_EQ(platform::headless_message_box().requests().size(), 1u);
    EXPECT_EQ(platform::headless_message_box().requests()[0].text, c.text);
  }
}

// The debugger output (loop statistics, display set-up lines) goes to the log channel "debug",
// which the game's start-up leaves silent, and never to the terminal.
TEST_F(AppMessagesTest, DebuggerOutputGoesToTheLogNotTheTerminal) {
  ASSERT_EQ(platform::debug_output_sink(), nullptr);
  {
    TestApp app;
    testing_support::LogCapture log;
    testing::internal::CaptureStderr();
    platform::debug_output("Avg FPS       = 60\r\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_NE(log.text().find("[debug] Avg FPS       = 60\n"), std::string::npos) << log.text();

    // Closed as the start-up closes it: nothing anywhere.
    vorna::log_close_all_levels();
    testing::internal::CaptureStderr();
    platform::debug_output("Seconds       = 2\r\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(log.text().find("Seconds"), std::string::npos) << log.text();
  }
  EXPECT_EQ(platform::debug_output_sink(), nullptr) << "the application takes its sink along";
}

}  // namespace

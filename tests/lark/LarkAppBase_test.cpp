// What the application prints: fatal messages also as one line on the standard error stream,
// and the framework's debugger output in the log instead of on the terminal; and the main
// thread's priority around loading, with the line its refusal writes.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lark/app_fixture.h"
#include "platform/Debugger.h"
#include "platform/Threads.h"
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

namespace {

// The main thread runs above normal priority from the loop's start until loading is
// acknowledged; where the system refuses, one log line, and the loop runs all the same.
TEST_F(AppMessagesTest, TheMainThreadIsRaisedUntilLoadingIsAcknowledged) {
  // The loop until loading is acknowledged, and a few steps more.
  struct LoadingApp : TestApp {
    void RunLoop() override {
      for (int steps = 0; steps < 100000 && !mLoadingAcknowledged; ++steps) {
        UpdateAppStep(nullptr);
        std::this_thread::yield();  // the loading thread is real
      }
      for (int steps = 0; steps < 10; ++steps) UpdateAppStep(nullptr);
      Shutdown();
    }
  };
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "allowed");
    testing_support::LogCapture log;
    LoadingApp app;
    // (asked to raise, loading acknowledged then)
    std::vector<std::pair<bool, bool>> calls;
    platform::set_thread_priority_changer([&](bool raised, std::string* why) {
      calls.emplace_back(raised, app.mLoadingAcknowledged);
      *why = "no right to raise it";
      return !(refused && raised);
    });
    app.Init();
    app.mAllowSleep = true;  // the fake clock moves by the loop's sleeps
    app.Start();
    platform::set_thread_priority_changer(nullptr);
    EXPECT_TRUE(app.mLoadingAcknowledged);
    const std::vector<std::pair<bool, bool>> expected =
        refused ? std::vector<std::pair<bool, bool>>{{true, false}}
                : std::vector<std::pair<bool, bool>>{{true, false}, {false, true}};
    EXPECT_EQ(calls, expected);
    const std::string text = log.text();
    const std::string refusal = "The main thread keeps its priority (no right to raise it)";
    const size_t line = text.find(refusal);
    EXPECT_EQ(line != std::string::npos, refused) << text;
    if (line != std::string::npos) {
      EXPECT_EQ(text.find("keeps its priority", line + refusal.size()), std::string::npos)
          << "once";
    }
  }
}

// A loop that ends before loading is acknowledged gives the thread its priority back.
TEST_F(AppMessagesTest, TheMainThreadPriorityComesBackWhenTheLoopEndsEarly) {
  struct QuickApp : TestApp {
    void RunLoop() override { Shutdown(); }
  };
  QuickApp app;
  app.mStartLoader = false;
  std::vector<bool> calls;
  platform::set_thread_priority_changer([&calls](bool raised, std::string*) {
    calls.push_back(raised);
    return true;
  });
  app.Init();
  app.Start();
  platform::set_thread_priority_changer(nullptr);
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

}  // namespace

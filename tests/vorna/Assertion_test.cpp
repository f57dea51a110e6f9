// The assertion report and the error message box.
#include "vorna/Assertion.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/MessageBox.h"
#include "support/vorna/LogCapture.h"
#include "vorna/Log.h"

namespace {

using platform::MessageAnswer;
using platform::MessageButtons;

// The headless box is shared by every test. Each test starts with no recorded requests, and
// afterwards the preset answer and any sink a test installed are dropped, so nothing leaks into
// the next test.
class AssertionReport : public testing::Test {
 protected:
  void SetUp() override { box().clear(); }
  void TearDown() override {
    box().set_answer(std::nullopt);
    box().clear();
    platform::set_message_box_sink(nullptr);
  }
  static platform::HeadlessMessageBox& box() { return platform::headless_message_box(); }
};

// show_assertion_message maps ignore to 1 (continue) and retry to 0 (debug). Abort, and any answer
// the assertion buttons cannot give, map to 2 (stop).
TEST_F(AssertionReport, AnswersMapToDebugContinueStop) {
  struct Case {
    MessageAnswer answer;
    int result;
  } cases[] = {{MessageAnswer::ignore, 1},
               {MessageAnswer::retry, 0},
               {MessageAnswer::abort, 2},
               {MessageAnswer::none, 2},
               {MessageAnswer::ok, 2}};
  for (const Case& c : cases) {
    box().set_answer(c.answer);
    EXPECT_EQ(v::show_assertion_message({"a.cpp", 3, "f"}, "m"), c.result) << int(c.answer);
  }
}

// One box is shown with the stop icon, topmost, with retry as its default. Its text opens with the
// message and a blank line and closes with the position and the help for each button.
TEST_F(AssertionReport, BoxCarriesThePositionAndTheButtonHelp) {
  box().set_answer(MessageAnswer::ignore);
  v::show_assertion_message({"src/a.cpp", 42, "ns::f"}, "x > 0");
  auto requests = box().requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.caption, "Assertion failed!");
  EXPECT_EQ(r.buttons, MessageButtons::abort_retry_ignore);
  EXPECT_EQ(r.default_button, MessageAnswer::retry);
  EXPECT_EQ(r.icon, platform::MessageIcon::stop);
  EXPECT_TRUE(r.topmost);
  // Between the message and the details the box may quote the log (tested below).
  const std::string details =
      "File:     src/a.cpp\nLine:     42\nFunction: ns::f\n\n"
      "Press 'Abort'  to stop program execution\nPress 'Retry'  to debug program\n"
      "Press 'Ignore' to continue program execution\n";
  EXPECT_EQ(r.text.rfind("x > 0\n\n", 0), 0u);
  ASSERT_GE(r.text.size(), details.size());
  EXPECT_EQ(r.text.substr(r.text.size() - details.size()), details);
}

// While a report's box is open, the sink starts a second report. That report shows no box: it
// writes one assertion-channel line with its function and message and returns 1 (continue).
TEST_F(AssertionReport, NestedReportOnlyWritesALine) {
  testing_support::LogCapture log;
  struct Reentrant : platform::MessageBoxSink {
    int nested_answer = -1;
    MessageAnswer show(const platform::MessageBoxRequest&) override {
      nested_answer = v::show_assertion_message({"", 0, "inner"}, "second");
      return MessageAnswer::ignore;
    }
  } sink;
  platform::set_message_box_sink(&sink);
  EXPECT_EQ(v::show_assertion_message({"", 0, "outer"}, "first"), 1);
  EXPECT_EQ(sink.nested_answer, 1);
  // Continuation lines in the log are indented by 19 spaces plus four.
  const std::string indent(19, ' ');
  EXPECT_EQ(log.text(),
            "[assertion] error: Nested failed assertion: \n" + indent + "    inner : second\n");
  // The count is back: a new report shows its box again.
  platform::set_message_box_sink(nullptr);
  box().set_answer(MessageAnswer::ignore);
  // The outer report has ended, so a report made now is not nested, and it reaches the headless
  // box again.
  EXPECT_EQ(v::show_assertion_message({}, "third"), 1);
  EXPECT_EQ(box().requests().size(), 1u);
}

// The button code picks the set shown: 0 and 1 give ok, 3 gives retry_cancel, 7 gives
// abort_retry_ignore, and 5 falls back to ok. Answers then map to results, for example cancel and
// abort to 1, retry to 2, ignore to 4, and ok or yes to 0.
TEST_F(AssertionReport, ReportErrorButtonSetsAndAnswers) {
  struct Case {
    int buttons;
    MessageButtons shown;
    MessageAnswer answer;
    int result;
  } cases[] = {
      {1, MessageButtons::ok, MessageAnswer::ok, 0},
      {0, MessageButtons::ok, MessageAnswer::ok, 0},
      {3, MessageButtons::retry_cancel, MessageAnswer::cancel, 1},
      {3, MessageButtons::retry_cancel, MessageAnswer::retry, 2},
      {7, MessageButtons::abort_retry_ignore, MessageAnswer::abort, 1},
      {7, MessageButtons::abort_retry_ignore, MessageAnswer::ignore, 4},
      {5, MessageButtons::ok, MessageAnswer::yes, 0},
  };
  for (const Case& c : cases) {
    box().clear();
    box().set_answer(c.answer);
    EXPECT_EQ(v::report_error("msg", "cap", c.buttons, nullptr, "details"), c.result);
    ASSERT_EQ(box().requests().size(), 1u);
    EXPECT_EQ(box().requests()[0].buttons, c.shown) << c.buttons;
    const std::string text = box().requests()[0].text;
    EXPECT_EQ(text.rfind("msg\n\n", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 7), "details");
  }
}

// The box quotes the last lines of the log file: a ring of ten slots, so at the end of the
// file its last nine lines, oldest first; a line longer than 258 characters ends the reading
// and is quoted cut.
TEST_F(AssertionReport, ReportErrorQuotesRecentLogLines) {
  testing_support::LogCapture log;
  for (int i = 1; i <= 12; ++i) vorna::channel::info().line() << "line " << i << std::endl;
  log.text();
  v::report_error(nullptr, "cap", 0, nullptr, nullptr);
  std::string expected = "Recent log entries (\"" + log.path() + "\"):\n";
  for (int i = 4; i <= 12; ++i) expected += "[] line " + std::to_string(i) + "\n";
  expected += "\n";
  ASSERT_EQ(box().requests().size(), 1u);
  EXPECT_EQ(box().requests()[0].text, expected);

  box().clear();
  vorna::channel::info().line() << std::string(300, 'z') << std::endl;
  vorna::channel::info().line() << "after the long line" << std::endl;
  log.text();
  v::report_error(nullptr, "cap", 0, nullptr, nullptr);
  const std::string text = box().requests()[0].text;
  // The 300-character line is quoted cut to 255 characters. The line after it is never quoted,
  // because reading stopped at the long line.
  EXPECT_NE(text.find("[] " + std::string(255, 'z') + "\n\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("after the long line"), std::string::npos);
}

}  // namespace

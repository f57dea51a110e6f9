// Error descriptions, exceptions, the exception reporter and the raise functions.
#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "platform/MessageBox.h"
#include "platform/SystemError.h"
#include "support/vorna/LogCapture.h"
#include "vorna/Exception.h"

namespace {

using vorna::ErrorInfo;
using vorna::SystemErrorInfo;
using vorna::TextualErrorInfo;

// The buffer is pre-filled with '#' so that an unterminated result would show. The check that the
// terminated length equals the returned count n proves format wrote '\0' exactly at n.
std::string format(const ErrorInfo& info, int size) {
  std::string buffer(size_t(size), '#');
  int n = info.format(buffer.data(), size);
  EXPECT_EQ(buffer[size_t(n)], '\0') << "always terminated";
  EXPECT_EQ(int(std::char_traits<char>::length(buffer.c_str())), n);
  return buffer.substr(0, size_t(n));
}

// The innermost cause comes first, then each context as " ('context')", outermost last, so two
// levels read "i/o error ('users.id') ('stream')". A SystemErrorInfo cause supplies the system's
// text for its errno.
TEST(ErrorInfo, ChainsFormatCauseFirstThenBracketedContext) {
  TextualErrorInfo io("i/o error", "users.id");
  EXPECT_EQ(format(io, 100), "i/o error ('users.id')");

  SystemErrorInfo missing(ENOENT);
  ErrorInfo opening("adventure.game", &missing);
  EXPECT_EQ(format(opening, 100), "No such file or directory ('adventure.game')");

  ErrorInfo outer("stream", &io);
  EXPECT_EQ(format(outer, 100), "i/o error ('users.id') ('stream')");

  ErrorInfo bare;
  EXPECT_EQ(format(bare, 10), "");
  ErrorInfo empty_context("");
  EXPECT_EQ(format(empty_context, 10), "") << "an empty context adds nothing";
}

// Output is cut to size minus one characters plus the terminator. Size 11 keeps "i/o error ", and
// size 15 stops inside the context at "i/o error ('us". A null buffer or a size of 0 writes
// nothing and returns 0.
TEST(ErrorInfo, CutsToTheBufferAndWritesNothingWithoutOne) {
  TextualErrorInfo io("i/o error", "users.id");
  struct Case {
    int size;
    const char* text;
  } cases[] = {{1, ""}, {2, "i"}, {10, "i/o error"}, {11, "i/o error "}, {15, "i/o error ('us"}};
  for (const Case& c : cases) EXPECT_EQ(format(io, c.size), c.text) << "size " << c.size;
  EXPECT_EQ(io.format(nullptr, 10), 0);
  char untouched = 'x';
  EXPECT_EQ(io.format(&untouched, 0), 0);
  EXPECT_EQ(untouched, 'x');
}

// With no code given, SystemErrorInfo takes the platform's last error. A code with no system text
// formats as empty.
TEST(ErrorInfo, SystemErrorTakesTheLastErrorWhenGivenNoCode) {
  platform::set_last_error(EACCES);
  SystemErrorInfo info;
  EXPECT_EQ(info.code, EACCES);
  EXPECT_EQ(vorna::format_error(info), "Permission denied");
  EXPECT_EQ(vorna::format_error(SystemErrorInfo(99999)), "") << "no system text";
  // The last error is reset to 0 so later tests do not inherit EACCES.
  platform::set_last_error(0);
}

// what() falls back to "vorna::Exception" for an empty, null or missing message, and keeps at most
// 2047 characters. The test at the end shows the cut: 2040 'y' plus the 7 characters " ('a-lo"
// make exactly 2047.
TEST(Exception, MessagesAreCutAt2047AndNeverEmpty) {
  EXPECT_STREQ(vorna::Exception("NOT IMPLEMENTED").what(), "NOT IMPLEMENTED");
  EXPECT_STREQ(vorna::Exception("").what(), "vorna::Exception");
  EXPECT_STREQ(vorna::Exception(static_cast<const char*>(nullptr)).what(), "vorna::Exception");
  EXPECT_STREQ(vorna::Exception().what(), "vorna::Exception");

  const std::string long_text(3000, 'x');
  EXPECT_EQ(std::string(vorna::Exception(long_text.c_str()).what()), long_text.substr(0, 2047));

  TextualErrorInfo huge(long_text.c_str(), "tail");
  EXPECT_EQ(std::string(vorna::Exception(huge).what()), long_text.substr(0, 2047))
      << "the chain is cut to the message array";
  const std::string body(2040, 'y');
  TextualErrorInfo near_end(body.c_str(), "a-long-name");
  EXPECT_EQ(std::string(vorna::Exception(near_end).what()), body + " ('a-lo")
      << "cut inside the context";
}

// type_name writes the dynamic type, so it names the derived class. The default message of a
// derived exception also contains that name.
TEST(Exception, TypeNameIsTheDynamicType) {
  struct Derived : vorna::Exception {};
  char buffer[vorna::Exception::kMessageSize];
  Derived d;
  d.type_name(buffer);
  EXPECT_NE(std::string(buffer).find("Derived"), std::string::npos);
  EXPECT_NE(std::string(d.what()).find("Derived"), std::string::npos);
}

// The position text is "file(line) : function : ". An empty or null file drops the "file(line) : "
// part even when a line is given, and an empty function drops its part. An all-null position gives
// "".
TEST(PositionText, EitherPartMayBeMissing) {
  struct Case {
    vorna::SourcePosition where;
    const char* text;
  } cases[] = {
      {{"src/a.cpp", 25, "f::g"}, "src/a.cpp(25) : f::g : "},
      {{"", 7, "f::g"}, "f::g : "},
      {{nullptr, 0, nullptr}, ""},
      {{"src/a.cpp", 0, ""}, "src/a.cpp(0) : "},
  };
  for (const Case& c : cases) EXPECT_EQ(vorna::position_text(c.where), c.text);
}

// With dialogs off, report_exception returns false. It writes the exception's type as the header,
// then the position and what() on indented lines.
TEST(ReportException, WritesThreeIndentedLinesOnTheExceptionChannel) {
  testing_support::LogCapture log;
  EXPECT_FALSE(vorna::report_exception({"src/x.cpp", 12, "ns::f"}, std::runtime_error("bad")));
  const std::string indent(19, ' ');
  EXPECT_EQ(log.text(), "[exception] error: std::runtime_error\n" + indent +
                            "    src/x.cpp(12) : ns::f : \n" + indent + "    bad\n");
}

// Each raise function writes one report and then throws the matching standard type, with the
// message as what(). VORNA_SOURCE_POSITION_IN("here") makes "here" the function in the position
// line.
TEST(Raise, ThrowsTheStandardTypeAfterOneReport) {
  testing_support::LogCapture log;
  EXPECT_THROW(vorna::raise_logic_error(VORNA_SOURCE_POSITION, "l"), std::logic_error);
  EXPECT_THROW(vorna::raise_domain_error(VORNA_SOURCE_POSITION, "d"), std::domain_error);
  try {
    vorna::raise_runtime_error(VORNA_SOURCE_POSITION_IN("here"), "rt message");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "rt message");
  }
  const std::string text = log.text();
  EXPECT_NE(text.find("std::logic_error"), std::string::npos);
  EXPECT_NE(text.find("std::domain_error"), std::string::npos);
  EXPECT_NE(text.find("here : \n"), std::string::npos);
  EXPECT_THROW(vorna::throw_exception("NOT IMPLEMENTED"), vorna::Exception);
}

// The assertion dialog is on: the headless box answers, the reporter turns the answer into
// "continue", "debug" or "stop".
class ReportWithDialog : public testing::Test {
 protected:
  // assertion_dialogs_enabled is global, so TearDown turns it off again; otherwise reports in
  // later tests would open boxes.
  void SetUp() override {
    vorna::assertion_dialogs_enabled = true;
    platform::headless_message_box().clear();
  }
  void TearDown() override {
    vorna::assertion_dialogs_enabled = false;
    platform::headless_message_box().set_answer(std::nullopt);
    platform::headless_message_box().clear();
  }
};

// With dialogs on, report_exception shows the assertion box with what() as its message. Ignore
// returns false (continue) and retry returns true (debug).
TEST_F(ReportWithDialog, IgnoreContinuesAndRetryAsksForTheDebugger) {
  platform::headless_message_box().set_answer(platform::MessageAnswer::ignore);
  EXPECT_FALSE(vorna::report_exception({}, std::runtime_error("x")));
  platform::headless_message_box().set_answer(platform::MessageAnswer::retry);
  EXPECT_TRUE(vorna::report_exception({}, std::runtime_error("x")));
  auto requests = platform::headless_message_box().requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].caption, "Assertion failed!");
  EXPECT_EQ(requests[0].text.rfind("x\n\n", 0), 0u);
}

TEST_F(ReportWithDialog, ADebugRequestWithoutADebuggerStillJustThrows) {
  // Retry asks for the debugger; none is attached, so the raise must throw normally instead
  // of stopping the process with a trap.
  platform::headless_message_box().set_answer(platform::MessageAnswer::retry);
  EXPECT_THROW(vorna::raise_runtime_error(VORNA_SOURCE_POSITION, "r"), std::runtime_error);
}

TEST_F(ReportWithDialog, AbortEndsTheProcess) {
  // The threadsafe style re-runs the test in a fresh child process. There the abort answer ends
  // the process, which is what EXPECT_DEATH checks.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  platform::headless_message_box().set_answer(platform::MessageAnswer::abort);
  EXPECT_DEATH(vorna::report_exception({}, std::runtime_error("x")), "");
}

}  // namespace

// Debugger detection, library loading, message boxes and system error texts.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Debugger.h"
#include "platform/Library.h"
#include "platform/MessageBox.h"
#include "platform/SystemError.h"

namespace {

// Fails at once if a debugger is attached, since debug_break is only checked for doing nothing
// when none is attached.
TEST(PlatformDebugger, NoDebuggerUnderTestAndBreakIsHarmless) {
  ASSERT_FALSE(platform::debugger_attached()) << "run the tests without a debugger";
  platform::debug_break();  // would stop the test with SIGTRAP if it broke anyway
  SUCCEED();
}

// The sink gets the text unchanged. It is uninstalled before the check, so no later output reaches
// the local object after it goes out of scope.
TEST(PlatformDebugger, OutputGoesToTheInstalledSink) {
  struct Sink : platform::DebugOutputSink {
    std::string text;
    void write(std::string_view t) override { text += t; }
  } sink;
  platform::set_debug_output_sink(&sink);
  platform::debug_output("[x] error: a\n");
  platform::set_debug_output_sink(nullptr);
  EXPECT_EQ(sink.text, "[x] error: a\n");
}

// dladdr gives the absolute path of the shared object holding std::cos; load accepts it, and its
// cos returns 1 at 0. A bare name such as libm.so.6 is refused with EINVAL. A missing absolute
// path fails with a non-empty error text.
TEST(PlatformLibrary, LoadsByAbsolutePathOnly) {
  Dl_info info{};
  double (*cosine)(double) = &std::cos;
  ASSERT_NE(dladdr(reinterpret_cast<void*>(cosine), &info), 0);
  ASSERT_EQ(info.dli_fname[0], '/');

  platform::Library lib;
  ASSERT_TRUE(lib.load(info.dli_fname)) << lib.error();
  void* f = lib.symbol("cos");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(reinterpret_cast<double (*)(double)>(f)(0.0), 1.0);
  EXPECT_EQ(lib.symbol("no_such_function_here"), nullptr);

  platform::Library relative;
  EXPECT_FALSE(relative.load("libm.so.6"));
  EXPECT_EQ(platform::last_error(), EINVAL);
  EXPECT_FALSE(relative.is_loaded());
  EXPECT_FALSE(relative.load("/no/such/library.so"));
  EXPECT_FALSE(relative.error().empty());
}

// The headless box answers the answer set on it if there is one, otherwise the request's default
// button, or the first button when the default is none. It records every request and is shared by
// the whole process, so it is cleared at both ends.
TEST(PlatformMessageBox, HeadlessSinkRecordsAndAnswers) {
  auto& box = platform::headless_message_box();
  box.clear();
  platform::MessageBoxRequest r{"Assertion failed!", "t"};
  r.buttons = platform::MessageButtons::abort_retry_ignore;
  r.default_button = platform::MessageAnswer::retry;
  EXPECT_EQ(platform::show_message_box(r), platform::MessageAnswer::retry);
  r.default_button = platform::MessageAnswer::none;
  EXPECT_EQ(platform::show_message_box(r), platform::MessageAnswer::abort) << "first button";
  box.set_answer(platform::MessageAnswer::ignore);
  EXPECT_EQ(platform::show_message_box(r), platform::MessageAnswer::ignore);
  box.set_answer(std::nullopt);
  ASSERT_EQ(box.requests().size(), 3u);
  EXPECT_EQ(box.requests()[0].caption, "Assertion failed!");
  box.clear();
}

// With the sink removed, the headless box answers again, ok for an empty request. The request it
// recorded is then cleared.
TEST(PlatformMessageBox, InstalledSinkReplacesTheHeadlessOne) {
  struct Sink : platform::MessageBoxSink {
    platform::MessageAnswer show(const platform::MessageBoxRequest&) override {
      return platform::MessageAnswer::cancel;
    }
  } sink;
  platform::set_message_box_sink(&sink);
  EXPECT_EQ(platform::show_message_box({}), platform::MessageAnswer::cancel);
  platform::set_message_box_sink(nullptr);
  EXPECT_EQ(platform::show_message_box({}), platform::MessageAnswer::ok);
  platform::headless_message_box().clear();
}

// Unknown codes give an empty text. The last-error code is kept apart from errno: setting errno
// leaves it alone, while capture_errno reads errno itself.
TEST(PlatformSystemError, TextsAndThreadLocalCode) {
  EXPECT_EQ(platform::error_text(ENOENT), "No such file or directory");
  EXPECT_EQ(platform::error_text(99999), "");
  platform::set_last_error(EACCES);
  EXPECT_EQ(platform::last_error(), EACCES);
  errno = ENOENT;  // unrelated library calls leave the code alone
  EXPECT_EQ(platform::last_error(), EACCES);
  EXPECT_EQ(platform::capture_errno(), ENOENT);
  platform::set_last_error(0);
}

}  // namespace

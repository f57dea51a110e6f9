#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/MessageBox.h"
#include "platform/Termination.h"

namespace {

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

// A box whose program ends after it (a fatal error) ends the program with status 1 when a
// termination signal comes while it is up, also after the hand-over to the loop; any other box
// leaves the signal to the loop. The sink here raises the signal while it "shows" the box.
TEST(PlatformMessageBox, ATerminationSignalDuringAFatalBoxEndsTheProgramWithStatusOne) {
  struct Case {
    bool fatal;
    int status;
  };
  for (const Case c : {Case{true, 1}, Case{false, 7}}) {
    SCOPED_TRACE(c.fatal);
    const pid_t child = fork();
    if (child == 0) {
      struct Sink : platform::MessageBoxSink {
        platform::MessageAnswer show(const platform::MessageBoxRequest&) override {
          raise(SIGTERM);
          return platform::MessageAnswer::ok;
        }
      } sink;
      if (!platform::install_termination_handler()) _exit(90);
      platform::hand_over_termination();
      platform::set_message_box_sink(&sink);
      platform::MessageBoxRequest request{"FATAL ERROR", "text"};
      request.fatal = c.fatal;
      platform::show_message_box(request);
      _exit(platform::termination_requested() ? 7 : 91);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), c.status);
  }
}

}  // namespace

#include <gtest/gtest.h>

#include "platform/MessageBox.h"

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

}  // namespace

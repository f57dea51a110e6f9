// The application's tick on an injected clock: fixed and variable steps, the queued input, the
// end of the program, and the inactivity sleep.
#include "vorna/tindra/App.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "support/platform/TempDir.h"
#include "support/vorna/LogCapture.h"

namespace {

using vorna::tindra::App_Impl_;
using vorna::tindra::TickHost;
using vorna::tindra::WindowMessage;

// A TickHost whose answers come from the public fields below, which each test sets. Cursor updates
// are kept as the seconds handed in; messages, calculations and shutdown go as text into one log,
// so a test can check their order.
class RecordingHost : public TickHost {
 public:
  bool variable_rate() const override { return variable; }
  int64_t update_length_ms() const override { return update_length; }
  void update_cursor(float seconds) override { cursor_updates.push_back(seconds); }
  bool has_screen_system() const override { return screens; }
  // The message is logged by its number in decimal, so a queued 0x200 shows up as "message 512".
  void process_message(const WindowMessage& message) override {
    log.push_back("message " + std::to_string(message.message));
  }
  void calculate_screens() override { log.push_back("calculate"); }
  bool no_screens_left() override { return none_left; }
  void shutdown() override { log.push_back("shutdown"); }

  bool variable = false;
  int64_t update_length = 16;
  bool screens = true;
  bool none_left = false;
  std::vector<float> cursor_updates;
  std::vector<std::string> log;
};

class Tick : public ::testing::Test {
 protected:
  // The fake clock starts at a nonzero time. use_ is declared after clock_, so clock_ already
  // exists when it is handed to use_, and it outlives use_. The App_Impl_ objects below see only
  // the time that advance_ms adds.
  platform::FakeClock clock_{1'000'000'000};
  platform::ScopedClock use_{clock_};
  RecordingHost host_;
};

TEST_F(Tick, StepsTakenFromTheElapsedTime) {
  struct Case {
    float dt;
    bool fixed;
    uint64_t frame_ms;
    size_t steps;
    int64_t step_ms;
    uint64_t carried_ms;
  };
  // Traced at a 10 ms step: 35 ms gives three steps and carries 5. 47 ms gives three steps and
  // carries 7. 100 ms also gives three steps but carries 0. 9 ms is less than a step, so nothing
  // runs and all 9 ms are carried. 0.0004 s rounds up to a 1 ms step, so 2 ms gives two steps. In
  // variable mode, 25 ms gives one 25 ms step, and 7 ms runs nothing and leaves the step at its 10
  // ms base.
  const Case cases[] = {
      {0.01f, true, 35, 3, 10, 5},
      // Whole steps beyond three are dropped; the part of a step is kept.
      {0.01f, true, 100, 3, 10, 0},
      {0.01f, true, 47, 3, 10, 7},
      {0.01f, true, 9, 0, 10, 9},
      {0.032f, true, 64, 2, 32, 0},
      // Variable steps take all the time in one step, once a base step has gathered.
      {0.01f, false, 25, 1, 25, 0},
      {0.01f, false, 7, 0, 10, 7},
      {0.0004f, true, 2, 2, 1, 0},
  };
  // Each case gets a new App_Impl_, but the clock and host are shared. The expectations take each
  // App_Impl_ to count only the time advanced after it was made. cursor_updates is cleared so that
  // the step count belongs to this case alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dt << (c.fixed ? " fixed " : " variable ") << c.frame_ms);
    App_Impl_ app;
    app.configure_step(c.dt, c.fixed);
    host_.cursor_updates.clear();
    clock_.advance_ms(c.frame_ms);
    app.tick(host_);
    EXPECT_EQ(host_.cursor_updates.size(), c.steps);
    EXPECT_EQ(app.step_time_ms(), c.step_ms);
    EXPECT_EQ(app.accumulated_ms(), c.carried_ms);
    // The per-step seconds and dt are checked only when a step ran; a case with no step has no
    // first update to compare.
    if (c.steps > 0) {
      EXPECT_FLOAT_EQ(host_.cursor_updates.front(), static_cast<float>(c.step_ms) / 1000.0f);
      EXPECT_FLOAT_EQ(app.dt_seconds(), static_cast<float>(c.step_ms) / 1000.0f);
    }
  }
}

// The first frame runs three steps and carries 5 ms. The 6 ms added makes 11 ms, which runs one
// more step and carries 1. That gives four cursor updates in all.
TEST_F(Tick, CarriedTimeJoinsTheNextFrame) {
  App_Impl_ app;
  app.configure_step(0.01f, true);
  clock_.advance_ms(35);
  app.tick(host_);
  clock_.advance_ms(6);
  app.tick(host_);
  EXPECT_EQ(host_.cursor_updates.size(), 4u);
  EXPECT_EQ(app.accumulated_ms(), 1u);
}

// 0.0104 s is 10.4 ms and rounds down to 10, while 0.0106 s rounds up to 11. Anything under a
// millisecond, and zero, negative or NaN input, gives the floor of 1 ms. Infinity saturates at
// INT32_MAX.
TEST(StepFromSeconds, RoundsToWholeMillisecondsOfAtLeastOne) {
  struct Case {
    float seconds;
    int64_t ms;
  };
  const Case cases[] = {{0.01f, 10},   {0.032f, 32}, {0.0104f, 10},
                        {0.0106f, 11}, {0.0004f, 1}, {0.0f, 1},
                        {-1.0f, 1},    {NAN, 1},     {INFINITY, INT32_MAX}};
  for (const Case& c : cases) {
    EXPECT_EQ(vorna::tindra::step_from_seconds(c.seconds), c.ms) << c.seconds;
  }
}

// No step is configured and the clock does not move. The variable-rate host alone sets the step to
// its update_length: 23 ms, passed on as 0.023 s.
TEST_F(Tick, VariableRateModeRunsOneStepOfTheUpdateLength) {
  App_Impl_ app;
  host_.variable = true;
  host_.update_length = 23;
  app.tick(host_);
  EXPECT_EQ(host_.cursor_updates, (std::vector<float>{0.023f}));
  EXPECT_EQ(app.step_time_ms(), 23);
}

// 20 ms at 10 ms is two steps. Both queued messages reach the host in queue order before the first
// calculate, none arrive before the second, and the queue ends empty.
TEST_F(Tick, QueuedMessagesGoToTheFirstStepInOrder) {
  App_Impl_ app;
  app.configure_step(0.01f, true);
  app.queue_message({0x200, 0, 0});
  app.queue_message({0x201, 0, 0});
  clock_.advance_ms(20);
  app.tick(host_);
  EXPECT_EQ(host_.log,
            (std::vector<std::string>{"message 512", "message 513", "calculate", "calculate"}));
  EXPECT_TRUE(app.queued_messages().empty());
}

// With no screen system, the queue is emptied without calling process_message, and
// calculate_screens never runs. The 10 ms step still updates the cursor once.
TEST_F(Tick, WithoutScreenSystemMessagesAreDroppedAndNothingIsCalculated) {
  App_Impl_ app;
  host_.screens = false;
  app.queue_message({0x100, 65, 0});
  clock_.advance_ms(10);
  app.tick(host_);
  EXPECT_TRUE(host_.log.empty());
  EXPECT_TRUE(app.queued_messages().empty());
  EXPECT_EQ(host_.cursor_updates.size(), 1u);
}

// The clock does not advance, so no step runs. The no-screens check still leads to shutdown, and
// shutdown is the only log line.
TEST_F(Tick, NoScreensLeftShutsDownAlsoWithoutAStep) {
  App_Impl_ app;
  host_.none_left = true;
  app.tick(host_);
  EXPECT_EQ(host_.log, (std::vector<std::string>{"shutdown"}));
}

// Counting starts at the first inactive call after an active one. The sleep is due only once more
// than 5000 ms have passed since then: 5000 ms is not enough, 5001 is. The second run counts 4000
// + 1001 ms from the inactive call made after the extra 100 ms.
TEST_F(Tick, InactiveApplicationSleepsAfterFiveSeconds) {
  App_Impl_ app;
  EXPECT_FALSE(app.inactive_sleep_due(true));
  clock_.advance_ms(60'000);
  // Time spent active does not count.
  EXPECT_FALSE(app.inactive_sleep_due(false));
  clock_.advance_ms(5000);
  EXPECT_FALSE(app.inactive_sleep_due(false));
  clock_.advance_ms(1);
  EXPECT_TRUE(app.inactive_sleep_due(false));
  // Becoming active stops it at once; inactive again counts from zero.
  EXPECT_FALSE(app.inactive_sleep_due(true));
  clock_.advance_ms(100);
  EXPECT_FALSE(app.inactive_sleep_due(false));
  clock_.advance_ms(4000);
  EXPECT_FALSE(app.inactive_sleep_due(false));
  clock_.advance_ms(1001);
  EXPECT_TRUE(app.inactive_sleep_due(false));
}

}  // namespace

namespace {

using vorna::tindra::ConfigPaths;

// The two configuration tables are process-wide: each case loads them afresh from its own
// temporary folder.
class ConfigFiles : public ::testing::Test {
 protected:
  // In order: the application file, the local user copy beside it in the program folder, and the
  // user's own file in the product folder, which is the one the tests read as user.
  ConfigPaths paths() const {
    return {dir_.file("program/config/config.cfg.xml"),
            dir_.file("program/config/config_user.cfg.xml"),
            dir_.file("product/config/config_user.cfg.xml")};
  }
  // Each case gets its own temporary folder, so files written by one case never reach another.
  testing_support::TempDir dir_;
};

// The default dt is set before load_config so that the missing file is written with it. 0.01f is
// not exact in binary, so the written value begins 0.0099. The default is put back to 0.032 at the
// end because it outlives this case.
TEST_F(ConfigFiles, MissingFilesGiveTheDefaultsAndAreWrittenWithThem) {
  vorna::tindra::set_default_dt(0.01f);
  vorna::tindra::load_config(paths());
  App_Impl_ app;
  app.configure_step_from_config();
  EXPECT_EQ(app.step_time_ms(), 10);
  EXPECT_TRUE(app.fixed());
  EXPECT_FALSE(vorna::tindra::save_window_pos_enabled());
  const std::string app_file = testing_support::TempDir::read(paths().app);
  EXPECT_NE(app_file.find("dt=\"0.0099"), std::string::npos);
  EXPECT_NE(app_file.find("save_window_pos=\"false\""), std::string::npos);
  EXPECT_FALSE(testing_support::TempDir::read(paths().user).empty());
  vorna::tindra::set_default_dt(0.032f);
}

// A first start has no user configuration yet: that is said at the information level, not as an
// error. A user file that is there and cannot be read stays an error.
TEST_F(ConfigFiles, NoUserFileIsAFirstStartAndNoError) {
  struct Case {
    const char* what;
    bool unreadable;  // a folder where the user's file should be
    const char* logged;
  };
  const Case cases[] = {
      {"a first start", false, "No user configuration file yet (a first start): "},
      {"an unreadable file", true, "error: Cannot load user configuration file\n"},
  };
  // Each round removes the product folder so that the user file is absent. In the unreadable case,
  // a folder then stands at the user file's path. The last check requires "error:" to appear
  // exactly when the file is unreadable.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir_.file("product"));
    dir_.write("program/config/config.cfg.xml", "<root/>");
    if (c.unreadable) std::filesystem::create_directories(paths().user);
    testing_support::LogCapture log;
    vorna::tindra::load_config(paths());
    const std::string text = log.text();
    EXPECT_NE(text.find(c.logged), std::string::npos) << text;
    EXPECT_EQ(text.find("error:") == std::string::npos, !c.unreadable) << text;
  }
}

// The file uses CRLF line ends. dt 0.02 becomes a 20 ms step, and dt_fixed false turns fixed steps
// off.
TEST_F(ConfigFiles, ValuesComeFromTheApplicationFile) {
  dir_.write("program/config/config.cfg.xml",
             "<?xml version=\"1.0\"?>\r\n<root>\r\n  <app dt=\"0.02\" dt_fixed=\"false\" "
             "save_window_pos=\"true\"/>\r\n</root>\r\n");
  vorna::tindra::load_config(paths());
  App_Impl_ app;
  app.configure_step_from_config();
  EXPECT_EQ(app.step_time_ms(), 20);
  EXPECT_FALSE(app.fixed());
  EXPECT_TRUE(vorna::tindra::save_window_pos_enabled());
  // The keys it lacked were added to the file.
  EXPECT_NE(testing_support::TempDir::read(paths().app).find("mouse_hover_time"),
            std::string::npos);
}

// With only the local copy present, its content is written to the user path. Once the user's own
// file exists, its content replaces the local one entirely.
TEST_F(ConfigFiles, UserFileFallsBackToTheLocalCopyAndIsAlwaysWritten) {
  dir_.write("program/config/config_user.cfg.xml",
             "<?xml version=\"1.0\"?>\r\n<root>\r\n  <player name=\"local\"/>\r\n</root>\r\n");
  vorna::tindra::load_config(paths());
  EXPECT_NE(testing_support::TempDir::read(paths().user).find("local"), std::string::npos);

  // The user's own file wins over the local copy.
  dir_.write("product/config/config_user.cfg.xml",
             "<?xml version=\"1.0\"?>\r\n<root>\r\n  <player name=\"mine\"/>\r\n</root>\r\n");
  vorna::tindra::load_config(paths());
  const std::string user = testing_support::TempDir::read(paths().user);
  EXPECT_NE(user.find("mine"), std::string::npos);
  EXPECT_EQ(user.find("local"), std::string::npos);
}

}  // namespace

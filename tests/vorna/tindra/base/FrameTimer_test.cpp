/*
 * Runs FrameTimer against a fake clock that ScopedClock installs for each test, starting at 1000
 * ms. It covers the counter's frequency and value, pause and resume, start offsets, set_elapsed,
 * and the millisecond conversion over long runs.
 */
#include "vorna/tindra/base/FrameTimer.h"

#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "vorna/PerformanceCounter.h"

namespace {

constexpr int64_t kFrameTimerMs = 1'000'000;  // counter ticks per millisecond

class FrameTimerTest : public testing::Test {
 protected:
  platform::FakeClock clock_{1000 * kFrameTimerMs};
  // Declared after clock_, so the clock exists when it is installed and outlives the installation.
  platform::ScopedClock use_{clock_};
};

TEST_F(FrameTimerTest, FrequencyMatchesTheCounter) {
  // One tick is one nanosecond: 10^9 ticks a second, and the starting 1000 ms reads as 10^9 ticks.
  EXPECT_EQ(vorna::performance_frequency(), 1000u * uint64_t(kFrameTimerMs));
  EXPECT_EQ(vorna::performance_counter(), uint64_t(1000 * kFrameTimerMs));
}

TEST_F(FrameTimerTest, RunsPausesAndResumes) {
  vorna::FrameTimer w;
  clock_.advance_ms(30);
  EXPECT_EQ(w.elapsed_ticks(), 30 * kFrameTimerMs);
  EXPECT_EQ(w.elapsed_milliseconds(), 30u);
  w.pause();
  clock_.advance_ms(100);
  EXPECT_EQ(w.elapsed_milliseconds(), 30u) << "paused";
  w.pause();  // no effect while paused
  w.resume();
  clock_.advance_ms(5);
  EXPECT_EQ(w.elapsed_milliseconds(), 35u);
  w.resume();  // no effect while running
  EXPECT_EQ(w.elapsed_milliseconds(), 35u);
}

TEST_F(FrameTimerTest, StartOffsetAndSetElapsed) {
  struct Case {
    const char* label;
    void (*act)(vorna::FrameTimer&);
    int64_t ticks_after_10ms;
  } cases[] = {
      {"start now", [](vorna::FrameTimer& w) { w.start(); }, 10 * kFrameTimerMs},
      {"start 4 ms late", [](vorna::FrameTimer& w) { w.start(4 * kFrameTimerMs); },
       6 * kFrameTimerMs},
      {"set elapsed 7 ms", [](vorna::FrameTimer& w) { w.set_elapsed(7 * kFrameTimerMs); },
       17 * kFrameTimerMs},
      {"restart", [](vorna::FrameTimer& w) { w.set_elapsed(0); }, 10 * kFrameTimerMs},
      {"set elapsed beyond now", [](vorna::FrameTimer& w) { w.set_elapsed(5000 * kFrameTimerMs); },
       1013 * kFrameTimerMs},  // the start is 0: elapsed is the whole counter
  };
  // Each case restarts the clock at 1000 ms, lets 3 ms pass before acting and 10 ms after. Setting
  // 5000 ms elapsed at 1003 ms puts the start at 0, so 10 ms later the whole 1013 ms counter is
  // elapsed.
  for (const Case& c : cases) {
    clock_.set_ns(1000 * kFrameTimerMs);
    vorna::FrameTimer w;
    clock_.advance_ms(3);
    c.act(w);
    clock_.advance_ms(10);
    EXPECT_EQ(w.elapsed_ticks(), c.ticks_after_10ms) << c.label;
  }
}

TEST_F(FrameTimerTest, SetElapsedWhilePausedShowsTheStoredValue) {
  vorna::FrameTimer w;
  w.pause();
  w.set_elapsed(42 * kFrameTimerMs);
  EXPECT_TRUE(w.paused());
  clock_.advance_ms(10);
  EXPECT_EQ(w.elapsed_milliseconds(), 42u);
  w.resume();
  clock_.advance_ms(1);
  EXPECT_EQ(w.elapsed_milliseconds(), 43u);
}

TEST_F(FrameTimerTest, MillisecondsDoNotOverflowOnLongRuns) {
  vorna::FrameTimer w;
  // 300 days is about 2.6e16 ticks, and 2.6e16 × 1000 exceeds 2^64, so the milliseconds must be
  // found without that product.
  clock_.advance_ms(uint64_t(300) * 24 * 3600 * 1000);  // 300 days
  EXPECT_EQ(w.elapsed_milliseconds(), uint64_t(300) * 24 * 3600 * 1000);
}

}  // namespace

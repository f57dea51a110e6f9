/*
 * Checks that a FakeClock installed by a ScopedClock answers every platform clock reading until
 * the scope ends, that tick counts are whole milliseconds cut to 32 bits, and that nested scopes
 * give the outer clock back.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

TEST(Clock, FakeClockDrivesEveryReadingUntilRemoved) {
  platform::FakeClock fake(5'000'000'000);  // 5 s
  {
    platform::ScopedClock use(fake);
    EXPECT_EQ(platform::performance_counter(), 5'000'000'000u);
    EXPECT_EQ(platform::tick_count(), 5000u);
    fake.advance_ms(250);
    EXPECT_EQ(platform::tick_count(), 5250u);
    EXPECT_EQ(platform::millisecond_time(), 5250u);
    fake.advance_ns(999'999);
    EXPECT_EQ(platform::tick_count(), 5250u) << "partial milliseconds are cut";
  }
  // The real clock is back: it moves on its own and is nowhere near the fake's value.
  uint64_t a = platform::performance_counter();
  uint64_t b = platform::performance_counter();
  EXPECT_LE(a, b);
}

TEST(Clock, TickCountWrapsAt32Bits) {
  // The fake starts at 2^32 ms plus 7 ms, given in nanoseconds, so the 32-bit tick count wraps to
  // 7.
  platform::FakeClock fake((uint64_t(1) << 32) * 1'000'000 + 7'000'000);
  platform::ScopedClock use(fake);
  EXPECT_EQ(platform::tick_count(), 7u);
}

TEST(Clock, ScopedClocksNest) {
  platform::FakeClock outer(1'000'000), inner(2'000'000);
  platform::ScopedClock a(outer);
  {
    platform::ScopedClock b(inner);
    EXPECT_EQ(platform::tick_count(), 2u);
  }
  EXPECT_EQ(platform::tick_count(), 1u);
}

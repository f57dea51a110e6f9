// The level's count-down: it runs down to zero and no further, and a stopped one stands.
#include "petalis/session/Countdown.h"

#include <gtest/gtest.h>

namespace {

using vorna::petalis::Countdown;

TEST(Countdown, RunsDownToZeroAndStandsWhenStopped) {
  struct Case {
    float start;
    float step;
    int steps;
    bool stop;
    float left;
    bool over;
  };
  const Case cases[] = {
      {10, 0.25f, 4, false, 9, false},
      {0.5f, 2, 1, false, 0, true},  // never below zero
      {30, 5, 3, true, 30, false},   // stopped before the steps
      {0, 1, 0, false, 0, true},     // no time at all is over at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    Countdown countdown(c.start);
    if (c.stop) countdown.stop();
    for (int i = 0; i < c.steps; ++i) countdown.update(c.step);
    EXPECT_FLOAT_EQ(countdown.time(), c.left);
    EXPECT_EQ(countdown.is_time_over(), c.over);
    EXPECT_EQ(countdown.stopped(), c.stop);
  }
}

}  // namespace

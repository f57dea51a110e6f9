// The process's memory figures.
#include <gtest/gtest.h>

#include "platform/Process.h"

namespace {

TEST(ProcessMemory, FiguresAreReadAndThePeakIsNeverBelowTheCurrentUse) {
  const int64_t now = platform::process_memory_bytes();
  EXPECT_GT(now, 0);
  EXPECT_GE(platform::peak_process_memory_bytes(), now);
  EXPECT_GT(platform::available_memory_bytes(), 0);
}

}  // namespace

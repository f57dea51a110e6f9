// The process's memory figures.
#include <gtest/gtest.h>

#include <memory>

#include "platform/Process.h"

namespace {

TEST(ProcessMemory, FiguresAreReadAndThePeakIsNeverBelowTheCurrentUse) {
  const int64_t now = platform::process_memory_bytes();
  EXPECT_GT(now, 0);
  EXPECT_GE(platform::peak_process_memory_bytes(), now);
  EXPECT_GT(platform::available_memory_bytes(), 0);
}

int gWritable = 5;

// The program's code and its writable data lie in its readable ranges; the heap does not.
TEST(ProcessMemory, ReadableProgramRangesHoldTheProgramsOwnCodeAndData) {
  const auto ranges = platform::readable_program_ranges();
  ASSERT_FALSE(ranges.empty());
  const auto inside = [&ranges](const void* p) {
    const char* c = static_cast<const char*>(p);
    for (const platform::MemoryRange& r : ranges)
      if (c >= r.start && c < r.start + r.size) return true;
    return false;
  };
  EXPECT_TRUE(inside(&gWritable));
  EXPECT_TRUE(inside(reinterpret_cast<const void*>(&platform::readable_program_ranges)));
  const auto heap = std::make_unique<int>(1);
  EXPECT_FALSE(inside(heap.get()));
  for (size_t i = 1; i < ranges.size(); ++i)
    EXPECT_GT(ranges[i].start, ranges[i - 1].start + ranges[i - 1].size);  // joined when adjacent
}

}  // namespace

/*
 * Checks that allocators stack, so that the static allocate and free go to the newest live
 * allocator, with the earlier one kept as previous() until the newer one is destroyed. It also
 * checks that a failed block allocation throws vorna::Exception after writing a report on the
 * exception channel. CountingAllocator overrides the block hooks to count calls, and when
 * constructed with `empty` set it refuses every block to force that failure.
 */
#include "vorna/Allocator.h"

#include <gtest/gtest.h>

#include "support/vorna/LogCapture.h"
#include "vorna/Exception.h"

namespace {

// Counts the blocks it hands out; hands out none when `empty` is set.
class CountingAllocator : public vorna::Allocator {
 public:
  explicit CountingAllocator(bool empty = false) : empty_(empty) {}
  int allocated = 0;
  int freed = 0;

 protected:
  // Returns nullptr without counting when empty_ is set; this simulates running out of memory.
  void* allocate_block(size_t size) override {
    if (empty_) return nullptr;
    ++allocated;
    return Allocator::allocate_block(size);
  }
  void free_block(void* block) override {
    ++freed;
    Allocator::free_block(block);
  }

 private:
  bool empty_;
};

// The default allocator serves this first pair. Inside the scopes, only the newest allocator is
// used, so b counts one block each way and a still counts zero.
TEST(Allocator, AllocatorsStackAndUnstack) {
  void* from_default = vorna::Allocator::allocate(8);
  vorna::Allocator::free(from_default);
  {
    CountingAllocator a;
    {
      CountingAllocator b;
      EXPECT_EQ(b.previous(), &a);
      vorna::Allocator::free(vorna::Allocator::allocate(16));
      EXPECT_EQ(b.allocated, 1);
      EXPECT_EQ(b.freed, 1);
      EXPECT_EQ(a.allocated, 0);
    }
    vorna::Allocator::free(vorna::Allocator::allocate(16));
    EXPECT_EQ(a.allocated, 1) << "destroying b made a current again";
    EXPECT_EQ(a.freed, 1);
  }
  CountingAllocator after;
  // Even with no test allocator alive, a new allocator has a previous one, because the default
  // sits below every allocator made here.
  EXPECT_NE(after.previous(), nullptr) << "the default allocator is at the bottom";
}

// The nullptr from allocate_block makes the static allocate throw. Before it throws, it writes a
// header naming the exception type, then the function's position line, then the indented message.
TEST(Allocator, AnEmptyAllocatorRaisesAReportedException) {
  testing_support::LogCapture log;
  CountingAllocator empty(true);
  try {
    vorna::Allocator::allocate(100);
    FAIL() << "no exception";
  } catch (const vorna::Exception& e) {
    EXPECT_STREQ(e.what(), "Allocator: Memory allocation failed.");
  }
  const std::string text = log.text();
  EXPECT_EQ(text.rfind("[exception] error: vorna::Exception\n", 0), 0u) << text;
  EXPECT_NE(text.find("vorna::Allocator::allocate : \n"), std::string::npos);
  EXPECT_NE(text.find("    Allocator: Memory allocation failed.\n"), std::string::npos);
}

}  // namespace

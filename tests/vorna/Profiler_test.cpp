// The profiler's scope tree and the frame-time meter, on an injected clock.
#include "vorna/Profiler.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "platform/Clock.h"

namespace {

using vorna::ProfileNode;
using vorna::ProfileScope;
using vorna::ThreadProfile;

// Nanoseconds per millisecond: the fake clock advances in nanoseconds and the profiler's totals
// are compared in them.
constexpr uint64_t kMs = 1'000'000;

// Runs code on a thread of its own, so it starts with an empty tree, and answers that tree.
const ThreadProfile& run_on_new_thread(const std::function<void()>& code) {
  const ThreadProfile* profile = nullptr;
  // The profile is kept per thread, so a fresh thread gives a tree with nothing from earlier
  // tests; join waits until the code has run.
  std::thread([&] {
    code();
    profile = &vorna::this_thread_profile();
  }).join();
  return *profile;
}

class Profiler : public testing::Test {
 protected:
  void SetUp() override {
    // The first scope of the process measures the correction; let that happen here.
    run_on_new_thread([] { ProfileScope warm_up("warm up"); });
  }

  // The fake clock starts at 1000 ms and moves only when a test advances it. use_clock_ is
  // declared after it, so it is constructed after the clock and destroyed before it.
  platform::FakeClock clock_{1000 * kMs};
  platform::ScopedClock use_clock_{clock_};
};

const char kOuter[] = "outer";
const char kInner[] = "inner";
const char kSameText[] = "inner";  // the same text at another address

TEST_F(Profiler, ScopesBuildATreeByNameAddressWithTheirTimes) {
  const ThreadProfile& profile = run_on_new_thread([&] {
    ProfileScope outer(kOuter);
    // 3 ms alone, two inner scopes of 5 ms, then 1 ms inside the nested pair: 3 + 10 + 1 = 14 ms
    // for outer.
    clock_.advance_ns(3 * kMs);
    for (int i = 0; i < 2; ++i) {
      ProfileScope inner(kInner);
      clock_.advance_ns(5 * kMs);
    }
    {
      ProfileScope again(kOuter);  // the same name nested: a child of its own name
      ProfileScope other(kSameText);
      clock_.advance_ns(1 * kMs);
    }
  });
  // Every scope has ended, so no node is current.
  EXPECT_EQ(profile.current, nullptr);
  const ProfileNode* outer = profile.root.child(kOuter);
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->count, 1);
  EXPECT_EQ(outer->total, 14 * kMs);
  EXPECT_EQ(outer->owner, nullptr);

  const ProfileNode* inner = outer->child(kInner);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->count, 2);
  EXPECT_EQ(inner->total, 10 * kMs);
  EXPECT_EQ(inner->overhead, 2 * vorna::profile_correction())
      << "the clock stood still while the scopes started and ended";

  // Children are keyed by the name pointer, so kOuter inside itself is a new node.
  const ProfileNode* nested = outer->child(kOuter);
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->total, 1 * kMs);
  EXPECT_EQ(nested->child(kInner), nullptr) << "another address is another node";
  ASSERT_NE(nested->child(kSameText), nullptr);
  EXPECT_EQ(nested->child(kSameText)->total, 1 * kMs);
  // Everything sits under the one outer node.
  EXPECT_EQ(profile.root.children.size(), 1u);
}

TEST_F(Profiler, ARootScopeStartsUnderTheThreadRootAndMarksItsAncestors) {
  const ThreadProfile& profile = run_on_new_thread([&] {
    ProfileScope outer(kOuter);
    ProfileScope middle(kInner);
    // A root scope opens directly under the thread root, not under the open middle scope.
    ProfileScope root_scope("frame", true);
    clock_.advance_ns(2 * kMs);
  });
  const ProfileNode* frame = nullptr;
  // The frame node is the only root child other than kOuter, found by its name's address.
  for (const auto& [name, node] : profile.root.children)
    if (name != kOuter) frame = &node;
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->root_started);
  EXPECT_EQ(frame->total, 2 * kMs);
  const ProfileNode* outer = profile.root.child(kOuter);
  EXPECT_TRUE(outer->has_root_descendant);
  EXPECT_TRUE(outer->child(kInner)->has_root_descendant);
  // The middle node only got the mark; the frame did not become its child.
  EXPECT_TRUE(outer->child(kInner)->children.empty());
}

TEST_F(Profiler, EndingTwiceCountsOnce) {
  const ThreadProfile& profile = run_on_new_thread([&] {
    ProfileScope scope(kOuter);
    clock_.advance_ns(4 * kMs);
    // end() closes the measurement early, and the destructor later adds nothing.
    scope.end();
    clock_.advance_ns(4 * kMs);
  });
  EXPECT_EQ(profile.root.child(kOuter)->total, 4 * kMs);
}

class FrameMeter : public testing::Test {
 protected:
  platform::FakeClock clock_{5000 * kMs};
  platform::ScopedClock use_clock_{clock_};
};

TEST_F(FrameMeter, TenMillisecondFramesGiveTheirLengthAndAHundredPerSecond) {
  vorna::Stopwatch meter;
  // Before any frame the rate is 0.
  EXPECT_EQ(meter.rate(), 0.0f);
  for (int i = 0; i < 51; ++i) {
    clock_.advance_ns(10 * kMs);
    // frame() takes the time since the last restart_frame(), which then starts the next frame.
    meter.frame();
    meter.restart_frame();
  }
  EXPECT_FLOAT_EQ(meter.longest_frame_seconds(), 0.01f);
  EXPECT_FLOAT_EQ(meter.rate(), 100.0f) << "51 frames in 510 ms";
}

TEST_F(FrameMeter, TheWindowForgetsItsLongestFrameAfterTwoSeconds) {
  vorna::Stopwatch meter;
  clock_.advance_ns(50 * kMs);
  meter.frame();
  meter.restart_frame();
  // 50 ms plus 195 × 10 ms brings the window to exactly 2000 ms.
  for (int i = 0; i < 195; ++i) {
    clock_.advance_ns(10 * kMs);
    meter.frame();
    meter.restart_frame();
  }
  EXPECT_FLOAT_EQ(meter.longest_frame_seconds(), 0.05f) << "2.00 s: still in the window";
  clock_.advance_ns(20 * kMs);
  // 2020 ms is past the two-second window, so a new window begins with this 20 ms frame and the 50
  // ms frame is forgotten.
  meter.frame();
  EXPECT_FLOAT_EQ(meter.longest_frame_seconds(), 0.02f) << "the new window starts with it";
}

}  // namespace

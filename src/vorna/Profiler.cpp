/*
 * Records scopes into per-thread node trees and meters frame times. Each thread's profile joins a
 * mutex-guarded process-wide list once and is then reached through a thread-local pointer. A scope
 * makes itself the thread's current scope, counts into a child of its parent's node or of the
 * thread root, and on end restores its parent, so scopes must end innermost first.
 */
#include "vorna/Profiler.h"

#include <algorithm>
#include <atomic>
#include <list>
#include <mutex>

#include "vorna/PerformanceCounter.h"

namespace vorna {
namespace {

// The thread profiles of the process, guarded by the profiler lock.
struct Profiles {
  std::mutex lock;
  // A list, so adding a thread's profile never moves those already handed out.
  std::list<ThreadProfile> threads;
};

Profiles& profiles() {
  static Profiles p;
  return p;
}

thread_local ThreadProfile* this_thread = nullptr;

// 0 not measured, 1 being measured, 2 measured.
std::atomic<int> correction_state{0};
std::atomic<uint64_t> correction{0};

constexpr const char kMeasureName[] = "one_profile_time_measure";
constexpr int kMeasureScopes = 100;

}  // namespace

uint64_t profile_clock() { return performance_counter(); }

const ProfileNode* ProfileNode::child(const char* name) const {
  auto it = children.find(name);
  return it == children.end() ? nullptr : &it->second;
}

ThreadProfile& this_thread_profile() {
  if (!this_thread) {
    Profiles& p = profiles();
    std::lock_guard<std::mutex> guard(p.lock);
    this_thread = &p.threads.emplace_back();
  }
  return *this_thread;
}

uint64_t profile_correction() { return correction.load(std::memory_order_relaxed); }

ProfileScope::ProfileScope(const char* name, bool root, bool /*unused*/)
    : start_(profile_clock()), name_(name) {
  thread_profile_ = &this_thread_profile();
  const uint64_t t0 = profile_clock();
  parent_ = thread_profile_->current;
  thread_profile_->current = this;
  ProfileNode& under = parent_ && !root ? *parent_->node_ : thread_profile_->root;
  // Indexing by the name's address creates the child node on first use.
  node_ = &under.children[name_];
  node_->owner = this;

  int expected = 0;
  // Only the caller that moves the state from 0 to 1 measures; the nested measure scopes see 1 and
  // skip this.
  if (correction_state.compare_exchange_strong(expected, 1)) {
    // The first scope of the process measures what a scope costs beyond what it records.
    correction.store(0);
    const uint64_t before = profile_clock();
    for (int i = 0; i < kMeasureScopes; ++i) ProfileScope measure(kMeasureName);
    const uint64_t spent = profile_clock() - before;
    const ProfileNode* measured = node_->child(kMeasureName);
    const uint64_t recorded = measured ? measured->overhead : 0;
    // The per-scope cost the nodes do not record: 100 scopes taking 5000 ticks with 3000 recorded
    // as overhead give 20.
    correction.store(spent > recorded ? (spent - recorded) / kMeasureScopes : 0);
    correction_state.store(2);
  }

  if (root && !node_->root_started) {
    node_->root_started = true;
    // Marks the nodes of enclosing scopes, stopping at the first one already marked.
    for (ProfileScope* s = parent_; s && !s->node_->has_root_descendant; s = s->parent_)
      s->node_->has_root_descendant = true;
  }
  ++node_->count;
  running_ = true;
  node_->overhead += (profile_clock() - t0) + profile_correction();
  // Restarted after the bookkeeping, so setup time goes to overhead, not to total.
  start_ = profile_clock();
  stored_ = 0;
}

uint64_t ProfileScope::end() {
  const uint64_t a = profile_clock();
  // A second end, as by the destructor after an explicit end, adds nothing.
  if (!running_) return 0;
  const uint64_t elapsed = paused_ ? stored_ : profile_clock() - start_;
  node_->total += elapsed;
  node_->owner = nullptr;
  thread_profile_->current = parent_;
  running_ = false;
  const uint64_t spent = profile_clock() - a;
  node_->overhead += spent;
  return spent;
}

// ---------------------------------------------------------------------------------------------
// Stopwatch

Stopwatch::Stopwatch()
    : half_second_(int64_t(performance_frequency() / 2)),
      two_seconds_(int64_t(performance_frequency() * 2)) {}

void Stopwatch::frame() {
  const int64_t elapsed = frame_.elapsed_ticks();
  // Within two seconds of the window's start the extremes widen; afterwards a new window starts
  // from this frame alone.
  if (window_.elapsed_ticks() <= two_seconds_) {
    minimum_ = std::min(minimum_, elapsed);
    maximum_ = std::max(maximum_, elapsed);
  } else {
    minimum_ = maximum_ = elapsed;
    window_.start();
  }
  ++count_;
  if (period_.elapsed_ticks() > half_second_) {
    const uint64_t milliseconds = period_.elapsed_milliseconds();
    // 31 frames over 510 ms give about 60.8 frames per second.
    rate_ = float(count_ * 1000) / float(milliseconds);
    count_ = 0;
    period_.start();
  }
}

float Stopwatch::longest_frame_seconds() const {
  // 33000 ticks at 1000000 ticks per second give 0.033 s.
  return float(maximum_) / float(performance_frequency());
}

}  // namespace vorna

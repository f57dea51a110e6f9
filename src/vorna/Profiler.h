#pragma once
// A hierarchical profiler, and the frame-time meter of the toolkit's update loop.
//
// Code opens a scope with a named ProfileScope on its stack:
//
//     vorna::ProfileScope scope("Skin::get_image");
//
// Each thread gathers a tree of named nodes with call counts, ticks spent inside and the
// profiler's own overhead. Nodes are found by the address of the name, not its text: names
// are literals, so one literal always finds the same node, and two texts stored apart never
// share one. The tree lives until the process ends; nothing in the program reads it back,
// tests and tools do through this_thread_profile().
//
// The clock is the performance counter (the platform's one monotonic clock), so an injected
// test clock drives the profiler too.
#include <cstdint>
#include <map>

#include "vorna/tindra/base/FrameTimer.h"

namespace vorna {

class ProfileScope;

// The profiler clock, in performance-counter ticks.
uint64_t profile_clock();

struct ProfileNode {
  // The child started under this node with the name, or null.
  const ProfileNode* child(const char* name) const;

  std::map<const char*, ProfileNode> children;  // by the name's address
  uint64_t total = 0;                           // ticks inside the node's scopes
  uint64_t overhead = 0;      // ticks spent starting and ending them, plus the correction per start
  int count = 0;              // scopes started
  bool root_started = false;  // started as a root scope
  bool has_root_descendant = false;  // a scope below was started as a root scope
  ProfileScope* owner = nullptr;     // the scope running on the node
};

struct ThreadProfile {
  ProfileScope* current = nullptr;  // the innermost running scope of the thread
  ProfileNode root;
};

// The calling thread's profile, made on first use; it lives until the process ends.
ThreadProfile& this_thread_profile();

// The ticks added to a node's overhead per start, measured once by the first scope of the
// process (100 scopes "one_profile_time_measure" under it).
uint64_t profile_correction();

class ProfileScope {
 public:
  // Starts the scope. A root scope is placed under the thread's root node whatever scope is
  // running; the second flag has no effect.
  explicit ProfileScope(const char* name, bool root = false, bool unused = false);
  ~ProfileScope() { end(); }
  ProfileScope(const ProfileScope&) = delete;
  ProfileScope& operator=(const ProfileScope&) = delete;

  // Ends the scope (once) and answers the ticks spent ending it.
  uint64_t end();

  const ProfileNode* node() const { return node_; }

 private:
  ProfileNode* node_ = nullptr;
  ProfileScope* parent_ = nullptr;
  uint64_t start_ = 0;
  uint64_t stored_ = 0;
  bool paused_ = false;
  const char* name_;
  bool running_ = false;
  ThreadProfile* thread_profile_ = nullptr;
};

// The frame-time meter: the shortest and longest frame over a two-second window and the frame
// rate over half-second periods. The caller restarts the frame right after recording it.
class Stopwatch {
 public:
  Stopwatch();

  // Records one frame: the time since the frame was last restarted.
  void frame();
  void restart_frame() { frame_.start(); }
  // The longest frame of the current window, in seconds.
  float longest_frame_seconds() const;
  // Frames per second of the last finished period (0 before the first).
  float rate() const { return rate_; }

 private:
  FrameTimer frame_;
  FrameTimer period_;
  FrameTimer window_;
  float rate_ = 0;
  uint64_t count_ = 0;
  int64_t minimum_ = 10000000000000;
  int64_t maximum_ = 0;
  int64_t half_second_;
  int64_t two_seconds_;
};

}  // namespace vorna

/*
 * Provides a millisecond stopwatch over the platform performance counter and a process-wide
 * profiler. While active, the profiler only queues begin and end events with counter stamps. Stop
 * replays those events into per-name sections, then converts ticks to milliseconds using the
 * counter frequency, and GetReport formats the result. Start clears everything and must come
 * before sections are recorded.
 */
#include "lark/PerformanceTimer.h"

#include <map>
#include <vector>

#include "lark/Helpers.h"
#include "vorna/PerformanceCounter.h"

namespace Lark {

void PerformanceTimer::Start() {
  mRunning = true;
  mStart = vorna::performance_counter();
}

void PerformanceTimer::Stop() {
  if (!mRunning) return;
  GetDuration();
  mRunning = false;
}

double PerformanceTimer::GetDuration() {
  if (mRunning) {
    // Ticks times 1000, divided by ticks per second, gives milliseconds: 25,000 ticks at
    // 10,000,000 per second give 2.5.
    const uint64_t elapsed = (vorna::performance_counter() - mStart) * 1000;
    mDuration = double(elapsed) / double(vorna::performance_frequency());
  }
  return mDuration;
}

uint64_t MeasureCpuSpeed() { return vorna::performance_frequency(); }

namespace {

// depth counts the open begins of the same name, so only the outermost pair of a nested run is
// timed, while every begin counts as a call.
struct Section {
  int calls = 0;
  int depth = 0;
  uint64_t start = 0;
  uint64_t totalTicks = 0;
  uint64_t longestTicks = 0;
  double total = 0.0;
  double longest = 0.0;
};

struct SectionEvent {
  std::string name;
  uint64_t stamp;
  bool begin;
};

struct ProfilerState {
  bool active = false;
  uint64_t startStamp = 0;
  uint64_t overhead = 0;
  uint64_t speed = 0;
  double totalTime = 0.0;
  std::map<std::string, Section> sections;
  std::vector<SectionEvent> events;
};

ProfilerState& State() {
  static ProfilerState state;
  return state;
}

}  // namespace

void Profiler::Start(bool resetOnly) {
  ProfilerState& s = State();
  s.sections.clear();
  s.events.clear();
  s.overhead = 0;
  s.active = !resetOnly;
  s.startStamp = vorna::performance_counter();
}

void Profiler::Stop() {
  ProfilerState& s = State();
  const uint64_t stop = vorna::performance_counter();
  for (const SectionEvent& event : s.events) {
    Section& section = s.sections[event.name];
    if (event.begin) {
      ++section.calls;
      if (section.depth++ == 0) section.start = event.stamp;
    } else if (section.depth > 0 && --section.depth == 0) {
      const uint64_t ticks = event.stamp - section.start;
      section.totalTicks += ticks;
      if (ticks > section.longestTicks) section.longestTicks = ticks;
    }
  }
  s.events.clear();
  // The time spent replaying events is kept as overhead and taken off the total time.
  s.overhead += vorna::performance_counter() - stop;
  s.active = false;
  if (s.speed == 0) {
    s.speed = MeasureCpuSpeed();
    // A zero frequency is replaced by 1 so that the divisions below stay defined.
    if (s.speed == 0) s.speed = 1;
  }
  const double speed = double(s.speed);
  s.totalTime = double(int64_t(stop - s.startStamp - s.overhead)) * 1000.0 / speed;
  for (auto& [name, section] : s.sections) {
    section.total = double(section.totalTicks) * 1000.0 / speed;
    section.longest = double(section.longestTicks) * 1000.0 / speed;
  }
}

bool Profiler::IsActive() { return State().active; }

std::string Profiler::GetReport() {
  const ProfilerState& s = State();
  std::string report = FormatString("Total Time: %.2f\n", s.totalTime);
  for (const auto& [name, section] : s.sections) {
    // Example: a section total of 50 ms out of 200 ms of total time prints "%25.00 time".
    const double share = s.totalTime > 0.0 ? section.total * 100.0 / s.totalTime : 0.0;
    const double average = section.calls > 0 ? section.total / section.calls : 0.0;
    report +=
        FormatString("%s (%d calls, %%%.2f time): %.2f (%.2f avg, %.2f longest)\n", name.c_str(),
                     section.calls, share, section.total, average, section.longest);
  }
  return report;
}

void Profiler::BeginSection(const std::string& name) {
  if (State().active) State().events.push_back({name, vorna::performance_counter(), true});
}

void Profiler::EndSection(const std::string& name) {
  if (State().active) State().events.push_back({name, vorna::performance_counter(), false});
}

}  // namespace Lark

#pragma once
// The performance-counter stopwatch, the processor-speed answer and the framework profiler that
// the developer keys start, stop and report.
#include <cstdint>
#include <string>

namespace Lark {

class PerformanceTimer {
 public:
  void Start();
  void Stop();
  // Milliseconds: while running the time since the start (kept as the duration), else the
  // duration stored by Stop.
  double GetDuration();

  uint64_t mStart = 0;
  double mDuration = 0.0;
  bool mRunning = false;
};

// Ticks per second of the time-stamp counter, which is the platform's performance counter.
uint64_t MeasureCpuSpeed();

// Process-wide; main thread only.
class Profiler {
 public:
  // Empties the sections and zeroes the overhead; active unless resetOnly.
  static void Start(bool resetOnly = false);
  // Folds the queued section events into the table and turns the times into milliseconds.
  static void Stop();
  static bool IsActive();
  // "Total Time: ..." and one line per section.
  static std::string GetReport();
  // Marks the start and the end of a named section while the profiler is active.
  static void BeginSection(const std::string& name);
  static void EndSection(const std::string& name);
};

}  // namespace Lark

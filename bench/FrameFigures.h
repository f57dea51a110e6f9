#pragma once
// The figures of a frame benchmark: the median ("p50_ms") and the 95th percentile ("p95_ms") of
// the frames' times against the 5 ms budget of a frame, and the peak resident memory
// ("peak_rss_mb"): the process's so far, unless the caller measured it elsewhere (in a process
// of its own).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <vector>

namespace bench_support {

constexpr double kFrameBudgetMs = 5.0;

// The process's peak resident memory so far, in MB.
inline double peak_rss_mb() {
  rusage usage{};
  return getrusage(RUSAGE_SELF, &usage) == 0 ? static_cast<double>(usage.ru_maxrss) / 1024.0 : 0;
}

// `frames_ms` is sorted in place. A negative `peak_mb` stands for this process's peak.
inline void report_frames(benchmark::State& state, std::vector<double>& frames_ms,
                          double peak_mb = -1) {
  std::sort(frames_ms.begin(), frames_ms.end());
  if (!frames_ms.empty()) {
    state.counters["p50_ms"] = frames_ms[frames_ms.size() / 2];
    state.counters["p95_ms"] =
        frames_ms[std::min(frames_ms.size() - 1, frames_ms.size() * 95 / 100)];
    state.counters["budget_ms"] = kFrameBudgetMs;
  }
  state.counters["peak_rss_mb"] = peak_mb < 0 ? peak_rss_mb() : peak_mb;
}

}  // namespace bench_support

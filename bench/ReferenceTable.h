#pragma once
// Benchmarks measured beside a well-known library doing the same work on the same input. A
// program lists its pairs with Compare() and runs them through RunWithReferences(), which
// reports every benchmark as usual and then prints one table: the rate of each benchmark of
// this project, the rate of its reference, and their ratios (above 1 is faster than the
// reference). Rates are taken per real second, so the benchmarks are registered with
// UseRealTime(); beside the ratio of those real-time rates each row gives the ratio of the
// rates per second of CPU time, which a busy machine (another process taking turns on the
// core) moves far less.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Which counter a line of the table reads and how it is shown.
struct Rate {
  const char* counter;  // "items_per_second", "bytes_per_second" or a rate counter of the run
  double scale;         // multiplies the counter's value for display
  const char* unit;
};
inline constexpr Rate kMegabytes{"bytes_per_second", 1e-6, "MB/s"};
inline constexpr Rate kMegapixels{"items_per_second", 1e-6, "Mpx/s"};

struct Comparison {
  std::string label, ours, reference;
  Rate rate;
};

inline std::vector<Comparison>& Comparisons() {
  static std::vector<Comparison> list;
  return list;
}

// Adds a line to the table: the benchmark named `ours` against the one named `reference` (names
// as the console shows them, arguments included, without the closing "/real_time").
inline bool Compare(std::string label, std::string ours, std::string reference, Rate rate) {
  Comparisons().push_back({std::move(label), std::move(ours), std::move(reference), rate});
  return true;
}

// The console report, remembering each run's counters by benchmark name.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // With repetitions the median stands for the benchmark (one run disturbed by the loaded
      // machine does not move it); a single run stands for itself. The repetitions' own lines
      // come before their aggregates and are overwritten by the median.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      std::string run_name = run.run_name.str();
      const std::string suffix = "/real_time";
      if (run_name.size() > suffix.size() && run_name.ends_with(suffix))
        run_name.resize(run_name.size() - suffix.size());
      std::map<std::string, double>& values = counters_[run_name];
      for (const auto& [name, counter] : run.counters) values[name] = counter.value;
      const double cpu = run.GetAdjustedCPUTime();
      real_per_cpu_[run_name] = cpu > 0 ? run.GetAdjustedRealTime() / cpu : 0;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The counter of a benchmark; 0 when it did not run (filtered out) or has no such counter.
  double Value(const std::string& name, const std::string& counter) const {
    const auto run = counters_.find(name);
    if (run == counters_.end()) return 0;
    const auto value = run->second.find(counter);
    return value == run->second.end() ? 0 : value->second;
  }

  // A rate per real second turned into the rate per second of CPU time: times the benchmark's
  // real time over its CPU time. 0 when it did not run.
  double PerCpuSecond(const std::string& name, double perRealSecond) const {
    const auto run = real_per_cpu_.find(name);
    return run == real_per_cpu_.end() ? 0 : perRealSecond * run->second;
  }

 private:
  std::map<std::string, std::map<std::string, double>> counters_;
  std::map<std::string, double> real_per_cpu_;
};

inline void PrintTable(const RecordingReporter& reporter) {
  std::printf("\n%-58s %14s %14s %7s %7s\n", "operation (this project / reference)", "this project",
              "reference", "ratio", "CPU");
  for (const Comparison& c : Comparisons()) {
    const double ours = reporter.Value(c.ours, c.rate.counter) * c.rate.scale;
    const double ref = reporter.Value(c.reference, c.rate.counter) * c.rate.scale;
    if (ours == 0 && ref == 0) continue;  // neither ran
    const double oursCpu = reporter.PerCpuSecond(c.ours, ours);
    const double refCpu = reporter.PerCpuSecond(c.reference, ref);
    std::printf("%-58s %8.0f %-5s %8.0f %-5s %7.3f %7.3f\n", c.label.c_str(), ours, c.rate.unit,
                ref, c.rate.unit, ref > 0 ? ours / ref : 0.0, refCpu > 0 ? oursCpu / refCpu : 0.0);
    std::printf("    %s / %s\n", c.ours.c_str(), c.reference.c_str());
  }
  std::fflush(stdout);
}

inline int RunWithReferences(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintTable(reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench

// The program's main: every benchmark, then the table of ratios.
#define BENCH_MAIN_WITH_REFERENCES() \
  int main(int argc, char** argv) { return bench::RunWithReferences(argc, argv); }

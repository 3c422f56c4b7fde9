// A console reporter that also prints, for each benchmark whose name carries
// a size "WxH", its time against the memcpy of that size in the same run.
// With repetitions the fastest run of each counts: on a shared machine it is
// the one least disturbed.
#pragma once

#include <benchmark/benchmark.h>

#include "bench/print_goal.h"

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        const std::string name = run.run_name.str();
        const double t = run.GetAdjustedRealTime();
        auto it = times_.find(name);
        if (it == times_.end() || t < it->second) times_[name] = t;
      }
    ConsoleReporter::ReportRuns(runs);
  }

  // The fastest time of each benchmark run, by name, in its own unit.
  const std::map<std::string, double>& times() const { return times_; }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nratios against memcpy of the same image:\n");
    for (const auto& [name, time] : times_) {
      const std::string size = name.substr(name.find('/') + 1);
      const auto base = times_.find("memcpy/" + size);
      if (name.rfind("memcpy/", 0) == 0 || base == times_.end()) continue;
      std::printf("  %-40s %7.2f x memcpy\n", name.c_str(), time / base->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

// A benchmark program's main: every benchmark, then the ratios, then what
// `goals` prints from the fastest times.
inline int run_with_ratios(int argc, char** argv,
                           const std::function<void(const std::map<std::string, double>&)>& goals = {}) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (goals) goals(reporter.times());
  return 0;
}

// The console reporter the benchmarks check their goals with: it prints as
// usual and keeps each run's adjusted real time by benchmark name, in the
// unit the benchmark reports in (time[name]).
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class TimesReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> time;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) time[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
};

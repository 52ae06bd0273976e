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

#include <cstdio>

// One row of the goals table bench.sh prints at the end: what is measured,
// the figure reached in this run, the goal and whether it is met (met < 0:
// a figure that is only reported).
inline void PrintGoalRow(const char* row, const std::string& figure, const char* goal, int met) {
  std::printf("goal row | %s | %s | %s | %s\n", row, figure.c_str(), goal,
              met < 0 ? "reported" : met ? "met" : "NOT met");
  std::fflush(stdout);
}

// printf into a std::string (a figure for PrintGoalRow).
template <typename... Args>
std::string Figure(const char* format, Args... args) {
  char text[256];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

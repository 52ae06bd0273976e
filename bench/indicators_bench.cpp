// Time of one recalculation of the indicators as the chart engines run them.
// Budgets: the ten classic K-line indicators with the moving averages under
// 2 ms over 8,000 bars (printed with the goal after the runs); moving averages + one indicator + the level-2
// indicators + both overlays under 5 ms; all minute indicators under 0.5 ms
// (they run on every push of the visible chart and of up to nine mini
// charts). The Time column is the time of one recalculation (ms for the
// K-line cases, us for the minute ones).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/bench_reporter.h"
#include "marketdata/kline_indicators.h"
#include "marketdata/l2_indicators.h"
#include "marketdata/minute_indicators.h"

namespace {

// 8,000 bars of a noisy walk with 512 level-2 and supplement records.
std::unique_ptr<KLineArea> BigArea() {
  auto area = std::make_unique<KLineArea>();
  uint64_t s = 12345;
  auto next = [&s] {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int64_t>(s >> 33);
  };
  double close = 10.0;
  for (int i = 0; i < kKLineBarRoom; ++i) {
    close = std::max(0.5, close + (next() % 41 - 20) / 100.0);
    DayBar& b = area->bars[i];
    b.close = static_cast<float>(close);
    b.open = static_cast<float>(close + (next() % 21 - 10) / 100.0);
    b.high = std::max(b.open, b.close) + static_cast<float>(next() % 15) / 100.0f;
    b.low = std::min(b.open, b.close) - static_cast<float>(next() % 15) / 100.0f;
    b.volume = next() % 100000;
    b.amount = b.volume * 10;
  }
  for (int k = 0; k < 512; ++k) {
    for (int v = 0; v < 10; ++v) area->level2Records[k].values[v] = next() % 200001 - 100000;
    area->supplementRecords[k].values[2] = next() % 500;
  }
  area->level2Values[0] = 123456789;
  area->level2Count = 512;
  area->supplementCount = 512;
  area->end = kKLineBarRoom;
  area->first = 60;
  area->barCount = kKLineBarRoom - 60;
  return area;
}

std::unique_ptr<MinuteArea> Minutes(int n) {
  auto area = std::make_unique<MinuteArea>();
  for (int i = 0; i < n; ++i) {
    area->points[i].price = static_cast<float>(15.0 + std::sin(i / 17.0) * 0.3 + (i % 7) * 0.01);
    area->flows[i].field117 = (i * 7919) % 20001 - 10000;
    area->flows[i].running[2] = i * 100;
    area->flows[i].running[3] = -i * 37;
  }
  area->pointsHeld = n;
  area->flowsHeld = n;
  area->flowHead = 880000000;
  return area;
}

void BM_ClassicTenAndMovingAverages(benchmark::State& state) {
  auto area = BigArea();
  IndicatorWorkspace* ws = CreateIndicatorWorkspace();
  for (auto _ : state) {
    CalcMovingAverages(ws, area.get());
    for (int n = 1; n <= 10; ++n) CalcKLineIndicator(ws, area.get(), n);
    benchmark::DoNotOptimize(ws->psy[kKLineBarRoom - 1]);
  }
  FreeIndicatorWorkspace(ws);
}
BENCHMARK(BM_ClassicTenAndMovingAverages)->Unit(benchmark::kMillisecond);

// The costliest single lower indicator (BRAR), the level-2 ones, both overlays.
void BM_MaOneIndicatorLevel2AndOverlays(benchmark::State& state) {
  auto area = BigArea();
  IndicatorWorkspace* ws = CreateIndicatorWorkspace();
  for (auto _ : state) {
    CalcMovingAverages(ws, area.get());
    CalcBrar(ws, area.get());
    for (int n = 11; n <= 17; ++n) CalcKLineIndicator(ws, area.get(), n);
    CalcTrendState(ws, area.get());
    CalcZigZagTurns(ws, area.get());
    benchmark::DoNotOptimize(ws->turnCount);
  }
  FreeIndicatorWorkspace(ws);
}
BENCHMARK(BM_MaOneIndicatorLevel2AndOverlays)->Unit(benchmark::kMillisecond);

void BM_Level2AndOverlaysOnly(benchmark::State& state) {
  auto area = BigArea();
  IndicatorWorkspace* ws = CreateIndicatorWorkspace();
  for (auto _ : state) {
    for (int n = 11; n <= 17; ++n) CalcKLineIndicator(ws, area.get(), n);
    CalcTrendState(ws, area.get());
    CalcZigZagTurns(ws, area.get());
    benchmark::DoNotOptimize(ws->turnCount);
  }
  FreeIndicatorWorkspace(ws);
}
BENCHMARK(BM_Level2AndOverlaysOnly)->Unit(benchmark::kMillisecond);

void BM_MinuteIndicators(benchmark::State& state) {
  auto area = Minutes(static_cast<int>(state.range(0)));
  MinuteIndicatorWorkspace* ws = CreateMinuteIndicatorWorkspace();
  for (auto _ : state) {
    for (int n : {2, 4, 6, 7, 8, 9, 10, 11}) MinuteCalcIndicator(ws, area.get(), n);
    benchmark::DoNotOptimize(ws->psy[0]);
  }
  FreeMinuteIndicatorWorkspace(ws);
}
BENCHMARK(BM_MinuteIndicators)->Arg(242)->Arg(1024)->Unit(benchmark::kMicrosecond);


// Console output as usual; keeps the time of the classic set for the goal line.
class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && run.benchmark_name() == "BM_ClassicTenAndMovingAverages")
        classicMs_ = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  double classicMs() const { return classicMs_; }

 private:
  double classicMs_ = -1.0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.classicMs() >= 0)
    std::printf("\nten classic indicators + moving averages, 8,000 bars: %.2f ms (goal < 2 ms)\n",
                reporter.classicMs());
  PrintGoalRow("ten classic indicators and moving averages, 8,000 bars", Figure("%.2f ms", reporter.classicMs()),
               "< 2 ms", reporter.classicMs() >= 0 && reporter.classicMs() < 2);
  benchmark::Shutdown();
  return 0;
}

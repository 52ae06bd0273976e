// The star map view of the block monitor, 566 x 400, over 5,000 members:
//   refill   SetStocks (the copy and the computation) + the redraw into the
//            memory picture and its copy to the window (UpdateWindow);
//   move     one mouse move with the cross-hair on: the hit test over the
//            5,000 dots and the repaint of the cursor strips;
//   fill     the reference: FillSolidRect over a memory surface of the
//            same size.
// After the runs prints each case in milliseconds, its ratio to the fill
// and the goal lines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_reporter.h"
#include "monitor/stars_view.h"
#include "platform/window/win_desktop.h"

namespace {

constexpr int kMembers = 5000;
constexpr int kWidth = 566;
constexpr int kHeight = 400;

struct Scene {
  TestDesktop desk;
  CWnd parent;
  CStarsView view;
  std::vector<QuoteRecord> records;

  Scene() : records(kMembers) {
    std::memset(records.data(), 0, records.size() * sizeof(QuoteRecord));
    uint32_t seed = 11;
    for (int i = 0; i < kMembers; ++i) {
      seed = seed * 1103515245u + 12345u;
      QuoteRecord& r = records[static_cast<size_t>(i)];
      char text[32];
      std::snprintf(text, sizeof text, "%06d", 600000 + i);
      std::memcpy(r.key.code, text, 6);
      std::snprintf(text, sizeof text, "股票%d", i);
      std::memcpy(r.key.name, text, std::strlen(text));
      r.key.decimals = 2;
      r.previousClose = 10.0f;
      r.lastPrice = 9.0f + static_cast<float>(seed % 200) / 100.0f;
      r.peRatio = static_cast<int32_t>(seed % 900000);
      r.totalVolume = (seed >> 8) % 5000000;
    }
    parent.CreateEx(0, nullptr, u"bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), nullptr, 0);
    view.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), &parent, 1);
    desk.RunUntilIdle();
  }
};

Scene* g_scene = nullptr;

void BM_Refill(benchmark::State& state) {
  Scene& s = *g_scene;
  for (auto _ : state) {
    s.view.SetStocks(s.records.data(), kMembers);
    s.desk.RunUntilIdle();  // WM_CHART_REFRESH: redraw, copy
  }
}

void BM_MouseMove(benchmark::State& state) {
  Scene& s = *g_scene;
  s.view.SetStocks(s.records.data(), kMembers);
  s.desk.RunUntilIdle();
  if (!s.view.CrossHairOn()) s.desk.Click(s.view.m_hWnd, 200, 200);
  int step = 0;
  for (auto _ : state) {
    const int x = 80 + (step * 37) % 400, y = 20 + (step * 53) % 360;
    ++step;
    s.desk.MoveMouse(s.view.m_hWnd, x, y);
  }
}

void BM_Fill(benchmark::State& state) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  CDC* cdc = CDC::FromHandle(dc);
  const CRect all(0, 0, kWidth, kHeight);
  uint32_t c = 0;
  for (auto _ : state) {
    cdc->FillSolidRect(&all, RGB(c & 0xFF, 0, 0));
    ++c;
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace

int main(int argc, char** argv) {
  Scene scene;
  g_scene = &scene;
  benchmark::RegisterBenchmark("fill", BM_Fill)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("refill", BM_Refill)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("move", BM_MouseMove)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  TimesReporter collect;
  benchmark::RunSpecifiedBenchmarks(&collect);
  const double fill = collect.time["fill"];
  std::printf("fill of %d x %d: %.3f ms\n", kWidth, kHeight, fill);
  for (const char* name : {"refill", "move"}) {
    const double t = collect.time[name];
    std::printf("  %-7s %.3f ms  (%.1fx fill)\n", name, t, fill > 0 ? t / fill : 0);
  }
  const double refill = collect.time["refill"], move = collect.time["move"];
  PrintGoalRow("block monitor star map refill and redraw", Figure("%.3f ms", refill), "< 20 ms",
               refill > 0 && refill < 20);
  PrintGoalRow("block monitor star map mouse move", Figure("%.3f ms", move), "< 1 ms", move > 0 && move < 1);
  g_scene = nullptr;
  return 0;
}

// The stock page's K-line reply step for the day period of a stock with
// 6,400 bars in the day store (a temporary disk folder), forward-adjusted:
//   complete  a first reply of the newest 512 bars: copy of the engine's
//             area, day-store merge and read-back of the whole series into
//             the scratch area, copy under the view's lock, re-adjustment,
//             SetBars with recalculation;
//   update    the same step for a one-bar push (the newest bar's close moves);
//   copy      the reference: one copy of a KLineArea (the step's first part).
// After the runs prints milliseconds per reply, the ratio to the copy and the
// goal line.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_reporter.h"
#include "foundation/tests/temp_user_folders.h"
#include "foundation/user_folders.h"
#include "marketdata/history_client.h"
#include "marketdata/quote_engine.h"
#include "marketdata/quote_requests.h"
#include "platform/window/win_desktop.h"
#include "quotes/quote_messages.h"
#include "stockpage/quote_details_view.h"

namespace {

constexpr int kStored = 6400;
constexpr int kReplyBars = 512;

uint32_t PackDay(int year, int month, int day) {
  return static_cast<uint32_t>(year) << 20 | static_cast<uint32_t>(month) << 16 | static_cast<uint32_t>(day) << 11;
}

std::vector<DayBar> MakeBars(int n) {
  std::vector<DayBar> bars(static_cast<size_t>(n));
  uint32_t seed = 11;
  float price = 8.0f;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    price *= 1.0f + (static_cast<float>(seed >> 16 & 0xFF) - 127.5f) / 6000.0f;
    DayBar& b = bars[static_cast<size_t>(i)];
    b.time = PackDay(1998 + i / 240, 1 + i % 240 / 20, 1 + i % 20);
    b.open = price;
    b.high = price * 1.01f;
    b.low = price * 0.99f;
    b.close = price * 1.002f;
    b.volume = 100000 + i;
    b.amount = static_cast<int64_t>(b.volume * price);
  }
  return bars;
}

struct Scene {
  TempUserFolders folders{"stockpage-bench"};
  TestDesktop desk;
  CWnd host;
  QuoteEngine* engine = nullptr;
  HistoryClient* history = nullptr;
  std::unique_ptr<CQuoteDetailsView> page;
  std::vector<DayBar> bars = MakeBars(kStored);
  ExRightsArea exList{};

  Scene() {
    InitAppFolders();
    engine = CreateQuoteEngine();
    history = CreateHistoryClient();
    auto scratch = std::make_unique<KLineArea>();
    StoreHistoryBars(history, "600000", 1, bars.data(), kStored, scratch.get());
    host.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1280, 800), nullptr, 0);
    page = std::make_unique<CQuoteDetailsView>();
    page->SetEngine(engine, history);
    page->CreatePage(WS_CHILD | WS_VISIBLE, CRect(0, 0, 1280, 800), &host, 1);
    StockKey key = MakeStockKey("600000", 1, 2, 2);
    std::memcpy(key.name, "浦发银行", sizeof "浦发银行");
    page->ShowStock(key, 0);
    page->SelectMainTab(0);
    desk.RunUntilIdle();
    // Ex-rights events spread over the series (newest first), then forward
    // adjustment.
    exList.key = key;
    exList.count = 12;
    exList.records = new ExRightsRecord[12]{};
    for (int i = 0; i < 12; ++i) {
      const uint32_t t = bars[static_cast<size_t>(300 + (11 - i) * 500)].time;
      exList.records[i].date = static_cast<int32_t>((t >> 20) * 10000 + (t >> 16 & 15) * 100 + (t >> 11 & 31));
      exList.records[i].cashDividend = 0.2f;
      exList.records[i].bonusShares = 0.1f;
    }
    PendingRequest reply{};
    reply.sequence = page->GetHandles().exRights;
    reply.area = &exList;
    CQuoteDetailsView::QuoteReplyCallback(page.get(), &reply);
    page->SendMessage(WM_COMMAND, kCmdForward, 0);
    desk.RunUntilIdle();
  }
  ~Scene() {
    page.reset();
    host.DestroyWindow();
    FreeHistoryClient(history);
    FreeQuoteEngine(engine);
  }

  // The engine's slot-0 area as a complete reply of the newest 512 bars.
  void FillReply() {
    KLineArea* area = engine->klineAreas[0];
    std::memset(static_cast<void*>(area), 0, sizeof(KLineArea));
    area->key = MakeStockKey("600000", 1, 2, 2);
    area->period = 33;
    std::memcpy(area->bars, bars.data() + kStored - kReplyBars, sizeof(DayBar) * kReplyBars);
    area->barCount = kReplyBars;
    area->replyBarCount = kReplyBars;
    area->end = kReplyBars;
  }
  void Reply(int state) {
    PendingRequest reply{};
    reply.sequence = page->GetHandles().klineBars;
    reply.area = engine->klineAreas[0];
    reply.state = static_cast<uint8_t>(state);
    CQuoteDetailsView::QuoteReplyCallback(page.get(), &reply);
  }
};

Scene* g_scene = nullptr;

void BM_Complete(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    g_scene->FillReply();
    state.ResumeTiming();
    g_scene->Reply(1);
  }
}

void BM_Update(benchmark::State& state) {
  g_scene->FillReply();
  g_scene->Reply(1);
  KLineArea* area = g_scene->engine->klineAreas[0];
  DayBar& newest = area->bars[area->end - 1];
  const float close = newest.close;
  int step = 0;
  for (auto _ : state) {
    newest.close = close + 0.01f * static_cast<float>(++step % 7);
    area->replyBarCount = 1;
    g_scene->Reply(2);
  }
}

void BM_Copy(benchmark::State& state) {
  auto target = std::make_unique<KLineArea>();
  const KLineArea* source = g_scene->engine->klineAreas[0];
  for (auto _ : state) {
    std::memcpy(static_cast<void*>(target.get()), source, sizeof(KLineArea));
    benchmark::DoNotOptimize(target.get());
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  Scene scene;
  g_scene = &scene;
  benchmark::RegisterBenchmark("copy", BM_Copy)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("complete", BM_Complete)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("update", BM_Update)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  TimesReporter collect;
  benchmark::RunSpecifiedBenchmarks(&collect);
  int series = 0;
  {
    std::lock_guard<CriticalSection> hold(scene.page->PageLock());
    series = scene.page->KLineCopy()->barCount;
  }
  std::printf("series drawn: %d bars, ex-rights mode %d, adjustment state %d\n", series,
              scene.page->GetExRightsMode(), scene.page->GetAdjustState());
  const double copy = collect.time["copy"];
  std::printf("one KLineArea copy (reference)  %.3f ms\n", copy);
  for (const char* name : {"complete", "update"}) {
    const double t = collect.time[name];
    std::printf("%-8s reply, %d stored bars  %.3f ms  (%.1fx the copy)\n", name, kStored, t, copy > 0 ? t / copy : 0);
  }
  std::printf("goal: one K-line update under the page lock < 20 ms\n");
  const double slowest = std::max(collect.time["complete"], collect.time["update"]);
  PrintGoalRow("stock page K-line reply under the page lock (slowest)", Figure("%.3f ms", slowest), "< 20 ms",
               slowest > 0 && slowest < 20);
  g_scene = nullptr;
  return 0;
}

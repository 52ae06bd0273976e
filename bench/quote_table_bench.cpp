// The main quote table showing list 1101 with exactly 50 data rows:
//   refill   one complete refill of the 50 x 22 table from the shown reply
//            copy (row and column counts, headers, 1,100 cells formatted,
//            key and flash columns, the posted scroll range) and the repaint
//            that follows;
//   repaint  the reference: the grid invalidated and repainted with
//            unchanged contents;
//   push     push to pixels at 1, 10 and 100 updates per second per row:
//            simbroker's server in process (push thread off), a thread that
//            drives Tick() at the rate, the real engine and transport. Every
//            update changes every row: a type-40 builder over simbroker's
//            stamps the update's number into field 10 (现量) of every
//            record. Update n counts from the moment Tick() has written its
//            frames until the UI thread has handled the refill whose 现量
//            of rows 1 and 50 shows a stamp >= n and the repaint it causes
//            (coalesced updates count until the refill that covers them).
// ORV_BENCH_SECONDS shortens each rate's run (20 s by default).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/config_store.h"
#include "foundation/server_directory.h"
#include "foundation/tests/temp_user_folders.h"
#include "foundation/user_folders.h"
#include "platform/mfc/afx.h"
#include "platform/window/win_desktop.h"
#include "quotes/page_placeholders.h"
#include "quotes/quote_grid_view.h"
#include "quotes/quote_view.h"
#include "tools/simbroker/market_replies.h"
#include "tools/simbroker/market_server.h"
#include "tools/simbroker/quote_list_replies.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRows = 50;
constexpr int kCurrentVolumeColumn = 9;  // 现量 in the stock-list set

std::atomic<int64_t> g_stamp{0};

// BuildSortedListReply with the current stamp in field 10 of every record.
bool StampedListReply(const simbroker::MarketData& data, const simbroker::JournalEntry& request, int mode,
                      simbroker::Bytes* body) {
  if (!simbroker::BuildSortedListReply(data, request, mode, body)) return false;
  const std::vector<int>& ids = request.parsed.fieldIds;
  size_t recordSize = 0, offset = 0;
  bool found = false;
  for (int id : ids) {
    if (id == 10) {
      offset = recordSize;
      found = true;
    }
    recordSize += static_cast<size_t>(id == 0 ? 33 : id == 1 ? 7 : simbroker::QuoteFieldWidth(id));
  }
  if (!found) return true;
  size_t at = 12 + 2 + 2 * ids.size();
  if (body->size() < at + 2) return true;
  const size_t n = static_cast<size_t>((*body)[at] << 8 | (*body)[at + 1]);
  at += 2;
  const uint64_t stamp = static_cast<uint64_t>(g_stamp.load());
  for (size_t r = 0; r < n && at + (r + 1) * recordSize <= body->size(); ++r) {
    unsigned char* v = body->data() + at + r * recordSize + offset;
    for (int b = 0; b < 8; ++b) v[b] = static_cast<unsigned char>(stamp >> (8 * (7 - b)));
  }
  return true;
}

class MainWindow : public CWnd {};

struct Scene {
  TempUserFolders folders{"quotebench"};
  TestDesktop desk;
  CWinApp app;
  MainWindow main;
  CWnd mainView;
  std::unique_ptr<simbroker::MarketDataServer> server;
  std::unique_ptr<CQuoteView> view;
  CQuoteGridView* table = nullptr;
  CGridCtrl* grid = nullptr;
  bool ok = false;

  Scene() {
    InitAppFolders();
    const std::string config = "<host>127.0.0.1</host><level>0</level>";
    const std::string servers = "<PCQuote>演示站点|http://127.0.0.1:8110/quote|http://127.0.0.2:8110/quote</PCQuote>";
    WriteDataFile("res\\config.data", config.data(), static_cast<int>(config.size()));
    WriteDataFile("res\\server.data", servers.data(), static_cast<int>(servers.size()));
    WriteDataFile("res\\qver.data", "20240301", 8);
    LoadConfig();
    LoadServerList();
    simbroker::RegisterReplyBuilder(2, 40, StampedListReply);
    simbroker::MarketServerOptions options;
    options.pushIntervalMs = 0;
    options.extraStocks = 200;
    server = std::make_unique<simbroker::MarketDataServer>(options);
    if (!server->Start()) return;
    main.CreateEx(0, nullptr, u"bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1280, 1500), nullptr, 0);
    app.m_pMainWnd = &main;
    mainView.Create(nullptr, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 1280, 1500), &main, 0xE900);
    view = std::make_unique<CQuoteView>(MakeQuotePages());
    view->SetQuotePortForTesting(server->Port());
    view->SetCredentials("10086", "00112233445566778899aabbccddeeff");
    if (!view->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1280, 1400), &mainView, 0)) return;
    table = static_cast<CQuoteGridView*>(view->PageAt(CQuoteView::kTablePage));
    grid = table->Grid();
    // The height at which the table holds exactly 50 rows.
    for (int h = 1200; h < 1500 && table->VisibleRowCount() != kRows; ++h) {
      view->MoveWindow(0, 0, 1280, h);
      desk.RunUntilIdle();
    }
    if (table->VisibleRowCount() != kRows) return;
    view->ConnectEngine();
    if (!desk.RunUntil([&] { return view->PushHandle() != 0; }, 20000)) return;
    view->ShowQuoteTableReload(1);
    ok = desk.RunUntil([&] { return grid->GetRowCount() == kRows + 1; }, 20000);
    desk.RunUntilIdle();
  }
  ~Scene() {
    view.reset();
    if (mainView.m_hWnd) mainView.DestroyWindow();
    if (main.m_hWnd) main.DestroyWindow();
    app.m_pMainWnd = nullptr;
    if (server) server->Stop();
    simbroker::RegisterReplyBuilder(2, 40, simbroker::BuildSortedListReply);
    FreeServerList();
  }

  // The stamp the 现量 cell of a data row shows (0 for "-" or another text).
  int64_t ShownStamp(int row) const {
    WString text;
    COLORREF color = 0;
    UINT format = 0;
    if (!grid->GetCell(row, kCurrentVolumeColumn, &text, &color, &format)) return 0;
    int64_t v = 0;
    for (char16_t c : text) {
      if (c < u'0' || c > u'9') return 0;
      v = v * 10 + (c - u'0');
    }
    return v;
  }
};

Scene* g_scene = nullptr;

void BM_FullRefill(benchmark::State& state) {
  Scene& s = *g_scene;
  const TableReply copy = s.table->ShownReply();
  for (auto _ : state) {
    s.table->FillFromCopy(copy);
    s.desk.RunUntilIdle();  // the posted scroll range
    s.grid->UpdateWindow();
  }
}

void BM_PlainRepaint(benchmark::State& state) {
  Scene& s = *g_scene;
  for (auto _ : state) {
    s.grid->InvalidateRect(nullptr, FALSE);
    s.grid->UpdateWindow();
  }
}

struct RateResult {
  int rate = 0;
  double p50 = 0, p99 = 0;
  int sent = 0, unpainted = 0;
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

RateResult RunRate(Scene& s, int rate, double seconds) {
  RateResult result;
  result.rate = rate;
  const int updates = std::max(1, static_cast<int>(rate * seconds));
  std::vector<Clock::time_point> sentAt(static_cast<size_t>(updates) + 1);
  std::vector<char> painted(static_cast<size_t>(updates) + 1, 0);
  std::atomic<int> sentCount{0};
  const int64_t base = g_stamp.load() + 1;
  std::atomic<bool> done{false};
  std::thread ticker([&] {
    const auto interval = std::chrono::nanoseconds(1000000000LL / rate);
    auto next = Clock::now();
    for (int n = 1; n <= updates; ++n) {
      std::this_thread::sleep_until(next);
      next += interval;
      g_stamp = base + n - 1;
      s.server->Tick();
      sentAt[static_cast<size_t>(n)] = Clock::now();
      sentCount = n;
    }
    done = true;
  });
  std::vector<double> latencies;
  int64_t shown = 0;
  auto check = [&] {
    const int64_t stamp = std::min(s.ShownStamp(1), s.ShownStamp(kRows)) - base + 1;
    if (stamp <= shown) return false;
    const auto now = Clock::now();
    const int sentSoFar = sentCount.load();
    for (int64_t n = shown + 1; n <= stamp && n <= sentSoFar; ++n) {
      painted[static_cast<size_t>(n)] = 1;
      latencies.push_back(std::chrono::duration<double, std::milli>(now - sentAt[static_cast<size_t>(n)]).count());
    }
    shown = std::min<int64_t>(stamp, sentSoFar);
    return false;
  };
  while (!done.load()) s.desk.RunUntil(check, 5);
  s.desk.RunUntil([&] { check(); return shown >= updates; }, 2000);
  ticker.join();
  result.sent = updates;
  for (int n = 1; n <= updates; ++n) result.unpainted += painted[static_cast<size_t>(n)] ? 0 : 1;
  result.p50 = Percentile(latencies, 0.50);
  result.p99 = Percentile(latencies, 0.99);
  return result;
}

}  // namespace

BENCHMARK(BM_FullRefill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRepaint)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Scene scene;
  if (!scene.ok) {
    std::fprintf(stderr, "quote_table: the table did not show 50 rows of list 1101\n");
    return 1;
  }
  g_scene = &scene;
  // Both cases in milliseconds for the closing lines.
  struct Collect : benchmark::ConsoleReporter {
    std::vector<std::pair<std::string, double>> ms;
    void ReportRuns(const std::vector<Run>& runs) override {
      ConsoleReporter::ReportRuns(runs);
      for (const Run& r : runs) ms.push_back({r.benchmark_name(), r.GetAdjustedRealTime()});
    }
  } reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double refill = 0, repaint = 0;
  for (const auto& [name, value] : reporter.ms) {
    if (name.find("FullRefill") != std::string::npos) refill = value;
    if (name.find("PlainRepaint") != std::string::npos) repaint = value;
  }
  const char* env = std::getenv("ORV_BENCH_SECONDS");
  const double seconds = env && std::atof(env) > 0 ? std::atof(env) : 20.0;
  std::vector<RateResult> rates;
  for (int rate : {1, 10, 100}) rates.push_back(RunRate(scene, rate, seconds));
  std::printf("\nrefill %.3f ms, plain repaint %.3f ms: %.2fx   (goal: refill <= 2x the plain repaint)\n", refill,
              repaint, repaint > 0 ? refill / repaint : 0.0);
  std::printf("goal: push-to-pixels p99 < 50 ms\n");
  for (const RateResult& r : rates) {
    std::printf("  %3d/s per row: p50 %.2f ms, p99 %.2f ms (%.1fx the plain repaint), %d of %d updates never painted\n",
                r.rate, r.p50, r.p99, repaint > 0 ? r.p99 / repaint : 0.0, r.unpainted, r.sent);
  }
  benchmark::Shutdown();
  return 0;
}

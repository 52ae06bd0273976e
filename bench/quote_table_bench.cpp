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
//            record. Arrival: a wrapper around the framed transport notes
//            when the frame carrying stamp n reaches the engine. Pixels: the
//            table's grid is a subclass that notes, after each paint, the
//            stamp its 现量 cells of rows 1 and 50 show. The latency of
//            update n is the first paint showing a stamp >= n minus the
//            arrival of frame n, so coalesced updates count until the
//            refill that covers them is on screen.
// ORV_BENCH_SECONDS shortens each rate's run (20 s by default).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_reporter.h"
#include "foundation/config_store.h"
#include "foundation/server_directory.h"
#include "foundation/tests/temp_user_folders.h"
#include "foundation/user_folders.h"
#include "marketdata/quote_engine.h"
#include "marketdata/quote_transport.h"
#include "platform/mfc/afx.h"
#include "platform/window/win_desktop.h"
#include "quotes/quote_grid_view.h"
#include "quotes/quote_view.h"
#include "quotes/tests/support/page_placeholders.h"
#include "tools/simbroker/market_replies.h"
#include "tools/simbroker/market_server.h"
#include "tools/simbroker/quote_list_replies.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRows = 50;
constexpr int kCurrentVolumeColumn = 9;  // 现量 in the stock-list set
constexpr int64_t kShownList = 1101;
// The volume format shows whole numbers below 10,000 ("1.00万" from there):
// every rate numbers its updates from 1 and stays below that.
constexpr int kMaxUpdates = 9999;

int64_t Nanos(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

std::atomic<int64_t> g_stamp{0};

// Offset of field 10 in a record of these fields, or -1.
int64_t StampOffset(const std::vector<int>& ids, size_t* recordSize) {
  int64_t offset = -1;
  size_t size = 0;
  for (int id : ids) {
    if (id == 10) offset = static_cast<int64_t>(size);
    size += static_cast<size_t>(simbroker::QuoteFieldWidth(id));
  }
  *recordSize = size;
  return offset;
}

uint64_t BigEndian(const unsigned char* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

// Sorted-list body: list id high and low (u32 each), total (u32), field id
// count (u16) and ids (u16 each), record count (u16), records.
constexpr size_t kIdCountAt = 12;

// BuildSortedListReply with the current stamp in field 10 of every record.
bool StampedListReply(const simbroker::MarketData& data, const simbroker::JournalEntry& request, int mode,
                      simbroker::Bytes* body) {
  if (!simbroker::BuildSortedListReply(data, request, mode, body)) return false;
  size_t recordSize = 0;
  const int64_t offset = StampOffset(request.parsed.fieldIds, &recordSize);
  if (offset < 0) return true;
  size_t at = kIdCountAt + 2 + 2 * request.parsed.fieldIds.size();
  if (body->size() < at + 2) return true;
  const size_t n = static_cast<size_t>(BigEndian(body->data() + at, 2));
  at += 2;
  const uint64_t stamp = static_cast<uint64_t>(g_stamp.load());
  for (size_t r = 0; r < n && at + (r + 1) * recordSize <= body->size(); ++r) {
    unsigned char* v = body->data() + at + r * recordSize + static_cast<size_t>(offset);
    for (int b = 0; b < 8; ++b) v[b] = static_cast<unsigned char>(stamp >> (8 * (7 - b)));
  }
  return true;
}

// The stamp a data frame carries when it is an uncompressed sorted-list
// reply of the shown list (field 10 of its first record), else -1. Frame:
// length (4), type (1), kind (1), reply header (8: mode, u16, 5, type, 1,
// u16 sequence), body.
int64_t FrameStamp(const unsigned char* f, size_t length) {
  constexpr size_t kBody = 14;
  if (length < kBody + kIdCountAt + 2 || f[5] != 2 || f[10] != 40) return -1;
  const unsigned char* body = f + kBody;
  const size_t size = length - kBody;
  const int64_t listId = static_cast<int64_t>(BigEndian(body, 4) << 32 | BigEndian(body + 4, 4));
  if (listId != kShownList) return -1;
  const size_t count = static_cast<size_t>(BigEndian(body + kIdCountAt, 2));
  size_t at = kIdCountAt + 2;
  if (size < at + 2 * count + 2) return -1;
  std::vector<int> ids(count);
  for (size_t i = 0; i < count; ++i) ids[i] = static_cast<int>(BigEndian(body + at + 2 * i, 2));
  at += 2 * count;
  const size_t records = static_cast<size_t>(BigEndian(body + at, 2));
  at += 2;
  size_t recordSize = 0;
  const int64_t offset = StampOffset(ids, &recordSize);
  if (offset < 0 || records == 0 || size < at + recordSize) return -1;
  return static_cast<int64_t>(BigEndian(body + at + static_cast<size_t>(offset), 8));
}

// Arrival times by stamp (steady-clock nanoseconds, 0 until the frame came),
// written on the connection's thread, read on the benchmark's.
struct Arrivals {
  std::vector<std::atomic<int64_t>> at = std::vector<std::atomic<int64_t>>(kMaxUpdates + 1);
  void Reset() {
    for (auto& a : at) a.store(0);
  }
  void Note(int64_t stamp, int64_t nanos) {
    if (stamp < 1 || stamp > kMaxUpdates) return;
    int64_t none = 0;
    at[static_cast<size_t>(stamp)].compare_exchange_strong(none, nanos);
  }
};

// The framed TCP transport with every data frame timed as it reaches the
// engine's callback.
class ArrivalTransport final : public QuoteTransport {
 public:
  explicit ArrivalTransport(Arrivals* arrivals) : arrivals_(arrivals) {}
  int Create() override { return inner_->Create(); }
  void SetCallbacks(int id, ConnectionStateCallback callback, void* user) override {
    inner_->SetCallbacks(id, callback, user);
  }
  void SetDataCallback(int id, FrameDataCallback callback, void* user) override {
    Hook* hook;
    {
      std::lock_guard<std::mutex> hold(lock_);
      auto& slot = hooks_[id];
      if (!slot) slot = std::make_unique<Hook>();
      hook = slot.get();
    }
    hook->owner = this;
    hook->callback = callback;
    hook->user = user;
    inner_->SetDataCallback(id, callback ? &ArrivalTransport::OnFrame : nullptr, hook);
  }
  void SetHost(int id, const char* host, int port) override { inner_->SetHost(id, host, port); }
  void SetProxy(int id, const char* proxySetting) override { inner_->SetProxy(id, proxySetting); }
  void SetKeepAlive(int id, int on) override { inner_->SetKeepAlive(id, on); }
  void Start(int id) override { inner_->Start(id); }
  void Send(int id, const char* payload, int length) override { inner_->Send(id, payload, length); }
  void Close(int id) override { inner_->Close(id); }

 private:
  struct Hook {
    ArrivalTransport* owner = nullptr;
    FrameDataCallback callback = nullptr;
    void* user = nullptr;
  };
  static void OnFrame(void* user, const char* frame, int length) {
    const int64_t now = Nanos(Clock::now());
    Hook* hook = static_cast<Hook*>(user);
    if (length > 0)
      hook->owner->arrivals_->Note(FrameStamp(reinterpret_cast<const unsigned char*>(frame), static_cast<size_t>(length)),
                                   now);
    hook->callback(hook->user, frame, length);
  }

  QuoteTransport* inner_ = FrameQuoteTransport();
  Arrivals* arrivals_;
  std::mutex lock_;
  std::map<int, std::unique_ptr<Hook>> hooks_;  // kept until the transport goes
};

// The table's grid, noting after each paint the stamp its 现量 cells of
// rows 1 and 50 show (the smaller of the two) and the time.
class PaintProbeGrid final : public CGridCtrl {
 public:
  struct Paint {
    int64_t nanos;
    int64_t stamp;
  };
  bool recording = false;
  std::vector<Paint> paints;

  // The stamp the 现量 cell of a data row shows (0 for "-" or another text).
  int64_t ShownStamp(int row) const {
    WString text;
    if (!GetCell(row, kCurrentVolumeColumn, &text, nullptr, nullptr) || text.empty()) return 0;
    int64_t v = 0;
    for (char16_t c : text) {
      if (c < u'0' || c > u'9') return 0;
      v = v * 10 + (c - u'0');
    }
    return v;
  }
  int64_t Shown() const { return std::min(ShownStamp(1), ShownStamp(kRows)); }

 protected:
  void OnPaint() override {
    CGridCtrl::OnPaint();
    if (recording) paints.push_back(Paint{Nanos(Clock::now()), Shown()});
  }
};

class MainWindow : public CWnd {};

struct Scene {
  TempUserFolders folders{"quotebench"};
  TestDesktop desk;
  CWinApp app;
  MainWindow main;
  CWnd mainView;
  Arrivals arrivals;
  ArrivalTransport transport{&arrivals};
  std::unique_ptr<simbroker::MarketDataServer> server;
  std::unique_ptr<CQuoteView> view;
  CQuoteGridView* table = nullptr;
  PaintProbeGrid* grid = nullptr;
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
    auto probe = std::make_unique<PaintProbeGrid>();
    grid = probe.get();
    QuotePages pages = MakeQuotePagesWithPlaceholderBoards();
    pages.table = std::make_unique<CQuoteGridView>(std::move(probe));
    view = std::make_unique<CQuoteView>(std::move(pages));
    SetQuoteTransportForTesting(view->Engine(), &transport);
    view->SetQuotePortForTesting(server->Port());
    view->SetCredentials("10086", "00112233445566778899aabbccddeeff");
    if (!view->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1280, 1400), &mainView, 0)) return;
    table = static_cast<CQuoteGridView*>(view->PageAt(CQuoteView::kTablePage));
    if (table->Grid() != grid) return;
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
    view.reset();  // closes the connection before the transport goes
    if (mainView.m_hWnd) mainView.DestroyWindow();
    if (main.m_hWnd) main.DestroyWindow();
    app.m_pMainWnd = nullptr;
    if (server) server->Stop();
    simbroker::RegisterReplyBuilder(2, 40, simbroker::BuildSortedListReply);
    FreeServerList();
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
  int sent = 0, unpainted = 0, unarrived = 0;
  bool settled = true;
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

// Puts stamp 0 on every row and waits until the grid has painted it, so that
// a rate's update 1 is the first stamp the screen shows.
bool Settle(Scene& s) {
  g_stamp = 0;
  s.server->Tick();
  s.grid->recording = true;
  s.grid->paints.clear();
  const bool shown = s.desk.RunUntil(
      [&] { return !s.grid->paints.empty() && s.grid->paints.back().stamp == 0 && s.grid->Shown() == 0; }, 10000);
  s.grid->recording = false;
  s.grid->paints.clear();
  return shown;
}

RateResult RunRate(Scene& s, int rate, double seconds) {
  RateResult result;
  result.rate = rate;
  const int updates = std::clamp(static_cast<int>(rate * seconds), 1, kMaxUpdates);
  result.sent = updates;
  result.settled = Settle(s);
  s.arrivals.Reset();
  s.grid->paints.reserve(static_cast<size_t>(updates) * 2 + 64);
  s.grid->recording = true;
  std::atomic<bool> done{false};
  std::thread ticker([&] {
    const auto interval = std::chrono::nanoseconds(1000000000LL / rate);
    auto next = Clock::now();
    for (int n = 1; n <= updates; ++n) {
      std::this_thread::sleep_until(next);
      next += interval;
      g_stamp = n;
      s.server->Tick();
    }
    done = true;
  });
  s.desk.RunUntil([&] { return done.load(); }, static_cast<DWORD>(seconds * 1000 * 4 + 10000));
  // A loaded machine may still be delivering the last frames.
  s.desk.RunUntil([&] { return !s.grid->paints.empty() && s.grid->paints.back().stamp >= updates; }, 10000);
  ticker.join();
  s.grid->recording = false;
  std::vector<double> latencies;
  const std::vector<PaintProbeGrid::Paint>& paints = s.grid->paints;
  size_t p = 0;
  for (int n = 1; n <= updates; ++n) {
    const int64_t arrived = s.arrivals.at[static_cast<size_t>(n)].load();
    while (p < paints.size() && paints[p].stamp < n) ++p;
    if (arrived == 0) {
      ++result.unarrived;
      ++result.unpainted;
      continue;
    }
    if (p == paints.size()) {
      ++result.unpainted;
      continue;
    }
    latencies.push_back(static_cast<double>(paints[p].nanos - arrived) / 1e6);
  }
  s.grid->paints.clear();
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
  TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double refill = reporter.time["BM_FullRefill"];
  const double repaint = reporter.time["BM_PlainRepaint"];
  const char* env = std::getenv("ORV_BENCH_SECONDS");
  const double seconds = env && std::atof(env) > 0 ? std::atof(env) : 20.0;
  std::vector<RateResult> rates;
  for (int rate : {1, 10, 100}) rates.push_back(RunRate(scene, rate, seconds));

  const double ratio = repaint > 0 ? refill / repaint : 0.0;
  std::printf("\nrefill %.3f ms, plain repaint %.3f ms: %.2fx   goal: refill <= 2x the plain repaint (%s)\n", refill,
              repaint, ratio, ratio <= 2.0 ? "met" : "missed");
  std::printf("goal: push-to-pixels p99 < 50 ms:");
  for (const RateResult& r : rates)
    std::printf("  %d/s %.2f ms (%s)", r.rate, r.p99, r.p99 < 50.0 && r.unpainted == 0 ? "met" : "missed");
  std::printf("\n");
  PrintGoalRow("quote table refill, against a plain repaint", Figure("%.2fx", ratio), "<= 2x",
               ratio > 0 && ratio <= 2.0);
  for (const RateResult& r : rates)
    PrintGoalRow(Figure("quote table push to pixels, %d pushes a second, p99", r.rate).c_str(),
                 Figure("%.2f ms, %d unpainted", r.p99, r.unpainted), "< 50 ms, none unpainted",
                 r.p99 < 50.0 && r.unpainted == 0);
  for (const RateResult& r : rates) {
    std::printf("  %3d/s per row: p50 %.2f ms, p99 %.2f ms (%.1fx the plain repaint), %d of %d updates never painted",
                r.rate, r.p50, r.p99, repaint > 0 ? r.p99 / repaint : 0.0, r.unpainted, r.sent);
    if (r.unarrived) std::printf(" (%d never arrived)", r.unarrived);
    if (!r.settled) std::printf(" (the grid did not settle on stamp 0 first)");
    std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}

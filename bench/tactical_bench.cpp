// The tactical board at 1920 x 1080 on the offscreen platform, with an
// engine holding 500 own stocks and a board configuration whose block has
// 3,000 members:
//   copy      the reply callback's copy of a decoded 5,000-record members
//             area into the board's storage;
//   refill    the members list filled from a 5,000-record copy (22 columns:
//             rows, headers, cells, the posted scroll range) and the grid's
//             repaint that follows;
//   order     the own-stock order of 1,000 own stocks by 涨幅% (column 6),
//             descending and ascending;
//   alerts    both alert filters over 10,280 alerts of which none matches
//             (the whole walk for each list);
//   repaint   the reference: the members grid invalidated and repainted with
//             unchanged contents.
// After the runs prints each case in milliseconds, its ratio to the repaint
// and the goal lines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_reporter.h"
#include "foundation/board_config.h"
#include "foundation/tests/temp_user_folders.h"
#include "foundation/user_folders.h"
#include "marketdata/own_stocks.h"
#include "marketdata/quote_areas.h"
#include "marketdata/quote_engine.h"
#include "marketdata/quote_requests.h"
#include "monitor/tactical_wnd.h"
#include "platform/mfc/afx.h"
#include "platform/window/win_desktop.h"

class TacticalWndProbe {
 public:
  static void ExpectMembers(CTacticalWnd* board, int handle) {
    std::lock_guard<std::recursive_mutex> hold(board->requests_.Lock());
    board->requests_.Set(CTacticalWnd::kRoleMembers, handle);
  }
  static void Reply(CTacticalWnd* board, PendingRequest* entry) { board->OnReply(entry); }
  static void FillMembers(CTacticalWnd* board, const std::vector<QuoteRecord>& records) {
    board->FillQuoteList(board->members_.get(), CTacticalWnd::MemberColumns(), records, nullptr, 1,
                         &board->memberInfo_, false);
  }
  // Records of the newest members copy, taken out of the board's storage.
  static size_t TakeMembers(CTacticalWnd* board) {
    std::lock_guard<std::recursive_mutex> hold(board->requests_.Lock());
    CTacticalWnd::ListCopy copy;
    return board->latestMembers_.Take(&copy) ? copy.records.size() : 0;
  }
  static CGridCtrl* MembersGrid(CTacticalWnd* board) { return board->members_->GetGrid(); }
  static void ChooseBlock(CTacticalWnd* board, int64_t id) {
    board->hasBlock_ = true;
    board->currentBlock_ = id;
  }
  static void FilterAlerts(CTacticalWnd* board) {
    board->FillAlertList(true);
    board->FillAlertList(false);
  }
};

namespace {

constexpr int kMembers = 5000;
constexpr int kOwnStocks = 500;
constexpr int kOrdered = 1000;
constexpr int kBlockMembers = 3000;
constexpr int64_t kBlockId = 881011;

// Copies text into a zero-filled field, leaving its last byte zero.
void SetText(char* to, size_t room, const char* text) { std::memcpy(to, text, std::min(std::strlen(text), room - 1)); }

// Records of stocks with codes from first, prices and volumes spread by a
// fixed generator.
std::vector<QuoteRecord> MakeRecords(int count, int first) {
  std::vector<QuoteRecord> records(static_cast<size_t>(count));
  uint32_t seed = 7;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    QuoteRecord& r = records[static_cast<size_t>(i)];
    std::memset(&r, 0, sizeof r);
    char text[32];
    std::snprintf(text, sizeof text, "%06d", first + i);
    std::memcpy(r.key.code, text, 6);
    std::snprintf(text, sizeof text, "成员股%d", i);
    SetText(r.key.name, sizeof r.key.name, text);
    r.key.decimals = 2;
    r.key.market = 2;
    r.key.kind = 2;
    r.previousClose = 10.0f;
    r.lastPrice = 9.0f + static_cast<float>(seed % 200) / 100.0f;
    r.changePercent = static_cast<int32_t>((r.lastPrice - r.previousClose) * 1000.0f);
    r.change = r.lastPrice - r.previousClose;
    r.totalVolume = (seed >> 8) % 5000000;
    r.amount = r.totalVolume * 10;
  }
  return records;
}

struct Scene {
  TempUserFolders folders{"tacticalbench"};
  TestDesktop desk;
  CWinApp app;
  CWnd main;
  QuoteEngine* engine = nullptr;
  std::unique_ptr<CTacticalWnd> board;
  std::vector<QuoteRecord> members = MakeRecords(kMembers, 1);
  std::vector<QuoteRecord> own = MakeRecords(kOrdered, 600000);
  // The decoded members area the copy reads.
  SortedQuoteListArea area{};
  PendingRequest entry{};
  std::unique_ptr<CTacticalWnd> bare;  // never created: its copy posts nothing
  bool ok = false;

  Scene() { ok = SetUp(); }
  bool SetUp() {
    InitAppFolders();
    engine = CreateQuoteEngine();
    if (!engine) return Fail("no engine");
    for (int i = 0; i < kOwnStocks; ++i) {
      char code[8];
      std::snprintf(code, sizeof code, "%06d", 600000 + i);
      if (AddOwnStock(engine, code, 1) < 0) return Fail("an own stock could not be added");
    }
    std::string codes;
    for (int i = 1; i <= kBlockMembers; ++i) {
      char code[8];
      std::snprintf(code, sizeof code, "%06d", i);
      codes += std::string(i > 1 ? "," : "") + code;
    }
    const std::string config = "{\"result\":\"true\",\"boardset\":{\"timestamp\":\"1\",\"board\":[{\"id\":\"" +
                               std::to_string(kBlockId) +
                               "\",\"desc\":\"b\",\"name\":\"b\",\"codeRules\":[{\"market\":\"2\",\"type\":\"list\","
                               "\"value\":\"" + codes + "\"}]}]}}";
    if (!WriteDataFile("res\\boardconfig.json", config.data(), static_cast<int>(config.size())))
      return Fail("the board configuration could not be written");
    LoadBoardConfig();
    if (!FindBoard(kBlockId)) return Fail("the board configuration was not loaded");

    main.CreateEx(0, nullptr, u"bench", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 1920, 1080), nullptr, 0);
    app.m_pMainWnd = &main;
    board = std::make_unique<CTacticalWnd>();
    board->SetEngine(engine);
    if (!board->CreatePage(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 1920, 1080), &main, 3))
      return Fail("the board was not created");
    desk.RunUntilIdle();
    TacticalWndProbe::FillMembers(board.get(), members);
    desk.RunUntilIdle();

    // 10,280 alerts of stocks that are neither own stocks nor members.
    std::vector<AlertRecord> alerts(static_cast<size_t>(kAlertRecordRoom));
    for (int i = 0; i < kAlertRecordRoom; ++i) {
      AlertRecord& a = alerts[static_cast<size_t>(i)];
      std::memset(&a, 0, sizeof a);
      char text[32];
      std::snprintf(text, sizeof text, "%06d", 300000 + i);
      std::memcpy(a.stock.code, text, 6);
      SetText(a.stock.name, sizeof a.stock.name, "异动股");
      a.stock.market = 2;
      a.kind = static_cast<uint8_t>(1 + i % 20);
      a.time = 93000 + i % 3000;
      std::memcpy(a.values, "1.23%", 5);
    }
    TacticalWndProbe::ChooseBlock(board.get(), kBlockId);
    board->ShowAlerts(std::move(alerts));
    desk.RunUntilIdle();

    area.list.records = NewQuoteRecords(kMembers);
    if (!area.list.records) return Fail("out of memory");
    std::memcpy(area.list.records, members.data(), members.size() * sizeof(QuoteRecord));
    area.list.capacity = kMembers;
    area.recordCount = static_cast<uint16_t>(kMembers);
    area.recordsHeld = kMembers;
    entry.active = 1;
    entry.type = 40;
    entry.sequence = 77;
    entry.area = &area;
    bare = std::make_unique<CTacticalWnd>();
    TacticalWndProbe::ExpectMembers(bare.get(), entry.sequence);
    // What the cases time really happens.
    TacticalWndProbe::Reply(bare.get(), &entry);
    if (TacticalWndProbe::TakeMembers(bare.get()) != kMembers) return Fail("the reply was not copied");
    if (TacticalWndProbe::MembersGrid(board.get())->GetRowCount() != kMembers + 1)
      return Fail("the members were not filled");
    if (!board->AlertKeys(805).empty() || !board->AlertKeys(806).empty()) return Fail("an alert passed a filter");
    if (CTacticalWnd::OwnStockOrder(own, 6, 1).size() != own.size()) return Fail("the own stocks were not ordered");
    return true;
  }
  static bool Fail(const char* why) {
    std::fprintf(stderr, "tactical board bench: %s\n", why);
    return false;
  }
  ~Scene() {
    bare.reset();
    board.reset();
    if (main.m_hWnd) main.DestroyWindow();
    app.m_pMainWnd = nullptr;
    FreeQuoteRecords(area.list.records);
    FreeQuoteEngine(engine);
    FreeBoardConfig();
  }
};

Scene* g_scene = nullptr;

void BM_Copy(benchmark::State& state) {
  Scene& s = *g_scene;
  for (auto _ : state) TacticalWndProbe::Reply(s.bare.get(), &s.entry);
}

void BM_Refill(benchmark::State& state) {
  Scene& s = *g_scene;
  CGridCtrl* grid = TacticalWndProbe::MembersGrid(s.board.get());
  for (auto _ : state) {
    TacticalWndProbe::FillMembers(s.board.get(), s.members);
    s.desk.RunUntilIdle();  // the posted scroll range
    grid->UpdateWindow();
  }
}

void BM_Order(benchmark::State& state) {
  Scene& s = *g_scene;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CTacticalWnd::OwnStockOrder(s.own, 6, -1));
    benchmark::DoNotOptimize(CTacticalWnd::OwnStockOrder(s.own, 6, 1));
  }
}

void BM_Alerts(benchmark::State& state) {
  Scene& s = *g_scene;
  for (auto _ : state) TacticalWndProbe::FilterAlerts(s.board.get());
}

void BM_Repaint(benchmark::State& state) {
  Scene& s = *g_scene;
  CGridCtrl* grid = TacticalWndProbe::MembersGrid(s.board.get());
  for (auto _ : state) {
    grid->InvalidateRect(nullptr, FALSE);
    grid->UpdateWindow();
  }
}

}  // namespace

int main(int argc, char** argv) {
  Scene scene;
  if (!scene.ok) return 1;
  g_scene = &scene;
  benchmark::RegisterBenchmark("repaint", BM_Repaint)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("copy", BM_Copy)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("refill", BM_Refill)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("order", BM_Order)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("alerts", BM_Alerts)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  TimesReporter collect;
  benchmark::RunSpecifiedBenchmarks(&collect);
  const double repaint = collect.time["repaint"];
  std::printf("members grid repaint: %.3f ms\n", repaint);
  for (const char* name : {"copy", "refill", "order", "alerts"}) {
    const double t = collect.time[name];
    std::printf("  %-7s %.3f ms  (%.1fx repaint)\n", name, t, repaint > 0 ? t / repaint : 0);
  }
  std::printf("goal: members refill < 30 ms (copy %.3f + refill %.3f ms)\n", collect.time["copy"],
              collect.time["refill"]);
  std::printf("goal: own-stock order < 10 ms\n");
  std::printf("goal: both alert filters < 5 ms\n");
  const double refill = collect.time["copy"] + collect.time["refill"];
  const double order = collect.time["order"], alerts = collect.time["alerts"];
  PrintGoalRow("tactical board members refill (copy and refill)", Figure("%.3f ms", refill), "< 30 ms",
               collect.time["refill"] > 0 && refill < 30);
  PrintGoalRow("tactical board own-stock order", Figure("%.3f ms", order), "< 10 ms", order > 0 && order < 10);
  PrintGoalRow("tactical board both alert filters", Figure("%.3f ms", alerts), "< 5 ms", alerts > 0 && alerts < 5);
  g_scene = nullptr;
  return 0;
}

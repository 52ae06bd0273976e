// The stock page shown against simbroker through the real engine: the
// requests of a stock and of an index, in order, with their arguments; the
// replies reaching every panel; the layout of both kinds; snapshots.
#include "stockpage/tests/quote_details_support.h"

#include "controls/tests/drawn_text_faults.h"
#include "platform/gdi/drawn_text_log.h"

#include "charts/kline_chart.h"
#include "charts/index_dialogs.h"
#include "charts/kline_painter.h"
#include "marketdata/kline_indicators.h"
#include "controls/control_messages.h"
#include "monitor/sms_market_view.h"
#include "stockpage/cycle_res_view.h"
#include "stockpage/f10_view.h"
#include "foundation/board_config.h"
#include "foundation/string_helpers.h"
#include "platform/kernel/kernel_files.h"
#include "tools/simbroker/bar_reply_builders.h"
#include "tools/simbroker/block_boards.h"
#include "tools/simbroker/minute_tick_replies.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <thread>

namespace quote_details_served_test {

using namespace page_test;

namespace {

struct Expected {
  int kind;       // packet kind
  int type;       // request type (news marks: 2 or 3)
  int parameter;  // 1: keeps pushing
};

void ExpectRequests(const std::vector<simbroker::JournalEntry>& got, const std::vector<Expected>& want) {
  ASSERT_GE(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].kind, want[i].kind) << "request " << i;
    EXPECT_EQ(got[i].type, want[i].type) << "request " << i;
    EXPECT_EQ(got[i].parameter, want[i].parameter) << "request " << i << " type " << got[i].type;
  }
}

// Pixels of the rectangle within 0x30 of the colour (0xRRGGBB) in every
// channel.
int CountNear(const QImage& image, uint32_t rgb, const CRect& r) {
  int n = 0;
  for (int y = std::max(0, static_cast<int>(r.top)); y < std::min(image.height(), static_cast<int>(r.bottom)); ++y)
    for (int x = std::max(0, static_cast<int>(r.left)); x < std::min(image.width(), static_cast<int>(r.right)); ++x) {
      const uint32_t p = board_test::PixelRgb(image, x, y);
      bool near = true;
      for (int shift : {0, 8, 16})
        near = near && std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF)) <= 0x30;
      n += near ? 1 : 0;
    }
  return n;
}

CRect RectIn(CWnd& parent, CWnd* child) {
  CRect r;
  child->GetWindowRect(&r);
  parent.ScreenToClient(&r);
  return r;
}

}  // namespace

using QuoteDetailsServed = PageFixture;

TEST_F(QuoteDetailsServed, AStockAsksTheTableInOrderAndEveryPanelShowsItsReply) {
  const size_t mark = server->Journal().size();
  page->ShowStock(Key("600000", "浦发银行", 1, 2), 0);
  ASSERT_TRUE(Served());
  ASSERT_TRUE(server->WaitForRequest([](const simbroker::JournalEntry& e) { return e.kind == 0x33 && e.type == 3; },
                                     engine_test::kLoopbackWaitMs));
  const auto got = RequestsSince(mark);
  // The size handler's tick renewal (the page is visible; the cancel that
  // follows drops it), then minute data, minute mines, fields, F10 catalog (no push), ticks, index
  // field table, alerts, price statistics; then the K-line batch: bars,
  // supplements A and B, ex-rights (no push); the K-line mines last.
  ExpectRequests(got, {{2, 38, 1}, {2, 48, 1}, {0x33, 2, 1}, {2, 33, 1}, {2, 70, 0}, {2, 38, 1}, {2, 43, 1}, {2, 62, 1},
                       {2, 60, 1}, {2, 68, 1}, {2, 91, 1}, {2, 92, 1}, {2, 55, 0}, {0x33, 3, 1}});
  EXPECT_EQ(got[1].parsed.code.substr(0, 6), "600000");
  // The bars: no store yet, so the newest 512.
  ASSERT_GE(got[9].parsed.numbers.size(), 3u);
  EXPECT_EQ(got[9].parsed.numbers[0], 33);
  EXPECT_EQ(got[9].parsed.numbers[1], 0);
  EXPECT_EQ(got[9].parsed.numbers[2], 512);
  for (const auto& e : got) EXPECT_NE(e.type, 42) << "no index lists for a stock";

  // Every receiver has its data.
  {
    std::lock_guard<CriticalSection> hold(page->PageLock());
    EXPECT_GT(page->KLineCopy()->barCount, 0);
    EXPECT_STREQ(page->KLineCopy()->key.code, "600000");
  }
  // The day store received the bars.
  uint32_t oldest = 0, newest = 0;
  EXPECT_GT(StoredDayBarSpan(history, "600000", 1, &oldest, &newest), 0);
  EXPECT_TRUE(page->MinuteChart().IsWindowVisible());
  EXPECT_FALSE(page->KLineChart().IsWindowVisible());
  EXPECT_TRUE(page->SmallTickList().IsWindowVisible());
  Advance(120);
  SaveSnapshot("quote_details_600000_minute");
  page->SendMessage(WM_TABLEBAR_SELECT, reinterpret_cast<WPARAM>(&page->MainBar()), 0);
  desk->RunUntilIdle();
  EXPECT_TRUE(page->KLineChart().IsWindowVisible());
  EXPECT_TRUE(page->PeriodBar().IsWindowVisible());
  SaveSnapshot("quote_details_600000_kline");
}

TEST_F(QuoteDetailsServed, AnIndexAsksBothListsAndNoPriceStatistics) {
  const size_t mark = server->Journal().size();
  page->ShowStock(Key("1A0001", "上证指数", 1, 1), 0);
  ASSERT_TRUE(Served());
  const auto got = RequestsSince(mark);
  ExpectRequests(got, {{2, 38, 1}, {2, 48, 1}, {0x33, 2, 1}, {2, 33, 1}, {2, 70, 0}, {2, 38, 1}, {2, 43, 1}, {2, 62, 1},
                       {2, 42, 1}, {2, 42, 1}, {2, 68, 1}});
  for (const auto& e : got) EXPECT_NE(e.type, 60) << "no price statistics for an index";
  // Index layout: the summary on top, the board below it.
  CRect summary = RectIn(*page, &page->Summary());
  CRect board = RectIn(*page, &page->Board());
  EXPECT_EQ(summary, CRect(kWidth - 202, 0, kWidth, 184));
  EXPECT_EQ(board, CRect(kWidth - 202, 184, kWidth, 384));
  Advance(120);
  SaveSnapshot("quote_details_1A0001");
}

// Related quotes: the board configuration the demo serves names the stock's
// blocks (its industry first), the server quotes them, and the members of the
// first, then of a picked one, are asked by the block's 64-bit list id.
TEST_F(QuoteDetailsServed, RelatedQuotesShowTheStocksBlocksAndTheirMembers) {
  simbroker::BlockSet blocks;
  std::string error;
  ASSERT_TRUE(simbroker::LoadBlockSet(simbroker::DefaultBlockSetPath(), &blocks, &error)) << error;
  const std::string config = simhttp::BuildBoardConfig("0", simhttp::SimHttpScenario(), simbroker::BlockBoards(blocks));
  ASSERT_TRUE(WriteDataFile("res\\boardconfig.json", config.data(), static_cast<int>(config.size())));
  LoadBoardConfig();
  page->ShowStock(Key("600000", "浦发银行", 1, 2), 0);
  ASSERT_TRUE(Served());
  page->ShowInfoArea(true);
  const size_t mark = server->Journal().size();
  page->SelectInfoTab(1);
  CGridCtrl* blocksGrid = page->BlockList2().GetGrid();
  CGridCtrl* membersGrid = page->BlockList1().GetGrid();
  auto cell = [](CGridCtrl* grid, int row, int column) {
    WCHAR text[64] = {};
    grid->GetCellText(text, row, column);
    return WideToUtf8(text);
  };
  auto names = [&](CGridCtrl* grid) {
    std::string out;
    // Data rows (the header is not one); names may be indented.
    for (int row = 0; row + 1 < grid->GetRowCount(); ++row) {
      const std::string name = cell(grid, row, 0);
      out += name.substr(name.find_first_not_of(' ') == std::string::npos ? 0 : name.find_first_not_of(' ')) + " ";
    }
    return out;
  };
  ASSERT_TRUE(RunUntil([&] { return blocksGrid->GetRowCount() == 5 && membersGrid->GetRowCount() > 1; }));
  EXPECT_EQ(names(blocksGrid), "银行 上海 高股息 破净股 ");
  EXPECT_NE(names(membersGrid).find("招商银行"), std::string::npos) << names(membersGrid);
  auto listIds = [&](size_t from) {
    std::vector<int64_t> ids;
    for (const auto& e : RequestsSince(from))
      if (e.type == 40 && e.parsed.numbers.size() >= 2)
        ids.push_back(e.parsed.numbers[0] << 32 | (e.parsed.numbers[1] & 0xFFFFFFFF));  // high, low
    return ids;
  };
  EXPECT_EQ(listIds(mark), std::vector<int64_t>{1011000001});
  SaveSnapshot("quote_details_600000_related");

  // A pick of 高股息 asks its members.
  const size_t picked = server->Journal().size();
  page->SendMessage(WM_BLOCK_LIST_PICK, 0, 2);
  ASSERT_TRUE(desk->RunUntil([&] { return !listIds(picked).empty(); }, engine_test::kLoopbackWaitMs));
  EXPECT_EQ(listIds(picked), std::vector<int64_t>{1016000032});
  // 平安银行 is a bank, not a high-dividend stock.
  ASSERT_TRUE(RunUntil([&] { return names(membersGrid).find("平安银行") == std::string::npos &&
                                    names(membersGrid).find("浦发银行") != std::string::npos; }));
  FreeBoardConfig();
}

// The alert list is the monitoring boards' short-term alert list fed by the
// page's alert request: the market's newest alert shows in its last row with
// the stock's name and the kind's text; a double click on it shows that
// stock and keeps the alert request, its handle and the rows; a stock shown
// without keeping them asks again.
// The cycle tab shows the cycle-resonance view, which asks its own charts
// and fills them; the F10 catalogue and an item reach the native F10 view,
// copied on the connection's thread and applied on the page's.
TEST_F(QuoteDetailsServed, TheCycleAndF10PanelsAreTheRealViews) {
  page->ShowStock(Key("600000", "浦发银行", 1, 2), 0);
  ASSERT_TRUE(Served());
  auto* f10 = dynamic_cast<CF10View*>(page->F10View());
  ASSERT_NE(f10, nullptr) << "the F10 view, not a stand-in";
  const std::vector<std::u16string> titles = {u"最新提示", u"公司概况", u"财务分析", u"股东研究",
                                              u"股本结构", u"分红融资", u"公司大事", u"行业分析"};
  ASSERT_TRUE(desk->RunUntil([&] { return f10->Titles() == titles; }, engine_test::kLoopbackWaitMs));
  const size_t itemMark = server->Journal().size();
  page->SendMessage(WM_F10_ITEM_REQUEST, 1, 0);
  ASSERT_TRUE(server->WaitForRequest([](const simbroker::JournalEntry& e) { return e.type == 71; }, 10000));
  ASSERT_TRUE(desk->RunUntil(
      [&] {
        return f10->Text().GetWindowText().find(u"【公司概况】") == 0;
      },
      engine_test::kLoopbackWaitMs));
  EXPECT_GT(server->Journal().size(), itemMark);

  const size_t mark = server->Journal().size();
  page->SelectMainTab(5);
  desk->RunUntilIdle();
  auto* cycle = dynamic_cast<CCycleResView*>(page->CycleView());
  ASSERT_NE(cycle, nullptr) << "the cycle-resonance view, not a stand-in";
  EXPECT_TRUE(cycle->IsWindowVisible());
  ASSERT_TRUE(desk->RunUntil(
      [&] {
        for (int cell = 0; cell < 9; ++cell)
          if (!cycle->CellHasData(cell)) return false;
        return true;
      },
      engine_test::kLoopbackWaitMs))
      << "every chart of the view filled";
  int minute = 0, bars = 0;
  for (const auto& e : RequestsSince(mark)) {
    minute += e.type == 48 && e.parsed.code == "600000";
    bars += (e.type == 91 || e.type == 92 || e.type == 49) && e.parsed.code == "600000";
  }
  EXPECT_GE(minute, 1);
  EXPECT_GE(bars, 8);
  SaveSnapshot("quote_details_600000_cycle");
}

// 大盘分析 opened from a stock's page sets the index while the page is
// hidden, and the main bar changes between the stock's six tabs and the
// index's four: the tab carried is the same tab of the other bar where both
// have it (a stock's 分时成交 and 周期共振 are the index's third and fourth),
// highlighted and showing the index. From an index to a stock the item is
// kept as it is (the index's 周期共振, item 3, is the stock's 深度F9).
TEST_F(QuoteDetailsServed, TheTabCarriedBetweenAStockAndAnIndexShowsTheNewOne) {
  const StockKey stock = Key("600036", "招商银行", 1, 2), index = Key("1A0001", "上证指数", 1, 1);
  struct Case {
    const char* name;
    StockKey from, to;
    int item;     // chosen on the first
    int carried;  // the main bar's item on the second
    bool ticks, cycle, f10Browser;
  } const cases[] = {
      {"a stock's 分时成交 to an index", stock, index, 4, 2, true, false, false},
      {"a stock's 周期共振 to an index", stock, index, 5, 3, false, true, false},
      {"an index's 周期共振 to a stock", index, stock, 3, 3, false, false, true},
  };
  auto shown = [](CWnd* w) { return w && w->m_hWnd && w->IsWindowVisible(); };
  auto cycle = dynamic_cast<CCycleResView*>(page->CycleView());
  ASSERT_NE(cycle, nullptr);
  auto cycleFilled = [&] {
    return desk->RunUntil(
        [&] {
          for (int cell = 0; cell < CCycleResView::kCells; ++cell)
            if (!cycle->CellHasData(cell)) return false;
          return true;
        },
        engine_test::kLoopbackWaitMs);
  };
  const WPARAM mainBar = reinterpret_cast<WPARAM>(&page->MainBar());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page->ShowStock(c.from, 0);
    ASSERT_TRUE(Served());
    page->SendMessage(WM_TABLEBAR_SELECT, mainBar, c.item);
    desk->RunUntilIdle();
    // The first one's charts served: what the server sees from here on was
    // asked for the second.
    if (shown(cycle)) {
      ASSERT_TRUE(cycleFilled());
    }
    DrawnTextLog log;
    const size_t mark = server->Journal().size();
    page->ShowWindow(SW_HIDE);
    page->ShowStock(c.to, 0);
    page->ShowWindow(SW_SHOW);
    desk->RunUntilIdle();
    // The tab and what it shows, before any wait for the second one's data:
    // a tab not carried fails here at once (the cycle view, cleared for the
    // new stock, would otherwise be waited on for the whole bound).
    ASSERT_EQ(page->MainBar().GetCount(), c.to.kind == 1 ? 4 : 6);
    ASSERT_EQ(page->MainBar().GetCurSel(), c.carried);
    ASSERT_EQ(shown(&page->FullTickList()), c.ticks);
    ASSERT_EQ(shown(cycle), c.cycle);
    ASSERT_EQ(helpers[0]->shows, c.f10Browser ? SW_SHOW : SW_HIDE);
    if (c.ticks) {
      // The index's trades (the market moved on) fill the list's rows under
      // its header.
      Advance(5);
      CDetailView& list = page->FullTickList();
      ASSERT_TRUE(desk->RunUntil(
          [&] {
            list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            for (const DrawnText& t : log.InWindow(list.m_hWnd))
              if (t.rect.top >= CDetailView::kHeaderHeight) return true;
            return false;
          },
          engine_test::kLoopbackWaitMs));
    }
    if (!c.cycle) continue;
    // The view asked its eight bar charts of the index and filled every
    // chart; its minute chart names the index, nothing in it the stock.
    ASSERT_TRUE(cycleFilled());
    std::vector<int> periods;
    for (const auto& e : RequestsSince(mark)) {
      if (e.type != 49) continue;
      EXPECT_EQ(e.parsed.code.substr(0, 6), "1A0001");
      if (!e.parsed.numbers.empty()) periods.push_back(static_cast<int>(e.parsed.numbers[0]));
    }
    std::sort(periods.begin(), periods.end());
    EXPECT_EQ(periods, (std::vector<int>{33, 34, 35, 36, 37, 38, 39, 40}));
    host.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    desk->RunUntilIdle();
    std::u16string texts;
    for (int cell = 0; cell < CCycleResView::kCells; ++cell)
      for (const DrawnText& t : log.InWindow(cycle->Cell(cell).m_hWnd)) texts += t.text + u" ";
    EXPECT_NE(texts.find(u"上证指数(1A0001)"), std::u16string::npos) << WideToUtf8(texts);
    EXPECT_EQ(texts.find(u"600036"), std::u16string::npos) << WideToUtf8(texts);
  }
}

TEST_F(QuoteDetailsServed, TheAlertListShowsTheMarketsAlertsAndAPickKeepsThem) {
  // Another stock's "大笔买入", the newest alert when the page asks.
  ASSERT_TRUE(server->InjectAlert("600036", 1, 3, 101500, "+1.23%"));
  const size_t mark = server->Journal().size();
  page->ShowStock(Key("600000", "浦发银行", 1, 2), 0);
  ASSERT_TRUE(Served());
  page->DetailBar().SetCurSel(2);
  page->SelectDetailTab(2);
  desk->RunUntilIdle();
  CWnd* list = page->AlertList();
  ASSERT_NE(list, nullptr);
  ASSERT_NE(dynamic_cast<CSmsMarketView*>(list), nullptr) << "the monitoring boards' list, not a stand-in";
  EXPECT_TRUE(list->IsWindowVisible());
  CRect client;
  list->GetClientRect(&client);
  const int rows = (client.Height() - 26) / 20;
  ASSERT_GT(rows, 0);
  // The request asked for the rows the list shows.
  const auto asked = RequestsSince(mark);
  const auto request = std::find_if(asked.begin(), asked.end(), [](const auto& e) { return e.type == 62; });
  ASSERT_NE(request, asked.end());
  ASSERT_FALSE(request->parsed.numbers.empty());
  EXPECT_EQ(request->parsed.numbers[0], rows);
  EXPECT_EQ(request->parsed.text, std::string("\x01\x02"));
  const int alertSequence = request->sequence;

  const auto alerts = simbroker::TapeAlerts(server->Data());
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts.back().stock.code, "600036");
  const int row = std::min(static_cast<int>(alerts.size()), rows) - 1;
  // The list's columns at its width (the narrow layout of the 202-pixel column).
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font14 = CreateUiFont(GetUiFontFace(), 14), font12 = CreateUiFont(GetUiFontFace(), 12);
  const CSmsMarketView::Columns columns = CSmsMarketView::LayOutColumns(dc, client.Width(), font14, font12);
  DeleteObject(font14);
  DeleteObject(font12);
  DeleteDC(dc);
  const CRect name(columns.name[0], 26 + 20 * row, columns.name[1], 46 + 20 * row);
  const CRect kind(columns.kind[0], 26 + 20 * row, columns.kind[1], 46 + 20 * row);
  const auto rowShown = [&] {
    const QImage shot = desk->Snapshot(list->m_hWnd);
    return CountNear(shot, 0x55D1FF, name) > 10 && CountNear(shot, 0xD90101, kind) > 10;
  };
  ASSERT_TRUE(desk->RunUntil(rowShown, engine_test::kLoopbackWaitMs)) << "the newest alert in row " << row;
  const int handle = page->GetHandles().alerts;
  EXPECT_NE(handle, 0);
  SaveSnapshot("quote_details_600000_alerts");

  // A double click on that row shows 招商银行 and keeps the alerts.
  const size_t pickMark = server->Journal().size();
  desk->DoubleClick(list->m_hWnd, columns.name[0] + 10, 36 + 20 * row);
  ASSERT_TRUE(RunUntil([&] {
    return std::string(page->KLineCopy()->key.code) == "600036" && page->KLineCopy()->barCount > 0;
  }));
  EXPECT_EQ(std::string(page->GetStockKey().code), "600036");
  EXPECT_EQ(page->GetHandles().alerts, handle);
  for (const auto& e : RequestsSince(pickMark, true)) {
    EXPECT_NE(e.type, 62) << "no second alert request";
    if (e.type == 17 && !e.parsed.numbers.empty()) {
      EXPECT_NE(e.parsed.numbers[0], alertSequence) << "alerts cancelled";
    }
  }
  // The new stock opens on the tick list; the alert tab still has the rows.
  EXPECT_FALSE(list->IsWindowVisible());
  page->DetailBar().SetCurSel(2);
  page->SelectDetailTab(2);
  desk->RunUntilIdle();
  EXPECT_TRUE(rowShown()) << "the rows stay";

  // Showing a stock without keeping them clears the list and asks again.
  const size_t againMark = server->Journal().size();
  page->ShowStock(Key("600000", "浦发银行", 1, 2), 0);
  ASSERT_TRUE(desk->RunUntil(
      [&] {
        const auto since = RequestsSince(againMark);
        return std::any_of(since.begin(), since.end(), [](const auto& e) { return e.type == 62; });
      },
      engine_test::kLoopbackWaitMs));
  bool cancelled = false;
  for (const auto& e : RequestsSince(againMark, true))
    cancelled = cancelled || (e.type == 17 && !e.parsed.numbers.empty() && e.parsed.numbers[0] == alertSequence);
  EXPECT_TRUE(cancelled) << "the old alert request cancelled";
  EXPECT_NE(page->GetHandles().alerts, handle);
}

// Older day bars: nothing stored yet asks nothing (-1); then one request
// of the count before the oldest stored bar, without push (0); a second call
// while it waits asks nothing more (1); the server's range flag ends them
// (2) and the copy holds the older bars before the newer ones.
TEST_F(QuoteDetailsServed, OlderDayBarsAskOnceWhileWaitingAndStopAtTheRangeFlag) {
  server->HoldReplies({68});
  page->ShowStock(Key("600036", "招商银行", 1, 2), 0);
  ASSERT_TRUE(desk->RunUntil([&] { return server->HeldReplies() == 1; }, engine_test::kLoopbackWaitMs));
  EXPECT_EQ(page->RequestOlderDayBars(512), -1) << "no day bars stored yet";
  server->ReleaseReplies();
  ASSERT_TRUE(RunUntil([&] {
    return std::string(page->KLineCopy()->key.code) == "600036" && page->KLineCopy()->barCount == 512;
  }));
  uint32_t oldest = 0, newest = 0;
  ASSERT_EQ(StoredDayBarSpan(history, "600036", 1, &oldest, &newest), 512);

  server->HoldReplies({68});
  const size_t mark = server->Journal().size();
  EXPECT_EQ(page->RequestOlderDayBars(512), 0);
  ASSERT_TRUE(desk->RunUntil([&] { return server->HeldReplies() == 1; }, engine_test::kLoopbackWaitMs));
  EXPECT_EQ(page->RequestOlderDayBars(512), 1) << "the first request still waits";
  const auto bars = [&](size_t from) {
    std::vector<simbroker::JournalEntry> out;
    for (const auto& e : RequestsSince(from))
      if (e.type == 68) out.push_back(e);
    return out;
  };
  const auto asked = bars(mark);
  ASSERT_EQ(asked.size(), 1u) << "one request for both calls";
  EXPECT_EQ(asked[0].type, 68);
  EXPECT_EQ(asked[0].parameter, 0) << "no push";
  ASSERT_GE(asked[0].parsed.numbers.size(), 3u);
  EXPECT_EQ(asked[0].parsed.numbers[0], 33);
  EXPECT_EQ(static_cast<uint32_t>(asked[0].parsed.numbers[1]), oldest);
  EXPECT_EQ(asked[0].parsed.numbers[2], 512);

  // simbroker holds fewer than 512 older bars: the reply has the range flag.
  simbroker::SimStock stock;
  ASSERT_TRUE(server->Data().Find("600036", 1, &stock));
  const std::vector<simbroker::WireBar> served = simbroker::ServedBars(stock, server->Data().TradeDate(), 33);
  ASSERT_GT(served.size(), 512u);
  ASSERT_LT(served.size(), 1024u);
  server->ReleaseReplies();
  ASSERT_TRUE(RunUntil([&] { return page->GetHandles().olderBars == 0; }));
  EXPECT_EQ(page->RequestOlderDayBars(512), 2) << "no older bars remain";
  EXPECT_EQ(bars(mark).size(), 1u) << "nothing asked once none remain";
  EXPECT_EQ(StoredDayBarSpan(history, "600036", 1, &oldest, &newest), static_cast<int>(served.size()));
  EXPECT_EQ(oldest, served.front().time);
  {
    std::lock_guard<CriticalSection> hold(page->PageLock());
    const KLineArea* copy = page->KLineCopy();
    ASSERT_EQ(copy->barCount, static_cast<int>(served.size()));
    EXPECT_EQ(copy->bars[copy->first].time, served.front().time) << "the oldest bar first";
    EXPECT_EQ(copy->bars[copy->first + copy->barCount - 1].time, served.back().time);
  }
  // A weekly chart asks no older day bars.
  page->SendMessage(WM_COMMAND, 7239, 0);
  EXPECT_EQ(page->RequestOlderDayBars(512), -1) << "a weekly chart";
  EXPECT_TRUE(server->WaitForRequest(
      [](const simbroker::JournalEntry& e) {
        return e.type == 68 && !e.parsed.numbers.empty() && e.parsed.numbers[0] == 39;
      },
      engine_test::kLoopbackWaitMs))
      << "the weekly bars asked";
}

// Paces a pushing thread by the UI thread's progress: the UI thread counts
// its steps without waiting; the pusher runs one push round for every step
// it has not answered yet, and ends when stopped.
namespace {
class StepPacer {
 public:
  void Step() {
    std::lock_guard<std::mutex> hold(lock_);
    ++steps_;
    changed_.notify_all();
  }
  void Stop() {
    std::lock_guard<std::mutex> hold(lock_);
    stopped_ = true;
    changed_.notify_all();
  }
  // Waits until a step after *seen (true, *seen updated) or the stop with
  // every step answered (false): steps counted before the stop still get
  // their round.
  bool WaitForStep(int* seen) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return stopped_ || steps_ > *seen; });
    if (steps_ == *seen) return false;
    *seen = steps_;
    return true;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int steps_ = 0;
  bool stopped_ = false;
};
}  // namespace

// Pushes for every request arrive while the UI thread switches stocks, tabs,
// periods and ex-rights modes, moves the K-line cursor and cancels: no
// deadlock, and the last stock's data is shown at the end. Each of the UI
// thread's steps lets the server run a push round that the engine delivers
// while the UI thread goes on with the next step.
TEST_F(QuoteDetailsServed, PushesWhileTheUserWorksThePage) {
  StepPacer pacer;
  std::atomic<int> rounds{0};
  std::thread pusher([&] {
    int seen = 0;
    while (pacer.WaitForStep(&seen)) {
      server->Tick();
      ++rounds;
    }
  });
  struct Join {
    StepPacer& pacer;
    std::thread& thread;
    ~Join() {
      pacer.Stop();
      if (thread.joinable()) thread.join();
    }
  } join{pacer, pusher};
  const StockKey keys[] = {Key("600000", "浦发银行", 1, 2), Key("1A0001", "上证指数", 1, 1),
                           Key("600036", "招商银行", 1, 2)};
  for (int round = 0; round < 12; ++round) {
    page->ShowStock(keys[round % 3], 0);
    pacer.Step();
    desk->RunUntilIdle();
    page->SelectMainTab(round % 2);
    pacer.Step();
    page->SendMessage(WM_COMMAND, round % 3 == 0 ? 7301 : 7303, 0);
    page->SendMessage(WM_KEYDOWN, VK_LEFT, 0);
    pacer.Step();
    page->SendMessage(WM_COMMAND, 7235, 0);
    desk->RunUntilIdle();
    pacer.Step();
    page->SendMessage(WM_COMMAND, 7233, 0);
    page->SendMessage(WM_COMMAND, 7302, 0);
    pacer.Step();
    if (round % 4 == 3) page->CancelRequests(0);
    desk->RunUntilIdle();
  }
  page->ShowStock(keys[2], 0);
  pacer.Step();
  // The last stock's bars come only after the server has answered the
  // rounds' requests and cancels (some 500, hundreds still unread when the
  // wait begins) between its push rounds: under a sanitizer beside busy
  // processes that takes seconds, not the moment of one reply.
  constexpr DWORD kBacklogWaitMs = 240000;
  ASSERT_TRUE(RunUntil(
      [&] { return std::string(page->KLineCopy()->key.code) == "600036" && page->KLineCopy()->barCount > 0; },
      kBacklogWaitMs));
  pacer.Stop();
  pusher.join();
  EXPECT_GT(rounds.load(), 0);
  desk->RunUntilIdle();
  EXPECT_EQ(std::string(page->GetStockKey().code), "600036");
}

// The K-line keys on the page. ← shows the cursor on the newest bar; ↓ zooms
// out until older bars are needed: once they are merged into the day store
// and read back, the same bars stay where they were (the newest still on
// screen) and the cursor on its bar, then the chart zooms out. The period
// labels stay drawn over every repaint of the title strips.
TEST_F(QuoteDetailsServed, ZoomingOutForOlderBarsKeepsTheBarsInViewAndTheLabelsDrawn) {
  ASSERT_NO_FATAL_FAILURE(ShowKLineOf600036());
  // Label pixels: the bar's texts on its black ground.
  const auto labelPixels = [&] {
    desk->RunUntilIdle();
    const QImage shot = desk->Snapshot(page->PeriodBar().m_hWnd);
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const uint32_t p = board_test::PixelRgb(shot, x, y);
        n += std::max({p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF}) > 0x60;
      }
    return n;
  };
  ASSERT_TRUE(page->PeriodBar().IsWindowVisible());
  const int labels = labelPixels();
  EXPECT_GT(labels, 40) << "不复权▼ 日线▼ drawn";

  KLineChart* chart = page->KLineChart().Chart();
  const auto cursorTime = [&] {
    std::lock_guard<CriticalSection> hold(page->KLineChart().DataLock());
    return chart->bars->bars[chart->firstVisible + chart->cursor].time;
  };
  page->SendMessage(WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(labelPixels(), labels) << "the labels after the first cursor key";
  uint32_t newest = 0;
  {
    std::lock_guard<CriticalSection> hold(page->KLineChart().DataLock());
    ASSERT_TRUE(chart->crossHairShown);
    newest = chart->bars->bars[KLineFirstValid(chart) + KLineBarCount(chart) - 1].time;
  }
  EXPECT_EQ(cursorTime(), newest) << "the cursor on the newest bar";

  server->HoldReplies({68});
  for (int press = 0; press < 8 && page->GetHandles().olderBars == 0; ++press) {
    page->SendMessage(WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(labelPixels(), labels) << "the labels after ↓ " << press;
  }
  ASSERT_NE(page->GetHandles().olderBars, 0) << "a zoom that needs older bars";
  const uint32_t cursorBefore = cursorTime();
  int visibleBefore = 0;
  {
    std::lock_guard<CriticalSection> hold(page->KLineChart().DataLock());
    visibleBefore = GetKLineVisibleCount(chart);
  }
  server->ReleaseReplies();
  ASSERT_TRUE(RunUntil([&] { return page->GetHandles().olderBars == 0 && page->KLineCopy()->barCount > 512; }));
  desk->RunUntilIdle();
  {
    std::lock_guard<CriticalSection> hold(page->KLineChart().DataLock());
    const int last = KLineFirstValid(chart) + KLineBarCount(chart) - 1;
    const int visible = GetKLineVisibleCount(chart);
    EXPECT_GT(visible, visibleBefore) << "zoomed out after the bars came";
    EXPECT_EQ(chart->bars->bars[last].time, newest);
    EXPECT_LE(chart->firstVisible, last);
    EXPECT_GT(chart->firstVisible + visible, last) << "the newest bar still on screen";
    ASSERT_GE(chart->cursor, 0);
    EXPECT_LT(chart->cursor, visible);
  }
  EXPECT_EQ(cursorTime(), cursorBefore) << "the cursor stays on its bar";
  EXPECT_EQ(labelPixels(), labels) << "the labels after the older bars";
  // The tip shows the cursor bar's eight-digit date whole.
  CRect tip;
  page->KLineChart().TipView().GetWindowRect(&tip);
  EXPECT_TRUE(page->KLineChart().TipView().IsWindowVisible());
  {
    std::lock_guard<CriticalSection> hold(page->KLineChart().DataLock());
    EXPECT_EQ(tip.Width(), MeasureKLineDataTipWidth(chart, page->KLineChart().TipView().GetMemoryDC()));
  }
  SaveSnapshot("quote_details_600036_kline_tip");
}

// ↓ on the minute chart, then Enter: the K-line comes with its period labels
// on the screen, and so every time it is shown again after the minute chart
// (the first showing paints what the bar was asked to paint while hidden;
// the later ones must bring it back themselves). The label bar is a child of
// the K-line, which clips its children, where the minute chart had drawn its
// own texts: the screen there is compared with a full repaint of the page.
TEST_F(QuoteDetailsServed, TheKLineShownAgainShowsItsPeriodLabels) {
  page->ShowStock(Key("000002", "万科Ａ", 2, 2), 0);
  ASSERT_TRUE(RunUntil([&] {
    return std::string(page->KLineCopy()->key.code) == "000002" && page->KLineCopy()->barCount > 0;
  }));
  desk->RunUntilIdle();
  ASSERT_TRUE(page->MinuteChart().IsWindowVisible());
  HWND bar = page->PeriodBar().m_hWnd;
  for (int round = 0; round < 3; ++round) {
    page->SendMessage(WM_KEYDOWN, VK_DOWN, 0);
    page->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
    desk->RunUntilIdle();
    ASSERT_TRUE(page->KLineChart().IsWindowVisible()) << "round " << round;
    const QImage shown = desk->Snapshot(bar);
    page->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    desk->RunUntilIdle();
    EXPECT_TRUE(shown == desk->Snapshot(bar)) << "round " << round << ": the minute chart's pixels where the labels go";
    page->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
    desk->RunUntilIdle();
    ASSERT_TRUE(page->MinuteChart().IsWindowVisible()) << "round " << round;
  }
}

}  // namespace quote_details_served_test

namespace quote_details_served_test {

using namespace page_test;

// A four-digit stock's K-line and all-ticks page at the page sizes of
// 1920x1080, 1280x720 and 1024x768 screens: the chart's texts, its title
// strips and the tick list's rows are whole and apart. Pictures of each go
// to the snapshots folder.
TEST_F(QuoteDetailsServed, AFourDigitStockAtEveryScreenSize) {
  page->ShowStock(Key("600519", "贵州茅台", 1, 2), 0);
  ASSERT_TRUE(RunUntil([&] {
    return std::string(page->KLineCopy()->key.code) == "600519" && page->KLineCopy()->barCount > 0;
  }));
  Advance(5);
  const SIZE sizes[] = {{1920, 964}, {1280, 629}, {1024, 652}};
  for (const SIZE size : sizes) {
    SCOPED_TRACE(size.cx);
    {
      // Logged from the resize on, which draws the chart's picture afresh:
      // its axis and dates are seen whether or not a trade comes in while
      // the page repaints.
      DrawnTextLog log;
      for (CWnd* w : {static_cast<CWnd*>(&host), static_cast<CWnd*>(&middle), static_cast<CWnd*>(&quoteView)})
        w->MoveWindow(0, 0, size.cx, size.cy);
      page->MoveWindow(0, 0, size.cx, size.cy);
      page->SelectMainTab(0);
      desk->RunUntilIdle();
      ASSERT_TRUE(page->KLineChart().IsWindowVisible());
      host.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      desk->RunUntilIdle();
      // The chart's own texts among themselves, each title strip's among
      // themselves; a strip's texts and the chart's never overlap. A pane's
      // top axis label ends at the pane's left edge, where the strip above
      // the pane begins, half a line lower than the strip's title: the two
      // touch there by the chart's layout.
      CKLineView& chart = page->KLineChart();
      std::vector<DrawnText> own, strips;
      for (const DrawnText& t : log.InWindow(chart.m_hWnd)) {
        bool inStrip = false;
        for (int i = 0; i < 3; ++i) {
          CWnd& strip = chart.TitleView(i);
          if (!strip.IsWindowVisible()) continue;
          CRect r;
          strip.GetWindowRect(&r);
          chart.ScreenToClient(&r);
          const RECT& x = t.rect;
          inStrip = inStrip || (x.left >= r.left && x.right <= r.right && x.top >= r.top && x.top < r.bottom);
        }
        (inStrip ? strips : own).push_back(t);
      }
      EXPECT_FALSE(own.empty()) << "the chart's axis and dates are in the log";
      for (const std::string& fault : text_faults::Faults(own, false)) ADD_FAILURE() << fault;
      for (int i = 0; i < 3; ++i)
        for (const std::string& fault : text_faults::Faults(log.InWindow(chart.TitleView(i).m_hWnd), false))
          ADD_FAILURE() << fault;
      for (const DrawnText& a : own)
        for (const DrawnText& b : strips)
          EXPECT_FALSE(std::max(a.rect.left, b.rect.left) < std::min(a.rect.right, b.rect.right) &&
                       std::max(a.rect.top, b.rect.top) < std::min(a.rect.bottom, b.rect.bottom))
              << "overlapping: " << text_faults::Describe(a) << " and " << text_faults::Describe(b);
    }
    SaveSnapshot("kline_600519_" + std::to_string(size.cx));
    page->SelectMainTab(4);
    desk->RunUntilIdle();
    ASSERT_TRUE(page->FullTickList().IsWindowVisible());
    {
      DrawnTextLog log;
      host.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      desk->RunUntilIdle();
      std::vector<DrawnText> rows;
      for (const DrawnText& t : log.InWindow(page->FullTickList().m_hWnd))
        if (t.cell.top >= 20) rows.push_back(t);
      EXPECT_FALSE(rows.empty());
      for (const std::string& fault : text_faults::Faults(rows, false)) ADD_FAILURE() << fault;
    }
    SaveSnapshot("ticks_600519_" + std::to_string(size.cx));
  }
}

}  // namespace quote_details_served_test

namespace quote_details_served_test {

using namespace page_test;

// 修改指标参数 on RSI at the page sizes of the three screens, the cursor on
// the newest bar: after 关闭 the chart's three lines are those of the
// periods typed, and the indicator title names those periods with the
// values of the cursor's bar, as the K-line repaints after the dialog.
TEST_F(QuoteDetailsServed, RsiPeriodsChangedShowAtOnceAtEverySize) {
  ASSERT_NO_FATAL_FAILURE(ShowKLineOf600036());
  page->SendMessage(WM_INDEXBAR_SELECT, reinterpret_cast<WPARAM>(&page->KLineBar()), 3);  // RSI
  page->SendMessage(WM_KEYDOWN, VK_LEFT, 0);
  const struct {
    SIZE page;
    int periods[3];
  } cases[] = {{{1920, 964}, {5, 12, 24}}, {{1280, 629}, {7, 14, 28}}, {{1024, 652}, {9, 12, 30}}};
  KLineChart* chart = page->KLineChart().Chart();
  const HWND title = page->KLineChart().TitleView(2).m_hWnd;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page.cx);
    for (CWnd* w : {static_cast<CWnd*>(&host), static_cast<CWnd*>(&middle), static_cast<CWnd*>(&quoteView)})
      w->MoveWindow(0, 0, c.page.cx, c.page.cy);
    page->MoveWindow(0, 0, c.page.cx, c.page.cy);
    desk->RunUntilIdle();
    const auto dialog = [] { return ::FindWindowW(nullptr, u"RSI[指标参数调整]"); };
    desk->Until([&] { return dialog() != nullptr; });
    desk->Then([&] {
      for (int i = 0; i < 3; ++i)
        ::SetWindowTextW(::GetDlgItem(dialog(), index_param_ids::kEdit1 + i),
                         Utf8ToWide(std::to_string(c.periods[i])).c_str());
    });
    desk->Then([&] { desk->Click(::GetDlgItem(dialog(), index_param_ids::kClose), 5, 5); });
    DrawnTextLog log;
    page->SendMessage(WM_COMMAND, kCmdIndexParams, 0);
    desk->RunUntilIdle();
    ASSERT_FALSE(desk->StepsTimedOut());
    ASSERT_EQ(dialog(), nullptr);

    std::unique_ptr<IndicatorWorkspace, void (*)(IndicatorWorkspace*)> fresh(CreateIndicatorWorkspace(),
                                                                              FreeIndicatorWorkspace);
    fresh->rsiN1 = c.periods[0], fresh->rsiN2 = c.periods[1], fresh->rsiN3 = c.periods[2];
    std::vector<std::string> want;
    {
      std::lock_guard<CriticalSection> hold(page->KLineChart().DataLock());
      CalcRsi(fresh.get(), chart->bars);
      const int first = chart->firstVisible;
      const int end = std::min(first + GetKLineVisibleCount(chart), KLineFirstValid(chart) + KLineBarCount(chart));
      ASSERT_LT(first, end);
      int differ = 0;
      for (int i = first; i < end; ++i)
        differ += chart->workspace->rsi1[i] != fresh->rsi1[i] || chart->workspace->rsi2[i] != fresh->rsi2[i] ||
                  chart->workspace->rsi3[i] != fresh->rsi3[i];
      EXPECT_EQ(differ, 0) << "bars of the " << end - first << " shown whose lines are not those of the periods";
      ASSERT_TRUE(chart->crossHairShown);
      const int bar = first + chart->cursor;
      const double* lines[3] = {fresh->rsi1, fresh->rsi2, fresh->rsi3};
      for (int k = 0; k < 3; ++k) {
        char text[64];
        std::snprintf(text, sizeof text, "RSI%d:%.3f", c.periods[k], lines[k][bar]);
        want.push_back(text);
      }
    }
    std::vector<std::string> shown;
    for (const DrawnText& t : log.InWindow(title)) shown.push_back(WideToUtf8(t.text));
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(shown.end() - 3, shown.end()), want) << "the title drawn last";
  }
}

}  // namespace quote_details_served_test

// The stock page as the quote view hosts it, against simbroker's market-data
// server through the view's own engine: a row of the main table opens the
// page on that stock with its data, the page's keys browse the table's list,
// and snapshots of both charts inside the main window.
#include <algorithm>
#include <filesystem>
#include <set>

#include "foundation/draw_helpers.h"
#include "foundation/string_helpers.h"
#include "platform/gdi/drawn_text_log.h"
#include "quotes/quote_grid_view.h"
#include "quotes/tests/quote_view_test_support.h"
#include "stockpage/cycle_res_view.h"
#include "stockpage/quote_details_view.h"

namespace quoteview_test {
namespace {

// The keys as the main view hands them to the quote view.
constexpr LPARAM kF1 = 40112, kF3 = 40114, kF4 = 40115;

// Trading hours of both exchanges, as the sign-in's server list carries them.
const char kV2bin[] =
    "<v2bin><TradingHours><Market id=\"1\" firstopen=\"930\" firstclose=\"1130\" secondopen=\"1300\" "
    "secondclose=\"1500\" thirdopen=\"0\" thirdclose=\"0\" midscale=\"1130\"/><Market id=\"2\" firstopen=\"930\" "
    "firstclose=\"1130\" secondopen=\"1300\" secondclose=\"1500\" thirdopen=\"0\" thirdclose=\"0\" "
    "midscale=\"1130\"/></TradingHours></v2bin>";

class QuoteViewStockPage : public QuoteViewFixture {
 protected:
  // The stored server list the session starts with; null: none.
  virtual const char* StoredV2bin() const { return kV2bin; }

  void SetUp() override {
    QuoteViewFixture::SetUp();
    // The pages' pictures are "res\..." paths of the program folder, and the
    // program's fonts as at start-up.
    previousFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(ORV_BINARY_DIR);
    SetResourceFolder(std::string(ORV_BINARY_DIR) + "/res/");
    LoadFontAliases(std::string(ORV_SOURCE_DIR) + "/res/fonts.conf");
    HDC dc = GetDC(nullptr);
    ChooseUiFontFace(dc);
    ReleaseDC(nullptr, dc);
    WriteUserFiles("<host>127.0.0.1</host><level>0</level>",
                   "<PCQuote>演示站点|http://127.0.0.1:8110/quote|http://127.0.0.2:8110/quote</PCQuote>",
                   StoredV2bin());
    server = StartServer();
    ASSERT_NE(server, nullptr);
    MakeWindows(server->Port(), MakeQuotePagesWithPlaceholderBoards());
    ASSERT_TRUE(ConnectAndWaitForTickers());
    table = static_cast<CQuoteGridView*>(view->PageAt(CQuoteView::kTablePage));
    page = dynamic_cast<CQuoteDetailsView*>(view->PageAt(CQuoteView::kStockPage));
    ASSERT_NE(page, nullptr);
    view->ShowQuoteTableReload(1);
    ASSERT_TRUE(WaitFor([&] { return table->Grid()->GetRowCount() > 4; }));
  }
  void TearDown() override {
    QuoteViewFixture::TearDown();
    std::filesystem::current_path(previousFolder_);
  }

  // The code in the table's data row (grid row + 1).
  std::string CodeOfRow(int row) {
    WString text;
    COLORREF color = 0;
    UINT format = 0;
    if (!table->Grid()->GetCell(row + 1, 2, &text, &color, &format)) return "?";
    std::string code;
    for (char16_t c : text)
      if (c != u' ') code += static_cast<char>(c);
    return code;
  }

  // The page shows this stock's bars and summary.
  bool PageServed(const std::string& code) {
    return WaitFor([&] {
      std::lock_guard<CriticalSection> hold(page->PageLock());
      return page->KLineCopy()->barCount > 0 && code == page->KLineCopy()->key.code &&
             page->Summary().CurrentRows().cells[0][0].value[0] != u'-';
    });
  }

  bool MinuteAskedSince(size_t mark, const std::string& code) {
    const auto journal = server->Journal();
    for (size_t i = mark; i < journal.size(); ++i)
      if (journal[i].type == 48 && journal[i].parsed.code.substr(0, 6) == code) return true;
    return false;
  }

  // A key handled by the view (and what it posts to itself).
  void Key(LPARAM key) {
    view->SendMessage(WM_KEY_COMMAND, 0, key);
    desk.RunUntilIdle();
  }

  // F3 or F4: the view asks the main window for 大盘分析, whose tab shows
  // the index on the stock page.
  bool OpenIndex(LPARAM key) {
    main.Take();
    Key(key);
    bool asked = false;
    for (const Posted& p : main.Take()) asked = asked || p.msg == WM_OPEN_ANALYSIS_TAB;
    if (!asked) return false;
    view->ShowMarketAnalysis();
    desk.RunUntilIdle();
    return true;
  }

  // Rows of trades the tests wait to see in the full tick list.
  static constexpr int kTickRows = 3;

  // The rows of ticks the full tick list draws under its header (one text
  // a row at least), from a repaint now.
  int TickRowsDrawn(const DrawnTextLog& log) {
    CDetailView& list = page->FullTickList();
    list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    std::set<std::pair<int, int>> rows;  // column, row
    for (const DrawnText& t : log.InWindow(list.m_hWnd))
      if (t.rect.top >= CDetailView::kHeaderHeight)
        rows.insert({static_cast<int>(t.rect.left) / list.ColumnWidth(),
                     (static_cast<int>(t.rect.top) - CDetailView::kHeaderHeight) / CDetailView::kRowHeight});
    return static_cast<int>(rows.size());
  }

  // Every cell of the cycle view has its chart's data.
  bool CycleFilled() {
    auto* cycle = dynamic_cast<CCycleResView*>(page->CycleView());
    if (!cycle) return false;
    for (int cell = 0; cell < CCycleResView::kCells; ++cell)
      if (!cycle->CellHasData(cell)) return false;
    return true;
  }

  void Save(const char* name) {
    main.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    desk.RunUntilIdle();
    EXPECT_TRUE(desk.SavePng(main.m_hWnd, std::string(ORV_TEST_OUTPUT_DIR) + "/" + name + ".png"));
  }

  simbroker::MarketDataServer* server = nullptr;
  CQuoteGridView* table = nullptr;
  CQuoteDetailsView* page = nullptr;

 private:
  std::filesystem::path previousFolder_;
};

TEST_F(QuoteViewStockPage, ATableRowOpensThePageOnItsStockAndPageDownBrowsesTheList) {
  const std::string code = CodeOfRow(2);
  size_t mark = server->Journal().size();
  EXPECT_EQ(table->SendMessage(WM_GRID_ACTIVATE, reinterpret_cast<WPARAM>(table->Grid()), 2), 0);
  desk.RunUntilIdle();
  ASSERT_EQ(view->VisiblePage(), CQuoteView::kStockPage);
  EXPECT_TRUE(page->IsWindowVisible());
  EXPECT_FALSE(table->IsWindowVisible());
  EXPECT_EQ(std::string(page->GetStockKey().code), code);
  // The page fills the view.
  CRect viewRc, pageRc;
  view->GetClientRect(&viewRc);
  page->GetWindowRect(&pageRc);
  view->ScreenToClient(&pageRc);
  EXPECT_EQ(pageRc, viewRc);
  ASSERT_TRUE(PageServed(code));
  EXPECT_TRUE(MinuteAskedSince(mark, code));
  EXPECT_TRUE(page->MinuteChart().IsWindowVisible());
  for (int i = 0; i < 60; ++i) server->Tick();
  desk.RunUntilIdle();
  Save("quote_view_stock_page_minute");
  page->SendMessage(WM_TABLEBAR_SELECT, reinterpret_cast<WPARAM>(&page->MainBar()), 0);
  desk.RunUntilIdle();
  EXPECT_TRUE(page->KLineChart().IsWindowVisible());
  Save("quote_view_stock_page_kline");

  // A key the page does not use goes to the view, which browses the table's
  // list: the next row's code goes to the main window to be looked up, and
  // the key it sends back opens that stock.
  const std::string next = CodeOfRow(3);
  main.Take();
  page->SetFocus();
  desk.Key(VK_NEXT);
  StockKey found{};
  ASSERT_TRUE(WaitFor([&] {
    for (const Posted& p : main.Take())
      if (p.msg == WM_FIND_STOCK_CODE) found = p.key;
    return found.code[0] != 0;
  }));
  EXPECT_EQ(std::string(found.code), next);
  mark = server->Journal().size();
  found.kind = 2;
  ASSERT_TRUE(PostShowStock(view->m_hWnd, 0, found));
  ASSERT_TRUE(PageServed(next));
  EXPECT_TRUE(MinuteAskedSince(mark, next));

  // Escape returns to the table.
  desk.Key(VK_ESCAPE);
  desk.RunUntilIdle();
  EXPECT_EQ(view->VisiblePage(), CQuoteView::kTablePage);
  EXPECT_FALSE(page->IsWindowVisible());
}

// F1 opens the stock page's 分时成交: a stock's fifth main tab, an index's
// third (an index's bar has four tabs: K线图, 分时图, 分时成交, 周期共振).
// The tab stays highlighted for the next index, and the next stock keeps
// the item (its 基础资料). Each tab is checked as soon as the key is
// handled, before the wait for the page's data.
TEST_F(QuoteViewStockPage, F1OnAnIndexOpensItsTickListAndTheNextPagesKeepATab) {
  CTableBar& bar = page->MainBar();
  CDetailView& ticks = page->FullTickList();
  DrawnTextLog log;
  ASSERT_TRUE(OpenIndex(kF3));
  ASSERT_TRUE(PageServed("1A0001"));
  Key(kF1);
  ASSERT_EQ(bar.GetCount(), 4);
  ASSERT_EQ(bar.GetCurSel(), 2) << "F1 on an index: its 分时成交";
  EXPECT_EQ(page->GetCurrentTab(), 2);
  ASSERT_TRUE(ticks.IsWindowVisible()) << "the full tick list";
  EXPECT_FALSE(page->MinuteChart().IsWindowVisible());
  // The list draws the index's trades as the market moves on.
  ASSERT_TRUE(StepUntil(server, [&] { return TickRowsDrawn(log) >= kTickRows; }));
  Save("quote_view_index_f1_ticks");

  // Another index (F4, 深证成指) opens on its 分时成交 too.
  ASSERT_TRUE(OpenIndex(kF4));
  ASSERT_EQ(std::string(page->GetStockKey().code), "399001");
  ASSERT_EQ(bar.GetCurSel(), 2) << "the next index's 分时成交";
  ASSERT_TRUE(ticks.IsWindowVisible());
  ASSERT_TRUE(PageServed("399001"));
  log.Clear();
  ASSERT_TRUE(StepUntil(server, [&] { return TickRowsDrawn(log) >= kTickRows; }));

  // A stock opened as the keyboard search opens it keeps the item: its
  // 基础资料, highlighted on the stock's six tabs.
  ASSERT_TRUE(PostShowStock(view->m_hWnd, 0, MakeStockKey("600036", 1, 2, 2)));
  desk.RunUntilIdle();
  ASSERT_EQ(std::string(page->GetStockKey().code), "600036");
  ASSERT_EQ(bar.GetCount(), 6);
  ASSERT_EQ(bar.GetCurSel(), 2) << "the index's item kept for the stock";
  EXPECT_TRUE(page->F10Bar().IsWindowVisible()) << "the 基础资料 page";
  EXPECT_FALSE(ticks.IsWindowVisible());
  ASSERT_TRUE(PageServed("600036"));
  // On a stock F1 is its fifth tab.
  Key(kF1);
  ASSERT_EQ(bar.GetCurSel(), 4) << "F1 on a stock: its 分时成交";
  ASSERT_TRUE(ticks.IsWindowVisible());
  log.Clear();
  ASSERT_TRUE(StepUntil(server, [&] { return TickRowsDrawn(log) >= kTickRows; }));
}

// An index on 周期共振 keeps it for the next index (F4): the cycle view
// shows 深证成指's charts, every one asked for it.
TEST_F(QuoteViewStockPage, AnIndexOnTheCycleViewKeepsItForTheNextIndex) {
  CTableBar& bar = page->MainBar();
  auto* cycle = dynamic_cast<CCycleResView*>(page->CycleView());
  ASSERT_NE(cycle, nullptr);
  ASSERT_TRUE(OpenIndex(kF3));
  ASSERT_TRUE(PageServed("1A0001"));
  page->SendMessage(WM_TABLEBAR_SELECT, reinterpret_cast<WPARAM>(&bar), 3);
  desk.RunUntilIdle();
  ASSERT_TRUE(cycle->IsWindowVisible());
  ASSERT_TRUE(WaitFor([&] { return CycleFilled(); }));

  DrawnTextLog log;
  const size_t mark = server->Journal().size();
  ASSERT_TRUE(OpenIndex(kF4));
  ASSERT_EQ(bar.GetCurSel(), 3) << "the next index's 周期共振";
  ASSERT_TRUE(cycle->IsWindowVisible());
  EXPECT_FALSE(page->FullTickList().IsWindowVisible());
  // The eight bar charts asked for 399001, none for another stock.
  auto periodsAsked = [&] {
    std::vector<int> periods;
    const auto journal = server->Journal();
    for (size_t i = mark; i < journal.size(); ++i) {
      if (journal[i].type != 49) continue;
      EXPECT_EQ(journal[i].parsed.code.substr(0, 6), "399001");
      if (!journal[i].parsed.numbers.empty()) periods.push_back(static_cast<int>(journal[i].parsed.numbers[0]));
    }
    std::sort(periods.begin(), periods.end());
    periods.erase(std::unique(periods.begin(), periods.end()), periods.end());
    return periods;
  };
  ASSERT_TRUE(WaitFor([&] { return CycleFilled() && periodsAsked().size() == 8; }));
  EXPECT_EQ(periodsAsked(), (std::vector<int>{33, 34, 35, 36, 37, 38, 39, 40}));
  // Its minute chart names the index.
  ASSERT_TRUE(WaitFor([&] {
    main.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    std::u16string texts;
    for (const DrawnText& t : log.InWindow(cycle->Cell(0).m_hWnd)) texts += t.text;
    return texts.find(u"399001") != std::u16string::npos && texts.find(u"1A0001") == std::u16string::npos;
  }));
  Save("quote_view_index_cycle_f4");
}

// A first start while the brokerage could not be reached writes no
// res\v2bin.data: the session's minute charts are sized by the usual
// sessions of the market.
class QuoteViewStockPageWithoutList : public QuoteViewStockPage {
 protected:
  const char* StoredV2bin() const override { return nullptr; }
};

TEST_F(QuoteViewStockPageWithoutList, TheMinuteChartHasTheUsualDay) {
  FileBlob* stored = ReadDataFile("res\\v2bin.data");
  FreeFileBlob(stored);
  ASSERT_EQ(stored, nullptr);
  ASSERT_TRUE(PostShowStock(view->m_hWnd, 1, MakeStockKey("600036", 1, 2, 2)));
  ASSERT_TRUE(PageServed("600036"));
  CMinView& minute = page->MinuteChart();
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<CriticalSection> hold(minute.DataLock());
    return MinuteChartPointCount(minute.Chart()) > 0 && std::string(minute.Chart()->Data->key.code) == "600036";
  }));
  for (int i = 0; i < 30; ++i) server->Tick();
  desk.RunUntilIdle();
  Save("quote_view_stock_page_without_list");
  std::lock_guard<CriticalSection> hold(minute.DataLock());
  const MinuteChart* chart = minute.Chart();
  const TradingHoursEntry* hours = GetMinuteChartHours(chart);
  ASSERT_NE(hours, nullptr) << "no sessions for 600036's market: its minute axis has no size";
  EXPECT_EQ(hours->minutesPerDay, 242);
  EXPECT_EQ(chart->PointCount, 242);
  // The price line and its labels are drawn from the points.
  EXPECT_GT(chart->PriceScale[0], chart->PriceScale[kMinutePriceRows - 1]);
  EXPECT_GT(chart->PriceScale[kMinutePriceRows - 1], 0.f);
  EXPECT_GT(chart->PriceLine[0].y, 0);
}

}  // namespace
}  // namespace quoteview_test

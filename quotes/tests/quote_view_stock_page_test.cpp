// The stock page as the quote view hosts it, against simbroker's market-data
// server through the view's own engine: a row of the main table opens the
// page on that stock with its data, the page's keys browse the table's list,
// and snapshots of both charts inside the main window.
#include <filesystem>

#include "foundation/draw_helpers.h"
#include "quotes/quote_grid_view.h"
#include "quotes/tests/quote_view_test_support.h"
#include "stockpage/quote_details_view.h"

namespace quoteview_test {
namespace {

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

// The stock page's information: the news and research lists from the list
// services, a double click on a row opening that row's address, the adviser
// pages under 投顾专区, and the K-line news marker's and the minute chart's
// mine lists opening the row that was double clicked. The list services run
// on simbroker's HTTP server on 127.0.0.1; the browsers are recording doubles.
#include "stockpage/tests/quote_details_support.h"

#include <map>

#include "charts/kline_chart.h"
#include "charts/min_view.h"
#include "controls/control_messages.h"
#include "controls/grid_ctrl.h"
#include "foundation/json_reader.h"
#include "foundation/server_directory.h"
#include "foundation/user_folders.h"
#include "platform/kernel/kernel_utf.h"
#include "tools/simbroker/http/sim_http_content.h"
#include "tools/simbroker/http/sim_http_services.h"

namespace quote_details_info_test {

using namespace page_test;

namespace {

std::u16string Wide(const std::string& s) { return Utf8ToWide(s); }

std::u16string CellText(CGridCtrl* grid, int row, int column) {
  WString text;
  if (!grid->GetCell(row, column, &text, nullptr, nullptr)) return u"<none>";
  return std::u16string(text.c_str());
}

class QuoteDetailsInfo : public PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    simhttp::SimHttpOptions options;
    options.port = 0;
    http = std::make_unique<simhttp::SimHttpServer>(options);
    ASSERT_EQ(http->Start(), 1);
    const std::string directory = simhttp::BuildServerDirectory(http->Layout(), 0);
    ASSERT_TRUE(WriteDataFile("res\\server.data", directory.data(), static_cast<int>(directory.size())));
    LoadServerList();
    ASSERT_TRUE(main.CreateEx(0, nullptr, u"main", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    app.m_pMainWnd = &main;
    page->SetUserName(u"张三");
  }
  void TearDown() override {
    app.m_pMainWnd = nullptr;
    if (main.m_hWnd) main.DestroyWindow();
    PageFixture::TearDown();
    if (http) http->Stop();
    FreeServerList();
  }
  // title -> address of the items of a list service's reply for the code.
  std::map<std::u16string, std::u16string> ServedItems(const std::string& code, bool reports) {
    std::map<std::u16string, std::u16string> items;
    const std::string body = simhttp::BuildNewsList(http->Layout(), 0, code, reports);
    JsonNode* root = nullptr;
    EXPECT_EQ(ParseJsonText(&root, body.c_str()), 1);
    if (const JsonNode* data = root ? JsonMember(root, "data") : nullptr)
      for (const JsonNode* n = data->firstChild; n; n = n->next)
        items[Wide(JsonMemberText(n, "title"))] = Wide(JsonMemberText(n, "url"));
    FreeJsonTree(&root);
    return items;
  }
  // Double clicks the data row of a grid the page shows (header and rows
  // 20 pixels high on the page).
  void DoubleClickRow(CGridCtrl* grid, int row) {
    const int y = 20 + row * 20 + 10;
    desk->Click(grid->m_hWnd, 30, y);
    desk->RunUntilIdle();
    ASSERT_EQ(grid->GetCurRow(), row) << "the click selected the row";
    desk->DoubleClick(grid->m_hWnd, 30, y);
    desk->RunUntilIdle();
  }

  std::unique_ptr<simhttp::SimHttpServer> http;
  CWinApp app;
  PageRecorder main;
};

}  // namespace

// 资讯: the news and research lists of the stock, in the services' order, and
// a double click on a row (first, last, and one of the middle) opens the
// address of the title that row shows.
TEST_F(QuoteDetailsInfo, NewsAndResearchRowsOpenTheAddressOfTheTitleShown) {
  ASSERT_EQ(page->InfoBar().GetCurSel(), 0) << "资讯 is the first information tab";
  page->ShowStock(Key("600000", "浦发银行", 1, 2), 0);
  CGridCtrl* grids[] = {page->NewsGrid(), page->ResearchGrid()};
  const std::map<std::u16string, std::u16string> served[] = {ServedItems("600000", false), ServedItems("600000", true)};
  ASSERT_TRUE(desk->RunUntil(
      [&] {
        return grids[0]->GetRowCount() == static_cast<int>(served[0].size()) + 1 &&
               grids[1]->GetRowCount() == static_cast<int>(served[1].size()) + 1;
      },
      engine_test::kLoopbackWaitMs));
  desk->RunUntilIdle();
  const std::u16string headers[] = {u"新闻", u"研报"};
  for (int g = 0; g < 2; ++g) {
    SCOPED_TRACE(g == 0 ? "news" : "research");
    CGridCtrl* grid = grids[g];
    ASSERT_TRUE(grid->IsWindowVisible());
    EXPECT_EQ(CellText(grid, 0, 0), headers[g]);
    const int shown = std::min(grid->GetRowCount() - 1, grid->GetVisibleRowCount());
    ASSERT_GE(shown, 3) << "the page shows three rows or more";
    for (int row : {0, shown / 2, shown - 1}) {
      const std::u16string title = CellText(grid, row + 1, 0);
      const auto item = served[g].find(title);
      ASSERT_NE(item, served[g].end()) << "row " << row << " shows a served title";
      const size_t before = main.pages.size();
      DoubleClickRow(grid, row);
      ASSERT_EQ(main.pages.size(), before + 1) << "row " << row;
      EXPECT_EQ(main.pages.back(), item->second) << "row " << row << " opens the address of its title";
    }
  }
  EXPECT_EQ(http->Requests("newslist").size(), 1u) << "one request for the stock";
  EXPECT_EQ(http->Requests("reportlist").size(), 1u);
}

// 投顾专区: the two side browsers go to the evaluation and forecast pages of
// the stock for the page's user; an index reaches them from its second tab.
TEST_F(QuoteDetailsInfo, AdviserPagesOfTheStockAndTheUser) {
  ASSERT_GE(helpers.size(), 3u);
  RecordingHelper* news = helpers[1];
  RecordingHelper* research = helpers[2];
  const std::string base = http->BaseUrl();
  struct Case {
    StockKey key;
    int tab;
  } cases[] = {{Key("600000", "浦发银行", 1, 2), 2}, {Key("1A0001", "上证指数", 1, 1), 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.code);
    page->ShowStock(c.key, 0);
    desk->RunUntilIdle();
    page->SelectInfoTab(c.tab);
    desk->RunUntilIdle();
    const std::u16string tail = u"tradingcode=" + Wide(c.key.code) + u"&username=%E5%BC%A0%E4%B8%89&userType=out";
    EXPECT_EQ(news->navigated, Wide(base) + u"/evaluate.html?from=pc&" + tail);
    EXPECT_EQ(research->navigated, Wide(base) + u"/forecast.html?from=pc&" + tail);
    EXPECT_EQ(news->shows, SW_SHOW);
    EXPECT_EQ(research->shows, SW_SHOW);
    EXPECT_FALSE(page->NewsGrid()->IsWindowVisible());
    page->SelectInfoTab(0);
    desk->RunUntilIdle();
    EXPECT_EQ(news->shows, SW_HIDE) << "资讯 hides the adviser pages";
    EXPECT_EQ(research->shows, SW_HIDE);
  }
}

// The K-line news marker of a day with two news items (a third on another
// day between them, the served news replaced): resting on it lists that day's two titles, and a double
// click on each row opens that row's own news.
TEST_F(QuoteDetailsInfo, NewsMarkerListRowsOpenTheirOwnNews) {
  page->ShowStock(Key("600000", "浦发银行", 1, 2), 0);
  page->SelectMainTab(0);
  ASSERT_TRUE(Served());
  CKLineView& view = page->KLineChart();
  // The served news marks first, so that they do not replace the day's
  // items below.
  ASSERT_TRUE(desk->RunUntil([&] { return !view.CopyNewsList().empty(); }, engine_test::kLoopbackWaitMs));
  desk->RunUntilIdle();
  char date[16] = {};
  {
    std::lock_guard<CriticalSection> hold(view.DataLock());
    KLineChart* c = view.Chart();
    FormatKLineBarDate(c, c->bars->bars[KLineFirstValid(c) + KLineBarCount(c) - 5].time, date);
  }
  // date is "YYYYMMDD": the items carry "YYYY-MM-DD hh:mm:ss".
  const std::string day = std::string(date, 4) + "-" + std::string(date + 4, 2) + "-" + std::string(date + 6, 2);
  NewsRecord records[3] = {};
  const char* titles[3] = {"第一条", "别的日子", "第二条"};
  const char* urls[3] = {"http://n/1", "http://n/other", "http://n/2"};
  const std::string times[3] = {day + " 09:40:00", "2001-01-02 10:00:00", day + " 14:05:00"};
  for (int i = 0; i < 3; ++i) {
    std::snprintf(records[i].pubTime, sizeof records[i].pubTime, "%s", times[i].c_str());
    std::snprintf(records[i].title, sizeof records[i].title, "%s", titles[i]);
    std::snprintf(records[i].url, sizeof records[i].url, "%s", urls[i]);
    records[i].index = i;
  }
  NewsListArea area{};
  std::memcpy(area.code, "600000", 6);
  area.market = 1;
  area.records = records;
  area.recordCount = 3;
  view.SetMineNews(&area);
  desk->RunUntilIdle();
  NewsMark mark{};
  bool found = false;
  {
    std::lock_guard<CriticalSection> hold(view.DataLock());
    for (int i = 0; i < view.Chart()->newsMarkCount; ++i)
      if (view.Chart()->newsMarks[i].visible == 1 && std::strcmp(view.Chart()->newsMarks[i].date, date) == 0)
        mark = view.Chart()->newsMarks[i], found = true;
  }
  ASSERT_TRUE(found) << "one marker for the day";
  desk->MoveMouse(view.m_hWnd, (mark.rect.left + mark.rect.right) / 2, (mark.rect.top + mark.rect.bottom) / 2);
  desk->Advance(1001);
  desk->RunUntilIdle();
  CVexloPopListView& list = page->MineList1();
  ASSERT_TRUE(list.IsWindowVisible());
  EXPECT_STREQ(list.GetItemData(2, 0), "") << "two rows: the other day's news is not listed";
  const char* want[2] = {"http://n/1", "http://n/2"};
  for (int row = 0; row < 2; ++row) {
    EXPECT_STREQ(list.GetItemData(row, 0), want[row]) << "row " << row;
    const size_t before = main.pages.size();
    view.SendMessage(WM_POPLIST_DBLCLK, 0, row);
    ASSERT_EQ(main.pages.size(), before + 1) << "row " << row;
    EXPECT_EQ(main.pages.back(), Wide(want[row])) << "row " << row << " opens its own news";
  }
}

// The minute chart's information mines: two items of one minute and one of
// another; resting on the first minute's mark lists its two items under
// 信息地雷, and a double click on each row of the list opens that row's item.
TEST_F(QuoteDetailsInfo, MinuteMineListRowsOpenTheirOwnItems) {
  page->ShowStock(Key("600000", "浦发银行", 1, 2), 0);
  page->SelectMainTab(1);
  ASSERT_TRUE(Served());
  CMinView& view = page->MinuteChart();
  // The served mines first, so that they do not replace the items below.
  ASSERT_TRUE(desk->RunUntil([&] { return !view.CopyMineList().empty(); }, engine_test::kLoopbackWaitMs));
  desk->RunUntilIdle();
  NewsRecord records[3] = {};
  const char* titles[3] = {"十点零一分之一", "十点二十分", "十点零一分之二"};
  const char* urls[3] = {"http://m/1", "http://m/other", "http://m/2"};
  const char* times[3] = {"202403151001", "202403151020", "202403151001"};
  for (int i = 0; i < 3; ++i) {
    std::snprintf(records[i].pubTime, sizeof records[i].pubTime, "2024-03-15 %.2s:%.2s:00", times[i] + 8,
                  times[i] + 10);
    std::snprintf(records[i].longTime, sizeof records[i].longTime, "%s", times[i]);
    std::snprintf(records[i].title, sizeof records[i].title, "%s", titles[i]);
    std::snprintf(records[i].url, sizeof records[i].url, "%s", urls[i]);
    records[i].index = i;
  }
  NewsListArea area{};
  std::memcpy(area.code, "600000", 6);
  area.market = 1;
  area.records = records;
  area.recordCount = 3;
  view.SetMineList(&area);
  desk->RunUntilIdle();
  ChartPoint mark{};
  {
    std::lock_guard<CriticalSection> hold(view.DataLock());
    ASSERT_GE(view.Chart()->MineMarkCount, 1);
    mark = view.Chart()->MineMarks[0];
  }
  desk->MoveMouse(view.m_hWnd, mark.x + 5, mark.y + 5);
  desk->Advance(1001);
  desk->RunUntilIdle();
  CVexloPopListView& list = page->MineList2();
  ASSERT_TRUE(list.IsWindowVisible());
  EXPECT_STREQ(list.GetTitle(), "信息地雷");
  EXPECT_STREQ(list.GetItemData(2, 0), "") << "two rows: the other minute's item is not listed";
  const char* want[2] = {"http://m/1", "http://m/2"};
  for (int row = 0; row < 2; ++row) {
    EXPECT_STREQ(list.GetItemData(row, 0), want[row]) << "row " << row;
    // The list's title bar and rows are 20 pixels high.
    const int y = 20 + row * 20 + 10;
    desk->Click(list.m_hWnd, 40, y);
    desk->RunUntilIdle();
    ASSERT_EQ(list.GetSelectedRow(), row);
    const size_t before = main.pages.size();
    desk->DoubleClick(list.m_hWnd, 40, y);
    desk->RunUntilIdle();
    ASSERT_EQ(main.pages.size(), before + 1) << "row " << row;
    EXPECT_EQ(main.pages.back(), Wide(want[row])) << "row " << row << " opens its own item";
  }
}

}  // namespace quote_details_info_test

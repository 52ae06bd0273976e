// The stock page's structure: children and browsers at creation, the
// geometry of a stock, an index and a futures contract, the tabs' show and
// hide lists, painting, keys and the period label bar.
#include "stockpage/tests/quote_details_support.h"

#include "controls/control_messages.h"

namespace quote_details_layout_test {

using namespace page_test;

namespace {

CRect RectIn(CWnd& parent, CWnd* child) {
  CRect r;
  child->GetWindowRect(&r);
  parent.ScreenToClient(&r);
  return r;
}

bool Shown(CWnd* w) { return w && w->m_hWnd && w->IsWindowVisible(); }

}  // namespace

using QuoteDetailsLayout = PageFixture;

TEST_F(QuoteDetailsLayout, CreationMakesEveryChildAndThreeBrowsers) {
  // Browsers: F10 sized to the page, the two side browsers.
  ASSERT_EQ(helpers.size(), 3u);
  EXPECT_EQ(helpers[0]->started, u"about:blankF10");
  EXPECT_EQ(helpers[0]->startRect.right, kWidth);
  EXPECT_EQ(helpers[0]->startRect.bottom, kHeight);
  EXPECT_EQ(helpers[1]->started, u"about:blankL");
  EXPECT_EQ(helpers[2]->started, u"about:blankR");
  // Bars: items and first selections.
  EXPECT_EQ(page->MainBar().GetCount(), 6);
  EXPECT_EQ(page->MainBar().GetCurSel(), 1);
  EXPECT_EQ(page->MinuteBar().GetItemCount(), 7);
  EXPECT_EQ(page->KLineBar().GetItemCount(), 10);
  EXPECT_STREQ(page->F10Bar().GetItemText(0), "图形F10");
  EXPECT_EQ(page->PeriodBar().GetParent(), &page->KLineChart());
  EXPECT_EQ(page->ExRightsTip().GetParent(), &page->KLineChart());
  EXPECT_EQ(page->MineList1().GetParent(), &page->KLineChart());
  EXPECT_EQ(page->MineList2().GetParent(), &page->MinuteChart());
  // Never shown: the pie, the order queue, the cancellation ranking, the
  // mine lists and the tip.
  for (CWnd* w : {static_cast<CWnd*>(&page->Pie()), static_cast<CWnd*>(&page->OrderQueue()),
                  static_cast<CWnd*>(&page->Cancellations()), static_cast<CWnd*>(&page->MineList1()),
                  static_cast<CWnd*>(&page->MineList2()), static_cast<CWnd*>(&page->ExRightsTip())})
    EXPECT_FALSE(Shown(w));
  // Destroying the page ends the three browsers.
  page->DestroyWindow();
  for (RecordingHelper* h : helpers) EXPECT_TRUE(h->terminated);
}

TEST_F(QuoteDetailsLayout, GeometryOfAStockAnIndexAndAFuturesContract) {
  const int W = kWidth, H = kHeight;
  struct Case {
    StockKey key;
    int R;
    int tickType;  // the tick request the page sends: 38 level-1, 67 futures
  } cases[] = {{Key("600000", "浦发银行", 1, 2), 202, 38}, {Key("1A0001", "上证指数", 1, 1), 202, 38},
               {Key("IM2404", "中证1000期指2404", 19, 2), 270, 67}};
  for (const Case& c : cases) {
    const size_t mark = server->Journal().size();
    page->ShowStock(c.key, 0);
    desk->RunUntilIdle();
    const int R = c.R;
    const int M = (W - R - 22) / 2 + 22;
    SCOPED_TRACE(c.key.code);
    EXPECT_EQ(page->RightWidth(), R);
    EXPECT_EQ(RectIn(*page, &page->MinuteChart()), CRect(22, 0, W - R, H - 202));
    EXPECT_EQ(RectIn(*page, &page->KLineChart()), CRect(22, 0, W - R, H - 202));
    EXPECT_EQ(RectIn(*page, &page->MinuteBar()), CRect(22, H - 195, W - R, H - 180));
    EXPECT_EQ(RectIn(*page, &page->DetailBar()), CRect(W - R, H - 20, W + 1, H));
    EXPECT_EQ(RectIn(*page, &page->SmallTickList()), CRect(W - R, 384, W, H - 20));
    EXPECT_EQ(RectIn(*page, &page->InfoBar()), CRect(22, H - 180, W - R, H - 160));
    EXPECT_EQ(RectIn(*page, &page->MainBar()), CRect(0, 0, 22, H));
    EXPECT_EQ(RectIn(*page, &page->FullTickList()), CRect(22, 0, W - R, H));
    EXPECT_EQ(RectIn(*page, page->CycleView()), CRect(22, 0, W, H));
    EXPECT_EQ(RectIn(*page, page->NewsGrid()), CRect(22, H - 160, M, H));
    EXPECT_EQ(RectIn(*page, page->ResearchGrid()), CRect(M, H - 160, W - R, H));
    EXPECT_EQ(RectIn(*page, &page->BlockList2()), CRect(22, H - 160, M, H));
    EXPECT_EQ(RectIn(*page, &page->BlockList1()), CRect(M, H - 160, W - R, H));
    if (c.key.kind == 1) {
      EXPECT_EQ(RectIn(*page, &page->Summary()), CRect(W - R, 0, W, 184));
      EXPECT_EQ(RectIn(*page, &page->Board()), CRect(W - R, 184, W, 384));
      EXPECT_EQ(page->MainBar().GetCount(), 4);
      EXPECT_EQ(page->InfoBar().GetCount(), 2);
    } else {
      EXPECT_EQ(RectIn(*page, &page->Board()), CRect(W - R, 0, W, 226));
      EXPECT_EQ(RectIn(*page, &page->Summary()), CRect(W - R, 226, W, 384));
      EXPECT_EQ(page->MainBar().GetCount(), 6);
      EXPECT_EQ(page->InfoBar().GetCount(), 3);
    }
    // The futures contract hides the minute indicator bar and shows
    // sub-chart 5; the stock and the index the bar and sub-chart 1.
    EXPECT_EQ(Shown(&page->MinuteBar()), R == 202);
    EXPECT_EQ(page->MinuteChart().GetSubChart(), R == 270 ? 5 : 1);
    // The ticks it asks simbroker for; a contract never asks stock ticks.
    const std::string code = c.key.code;
    EXPECT_TRUE(server->WaitForRequest(
        [&](const simbroker::JournalEntry& e) { return e.type == c.tickType && e.parsed.code.substr(0, 6) == code; },
        engine_test::kLoopbackWaitMs));
    for (const auto& e : RequestsSince(mark)) {
      if (c.tickType == 67 && e.parsed.code.substr(0, 6) == code) {
        EXPECT_TRUE(e.type != 38 && e.type != 80) << "type " << e.type;
      }
    }
    if (R != 270) continue;
    // Simbroker's market-19 contract: the futures board with its open
    // interest, and the full tick list in the futures ticks' 300-pixel
    // columns once a push round brought them.
    ASSERT_TRUE(Served());
    Advance(60);
    EXPECT_TRUE(RunUntil([&] { return page->FullTickList().ColumnWidth() == 300; })) << "futures ticks";
    const HandicapRows rows = page->Summary().CurrentRows();
    EXPECT_TRUE(rows.futures);
    EXPECT_EQ(std::u16string(rows.cells[6][0].label), u"持仓");
    EXPECT_NE(rows.cells[6][0].value[0], u'\0') << "the open interest";
    SaveSnapshot("quote_details_IM2404");
  }
  // F10 browser: 20 pixels shorter while the main tab item is 1.
  page->SendMessage(WM_SIZE, 0, MAKELPARAM(W, H));
  EXPECT_EQ(helpers[0]->moved.bottom, H - 20);
  page->SelectMainTab(0);
  page->SendMessage(WM_SIZE, 0, MAKELPARAM(W, H));
  EXPECT_EQ(helpers[0]->moved.bottom, H);
}

TEST_F(QuoteDetailsLayout, TabsShowAndHideTheirViews) {
  struct Case {
    int kind;  // 2 stock, 1 index
    int item;
    bool minute, kline, ticks, cycle, info, right;
  } cases[] = {
      {2, 0, false, true, false, false, true, true},   {2, 1, true, false, false, false, true, true},
      {2, 2, false, false, false, false, false, false}, {2, 3, false, false, false, false, false, false},
      {2, 4, false, false, true, false, false, true},   {2, 5, false, false, false, true, false, false},
      {1, 0, false, true, false, false, true, true},   {1, 1, true, false, false, false, true, true},
      {1, 2, false, false, true, false, false, true},   {1, 3, false, false, false, true, false, false},
  };
  for (const Case& c : cases) {
    if (c.item == 0)
      page->ShowStock(c.kind == 1 ? Key("1A0001", "上证指数", 1, 1) : Key("600000", "浦发银行", 1, 2), 0);
    page->SelectMainTab(c.item);
    desk->RunUntilIdle();
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " item " << c.item);
    EXPECT_EQ(Shown(&page->MinuteChart()), c.minute);
    EXPECT_EQ(Shown(&page->KLineChart()), c.kline);
    EXPECT_EQ(Shown(&page->FullTickList()), c.ticks);
    EXPECT_EQ(Shown(page->CycleView()), c.cycle);
    EXPECT_EQ(Shown(&page->InfoBar()), c.info);
    EXPECT_EQ(Shown(&page->Summary()), c.right);
    EXPECT_EQ(Shown(&page->Board()), c.right);
    EXPECT_EQ(Shown(&page->DetailBar()), c.right);
    EXPECT_EQ(Shown(&page->F10Bar()), c.kind == 2 && c.item == 2);
    EXPECT_EQ(helpers[0]->shows, c.kind == 2 && (c.item == 2 || c.item == 3) ? SW_SHOW : SW_HIDE);
    EXPECT_FALSE(Shown(&page->Pie()));
    EXPECT_FALSE(Shown(&page->OrderQueue()));
    EXPECT_FALSE(Shown(&page->Cancellations()));
    EXPECT_FALSE(Shown(page->F10View()));
  }
  // The detail tabs: an index's second tab is the alert list.
  page->SelectMainTab(0);
  page->SelectDetailTab(1);
  EXPECT_TRUE(Shown(page->AlertList()));
  EXPECT_FALSE(Shown(&page->PriceStatistics()));
}

// The minute indicator bar's tabs each hold their whole text ("买卖力道" is
// wider than the bar's default tab): measured in the bar's 14 font with a
// margin, and on screen no text pixel on or next to a tab's frame.
TEST_F(QuoteDetailsLayout, MinuteBarTabsHoldTheirTexts) {
  page->ShowStock(Key("600000", "浦发银行", 1, 2), 0);
  desk->RunUntilIdle();
  CIndexToolsBar& bar = page->MinuteBar();
  ASSERT_TRUE(Shown(&bar));
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateUiFont(GetUiFontFace(), 14);
  HGDIOBJ saved = SelectObject(dc, font);
  for (int i = 0; i < bar.GetItemCount(); ++i) {
    const char* text = bar.GetItemText(i);
    EXPECT_GE(bar.GetItemRect(i).Width(), MeasureTextWidth(dc, text, 0) + 8) << text;
  }
  SelectObject(dc, saved);
  DeleteObject(font);
  DeleteDC(dc);

  bar.Invalidate();
  desk->RunUntilIdle();
  const QImage shot = desk->Snapshot(bar.m_hWnd);
  auto textPixel = [&](int x, int y) {
    const uint32_t rgb = shot.pixel(x, y) & 0xFFFFFF;
    return rgb != 0 && rgb != 0xFF0000u;  // neither black nor the frame
  };
  for (int i = 0; i < bar.GetItemCount(); ++i) {
    const CRect tab = bar.GetItemRect(i);
    if (tab.right > shot.width()) break;
    int inside = 0;
    for (int y = 1; y < shot.height() - 1; ++y) {
      for (int x : {static_cast<int>(tab.left), tab.left + 1, tab.right - 2, tab.right - 1})
        EXPECT_FALSE(textPixel(x, y)) << "tab " << i << " at (" << x << ", " << y << ")";
      for (int x = tab.left + 2; x < tab.right - 2; ++x) inside += textPixel(x, y);
    }
    EXPECT_GT(inside, 10) << "tab " << i << " shows its text";
  }
}

TEST_F(QuoteDetailsLayout, PaintingDrawsTheTopLineAndTheF10Line) {
  page->ShowStock(Key("600000", "浦发银行", 1, 2), 0);
  page->SelectMainTab(3);  // the F9 page: no chart covers the page
  desk->RunUntilIdle();
  QImage shot = desk->Snapshot(page->m_hWnd);
  auto rgb = [&](int x, int y) { return shot.pixel(x, y) & 0xFFFFFF; };
  EXPECT_EQ(rgb(400, 19), 0x0000FFu) << "colour word 0xFF0000";
  EXPECT_EQ(rgb(400, 18), 0u);
  EXPECT_NE(rgb(400, kHeight - 3), 0x000870u);
  page->SelectMainTab(2);
  page->Invalidate();
  desk->RunUntilIdle();
  shot = desk->Snapshot(page->m_hWnd);
  EXPECT_EQ(rgb(400, kHeight - 3), 0x000870u) << "colour word 0x700800, 2 pixels";
  EXPECT_EQ(rgb(900, kHeight - 3), 0x000870u);
}

// The F10 and F9 pages leave the page's bottom rows to the page itself
// (under the F10 tab bar, under the F9 page): they are the page's black, not
// what the detail tabs drew there while the chart showed (a red line along
// the status bar's connection cell on screen) nor the F10 page's line.
TEST_F(QuoteDetailsLayout, TheF10AndF9PagesLeaveNothingBehindInTheBottomRows) {
  struct Case {
    const char* name;
    int from, item;
    int rows;  // the bottom rows no child and no page covers
  } const cases[] = {{"F10 after the chart", 0, 2, 2}, {"F9 after the chart", 0, 3, 3}, {"F9 after F10", 2, 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page->ShowStock(Key("600000", "浦发银行", 1, 2), 0);
    page->SelectMainTab(0);
    desk->RunUntilIdle();
    ASSERT_TRUE(Shown(&page->DetailBar()));
    page->SelectMainTab(c.from);
    desk->RunUntilIdle();
    page->SelectMainTab(c.item);
    desk->RunUntilIdle();
    const QImage shot = desk->Snapshot(page->m_hWnd);
    int stray = 0;
    for (int y = kHeight - c.rows; y < kHeight; ++y)
      for (int x = 22; x < kWidth; ++x) stray += (shot.pixel(x, y) & 0xFFFFFF) != 0;
    EXPECT_EQ(stray, 0) << "pixels left in the page's bottom rows";
  }
}

TEST_F(QuoteDetailsLayout, EnterTogglesTheChartsAndOtherKeysGoToTheParent) {
  page->ShowStock(Key("600000", "浦发银行", 1, 2), 0);
  desk->RunUntilIdle();
  ASSERT_TRUE(Shown(&page->MinuteChart()));
  EXPECT_EQ(page->SendMessage(WM_TOGGLE_CHART, 0, 0), 1);
  EXPECT_TRUE(Shown(&page->KLineChart()));
  EXPECT_EQ(page->MainBar().GetCurSel(), 0);
  page->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  desk->RunUntilIdle();
  EXPECT_TRUE(Shown(&page->MinuteChart()));
  EXPECT_EQ(page->MainBar().GetCurSel(), 1);
  page->SelectMainTab(4);  // the full tick list: no chart to toggle
  EXPECT_EQ(page->SendMessage(WM_TOGGLE_CHART, 0, 0), 0);
  EXPECT_TRUE(Shown(&page->FullTickList()));
  page->SendMessage(WM_KEYDOWN, 'A', 0);
  desk->RunUntilIdle();
  ASSERT_EQ(quoteView.got.size(), 1u);
  EXPECT_EQ(quoteView.got[0].first, WM_KEY_COMMAND);
  EXPECT_EQ(quoteView.got[0].second, 'A');
}

// A click on a mine list (the K-line chart's, the minute chart's) gives it
// the keyboard; the keys typed next act on the page as after a click on the
// chart: a digit goes up to the parent, Enter turns the chart.
TEST_F(QuoteDetailsLayout, KeysTypedOnAMineListReachThePage) {
  page->ShowStock(Key("600000", "浦发银行", 1, 2), 0);
  desk->RunUntilIdle();
  struct Case {
    const char* name;
    int tab;
    CVexloPopListView* list;
    CWnd* turnedTo;
  } const cases[] = {{"K-line", 0, &page->MineList1(), &page->MinuteChart()},
                     {"minute", 1, &page->MineList2(), &page->KLineChart()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page->SelectMainTab(c.tab);
    c.list->SetGridSize(1, 2);
    c.list->SetItem(0, 0, "第一条", 0xDEDEDE, DT_LEFT, 0);
    c.list->SetItem(1, 0, "第二条", 0xDEDEDE, DT_LEFT, 0);
    c.list->MoveWindow(40, 40, 300, 80);
    c.list->ShowWindow(SW_SHOW);
    desk->RunUntilIdle();
    desk->Click(c.list->m_hWnd, 60, 30);  // the first row, below the 20-pixel title
    ASSERT_EQ(::GetFocus(), c.list->m_hWnd);
    quoteView.got.clear();
    desk->Type(u"6");
    desk->Key(VK_RETURN);
    desk->RunUntilIdle();
    EXPECT_EQ(quoteView.got, (std::vector<std::pair<UINT, LPARAM>>{{WM_KEY_COMMAND, '6'}}));
    EXPECT_TRUE(Shown(c.turnedTo));
    c.list->ShowWindow(SW_HIDE);
  }
}

TEST_F(QuoteDetailsLayout, PeriodChangesRelabelTheBarAtTheChartsTopRight) {
  page->ShowStock(Key("600000", "浦发银行", 1, 2), 0);
  page->SelectMainTab(0);
  desk->RunUntilIdle();
  auto items = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < page->PeriodBar().GetItemCount(); ++i) out.push_back(page->PeriodBar().GetItemText(i));
    return out;
  };
  EXPECT_EQ(items(), (std::vector<std::string>{"不复权▼", "日线▼"}));
  ASSERT_TRUE(server->WaitForRequest([](const simbroker::JournalEntry& e) { return e.type == 55; }, 10000));
  const size_t mark = server->Journal().size();
  page->SendMessage(WM_COMMAND, 7234, 0);
  desk->RunUntilIdle();
  EXPECT_EQ(page->GetKLinePeriod(), 34);
  EXPECT_EQ(items(), (std::vector<std::string>{"1分钟▼"}));
  EXPECT_EQ(page->GetExRightsMode(), 1);
  CRect chart;
  page->KLineChart().GetClientRect(&chart);
  EXPECT_EQ(RectIn(page->KLineChart(), &page->PeriodBar()), CRect(chart.Width() - 60, 1, chart.Width(), 16));
  ASSERT_TRUE(server->WaitForRequest([](const simbroker::JournalEntry& e) { return e.type == 92; }, 10000));
  for (const auto& e : RequestsSince(mark)) EXPECT_NE(e.type, 55) << "no ex-rights outside the day period";
  const size_t dayMark = server->Journal().size();
  page->SendMessage(WM_COMMAND, 7233, 1001);
  desk->RunUntilIdle();
  EXPECT_EQ(items(), (std::vector<std::string>{"不复权▼", "日线▼"}));
  EXPECT_EQ(RectIn(page->KLineChart(), &page->PeriodBar()), CRect(chart.Width() - 120, 1, chart.Width(), 16));
  // The day period's own requests have reached the server before the count
  // below starts (they travel on the network thread).
  auto arrived = [&](int type) {
    for (const auto& e : RequestsSince(dayMark))
      if (e.type == type) return true;
    return false;
  };
  ASSERT_TRUE(desk->RunUntil([&] { return arrived(55) && arrived(68); }, 10000));
  // The current period again asks nothing.
  const size_t before = server->Journal().size();
  page->SendMessage(WM_COMMAND, 7233, 0);
  desk->RunUntilIdle();
  for (const auto& e : RequestsSince(before)) EXPECT_TRUE(e.type != 68 && e.type != 55) << e.type;
  // Ex-rights commands outside the day period.
  page->SendMessage(WM_COMMAND, 7239, 0);
  page->SendMessage(WM_COMMAND, 7301, 0);
  ASSERT_FALSE(desk->Boxes().empty());
  EXPECT_EQ(desk->Boxes().back().text, u"目前只支持日线！");
  EXPECT_EQ(page->GetExRightsMode(), 1);
}

}  // namespace quote_details_layout_test

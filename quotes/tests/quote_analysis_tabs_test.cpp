// The analysis tabs of the main quote table through SelectTab, inside the
// quote view against simbroker's market-data server: refusals, the six-item
// board bar, redraws from the last reply without a request, the group rows,
// the tab sort keys and the own-stock order.
#include <cstring>
#include <functional>

#include "marketdata/own_stocks.h"
#include "quotes/analysis_sets.h"
#include "quotes/quote_formats.h"
#include "quotes/quote_grid_view.h"
#include "quotes/tests/quote_view_test_support.h"

namespace quoteview_test {
namespace {

class AnalysisTabs : public QuoteViewFixture {
 protected:
  void Open(int ownStocks = 0) {
    WriteDefaultFiles();
    simbroker::MarketServerOptions options;
    options.extraStocks = 120;
    server = StartServer(options);
    ASSERT_NE(server, nullptr);
    if (ownStocks > 0) {
      std::string own;
      for (const auto& s : server->Data().All()) {
        if (s.kind != 2 || ownStocks-- <= 0) continue;
        own += s.code.substr(0, 6);
        own += static_cast<char>(s.market);
      }
      ASSERT_TRUE(WriteDataFile("res\\own.data", own.data(), static_cast<int>(own.size())));
    }
    MakeWindows(server->Port(), MakeQuotePagesWithPlaceholderBoards());
    ASSERT_TRUE(ConnectAndWaitForTickers());
    table = static_cast<CQuoteGridView*>(view->PageAt(CQuoteView::kTablePage));
    grid = table->Grid();
    view->ShowQuoteTableReload(1);
    ASSERT_TRUE(WaitFor([&] { return grid->GetRowCount() > 1 && table->ShownReply().tableType == 0; }));
  }

  int ListAsks() {
    int n = 0;
    for (const auto& e : server->Journal()) n += e.type == 40 || e.type == 42 || e.type == 32;
    return n;
  }

  // The newest type-40 request: sort field and direction.
  std::pair<int64_t, int64_t> LastSort() {
    std::pair<int64_t, int64_t> out{-1, -1};
    for (const auto& e : server->Journal())
      if (e.type == 40 && e.parsed.numbers.size() >= 6) out = {e.parsed.numbers[4], e.parsed.numbers[5]};
    return out;
  }

  std::u16string Header(int column) {
    WString text;
    if (!grid->GetCell(0, column, &text, nullptr, nullptr)) return u"?";
    return text;
  }

  std::vector<std::string> BarItems() {
    std::vector<std::string> items;
    for (int i = 0; i < table->Bar()->GetCount(); ++i) {
      char text[64] = {};
      table->Bar()->CopyItemText(i, text, sizeof text);
      items.push_back(text);
    }
    return items;
  }

  simbroker::MarketDataServer* server = nullptr;
  CQuoteGridView* table = nullptr;
  CGridCtrl* grid = nullptr;
};

TEST_F(AnalysisTabs, MarketsWithoutStatisticsRefuseTheTabs) {
  Open();
  struct Case {
    const char* name;
    int command;   // the board command that makes the market current (0: board item 3)
    int tab;
    const char16_t* text;
    int item;
  } const cases[] = {
      {"index futures", 0, 1, u"当前市场不支持资金流向！", 3},
      {"industry blocks", 3000, 2, u"当前市场不支持阶段统计！", 4},
      {"Hong Kong", 4000, 3, u"当前市场不支持增仓排名！", 8},
      {"commodities", 7000, 1, u"当前市场不支持资金流向！", 9},
  };
  for (const Case& c : cases) {
    if (c.command) table->SendMessage(WM_COMMAND, static_cast<WPARAM>(c.command), 0);
    else table->SendMessage(WM_TABLEBAR_SELECT, reinterpret_cast<WPARAM>(table->Bar()), 3);
    desk.RunUntilIdle();
    ASSERT_EQ(table->Bar()->GetCurSel(), c.item) << c.name;
    const size_t boxes = desk.Boxes().size();
    table->SelectTab(c.tab);
    ASSERT_EQ(desk.Boxes().size(), boxes + 1) << c.name;
    EXPECT_EQ(desk.Boxes().back().text, c.text) << c.name;
    EXPECT_EQ(desk.Boxes().back().caption, u"") << c.name;
    EXPECT_EQ(table->Mode(), 0) << c.name;
    EXPECT_EQ(table->TabStrip()->GetCurSel(), 0) << c.name;
    EXPECT_EQ(table->Bar()->GetCount(), 9) << c.name;
  }
  // Out of range or the current tab: nothing.
  const size_t boxes = desk.Boxes().size();
  for (int tab : {-1, 5, 0}) table->SelectTab(tab);
  EXPECT_EQ(desk.Boxes().size(), boxes);
  EXPECT_EQ(table->Mode(), 0);
}

TEST_F(AnalysisTabs, TabsRedrawTheLastReplyInTheirSets) {
  Open();
  table->SendMessage(WM_COMMAND, 1001, 0);  // 上证A股
  ASSERT_TRUE(WaitFor([&] { return table->ShownReply().listId == 1102 && grid->GetRowCount() > 1; }));
  const int rows = grid->GetRowCount();
  const int asks = ListAsks();

  table->SelectTab(2);
  desk.RunUntilIdle();
  EXPECT_EQ(table->Mode(), 2);
  EXPECT_EQ(table->TabStrip()->GetCurSel(), 2);
  EXPECT_EQ(BarItems(), (std::vector<std::string>{"上证A股▼", "自选", "指数", "热门板块▼", "B 股▼", "基 金▼"}));
  EXPECT_EQ(table->Bar()->GetCurSel(), 0);
  EXPECT_EQ(grid->GetColumnCount(), 18);
  EXPECT_EQ(grid->GetRowCount(), rows);
  EXPECT_EQ(Header(6), u"3日DDX");
  EXPECT_EQ(ListAsks(), asks);  // drawn from the copy, nothing asked
  const int plainRows = grid->GetVisibleRowCount();
  // The row's cells follow the set.
  const QuoteRecord& r = table->ShownReply().records[0];
  char16_t want[64];
  COLORREF wantColor = 0;
  FormatAnalysisCell(2, 9, r, 1, false, want, 64, &wantColor);
  WString text;
  COLORREF color = 0;
  ASSERT_TRUE(grid->GetCell(1, 9, &text, &color, nullptr));
  EXPECT_EQ(text, std::u16string(want));
  EXPECT_EQ(color, wantColor);

  table->SelectTab(1);  // fund flow: group row above the headers
  EXPECT_EQ(grid->GetColumnCount(), 17);
  EXPECT_EQ(Header(6), u"主力净流入");
  EXPECT_LT(grid->GetVisibleRowCount(), plainRows);
  table->SelectTab(2);  // period statistics: no group row left
  EXPECT_EQ(grid->GetVisibleRowCount(), plainRows);
  table->SelectTab(3);
  EXPECT_EQ(grid->GetColumnCount(), 18);
  EXPECT_LT(grid->GetVisibleRowCount(), plainRows);
  const std::string path = std::string(ORV_TEST_OUTPUT_DIR) + "/quote_table_position_ranking.png";
  desk.RunUntilIdle();
  EXPECT_TRUE(desk.SavePng(main.m_hWnd, path));
  EXPECT_EQ(ListAsks(), asks);

  // A push in the analysis mode fills the analysis set.
  server->Tick();
  ASSERT_TRUE(WaitFor([&] { return ListAsks() == asks && grid->GetColumnCount() == 18; }));

  table->SelectTab(0);
  EXPECT_EQ(table->Mode(), 0);
  EXPECT_EQ(BarItems(), (std::vector<std::string>{"上证A股▼", "自选", "指数", "股指期货", "热门板块▼", "B 股▼",
                                                  "B转H", "基 金▼", "港 股▼"}));
  EXPECT_EQ(table->Bar()->GetCurSel(), 0);
  EXPECT_EQ(grid->GetColumnCount(), 22);
  EXPECT_EQ(grid->GetVisibleRowCount(), plainRows);
  EXPECT_EQ(ListAsks(), asks);
}

// A tab chosen after a switch to another board of the same table type,
// before that board's reply, draws none of the old board's rows: the grid
// keeps its header until the reply, which fills the tab's set.
TEST_F(AnalysisTabs, ATabBeforeTheBoardsReplyDrawsNoRowsOfTheBoardLeft) {
  Open();
  table->SendMessage(WM_COMMAND, 1001, 0);  // 上证A股, from 全部A股
  table->SelectTab(2);
  EXPECT_EQ(grid->GetRowCount(), 1);
  EXPECT_EQ(Header(6), u"3日DDX");
  ASSERT_TRUE(WaitFor([&] { return table->ShownReply().listId == 1102 && grid->GetRowCount() > 1; }));
  WString code;
  ASSERT_TRUE(grid->GetCell(1, 2, &code, nullptr, nullptr));
  EXPECT_EQ(code.substr(0, 2), u" 6");  // a Shanghai stock
}

// Tab 4 (多股同列) takes the records of its board's own reply. Chosen after a
// switch to 指数 or back to 自选, before that board's reply, the page holds
// none of the records kept from the board left (the own stocks' order read
// over 指数's fewer records would reach past them); the board's reply, in
// whichever tab the switch was made, hands the page as many entries as the
// board's records, with the board's own codes.
TEST_F(AnalysisTabs, TheMultiStockTabTakesTheRecordsOfItsOwnBoardsReply) {
  constexpr int kOwn = 60;
  Open(kOwn);
  ASSERT_EQ(GetOwnStockCount(view->Engine()), kOwn);
  auto codes = [](const StockCodeList& list) {
    std::vector<std::string> out;
    if (list.paddedCount == 0) return out;  // nothing to show
    for (int i = 0; i < list.entryCount && (i + 1) * 7 <= static_cast<int>(list.entries.size()); ++i) {
      const char* e = reinterpret_cast<const char*>(&list.entries[static_cast<size_t>(i) * 7]);
      out.push_back(std::string(e, strnlen(e, 6)) + "/" + std::to_string(e[6]));
    }
    return out;
  };
  auto recordCodes = [&] {
    std::vector<std::string> out;
    for (const QuoteRecord& r : table->ShownReply().records)
      out.push_back(std::string(r.key.code) + "/" + std::to_string(r.key.market));
    return out;
  };
  auto bar = [&](int item) { table->SendMessage(WM_TABLEBAR_SELECT, reinterpret_cast<WPARAM>(table->Bar()), item); };
  auto shown = [&](int type) {
    return WaitFor([&] { return table->ShownReply().tableType == type && grid->GetRowCount() > 1; });
  };
  struct Case {
    const char* name;
    std::function<void()> first;  // from 全部A股's rows, the boards shown before the step
    std::function<void()> step;   // the switch and tab 4, the board's reply to come
    bool emptyUntilReply;         // checked before the reply (in tab 4 the list
                                  // the page asked for may come before the switch)
    int type;                     // the board's table type
  } const cases[] = {
      {"全部A股 → 指数, then tab 4", [] {}, [&] {
         bar(2);
         table->SelectTab(4);
       },
       true, 3},
      {"自选 again over 指数's records, then tab 4",
       [&] {
         bar(1);
         ASSERT_TRUE(shown(2));
         bar(2);
         ASSERT_TRUE(shown(3));
         ASSERT_LT(table->ShownReply().records.size(), static_cast<size_t>(kOwn));
       },
       [&] {
         bar(1);
         table->SelectTab(4);
       },
       true, 2},
      {"指数 in tab 4", [] {}, [&] {
         table->SelectTab(4);
         bar(2);
       },
       false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->ShowQuoteTableReload(1);
    ASSERT_TRUE(WaitFor([&] { return table->ShownReply().listId == 1101 && grid->GetRowCount() > 1; }));
    c.first();
    if (testing::Test::HasFatalFailure()) return;
    c.step();
    ASSERT_EQ(table->Mode(), 4);
    if (c.emptyUntilReply) {
      EXPECT_EQ(codes(table->MultiStockView()->List()), std::vector<std::string>{})
          << "the page was given records before its board's reply";
    }
    ASSERT_TRUE(shown(c.type));
    const std::vector<std::string> board = recordCodes();
    const std::vector<std::string> page = codes(table->MultiStockView()->List());
    EXPECT_EQ(page.size(), board.size());
    EXPECT_EQ(page, board);
  }
}

TEST_F(AnalysisTabs, ShortBarItemsStandForTheNineItems) {
  Open(6);
  table->SelectTab(1);
  // Short item 1 (自选): the own stocks, cyan, 序号 sortable.
  table->SendMessage(WM_TABLEBAR_SELECT, reinterpret_cast<WPARAM>(table->Bar()), 1);
  ASSERT_TRUE(WaitFor([&] { return table->ShownReply().tableType == 2 && grid->GetRowCount() == 7; }));
  EXPECT_EQ(table->TableType(), 2);
  EXPECT_EQ(table->Bar()->GetCurSel(), 1);
  EXPECT_EQ(grid->GetColumnCount(), 17);
  EXPECT_EQ(grid->GetColumnSortable(0), 1);
  for (int row = 1; row < 7; ++row) {
    COLORREF code = 0, name = 0;
    grid->GetCell(row, 2, nullptr, &code, nullptr);
    grid->GetCell(row, 3, nullptr, &name, nullptr);
    EXPECT_EQ(code, kQuoteOwnStock) << row;
    EXPECT_EQ(name, kQuoteOwnStock) << row;
  }
  // Own stocks ordered locally by the mode's values: 涨幅 largest first.
  table->SelectTab(2);
  grid->SetSortState(5, 1);
  table->SendMessage(WM_GRID_SORT, 5, 1);
  std::vector<int> changes;
  const auto& records = table->ShownReply().records;
  for (int row = 0; row < 6; ++row) {
    WString text;
    grid->GetCell(row + 1, 2, &text, nullptr, nullptr);
    for (const QuoteRecord& r : records) {
      std::u16string code = u" ";
      for (const char* p = r.key.code; *p; ++p) code += static_cast<char16_t>(*p);
      if (code == text) changes.push_back(r.changePercent);
    }
  }
  ASSERT_EQ(changes.size(), 6u);
  for (size_t i = 1; i < changes.size(); ++i) EXPECT_GE(changes[i - 1], changes[i]) << i;

  // Short item 3 (热门板块): the nine-item item 4's menu under its own place.
  desk.Then([&] { desk.Key(VK_ESCAPE); });
  table->SendMessage(WM_TABLEBAR_SELECT, reinterpret_cast<WPARAM>(table->Bar()), 3);
  desk.RunUntilIdle();
  ASSERT_NE(table->BoardMenu(), nullptr);
  EXPECT_EQ(table->BoardMenu()->GetMenuItemID(0), 3000u);
  // 行 业 from the menu: block list in period statistics, short item 3 current.
  table->SendMessage(WM_COMMAND, 3000, 0);
  ASSERT_TRUE(WaitFor([&] { return table->ShownReply().tableType == 7 && grid->GetRowCount() > 1; }));
  EXPECT_EQ(table->Bar()->GetCurSel(), 3);
  EXPECT_EQ(grid->GetColumnCount(), 18);
  // From an analysis tab the block list is not refused.
  const size_t boxes = desk.Boxes().size();
  table->SelectTab(3);
  EXPECT_EQ(desk.Boxes().size(), boxes);
  EXPECT_EQ(table->Mode(), 3);
}

TEST_F(AnalysisTabs, HeaderClicksSendTheTabSortKeys) {
  Open();
  struct Case {
    int tab, column, order;
    int64_t sort, direction;
  } const cases[] = {
      {1, 7, 1, 853, 0}, {1, 4, -1, 8, 1}, {2, 6, 1, 800, 0}, {2, 10, -1, 5049, 1}, {3, 10, 1, 5078, 0},
      {3, 16, -1, 5085, 1},
  };
  for (const Case& c : cases) {
    table->SelectTab(c.tab);
    const int asks = ListAsks();
    table->SendMessage(WM_GRID_SORT, static_cast<WPARAM>(c.column), c.order);
    ASSERT_TRUE(WaitFor([&] { return ListAsks() > asks; })) << c.tab << ":" << c.column;
    EXPECT_EQ(LastSort(), (std::pair<int64_t, int64_t>{c.sort, c.direction})) << c.tab << ":" << c.column;
    EXPECT_EQ(table->ColumnSortKey(c.column), c.sort);
  }
  ASSERT_TRUE(WaitFor([&] { return grid->GetRowCount() > 1 && grid->GetColumnCount() == 18; }));
  table->SelectTab(1);
  desk.RunUntilIdle();
  const std::string path = std::string(ORV_TEST_OUTPUT_DIR) + "/quote_table_fund_flow.png";
  EXPECT_TRUE(desk.SavePng(main.m_hWnd, path));
}

}  // namespace
}  // namespace quoteview_test

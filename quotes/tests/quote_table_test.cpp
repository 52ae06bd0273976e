// The main quote table inside the quote view against simbroker's market-data
// server: the default table, board commands, sorting and paging, read back
// from the server's journal and the grid's cells; and snapshots.
#include <algorithm>
#include <cstdio>
#include <functional>

#include <sqlite3.h>

#include "marketdata/code_dictionary.h"
#include "marketdata/own_stocks.h"
#include "quotes/quote_formats.h"
#include "quotes/quote_grid_view.h"
#include "quotes/tests/quote_view_test_support.h"
#include "stockpage/find_stock_view.h"
#include "stockpage/quote_details_view.h"
#include "tools/simbroker/block_data.h"
#include "tools/simbroker/quote_list_replies.h"
#include "tools/simbroker/stock_dataset.h"

namespace quoteview_test {
namespace {

// A type-40 or 42 request as the server read it.
struct ListAsk {
  int type = 0;
  int64_t list = 0;
  int64_t start = -1;
  int64_t rows = -1;
  int64_t sort = -1;
  int64_t order = -1;
  int parameter = -1;
};

class QuoteTableFixture : public QuoteViewFixture {
 protected:
  // ownStocks: the watch list's first entries of the market (file order
  // reversed against the code order, so that sorting shows); pushMs: the
  // server's push thread interval (0: pushes only when ticked); dataSet: the
  // market of the demo brokerage (the stock data set beside the fixed
  // stocks, as the simbroker program trades) in place of generated stocks.
  void Open(int ownStocks = 0, int pushMs = 0, bool dataSet = false) {
    WriteDefaultFiles();
    simbroker::MarketServerOptions options;
    options.extraStocks = 120;  // more than two pages of the 1280 x 800 table
    options.pushIntervalMs = pushMs;
    if (dataSet) {
      simbroker::StockDataset stocks;
      std::string error;
      ASSERT_TRUE(simbroker::LoadStockDataset(simbroker::DefaultStockDatasetPath(), &stocks, &error)) << error;
      options.extraStocks = 0;
      options.moreStocks = simbroker::DatasetStocksBeside(stocks, simbroker::MarketData(options.seed));
    }
    options.moreStocks.insert(options.moreStocks.end(), moreStocks.begin(), moreStocks.end());
    server = StartServer(options);
    ASSERT_NE(server, nullptr);
    std::vector<simbroker::SimStock> all = server->Data().All();
    std::string own;
    for (int i = 0; i < ownStocks && i < static_cast<int>(all.size()); ++i) {
      const auto& s = all[all.size() - 1 - static_cast<size_t>(i)];
      own += s.code.substr(0, 6);
      own += static_cast<char>(s.market);
      ownCodes.push_back(s.code);
    }
    if (ownStocks > 0) {
      ASSERT_TRUE(WriteDataFile("res\\own.data", own.data(), static_cast<int>(own.size())));
    }
    MakeWindows(server->Port(), MakeQuotePagesWithPlaceholderBoards());
    ASSERT_TRUE(ConnectAndWaitForTickers());
    table = static_cast<CQuoteGridView*>(view->PageAt(CQuoteView::kTablePage));
    grid = table->Grid();
  }

  // The newest list request of the journal (type 40 or 42), or type 0.
  ListAsk LastAsk() {
    ListAsk ask;
    for (const auto& e : server->Journal()) {
      if (e.type != 40 && e.type != 42) continue;
      const auto& n = e.parsed.numbers;
      ask = ListAsk{};
      ask.type = e.type;
      ask.parameter = e.parameter;
      if (e.type == 40 && n.size() >= 6) {
        ask.list = (n[0] << 32) | (n[1] & 0xFFFFFFFF);
        ask.start = n[2];
        ask.rows = n[3];
        ask.sort = n[4];
        ask.order = n[5];
      } else if (e.type == 42 && n.size() >= 5) {
        ask.list = n[0];
        ask.start = n[1];
        ask.rows = n[2];
        ask.sort = n[3];
        ask.order = n[4];
      }
    }
    return ask;
  }

  int Asks() {
    int count = 0;
    for (const auto& e : server->Journal()) count += (e.type == 40 || e.type == 42) ? 1 : 0;
    return count;
  }

  std::u16string Cell(int row, int column) {
    WString text;
    COLORREF color = 0;
    UINT format = 0;
    if (!grid->GetCell(row, column, &text, &color, &format)) return u"?";
    return text;
  }

  // Waits until the grid shows a reply whose first row number is first.
  bool WaitForRows(int first) {
    const std::u16string number = [&] {
      std::u16string s;
      for (char c : std::to_string(first)) s += static_cast<char16_t>(c);
      return s;
    }();
    return WaitFor([&] { return grid->GetRowCount() > 1 && Cell(1, 0) == number; });
  }

  std::string ItemText(int item) {
    char text[64] = "?";
    table->Bar()->CopyItemText(item, text, sizeof text);
    return text;
  }

  // A right click on a row (as the grid reports it): the ids of the menu
  // it shows, read while it is up and closed with Esc; none when no menu
  // shows.
  std::vector<UINT> MenuOn(int row) {
    std::vector<UINT> ids;
    desk.Then([&] {
      CMenuEx* m = table->ContextMenu();
      if (!FindWindowW(WC_POPUPMENU, nullptr) || !m) return;
      for (UINT i = 0; i < m->GetMenuItemCount(); ++i) ids.push_back(m->GetMenuItemID(static_cast<int>(i)));
      desk.Key(VK_ESCAPE);
    });
    table->SendMessage(WM_GRID_CONTEXT_MENU, 0, row);
    desk.RunUntilIdle();
    return ids;
  }

  static std::u16string Digits(int n) {
    std::u16string s;
    for (char c : std::to_string(n)) s += static_cast<char16_t>(c);
    return s;
  }

  std::vector<simbroker::SimStock> moreStocks;  // further stocks of the server (set before Open)
  std::vector<std::string> ownCodes;  // the watch list in file order
  simbroker::MarketDataServer* server = nullptr;
  CQuoteGridView* table = nullptr;
  CGridCtrl* grid = nullptr;
};

class QuoteTable : public QuoteTableFixture {};

TEST_F(QuoteTable, DefaultTableAsksTheWholeMarketByCode) {
  Open();
  view->ShowQuoteTableReload(1);
  ASSERT_TRUE(WaitForRows(1));
  const ListAsk ask = LastAsk();
  EXPECT_EQ(ask.type, 40);
  EXPECT_EQ(ask.list, 1101);
  EXPECT_EQ(ask.start, 0);
  EXPECT_EQ(ask.rows, table->VisibleRowCount());
  EXPECT_EQ(ask.sort, 1);
  EXPECT_EQ(ask.order, 1);
  EXPECT_EQ(ask.parameter, 1);
  EXPECT_GT(table->VisibleRowCount(), 20);
  EXPECT_EQ(grid->GetColumnCount(), 22);
  EXPECT_EQ(grid->GetRowCount(), table->VisibleRowCount() + 1);
  EXPECT_EQ(Cell(0, 2), u"代码");
  // Smallest code first: each row's code is above the one before.
  for (int r = 2; r < grid->GetRowCount(); ++r) EXPECT_LT(Cell(r - 1, 2), Cell(r, 2)) << r;
  int sortColumn = 0, sortDirection = 0;
  grid->GetSortState(&sortColumn, &sortDirection);
  EXPECT_EQ(sortColumn, 1);
  EXPECT_EQ(sortDirection, 0);
  // The scroll range reached the bar on the UI thread.
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  table->HScrollBar()->GetScrollInfo(&si, SIF_ALL);
  EXPECT_EQ(si.nMax, grid->GetScrollableColumnCount() - 1);
  EXPECT_EQ(table->ScrollInfo().fMask, 0x17u);

  const std::string path = std::string(ORV_TEST_OUTPUT_DIR) + "/quote_table_default.png";
  desk.RunUntilIdle();
  EXPECT_TRUE(desk.SavePng(main.m_hWnd, path));
}

TEST_F(QuoteTable, HeaderClicksSortFromTheFirstRow) {
  Open();
  view->ShowQuoteTableReload(1);
  ASSERT_TRUE(WaitForRows(1));
  struct Case {
    const char* name;
    int column;
    int order;
    int64_t sort;
    int64_t direction;
  } const cases[] = {
      {"代码 first click", 2, 1, 1, 0},
      {"代码 second click", 2, -1, 1, 1},
      {"涨幅", 6, 1, 34, 0},
      {"市盈率 in column 21", 21, -1, 40, 1},
      {"买一 has no code", 19, 1, 0, 0},
  };
  for (const Case& c : cases) {
    const int before = Asks();
    table->SendMessage(WM_GRID_SORT, c.column, c.order);
    ASSERT_TRUE(server->WaitForRequest([&](const simbroker::JournalEntry& e) { return e.type == 40; }, kWaitMs));
    ASSERT_TRUE(WaitFor([&] { return Asks() > before; })) << c.name;
    const ListAsk ask = LastAsk();
    EXPECT_EQ(ask.list, 1101) << c.name;
    EXPECT_EQ(ask.start, 0) << c.name;
    EXPECT_EQ(ask.sort, c.sort) << c.name;
    EXPECT_EQ(ask.order, c.direction) << c.name;
  }
}

TEST_F(QuoteTable, PagesWrapAtBothEnds) {
  Open();
  view->ShowQuoteTableReload(1);
  ASSERT_TRUE(WaitForRows(1));
  const int rows = table->VisibleRowCount();
  std::vector<simbroker::SimStock> listed;
  ASSERT_TRUE(simbroker::CatalogueList(server->Data().All(), 1101, &listed));
  const int total = static_cast<int>(listed.size());
  ASSERT_GT(total, rows * 2);
  // Previous from the first page: the last rows of the list.
  table->SendMessage(WM_GRID_PAGE, static_cast<WPARAM>(-1), 0);
  ASSERT_TRUE(WaitForRows(total - rows + 1));
  EXPECT_EQ(LastAsk().start, total - rows);
  // Next from the last page: the first page again.
  table->SendMessage(WM_GRID_PAGE, 0, 0);
  ASSERT_TRUE(WaitForRows(1));
  EXPECT_EQ(LastAsk().start, 0);
  // Next: the second page, numbered on from the start row.
  table->SendMessage(WM_GRID_PAGE, 0, 0);
  ASSERT_TRUE(WaitForRows(rows + 1));
  EXPECT_EQ(LastAsk().start, rows);
  // Neither -1 nor 0: nothing.
  const int before = Asks();
  EXPECT_EQ(table->SendMessage(WM_GRID_PAGE, 5, 0), 1);
  desk.RunUntilIdle();
  EXPECT_EQ(Asks(), before);
}

TEST_F(QuoteTable, BoardCommandsAskTheirLists) {
  Open();
  view->ShowQuoteTableReload(1);
  ASSERT_TRUE(WaitForRows(1));
  struct Case {
    const char* name;
    int command;
    LPARAM param;
    int type;
    int64_t list;
    int64_t sort;
    int64_t order;
    int tableType;
    int item;
    const char* itemText;
  } const cases[] = {
      {"上证A股", 1001, 0, 40, 1102, 1, 1, 0, 0, "上证A股▼"},
      {"上证A股 as a ranking", 1001, 1, 40, 1102, 34, 0, 0, 0, "上证A股▼"},
      {"沪深300", 1009, 0, 40, 1116, 1, 1, 0, 0, "沪深300▼"},
      {"深证B股", 2002, 0, 40, 1109, 1, 1, 0, 5, "深证B股▼"},
      {"行业", 3000, 0, 42, 1011, 1, 1, 7, 4, "行 业▼"},
      {"概念", 3002, 0, 42, 1016, 1, 1, 9, 4, "概 念▼"},
      {"港股创业", 4001, 0, 40, 1814, 1, 1, 1, 8, "港股创业▼"},
      {"ETF", 5003, 0, 40, 3108, 1, 1, 0, 7, "ETF基金▼"},
      {"上海期货", 7003, 0, 40, 440101, 1, 1, 12, -1, nullptr},
      {"风格指数", 8003, 0, 40, 410607, 1, 1, 4, 3, "风格指数▼"},
  };
  for (const Case& c : cases) {
    const int before = Asks();
    table->SendMessage(WM_COMMAND, c.command, c.param);
    ASSERT_TRUE(WaitFor([&] { return Asks() > before; })) << c.name;
    const ListAsk ask = LastAsk();
    EXPECT_EQ(ask.type, c.type) << c.name;
    EXPECT_EQ(ask.list, c.list) << c.name;
    EXPECT_EQ(ask.start, 0) << c.name;
    EXPECT_EQ(ask.rows, table->VisibleRowCount()) << c.name;
    EXPECT_EQ(ask.sort, c.sort) << c.name;
    EXPECT_EQ(ask.order, c.order) << c.name;
    EXPECT_EQ(table->TableType(), c.tableType) << c.name;
    EXPECT_EQ(table->HorizontalPosition(), 0) << c.name;
    if (c.itemText) {
      EXPECT_EQ(table->Bar()->GetCurSel(), c.item) << c.name;
      EXPECT_EQ(ItemText(c.item), c.itemText) << c.name;
    }
  }
  // Unknown commands ask nothing.
  const int before = Asks();
  table->SendMessage(WM_COMMAND, 1010, 0);
  table->SendMessage(WM_COMMAND, 6500, 0);
  desk.RunUntilIdle();
  EXPECT_EQ(Asks(), before);
  // The default table restores the item texts and asks 1101 by code.
  table->ShowDefaultTable();
  ASSERT_TRUE(WaitFor([&] { return Asks() > before; }));
  EXPECT_EQ(LastAsk().list, 1101);
  EXPECT_EQ(LastAsk().sort, 1);
  EXPECT_EQ(LastAsk().order, 1);
  EXPECT_EQ(ItemText(0), "全部A股▼");
  EXPECT_EQ(ItemText(3), "股指期货");
  EXPECT_EQ(ItemText(4), "热门板块▼");
  EXPECT_EQ(table->Bar()->GetCurSel(), 0);
}

TEST_F(QuoteTable, OldListPushesNeverReachTheGridAfterABoardChange) {
  Open();
  view->ShowQuoteTableReload(1);
  ASSERT_TRUE(WaitForRows(1));
  table->SendMessage(WM_COMMAND, 1005, 1);  // by change, largest first
  ASSERT_TRUE(WaitFor([&] { return LastAsk().list == 1112; }));
  // Pushes of the new list only: every row keeps the new order.
  for (int i = 0; i < 3; ++i) {
    server->Tick();
    desk.RunUntil([] { return false; }, 100);
  }
  EXPECT_EQ(table->ShownReply().listId, 1112);
  EXPECT_EQ(table->ShownReply().sortField, 34);
}

TEST_F(QuoteTable, ResizingAsksTheCurrentPageForTheNewRowCount) {
  Open();
  view->ShowQuoteTableReload(1);
  ASSERT_TRUE(WaitForRows(1));
  table->SendMessage(WM_GRID_PAGE, 0, 0);
  const int rows = table->VisibleRowCount();
  ASSERT_TRUE(WaitForRows(rows + 1));
  int before = Asks();
  table->MoveWindow(0, 0, 1280, 500, TRUE);
  ASSERT_TRUE(WaitFor([&] { return Asks() > before; }));
  EXPECT_EQ(LastAsk().start, rows);
  EXPECT_EQ(LastAsk().rows, table->VisibleRowCount());
  EXPECT_LT(table->VisibleRowCount(), rows);
  // Hidden: nothing.
  table->ShowWindow(SW_HIDE);
  before = Asks();
  table->MoveWindow(0, 0, 1280, 700, TRUE);
  desk.RunUntilIdle();
  EXPECT_EQ(Asks(), before);
}

TEST_F(QuoteTable, OwnStocksSortAndPageLocally) {
  Open(45);
  view->ShowQuoteTableReload(1);
  ASSERT_TRUE(WaitForRows(1));
  table->SendMessage(WM_TABLEBAR_SELECT, reinterpret_cast<WPARAM>(table->Bar()), 1);
  const int rows = table->VisibleRowCount();
  ASSERT_TRUE(WaitFor([&] { return table->ShownReply().tableType == 2 && table->ShownReply().records.size() == 45; }));
  EXPECT_EQ(table->TableType(), 2);
  EXPECT_EQ(grid->GetRowCount(), std::min(45, rows) + 1);
  // File order, code and name in cyan.
  for (int r = 1; r < grid->GetRowCount(); ++r) {
    WString text;
    COLORREF color = 0;
    UINT format = 0;
    ASSERT_TRUE(grid->GetCell(r, 2, &text, &color, &format));
    std::u16string expected = u" ";
    for (char c : ownCodes[r - 1]) expected += static_cast<char16_t>(c);
    EXPECT_EQ(text, expected) << r;
    EXPECT_EQ(color, kQuoteOwnStock) << r;
    EXPECT_EQ(format, kCellRightEllipsis);
  }
  const int asks = static_cast<int>(server->Journal().size());
  // 代码 from the smallest, then the largest; the grid moves its arrow first.
  grid->SetSortState(2, -1);
  table->SendMessage(WM_GRID_SORT, 2, -1);
  for (int r = 2; r < grid->GetRowCount(); ++r) EXPECT_LT(Cell(r - 1, 2), Cell(r, 2)) << r;
  grid->SetSortState(2, 1);
  table->SendMessage(WM_GRID_SORT, 2, 1);
  for (int r = 2; r < grid->GetRowCount(); ++r) EXPECT_GT(Cell(r - 1, 2), Cell(r, 2)) << r;
  // 序号 clears the sort: file order again, rows may be dragged.
  table->SendMessage(WM_GRID_SORT, 0, 1);
  int column = -5, direction = -5;
  grid->GetSortState(&column, &direction);
  EXPECT_EQ(column, 0);
  EXPECT_EQ(direction, 0);
  std::u16string first = u" ";
  for (char c : ownCodes[0]) first += static_cast<char16_t>(c);
  EXPECT_EQ(Cell(1, 2), first);
  // Pages: numbered from page × rows + 1, the last page stops.
  const int pages = (45 + rows - 1) / rows;
  for (int p = 1; p < pages; ++p) {
    table->SendMessage(WM_GRID_PAGE, 0, 0);
    EXPECT_EQ(Cell(1, 0), Digits(p * rows + 1)) << p;
  }
  table->SendMessage(WM_GRID_PAGE, 0, 0);
  EXPECT_EQ(Cell(1, 0), Digits((pages - 1) * rows + 1));
  EXPECT_EQ(grid->GetRowCount(), 45 - (pages - 1) * rows + 1);
  for (int p = pages - 2; p >= 0; --p) {
    table->SendMessage(WM_GRID_PAGE, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(Cell(1, 0), Digits(p * rows + 1)) << p;
  }
  table->SendMessage(WM_GRID_PAGE, static_cast<WPARAM>(-1), 0);
  EXPECT_EQ(Cell(1, 0), u"1");
  desk.RunUntilIdle();
  EXPECT_EQ(static_cast<int>(server->Journal().size()), asks);  // all local
}

TEST_F(QuoteTable, EnterOnAnOwnStockOpensItWithTheList) {
  Open(45);
  view->ShowQuoteTableReload(1);
  ASSERT_TRUE(WaitForRows(1));
  table->SendMessage(WM_TABLEBAR_SELECT, reinterpret_cast<WPARAM>(table->Bar()), 1);
  ASSERT_TRUE(WaitFor([&] { return table->ShownReply().tableType == 2 && table->ShownReply().records.size() == 45; }));
  const int rows = table->VisibleRowCount();
  table->SendMessage(WM_GRID_PAGE, 0, 0);  // page 1
  EXPECT_EQ(table->SendMessage(WM_GRID_ACTIVATE, reinterpret_cast<WPARAM>(grid), 3), 0);
  desk.RunUntilIdle();
  const StockListInfo* info = EngineStockListInfo(view->Engine());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->kind, 2);
  EXPECT_EQ(info->currentIndex, rows + 3);
  EXPECT_EQ(info->count, 45);
  EXPECT_EQ(view->VisiblePage(), CQuoteView::kStockPage);
  const std::string& chosen = ownCodes[static_cast<size_t>(rows + 3)];
  EXPECT_EQ(std::string(view->GetStockPageKey().code), chosen.substr(0, 6));
  // A negative row does nothing; a row past the copy gives an all-zero key.
  EXPECT_EQ(table->SendMessage(WM_GRID_ACTIVATE, reinterpret_cast<WPARAM>(grid), static_cast<LPARAM>(-1)), 1);
}

// A period code over the table opens the chosen row as Enter opens it, on
// the K-line tab at that period, with the board as the browsed list; Esc goes
// back to the board with that row chosen. An index row opens the market
// analysis (the main window's tab), which takes the period; a block row
// opens nothing.
TEST_F(QuoteTable, PeriodCodeOpensTheChosenRowOfEveryBoard) {
  Open(8);
  auto* stock = static_cast<CQuoteDetailsView*>(view->PageAt(CQuoteView::kStockPage));
  const WPARAM bar = reinterpret_cast<WPARAM>(table->Bar());
  struct Board {
    const char* name;
    UINT message;   // WM_COMMAND or WM_TABLEBAR_SELECT; 0: the default table
    WPARAM which;   // the command or the bar item
    int tableType;
    int64_t list;   // the list the reply answers; 0: any
    int listKind;   // of the browsed list; -1: the row opens nothing
    bool index;
  } const boards[] = {
      {"全部A股", 0, 0, 0, 1101, 0, false},
      {"上证A股", WM_COMMAND, 1001, 0, 1102, 0, false},
      {"自选", WM_TABLEBAR_SELECT, 1, 2, 0, 2, false},
      {"指数", WM_TABLEBAR_SELECT, 2, 3, 0, 3, true},
      {"股指期货", WM_TABLEBAR_SELECT, 3, 6, 0, 5, false},
      {"行业", WM_COMMAND, 3000, 7, 1011, -1, false},
  };
  const int periods[] = {'"', '&', '('};
  auto shown = [&](const Board& b) {
    const TableReply& reply = table->ShownReply();
    return table->TableType() == b.tableType && reply.tableType == b.tableType &&
           (b.list == 0 || reply.listId == b.list) && grid->GetRowCount() > 2;
  };
  for (const Board& b : boards) {
    for (int period : periods) {
      SCOPED_TRACE(std::string(b.name) + " at " + std::to_string(period));
      view->ShowQuoteTableReload(1);
      ASSERT_TRUE(WaitForRows(1));
      if (b.message != 0) table->SendMessage(b.message, b.message == WM_COMMAND ? b.which : bar,
                                             b.message == WM_COMMAND ? 0 : static_cast<LPARAM>(b.which));
      ASSERT_TRUE(WaitFor([&] { return shown(b); }));
      grid->SetCurRow(1);
      const std::u16string code = Cell(2, 2);
      const size_t boxes = desk.Boxes().size();
      main.Take();
      view->ShowKLinePeriod(period);
      // The browsing record as the row's activation left it (the list the
      // view then asks for again rewrites it).
      const StockListInfo* info = EngineStockListInfo(view->Engine());
      ASSERT_NE(info, nullptr);
      const StockListInfo activated = *info;
      desk.RunUntilIdle();
      EXPECT_EQ(desk.Boxes().size(), boxes);
      bool analysis = false;
      for (const Posted& p : main.Take()) analysis = analysis || p.msg == WM_OPEN_ANALYSIS_TAB;
      EXPECT_EQ(analysis, b.index);
      if (b.listKind < 0) {
        EXPECT_EQ(view->VisiblePage(), CQuoteView::kTablePage);
        EXPECT_EQ(table->TableType(), b.tableType);
        continue;
      }
      EXPECT_EQ(activated.kind, b.listKind);
      EXPECT_EQ(activated.currentIndex, 1);
      if (b.index) view->ShowMarketAnalysis();  // the main window opens its tab
      EXPECT_EQ(view->VisiblePage(), CQuoteView::kStockPage);
      EXPECT_EQ(u" " + Wide(view->GetStockPageKey().code), code);
      EXPECT_EQ(stock->GetCurrentTab(), 0);
      EXPECT_EQ(stock->GetKLinePeriod(), period);
      if (b.index) continue;
      view->SendMessage(WM_KEY_COMMAND, 0, 27);  // Esc
      ASSERT_TRUE(WaitFor([&] { return shown(b) && view->VisiblePage() == CQuoteView::kTablePage; }));
      EXPECT_EQ(grid->GetCurRow(), 1);
      EXPECT_EQ(Cell(2, 2), code);
    }
  }
}

// From another page (the tactical board here) the code comes after the 行情
// tab's reload: a table left on 全部A股 still holds that board's rows, and the
// chosen row opens; Esc then goes back to the table.
TEST_F(QuoteTable, PeriodCodeFromAnotherPageGoesBackToTheTable) {
  Open();
  view->ShowQuoteTableReload(1);
  ASSERT_TRUE(WaitForRows(1));
  grid->SetCurRow(1);
  const std::u16string code = Cell(2, 2);
  view->ShowTacticalBoard(1);
  desk.RunUntilIdle();
  view->ShowQuoteTableReload(1);
  view->ShowKLinePeriod('&');
  desk.RunUntilIdle();
  ASSERT_EQ(view->VisiblePage(), CQuoteView::kStockPage);
  EXPECT_EQ(u" " + Wide(view->GetStockPageKey().code), code);
  view->SendMessage(WM_KEY_COMMAND, 0, 27);  // Esc
  EXPECT_TRUE(WaitFor([&] { return view->VisiblePage() == CQuoteView::kTablePage && grid->GetRowCount() > 2; }));
}

// A board switch, or the reload of the 行情 tab a period code from another
// page makes, keeps the old board's reply until the new one comes: the rows
// hold no stock then. A period code, and Enter or a double click (the grid's
// activation) on such a row open nothing and put up no box; with no row
// current the period code still puts up its box.
TEST_F(QuoteTable, RowsWithoutAStockOpenNothing) {
  Open(8);
  const WPARAM bar = reinterpret_cast<WPARAM>(table->Bar());
  struct Case {
    const char* name;
    int item;       // the board left chosen before the reload
    bool activate;  // the grid's activation, not the period code
    int row;
    bool box;
  } const cases[] = {
      {"period code, 自选 reloaded", 1, false, 1, false},
      {"period code, 股指期货 reloaded", 3, false, 1, false},
      {"period code, 指数 reloaded", 2, false, 0, false},
      {"activation, 自选 reloaded", 1, true, 1, false},
      {"activation, 指数 reloaded", 2, true, 1, false},
      {"period code, no current row", 0, false, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->ShowQuoteTableReload(1);
    ASSERT_TRUE(WaitForRows(1));
    if (c.item != 0) {
      table->SendMessage(WM_TABLEBAR_SELECT, bar, c.item);
      ASSERT_TRUE(WaitFor([&] { return table->ShownReply().tableType != 0 && grid->GetRowCount() > 2; }));
    }
    grid->SetCurRow(c.row);
    if (c.item != 0) view->ShowQuoteTableReload(1);
    const StockKey before = view->GetStockPageKey();
    const size_t boxes = desk.Boxes().size();
    main.Take();
    if (c.activate) {
      EXPECT_EQ(table->SendMessage(WM_GRID_ACTIVATE, reinterpret_cast<WPARAM>(grid), c.row), 1);
    } else {
      view->ShowKLinePeriod('&');
    }
    desk.RunUntilIdle();
    EXPECT_EQ(view->VisiblePage(), CQuoteView::kTablePage);
    EXPECT_EQ(std::string(view->GetStockPageKey().code), before.code);
    EXPECT_TRUE(main.Take().empty());
    ASSERT_EQ(desk.Boxes().size(), boxes + (c.box ? 1 : 0));
    if (c.box) {
      EXPECT_EQ(desk.Boxes().back().text, u"当前未选中任何证券！");
    }
  }
}

// Boards of one table type (全部A股 and 上证A股, the members of two blocks)
// share it: after a switch to another board, before its reply, the rows hold
// no stock, whatever the old board's reply kept; a period code, Enter or a
// double click opens nothing and puts up no box, and once the reply comes the
// chosen row opens its own stock. A sort, a page, a reload or a push of the
// board shown leaves its rows openable meanwhile: the row the user sees opens.
// From another page the code reloads the table on its default board: with
// the table left on 上证A股 it opens nothing until 全部A股's reply.
TEST_F(QuoteTable, ASwitchWithinATableTypeHoldsNoStockUntilItsReply) {
  Open(0, 0, true);  // the demo's market: blocks of several members
  std::vector<int64_t> memberLists;
  for (int category : {simbroker::kIndustryBlocks, simbroker::kConceptBlocks})
    for (const simbroker::SimStock& b : server->Data().Blocks(category)) {
      std::vector<simbroker::SimStock> members;
      if (server->Data().BlockMembers(b.memberListId, &members) && members.size() >= 3)
        memberLists.push_back(b.memberListId);
    }
  ASSERT_GE(memberLists.size(), 2u);
  auto board = [&](int command) { return [=, this] { table->SendMessage(WM_COMMAND, command, 0); }; };
  auto block = [&](int64_t id) { return [=, this] { view->ShowBlockStocks(id, 2); }; };
  auto none = [] {};
  struct Case {
    const char* name;
    std::function<void()> first;  // the board shown first (after the default board's rows)
    std::function<void()> step;   // taken just before the code, its reply still to come
    int64_t list;                 // the list the table is on after the step
    bool activate;                // the grid's activation (Enter, a double click), not a period code
    bool opens;                   // the row the user sees opens
  } const cases[] = {
      {"全部A股 → 上证A股, period code", none, board(1001), 1102, false, false},
      {"全部A股 → 上证A股, activation", none, board(1001), 1102, true, false},
      {"上证A股 → 深证A股, period code", board(1001), board(1002), 1103, false, false},
      {"a block's members → another's, period code", block(memberLists[0]), block(memberLists[1]),
       memberLists[1], false, false},
      {"a block's members → another's, activation", block(memberLists[0]), block(memberLists[1]),
       memberLists[1], true, false},
      {"上证A股 left, a code from another page", board(1001),
       [this] {
         view->ShowTacticalBoard(1);
         view->ShowQuoteTableReload(1);
       },
       1101, false, false},
      {"全部A股 sorted", none, [this] { table->SendMessage(WM_GRID_SORT, 6, 1); }, 1101, false, true},
      {"全部A股 paged", none, [this] { table->SendMessage(WM_GRID_PAGE, 0, 0); }, 1101, true, true},
      {"上证A股 reloaded", board(1001), [this] { table->Reload(); }, 1102, false, true},
      {"全部A股 pushed", none,
       [this] {
         const std::u16string prices = Cell(1, 4) + Cell(2, 4) + Cell(3, 4) + Cell(4, 4) + Cell(5, 4);
         ASSERT_TRUE(StepUntil(server, [&] { return Cell(1, 4) + Cell(2, 4) + Cell(3, 4) + Cell(4, 4) + Cell(5, 4) != prices; }));
       },
       1101, true, true},
  };
  auto onList = [&](int64_t list) {
    return WaitFor([&] { return table->ShownReply().listId == list && grid->GetRowCount() > 2; });
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->ShowQuoteTableReload(1);
    ASSERT_TRUE(WaitForRows(1));
    c.first();
    ASSERT_TRUE(WaitFor([&] { return table->ShownReply().listId == LastAsk().list && grid->GetRowCount() > 2; }));
    grid->SetCurRow(1);
    c.step();
    const int row = grid->GetCurRow();
    const std::u16string seen = Cell(row + 1, 2);
    const StockKey before = view->GetStockPageKey();
    const size_t boxes = desk.Boxes().size();
    if (c.activate) {
      table->SendMessage(WM_GRID_ACTIVATE, reinterpret_cast<WPARAM>(grid), row);
    } else {
      view->ShowKLinePeriod('&');
    }
    desk.RunUntilIdle();
    EXPECT_EQ(desk.Boxes().size(), boxes);
    if (c.opens) {
      ASSERT_EQ(view->VisiblePage(), CQuoteView::kStockPage);
      EXPECT_EQ(u" " + Wide(view->GetStockPageKey().code), seen);
      continue;
    }
    const bool stayed = view->VisiblePage() == CQuoteView::kTablePage;
    EXPECT_TRUE(stayed) << "opened " << view->GetStockPageKey().code;
    EXPECT_EQ(std::string(view->GetStockPageKey().code), before.code);
    if (!stayed) continue;
    // The board's reply: the row chosen then opens its own stock (the
    // header-only grid painted meanwhile left no row current).
    ASSERT_TRUE(onList(c.list));
    ASSERT_EQ(view->VisiblePage(), CQuoteView::kTablePage);
    grid->SetCurRow(1);
    const std::u16string code = Cell(2, 2);
    view->ShowKLinePeriod('&');
    desk.RunUntilIdle();
    ASSERT_EQ(view->VisiblePage(), CQuoteView::kStockPage);
    EXPECT_EQ(u" " + Wide(view->GetStockPageKey().code), code);
  }
}

// A record the server sends without a code (no code field, or an empty one)
// holds no stock: its row opens nothing, by a period code, the grid's
// activation or the menu's 查看K线 (a right click on it shows no menu), and
// puts up no box.
TEST_F(QuoteTable, ARecordWithoutACodeOpensNothing) {
  simbroker::SimStock codeless{};
  codeless.name = "无代码指数";
  codeless.market = 1;
  codeless.kind = 1;
  codeless.decimals = 2;
  codeless.prevClose = codeless.open = codeless.high = codeless.low = codeless.last = 1000;
  moreStocks = {codeless};
  Open();
  view->ShowQuoteTableReload(1);
  ASSERT_TRUE(WaitForRows(1));
  table->SendMessage(WM_TABLEBAR_SELECT, reinterpret_cast<WPARAM>(table->Bar()), 2);  // 指数
  ASSERT_TRUE(WaitFor([&] { return table->ShownReply().tableType == 3 && grid->GetRowCount() > 2; }));
  const std::vector<QuoteRecord>& records = table->ShownReply().records;
  const auto at = std::find_if(records.begin(), records.end(), [](const QuoteRecord& r) { return r.key.code[0] == 0; });
  ASSERT_NE(at, records.end());
  const int row = static_cast<int>(at - records.begin());
  enum Way { kPeriodCode, kActivation, kMenu };
  for (Way way : {kPeriodCode, kActivation, kMenu}) {
    SCOPED_TRACE(way == kPeriodCode ? "period code" : way == kActivation ? "activation" : "the menu's 查看K线");
    grid->SetCurRow(row);
    const size_t boxes = desk.Boxes().size();
    main.Take();
    if (way == kActivation) {
      table->SendMessage(WM_GRID_ACTIVATE, reinterpret_cast<WPARAM>(grid), row);
    } else if (way == kMenu) {
      EXPECT_EQ(MenuOn(row), std::vector<UINT>{});
      table->SendMessage(WM_COMMAND, 6002, 0);
    } else {
      view->ShowKLinePeriod('&');
    }
    desk.RunUntilIdle();
    EXPECT_EQ(view->VisiblePage(), CQuoteView::kTablePage);
    EXPECT_TRUE(main.Take().empty());
    EXPECT_EQ(desk.Boxes().size(), boxes);
  }
}

// A fund board (基金▾ → ETF基金) keeps the old board's rows on screen until
// its reply, and they hold no stock of it: a right click on one shows no
// menu, and 查看K线 opens no page (nor one without a code). Once the reply
// has come the right click offers the stock items, and 查看K线 opens the
// row's fund.
TEST_F(QuoteTable, AStockMenuOnlyOnARowWithAStockOfTheBoardShown) {
  Open(0, 0, true);  // the demo's market: ETFs among its funds
  struct Case {
    const char* name;
    bool replied;                // 基金's reply has come before the right click
    std::vector<UINT> menu;      // the items the right click shows
  } const cases[] = {
      {"before 基金's reply", false, {}},
      {"after 基金's reply", true, {6000, 6002, 6003, 6004, 6005, 6006, 6007}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->ShowQuoteTableReload(1);
    ASSERT_TRUE(WaitFor([&] { return table->ShownReply().listId == 1101 && grid->GetRowCount() > 2; }));
    const std::u16string oldCode = Cell(1, 2);
    table->SendMessage(WM_COMMAND, 5003, 0);  // ETF基金
    if (c.replied) {
      ASSERT_TRUE(WaitFor([&] { return table->ShownReply().listId == 3108 && grid->GetRowCount() > 2; }));
    } else {
      ASSERT_EQ(Cell(1, 2), oldCode);  // 全部A股's row 1 still on screen
    }
    const std::u16string code = Cell(1, 2);
    const StockKey before = view->GetStockPageKey();
    const size_t boxes = desk.Boxes().size();
    EXPECT_EQ(MenuOn(0), c.menu);
    table->SendMessage(WM_COMMAND, 6002, 0);  // 查看K线
    desk.RunUntilIdle();
    EXPECT_EQ(desk.Boxes().size(), boxes);
    if (!c.replied) {
      EXPECT_EQ(view->VisiblePage(), CQuoteView::kTablePage) << "opened \"" << view->GetStockPageKey().code << "\"";
      EXPECT_EQ(std::string(view->GetStockPageKey().code), before.code);
      continue;
    }
    ASSERT_EQ(view->VisiblePage(), CQuoteView::kStockPage);
    EXPECT_EQ(u" " + Wide(view->GetStockPageKey().code), code);
  }
}

// A keyboard search leaves its code in the browsing record; a stock opened
// from the table afterwards browses the table's list (asked for again) from
// the row opened, on the first page as on the second: PgDn the row below,
// then PgUp the row opened.
TEST_F(QuoteTable, PageKeysStepFromTheOpenedRowAfterASearch) {
  Open(0, 0, true);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, kDictionaryTableSchema, nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "insert into qdic values (1, 2, '601398', '工商银行', 'GSYH')", nullptr, nullptr, nullptr),
            SQLITE_OK);
  auto codeOfRow = [&](int row) {
    std::string code;
    for (char16_t c : Cell(row + 1, 2))
      if (c != u' ') code += static_cast<char>(c);
    return code;
  };
  // The stock the view opens for a page key (through the main window).
  auto step = [&](int key) {
    main.Take();
    view->SendMessage(WM_KEY_COMMAND, 0, key);
    desk.RunUntilIdle();
    for (const Posted& p : main.Take())
      if (p.msg == WM_FIND_STOCK_CODE) return std::string(p.key.code);
    return std::string("none");
  };
  // The browsed list asked for again has arrived.
  auto listArrived = [&] { return WaitFor([&] { return !view->BrowsedList().empty(); }); };
  struct Case {
    const char* name;
    int page;
    int row;
    const char* opened;  // empty: whatever the row holds
    const char* below;
  } const cases[] = {
      {"row 3 of the first page", 0, 2, "000063", "000069"},
      {"a row of the second page", 1, 4, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFindStockView search;
    ASSERT_TRUE(search.CreateWizard(&main));
    search.SetOwnerFrame(view.get());
    search.SetEngine(view->Engine());
    search.SetDatabase(db);
    search.ShowWindow(SW_SHOW);
    search.SetFocus();
    search.SetSearchText(u"601398");
    desk.RunUntilIdle();
    desk.Key(VK_RETURN);
    desk.RunUntilIdle();
    ASSERT_FALSE(search.m_hWnd);
    ASSERT_TRUE(listArrived());
    ASSERT_STREQ(view->BrowsedList()[static_cast<size_t>(view->BrowseIndex())].code, "601398");

    view->ShowQuoteTableReload(1);
    ASSERT_TRUE(WaitForRows(1));
    const int rows = table->VisibleRowCount();
    for (int p = 0; p < c.page; ++p) table->SendMessage(WM_GRID_PAGE, 0, 0);
    ASSERT_TRUE(WaitForRows(c.page * rows + 1));
    const std::string opened = codeOfRow(c.row), below = codeOfRow(c.row + 1);
    if (*c.opened) {
      EXPECT_EQ(opened, c.opened);
      EXPECT_EQ(below, c.below);
    }
    ASSERT_EQ(table->SendMessage(WM_GRID_ACTIVATE, reinterpret_cast<WPARAM>(grid), c.row), 0);
    desk.RunUntilIdle();
    ASSERT_EQ(std::string(view->GetStockPageKey().code), opened);
    ASSERT_TRUE(listArrived());
    EXPECT_EQ(step(34), below);
    EXPECT_EQ(step(33), opened);
  }
  sqlite3_close(db);
}

TEST_F(QuoteTable, OwnStockCommandsChangeTheWatchListAndTellTheFrame) {
  Open(1);
  view->ShowQuoteTableReload(1);
  ASSERT_TRUE(WaitForRows(1));
  main.Take();
  auto saves = [&] {
    std::vector<std::pair<WPARAM, std::string>> out;
    for (const Posted& p : main.Take()) {
      if (p.msg != WM_SAVE_OWN_STOCKS) continue;
      std::unique_ptr<StockKey> key(reinterpret_cast<StockKey*>(p.lParam));
      out.emplace_back(p.wParam, key ? std::string(key->code) : std::string());
    }
    return out;
  };
  // Row 0 of the default table (smallest code) is not an own stock.
  desk.Then([&] { desk.Key(VK_ESCAPE); });
  table->SendMessage(WM_GRID_CONTEXT_MENU, 0, 0);
  const std::string code(table->ShownReply().records[0].key.code);
  const int market = table->ShownReply().records[0].key.market;
  ASSERT_NE(table->ContextMenu(), nullptr);
  ASSERT_EQ(table->ContextMenu()->GetMenuItemID(0), 6000u);
  table->SendMessage(WM_COMMAND, 6000, 0);
  desk.RunUntilIdle();
  EXPECT_TRUE(IsOwnStock(view->Engine(), code.c_str(), market));
  EXPECT_EQ(saves(), (std::vector<std::pair<WPARAM, std::string>>{{1, code}}));
  // Added again: nothing.
  table->SendMessage(WM_COMMAND, 6000, 0);
  desk.RunUntilIdle();
  EXPECT_TRUE(saves().empty());
  // Removed twice: one notice.
  table->SendMessage(WM_COMMAND, 6001, 0);
  table->SendMessage(WM_COMMAND, 6001, 0);
  desk.RunUntilIdle();
  EXPECT_FALSE(IsOwnStock(view->Engine(), code.c_str(), market));
  EXPECT_EQ(saves(), (std::vector<std::pair<WPARAM, std::string>>{{2, code}}));
  // The own-stock table: removing the last own stock leaves the header.
  table->SendMessage(WM_TABLEBAR_SELECT, reinterpret_cast<WPARAM>(table->Bar()), 1);
  ASSERT_TRUE(WaitFor([&] { return table->ShownReply().tableType == 2 && table->ShownReply().records.size() == 1; }));
  grid->SetCurRow(0);
  table->SendMessage(WM_KEYDOWN, VK_DELETE, 0);
  desk.RunUntilIdle();
  EXPECT_EQ(GetOwnStockCount(view->Engine()), 0);
  EXPECT_EQ(grid->GetRowCount(), 1);
  EXPECT_EQ(saves(), (std::vector<std::pair<WPARAM, std::string>>{{2, ownCodes[0]}}));
}

TEST_F(QuoteTable, ContextMenusByTableType) {
  Open(1);
  view->ShowQuoteTableReload(1);
  ASSERT_TRUE(WaitForRows(1));
  auto items = [&] {
    std::vector<UINT> ids;
    desk.Then([&] { desk.Key(VK_ESCAPE); });
    table->SendMessage(WM_GRID_CONTEXT_MENU, 0, 0);
    desk.RunUntilIdle();
    CMenuEx* m = table->ContextMenu();
    if (m)
      for (UINT i = 0; i < m->GetMenuItemCount(); ++i) ids.push_back(m->GetMenuItemID(static_cast<int>(i)));
    return ids;
  };
  EXPECT_EQ(items(), (std::vector<UINT>{6000, 6002, 6003, 6004, 6005, 6006, 6007}));
  table->SendMessage(WM_TABLEBAR_SELECT, reinterpret_cast<WPARAM>(table->Bar()), 1);
  ASSERT_TRUE(WaitFor([&] { return table->ShownReply().tableType == 2; }));
  EXPECT_EQ(items(), (std::vector<UINT>{6001, 6002, 6003, 6004, 6005, 6006, 6007}));
  // A block list: its own items, its rows holding no stock.
  table->SendMessage(WM_COMMAND, 3000, 0);  // 行 业
  ASSERT_TRUE(WaitFor([&] { return table->ShownReply().tableType == 7 && grid->GetRowCount() > 1; }));
  EXPECT_EQ(MenuOn(0), (std::vector<UINT>{6010, 6006, 6007}));
  // A negative row: no menu, and commands say no stock is selected.
  const size_t boxes = desk.Boxes().size();
  table->SendMessage(WM_GRID_CONTEXT_MENU, 0, static_cast<LPARAM>(-1));
  table->SendMessage(WM_COMMAND, 6002, 0);
  ASSERT_EQ(desk.Boxes().size(), boxes + 1);
  EXPECT_EQ(desk.Boxes().back().text, u"当前未选中任何证券！");
  EXPECT_EQ(desk.Boxes().back().caption, u"");
}

constexpr UINT kF5 = 0x74;

TEST_F(QuoteTable, KeysAndHorizontalScrolling) {
  Open();
  view->ShowQuoteTableReload(1);
  ASSERT_TRUE(WaitForRows(1));
  desk.RunUntilIdle();
  const int max = grid->GetScrollableColumnCount() - 1;
  ASSERT_GT(max, 2);
  main.Take();
  struct Case {
    const char* name;
    UINT message;
    UINT code;
    int position;  // after
  } const cases[] = {
      {"left at 0 stays", WM_KEYDOWN, VK_LEFT, 0},
      {"right", WM_KEYDOWN, VK_RIGHT, 1},
      {"line right", WM_HSCROLL, SB_LINERIGHT, 2},
      {"page left one column", WM_HSCROLL, SB_PAGELEFT, 1},
      {"thumb position ignored", WM_HSCROLL, SB_THUMBPOSITION, 1},
      {"end scroll ignored", WM_HSCROLL, SB_ENDSCROLL, 1},
      {"right end", WM_HSCROLL, SB_RIGHT, max},
      {"right at the maximum stays", WM_KEYDOWN, VK_RIGHT, max},
      {"line right clamped", WM_HSCROLL, SB_LINERIGHT, max},
      {"left end", WM_HSCROLL, SB_LEFT, 0},
  };
  for (const Case& c : cases) {
    if (c.message == WM_KEYDOWN) table->SendMessage(WM_KEYDOWN, c.code, 0);
    else table->SendMessage(WM_HSCROLL, c.code, reinterpret_cast<LPARAM>(table->HScrollBar()->m_hWnd));
    EXPECT_EQ(table->HorizontalPosition(), c.position) << c.name;
    EXPECT_EQ(grid->GetHScrollPos(), c.position) << c.name;
    EXPECT_EQ(table->HScrollBar()->GetScrollPos(), c.position) << c.name;
  }
  // Other keys reach the main window with the raw key.
  table->SendMessage(WM_KEYDOWN, kF5, 0);
  table->SendMessage(WM_KEYDOWN, 'A', 0);
  desk.RunUntilIdle();
  std::vector<LPARAM> keys;
  for (const Posted& p : main.Take())
    if (p.msg == WM_KEY_COMMAND && p.wParam == 0) keys.push_back(p.lParam);
  EXPECT_EQ(keys, (std::vector<LPARAM>{static_cast<LPARAM>(kF5), 'A'}));
}

TEST_F(QuoteTable, BlockMembersAskTheWholeId) {
  Open();
  view->ShowQuoteTableReload(1);
  ASSERT_TRUE(WaitForRows(1));
  const int64_t wide = (int64_t{0x12} << 32) | 0x345678;  // needs more than 32 bits
  struct Case {
    const char* name;
    int kind;
    int64_t id;
    const char* itemText;
  } const cases[] = {
      {"concept", 0, 88, "概 念▼"},
      {"region", 1, 89, "地 区▼"},
      {"industry", 2, wide, "行 业▼"},
      {"another kind keeps the text", 3, 90, "行 业▼"},
  };
  for (const Case& c : cases) {
    const int before = Asks();
    view->ShowBlockStocks(c.id, c.kind);
    ASSERT_TRUE(WaitFor([&] { return Asks() > before; })) << c.name;
    const ListAsk ask = LastAsk();
    EXPECT_EQ(ask.type, 40) << c.name;
    EXPECT_EQ(ask.list, c.id) << c.name;
    EXPECT_EQ(ask.start, 0) << c.name;
    EXPECT_EQ(ask.sort, 34) << c.name;
    EXPECT_EQ(ask.order, 0) << c.name;
    EXPECT_EQ(table->TableType(), 10) << c.name;
    EXPECT_EQ(table->Bar()->GetCurSel(), 4) << c.name;
    EXPECT_EQ(ItemText(4), c.itemText) << c.name;
    int column = 0, direction = 0;
    grid->GetSortState(&column, &direction);
    EXPECT_EQ(column, 6) << c.name;
    EXPECT_EQ(direction, 1) << c.name;
  }
  // Paging re-requests the shown page's whole id.
  ASSERT_TRUE(WaitFor([&] { return table->ShownReply().listId == 90; }));
  view->ShowBlockStocks(wide, 2);
  ASSERT_TRUE(WaitFor([&] { return table->ShownReply().listId == wide && grid->GetRowCount() > 1; }));
  table->SendMessage(WM_GRID_PAGE, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return LastAsk().start == table->VisibleRowCount(); }));
  EXPECT_EQ(LastAsk().list, wide);
}

// The strip of grid column `column` in a snapshot of the main window, as
// the pixels' colours.
std::vector<QRgb> Strip(const QImage& shot, int left, int right, int top, int bottom) {
  std::vector<QRgb> out;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) out.push_back(shot.pixel(x, y));
  return out;
}

TEST_F(QuoteTable, APushChangesTheLastPriceAndTheCellFlashes) {
  Open();
  view->ShowQuoteTableReload(1);
  ASSERT_TRUE(WaitForRows(1));
  desk.RunUntilIdle();
  const std::u16string before = Cell(1, 4) + Cell(2, 4) + Cell(3, 4) + Cell(4, 4) + Cell(5, 4);
  ASSERT_TRUE(StepUntil(server, [&] { return Cell(1, 4) + Cell(2, 4) + Cell(3, 4) + Cell(4, 4) + Cell(5, 4) != before; }));
  desk.RunUntilIdle();
  // 现价 is grid column 4 (40 + 20 + 80 + 90 = 230 px from the left), 昨收
  // column 10; the grid starts 20 px below the top of the table.
  const QImage flashing = desk.Snapshot(main.m_hWnd);
  desk.Advance(1600);
  desk.RunUntilIdle();
  const QImage settled = desk.Snapshot(main.m_hWnd);
  const int bottom = 20 + grid->GetRowCount() * 26;
  EXPECT_NE(Strip(flashing, 232, 298, 40, std::min(bottom, 760)), Strip(settled, 232, 298, 40, std::min(bottom, 760)));
  EXPECT_EQ(Strip(flashing, 712, 778, 40, std::min(bottom, 760)), Strip(settled, 712, 778, 40, std::min(bottom, 760)));
  const std::string path = std::string(ORV_TEST_OUTPUT_DIR) + "/quote_table_flash.png";
  EXPECT_TRUE(desk.SavePng(main.m_hWnd, path));
}

TEST_F(QuoteTable, HongKongAndIndexFuturesTablesShowTheServedRecords) {
  Open();
  view->ShowQuoteTableReload(1);
  ASSERT_TRUE(WaitForRows(1));
  for (int i = 0; i < 4; ++i) server->Tick();
  const simbroker::MarketData& data = server->Data();
  auto price = [](int64_t wire, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(wire) / 10000.0);
    return Wide(text);
  };
  auto served = [&](const std::u16string& code, int market, int id) {
    std::string narrow;
    for (char16_t c : code) narrow += static_cast<char>(c);
    simbroker::SimStock s;
    EXPECT_TRUE(data.Find(narrow.substr(1), market, &s)) << narrow;
    return simbroker::QuoteFieldValue(s, id);
  };

  // 港股主板: the main board by code, three decimals, names 150 wide.
  std::vector<simbroker::SimStock> board;
  ASSERT_TRUE(data.ExtraList(1813, &board));
  table->SendMessage(WM_COMMAND, 4000, 0);
  ASSERT_TRUE(WaitFor([&] { return table->ShownReply().tableType == 1 && grid->GetRowCount() > 1; }));
  const int rows = std::min<int>(static_cast<int>(board.size()), table->VisibleRowCount());
  EXPECT_EQ(grid->GetRowCount(), rows + 1);
  EXPECT_EQ(grid->GetColumnWidth(3), 150);
  EXPECT_EQ(Cell(1, 2), u" 00001");
  EXPECT_EQ(Cell(1, 3), u"长和");
  int innerDiffers = 0;
  for (int r = 1; r <= rows; ++r) {
    EXPECT_EQ(Cell(r, 4), price(served(Cell(r, 2), 3, 8), 3)) << r;
    innerDiffers += Cell(r, 17) != Cell(r, 18);
  }
  EXPECT_GT(innerDiffers, 0) << "内盘 and 外盘 differ";

  // 港股指数: the '-' table of Hong Kong's indices.
  table->SendMessage(WM_COMMAND, 4002, 0);
  ASSERT_TRUE(WaitFor([&] { return table->ShownReply().tableType == 5 && grid->GetRowCount() == 4; }));
  EXPECT_EQ(grid->GetColumnCount(), 20);
  EXPECT_EQ(Cell(1, 3) + Cell(2, 3) + Cell(3, 3), u"恒生指数国企指数红筹指数");
  EXPECT_EQ(Cell(1, 4), price(served(Cell(1, 2), 3, 8), 3));

  // 股指期货: the '.' table; IFLX00 quotes as the current month, 期现差 is
  // the contract's last against 沪深300's.
  table->SendMessage(WM_TABLEBAR_SELECT, reinterpret_cast<WPARAM>(table->Bar()), 3);
  ASSERT_TRUE(WaitFor([&] { return table->ShownReply().tableType == 6 && grid->GetRowCount() > 2; }));
  ASSERT_EQ(grid->GetRowCount(), static_cast<int>(data.FieldTable(46).size()) + 1);
  EXPECT_EQ(Cell(1, 2), u" IFLX00");
  EXPECT_EQ(Cell(1, 3), u"IF当月连续");
  EXPECT_EQ(Cell(2, 2), u" IF2403");
  for (int column = 4; column < grid->GetColumnCount(); ++column) EXPECT_EQ(Cell(1, column), Cell(2, column)) << column;
  simbroker::SimStock index;
  ASSERT_TRUE(data.Find("1A0300", 1, &index));
  for (int r = 2; r < grid->GetRowCount(); ++r) {
    if (Cell(r, 2).rfind(u" IF", 0) != 0) continue;
    const int64_t last = served(Cell(r, 2), 7, 8);
    EXPECT_EQ(Cell(r, 4), price(last, 2)) << r;
    EXPECT_EQ(Cell(r, 7), price(last - simbroker::QuoteFieldValue(index, 8), 2)) << r;
    EXPECT_EQ(Cell(r, 12), Digits(static_cast<int>(served(Cell(r, 2), 7, 10)))) << "现手 " << r;
  }
}

TEST_F(QuoteTable, SnapshotsOfTheOwnStockAndIndexTables) {
  Open(8);
  view->ShowQuoteTableReload(1);
  ASSERT_TRUE(WaitForRows(1));
  for (int i = 0; i < 3; ++i) server->Tick();
  table->SendMessage(WM_TABLEBAR_SELECT, reinterpret_cast<WPARAM>(table->Bar()), 1);
  ASSERT_TRUE(WaitFor([&] { return table->ShownReply().tableType == 2 && grid->GetRowCount() == 9; }));
  desk.RunUntilIdle();
  EXPECT_TRUE(desk.SavePng(main.m_hWnd, std::string(ORV_TEST_OUTPUT_DIR) + "/quote_table_own.png"));
  table->SendMessage(WM_TABLEBAR_SELECT, reinterpret_cast<WPARAM>(table->Bar()), 2);
  ASSERT_TRUE(WaitFor([&] { return table->ShownReply().tableType == 3 && grid->GetRowCount() > 1; }));
  EXPECT_EQ(grid->GetColumnCount(), 20);
  desk.RunUntilIdle();
  EXPECT_TRUE(desk.SavePng(main.m_hWnd, std::string(ORV_TEST_OUTPUT_DIR) + "/quote_table_indices.png"));
  table->SendMessage(WM_TABLEBAR_SELECT, reinterpret_cast<WPARAM>(table->Bar()), 3);
  ASSERT_TRUE(WaitFor([&] { return table->ShownReply().tableType == 6 && grid->GetRowCount() > 1; }));
  EXPECT_EQ(grid->GetColumnCount(), 28);
  desk.RunUntilIdle();
  EXPECT_TRUE(desk.SavePng(main.m_hWnd, std::string(ORV_TEST_OUTPUT_DIR) + "/quote_table_futures.png"));
  table->SendMessage(WM_COMMAND, 4000, 0);
  ASSERT_TRUE(WaitFor([&] { return table->ShownReply().tableType == 1 && grid->GetRowCount() > 1; }));
  desk.RunUntilIdle();
  EXPECT_TRUE(desk.SavePng(main.m_hWnd, std::string(ORV_TEST_OUTPUT_DIR) + "/quote_table_hongkong.png"));
}

// simbroker pushes every 10 ms while the UI thread sorts, pages, switches
// boards and opens menus (run under ThreadSanitizer by test.sh). Each round
// ends on a list of its own; the grid then shows that list and nothing the
// pushes of the earlier ones left behind. Fills off the UI thread abort.
TEST_F(QuoteTable, PushesEvery10MsWhileTheUiThreadWorks) {
  Open(4, 10);
  view->ShowQuoteTableReload(1);
  ASSERT_TRUE(WaitForRows(1));
  const WPARAM bar = reinterpret_cast<WPARAM>(table->Bar());
  auto escapeMenu = [&](UINT msg, WPARAM wParam, LPARAM lParam) {
    desk.Then([&] { desk.Key(VK_ESCAPE); });
    table->SendMessage(msg, wParam, lParam);
    desk.RunUntilIdle();
  };
  struct Round {
    const char* name;
    int command;  // the board command the round ends on (0: the default table)
    int tableType;
    int64_t list;
  } const rounds[] = {
      {"上证A股", 1001, 0, 1102},
      {"港股主板", 4000, 1, 1813},
      {"深证A股", 1002, 0, 1103},
      {"default table", 0, 0, 1101},
  };
  for (const Round& r : rounds) {
    table->SendMessage(WM_GRID_SORT, 6, 1);
    table->SendMessage(WM_GRID_PAGE, 0, 0);
    desk.RunUntilIdle();
    escapeMenu(WM_GRID_CONTEXT_MENU, 0, 0);
    table->SendMessage(WM_GRID_PAGE, static_cast<WPARAM>(-1), 0);
    table->SendMessage(WM_COMMAND, 3000, 0);
    desk.RunUntilIdle();
    table->SendMessage(WM_TABLEBAR_SELECT, bar, 1);  // own stocks, sorted locally
    table->SendMessage(WM_GRID_SORT, 4, -1);
    desk.RunUntilIdle();
    table->SendMessage(WM_TABLEBAR_SELECT, bar, 2);  // the index table
    table->SendMessage(WM_TABLEBAR_SELECT, bar, 3);  // the index futures
    desk.RunUntilIdle();
    escapeMenu(WM_TABLEBAR_SELECT, bar, 0);  // the board menu under item 0
    view->ShowBlockStocks(88, 0);
    desk.RunUntilIdle();
    if (r.command)
      table->SendMessage(WM_COMMAND, static_cast<WPARAM>(r.command), 0);
    else
      table->ShowDefaultTable();
    EXPECT_EQ(desk.PendingSteps(), 0u) << r.name;
    ASSERT_TRUE(WaitFor([&] {
      const TableReply& shown = table->ShownReply();
      return shown.tableType == r.tableType && shown.listId == r.list && shown.start == 0 && shown.sortField == 1 &&
             !shown.records.empty();
    })) << r.name << ": shows type " << table->ShownReply().tableType << " list " << table->ShownReply().listId
        << " from " << table->ShownReply().start << " by " << table->ShownReply().sortField << ", "
        << table->ShownReply().records.size() << " records; last asked list " << LastAsk().list;
    EXPECT_EQ(table->TableType(), r.tableType) << r.name;
    EXPECT_EQ(grid->GetRowCount(), static_cast<int>(table->ShownReply().records.size()) + 1) << r.name;
    EXPECT_EQ(Cell(1, 0), u"1") << r.name;
  }
}

}  // namespace
}  // namespace quoteview_test

// The stock-pool page: fills from hand-made table documents decoded by the
// engine's own decoder, and the page inside the quote view against
// simbroker's market-data server (requests read back from its journal).
#include <cstring>

#include "marketdata/json_reply_decoders.h"
#include "marketdata/own_stocks.h"
#include "marketdata/reply_reader.h"
#include "quotes/quote_formats.h"
#include "quotes/quote_pool_view.h"
#include "quotes/tests/quote_view_test_support.h"

namespace quoteview_test {
namespace {

std::u16string CellOf(CGridCtrl* grid, int row, int column, COLORREF* color = nullptr) {
  WString text;
  COLORREF c = 0;
  UINT format = 0;
  if (!grid->GetCell(row, column, &text, &c, &format)) return u"?";
  if (color) *color = c;
  return text;
}

COLORREF ColorOf(CGridCtrl* grid, int row, int column) {
  COLORREF c = 0;
  CellOf(grid, row, column, &c);
  return c;
}

// A table document decoded as the engine decodes a reply.
PoolTable Decoded(const std::string& json) {
  std::vector<unsigned char> body;
  const uint32_t n = static_cast<uint32_t>(json.size());
  for (int shift = 24; shift >= 0; shift -= 8) body.push_back(static_cast<unsigned char>(n >> shift));
  body.insert(body.end(), json.begin(), json.end());
  StockPoolTableArea area;
  std::memset(&area, 0, sizeof area);
  ReplyReader reader(body.data(), static_cast<int>(body.size()));
  DecodeStockPoolTable(&area, &reader);
  PoolTable table = PoolTable::From(area);
  ReleaseStockPoolTableArea(&area);
  return table;
}

std::string Entry(int id, int sort, const char* tag, int display, const char* label, const char* type) {
  return "{\"id\":" + std::to_string(id) + ",\"sort\":" + std::to_string(sort) + ",\"tag\":\"" + tag +
         "\",\"display\":" + std::to_string(display) + ",\"label\":\"" + label + "\",\"type\":\"" + type + "\"}";
}

std::string Document(const std::vector<std::string>& head, const std::vector<std::vector<std::string>>& rows,
                     int totalRows = -1) {
  std::string json = "{\"result\":{\"code\":1,\"msg\":\"\"},\"title\":\"t\",\"totalrow\":" +
                     std::to_string(totalRows < 0 ? static_cast<int>(rows.size()) : totalRows) + ",\"head\":[";
  for (size_t i = 0; i < head.size(); ++i) json += (i ? "," : "") + head[i];
  json += "],\"body\":[";
  for (size_t r = 0; r < rows.size(); ++r) {
    json += r ? ",[" : "[";
    for (size_t c = 0; c < rows[r].size(); ++c) json += std::string(c ? "," : "") + "\"" + rows[r][c] + "\"";
    json += "]";
  }
  return json + "]}";
}

class StockPool : public QuoteViewFixture {
 protected:
  void Open() {
    WriteDefaultFiles();
    simbroker::MarketServerOptions options;
    options.extraStocks = 60;
    server = StartServer(options);
    ASSERT_NE(server, nullptr);
    const std::string own = std::string("600000") + char(1);  // 浦发银行 in the watch list
    ASSERT_TRUE(WriteDataFile("res\\own.data", own.data(), static_cast<int>(own.size())));
    QuotePages pages = MakeQuotePagesWithPlaceholderBoards();
    // The stock page's calls are read from the placeholder's log.
    pages.stock = std::make_unique<PlaceholderStockPage>(&PlaceholderCalls());
    MakeWindows(server->Port(), std::move(pages));
    ASSERT_TRUE(ConnectAndWaitForTickers());
    page = static_cast<CQuotePoolView*>(view->PageAt(CQuoteView::kPoolPage));
    grid = page->Grid();
  }

  // The type-69 requests as the server read them: table, 1, sort id, direction.
  std::vector<std::vector<int64_t>> Asks() {
    std::vector<std::vector<int64_t>> asks;
    for (const auto& e : server->Journal())
      if (e.type == 69) asks.push_back(e.parsed.numbers);
    return asks;
  }

  int Cancels() {
    int n = 0;
    for (const auto& e : server->Journal()) n += e.type == 17;
    return n;
  }

  bool WaitForTable() {
    return WaitFor([&] { return grid->GetRowCount() > 1 && page->ShownTable().rows > 0; });
  }

  // The shown table without its request (fixtures fill by hand).
  void FillByHand(const std::string& json) {
    page->CancelRequest();
    page->FillTable(Decoded(json));
  }

  std::vector<std::pair<WPARAM, std::string>> Saves() {
    std::vector<std::pair<WPARAM, std::string>> out;
    for (const Posted& p : main.Take()) {
      if (p.msg != WM_SAVE_OWN_STOCKS) continue;
      std::unique_ptr<StockKey> key(reinterpret_cast<StockKey*>(p.lParam));
      out.emplace_back(p.wParam, key ? std::string(key->code) : std::string());
    }
    return out;
  }

  // The main tab the stock page was last told to select (-1: none).
  int MainTabSelected() {
    int tab = -1;
    for (const std::string& call : PlaceholderCalls().Calls()) {
      const std::string prefix = "stock.WM_TABLEBAR_SELECT(main,";
      if (call.rfind(prefix, 0) == 0) tab = std::stoi(call.substr(prefix.size()));
    }
    return tab;
  }

  simbroker::MarketDataServer* server = nullptr;
  CQuotePoolView* page = nullptr;
  CGridCtrl* grid = nullptr;
};

// 序号, 代码, 市场 (hidden), 名称, 昨收 (hidden), 现价, 量比.
const std::vector<std::string> kHead = {
    Entry(0, 0, "rowno", 1, "序号", "int"),        Entry(1, 1, "stockcode", 1, "代码", "string"),
    Entry(3, 0, "marketid", 0, "市场", "int"),     Entry(2, 0, "stockname", 1, "名称", "string"),
    Entry(4, 0, "preclose", 0, "昨收", "price"),   Entry(8, 1, "lastprice", 1, "现价", "price"),
    Entry(33, 1, "volratio", 1, "量比", "roid1"),
};
const std::vector<std::vector<std::string>> kRows = {
    {"1", "600000", "1", "浦发银行", "10.00", "10.50", "1.00"},
    {"2", "000001", "2", "平安银行", "10.00", "9.80", "0.98"},
    {"3", "600036", "1", "招商银行", "10.00", "10.00", "1.02"},
};

TEST_F(StockPool, ShownColumnsWidthsAndColours) {
  Open();
  FillByHand(Document(kHead, kRows));
  ASSERT_EQ(grid->GetColumnCount(), 5);
  ASSERT_EQ(grid->GetRowCount(), 4);
  const char16_t* headers[] = {u"序号", u"代码", u"名称", u"现价", u"量比"};
  const int widths[] = {40, 80, 80, 80, 80};
  const BYTE sortable[] = {0, 1, 0, 1, 1};
  for (int c = 0; c < 5; ++c) {
    COLORREF color = 0;
    EXPECT_EQ(CellOf(grid, 0, c, &color), headers[c]) << c;
    EXPECT_EQ(color, kQuoteHeader);
    EXPECT_EQ(grid->GetColumnWidth(c), widths[c]) << c;
    EXPECT_EQ(grid->GetColumnSortable(c), sortable[c]) << c;
  }
  // The hidden market entry shifts nothing: the name is the third column.
  EXPECT_EQ(CellOf(grid, 2, 2), u"平安银行");
  EXPECT_EQ(grid->GetKeyColumn(), 1);
  EXPECT_EQ(page->CodeEntry(), 1);
  EXPECT_EQ(page->MarketEntry(), 2);
  struct Case {
    int row, column;
    COLORREF color;
    const char* why;
  } const cases[] = {
      {1, 1, kQuoteOwnStock, "watch-list code cyan"}, {1, 2, kQuoteOwnStock, "watch-list name cyan"},
      {2, 1, kQuoteCode, "other code yellow"},        {2, 2, kQuoteCode, "other name yellow"},
      {1, 3, kQuoteRise, "price above preclose"},    {2, 3, kQuoteFall, "price below preclose"},
      {3, 3, kQuoteFlat, "price at preclose"},       {1, 4, kQuoteFlat, "roid1 1.00 grey"},
      {2, 4, kQuoteFall, "roid1 0.98 green"},        {3, 4, kQuoteRise, "roid1 1.02 red"},
      {1, 0, kQuoteFlat, "untyped grey"},
  };
  for (const Case& c : cases) EXPECT_EQ(ColorOf(grid, c.row, c.column), c.color) << c.why;
}

TEST_F(StockPool, TaggedColumnsAndBadDocuments) {
  Open();
  // The first entry hidden: no column is 40 wide.
  FillByHand(Document({Entry(9, 0, "x", 0, "隐", ""), Entry(1, 0, "stockcode", 1, "代码", ""),
                       Entry(8, 0, "lastprice", 1, "现价", "price")},
                      {{"a", "600000", "9.00"}}));
  ASSERT_EQ(grid->GetColumnCount(), 2);
  EXPECT_EQ(grid->GetColumnWidth(0), 80);
  EXPECT_EQ(grid->GetColumnWidth(1), 80);
  // No preclose tag: head entry 0 is the previous close ("a" reads 0).
  EXPECT_EQ(ColorOf(grid, 1, 1), kQuoteRise);

  // A repeated tag: the later entry counts; the market keeps the earlier
  // fill's entry when no entry names one.
  FillByHand(Document({Entry(0, 0, "rowno", 1, "序号", ""), Entry(1, 0, "stockcode", 1, "代码", ""),
                       Entry(5, 0, "stockcode_alt", 1, "代码2", "")},
                      {{"1", "600000", "000001"}}));
  EXPECT_EQ(page->CodeEntry(), 2);
  EXPECT_EQ(grid->GetKeyColumn(), 2);
  EXPECT_EQ(page->MarketEntry(), 0);

  // Numbers that are no numbers read 0 and compare equal.
  FillByHand(Document(kHead, {{"1", "600000", "x", "浦发银行", "n/a", "--", "?"}}));
  EXPECT_EQ(ColorOf(grid, 1, 3), kQuoteFlat);
  EXPECT_EQ(ColorOf(grid, 1, 4), kQuoteFall);  // 0 against 1
  EXPECT_EQ(CellOf(grid, 1, 3), u"--");

  // More rows announced than the body holds: the rest are empty.
  FillByHand(Document(kHead, kRows, 5));
  ASSERT_EQ(grid->GetRowCount(), 6);
  EXPECT_EQ(CellOf(grid, 5, 1), u"");
  EXPECT_EQ(CellOf(grid, 3, 1), u"600036");

  // A cell longer than the decoder keeps is cut at 127 bytes.
  FillByHand(Document(kHead, {{"1", "600000", "1", std::string(200, 'n'), "1", "1", "1"}}));
  EXPECT_EQ(CellOf(grid, 1, 2).size(), 127u);

  // Result code 0: the header row alone, no columns.
  FillByHand("{\"result\":{\"code\":0,\"msg\":\"维护中\"}}");
  EXPECT_EQ(grid->GetRowCount(), 1);
  EXPECT_EQ(grid->GetColumnCount(), 0);
  // No head at all: the same.
  FillByHand("{\"result\":{\"code\":1,\"msg\":\"\"},\"totalrow\":2}");
  EXPECT_EQ(grid->GetColumnCount(), 0);
}

TEST_F(StockPool, ServerPicksSortedByTheClickedColumn) {
  Open();
  view->ShowPoolPage(1);
  ASSERT_TRUE(WaitForTable());
  ASSERT_EQ(Asks().size(), 1u);
  EXPECT_EQ(Asks().back(), (std::vector<int64_t>{101, 1, 0, 0}));
  EXPECT_EQ(grid->GetColumnCount(), 8);
  EXPECT_EQ(grid->GetRowCount(), 41);
  EXPECT_EQ(CellOf(grid, 0, 3), u"现价");
  EXPECT_EQ(grid->GetKeyColumn(), 1);
  EXPECT_EQ(grid->GetColumnWidth(0), 40);
  EXPECT_EQ(page->TabBar()->GetCurSel(), 0);
  // Sorting 现价 twice: its id with direction 0, then 1, each after a cancel.
  for (int order : {1, -1}) {
    const int cancels = Cancels();
    const size_t asks = Asks().size();
    EXPECT_EQ(page->SendMessage(WM_GRID_SORT, 3, order), 1);
    ASSERT_TRUE(WaitFor([&] { return Asks().size() == asks + 1 && Cancels() > cancels; }));
    EXPECT_EQ(Asks().back(), (std::vector<int64_t>{101, 1, 8, order == -1 ? 1 : 0}));
  }
  // Smallest price first now.
  ASSERT_TRUE(WaitFor([&] {
    const PoolTable& t = page->ShownTable();
    if (t.rows < 2) return false;
    for (int r = 1; r < t.rows; ++r)
      if (std::stof(t.Cell(r - 1, 5)) > std::stof(t.Cell(r, 5))) return false;
    return true;
  }));
  // Asking the table again leaves one subscription of the page.
  const size_t subscribed = server->Subscriptions().size();
  page->RequestTable();
  page->RequestTable();
  ASSERT_TRUE(WaitFor([&] { return Asks().size() >= 5; }));
  ASSERT_TRUE(WaitFor([&] { return Cancels() >= 4 && server->Subscriptions().size() == subscribed; }));
  // The sort is kept, the arrow is cleared.
  EXPECT_EQ(Asks().back(), (std::vector<int64_t>{101, 1, 8, 1}));
  int column = 0, direction = 0;
  grid->GetSortState(&column, &direction);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(direction, 0);

  // The server's result-code switch: header row only.
  server->SetPoolResultCode(0);
  server->Tick();
  ASSERT_TRUE(WaitFor([&] { return grid->GetColumnCount() == 0; }));
  EXPECT_EQ(grid->GetRowCount(), 1);
}

TEST_F(StockPool, MenuAndWatchListCommands) {
  Open();
  FillByHand(Document(kHead, kRows));
  main.Take();
  auto items = [&](int row) {
    std::vector<UINT> ids;
    desk.Then([&] { desk.Key(VK_ESCAPE); });
    EXPECT_EQ(page->SendMessage(WM_GRID_CONTEXT_MENU, 0, row), 1);
    desk.RunUntilIdle();
    if (CMenuEx* m = page->ContextMenu())
      for (UINT i = 0; i < m->GetMenuItemCount(); ++i) ids.push_back(m->GetMenuItemID(static_cast<int>(i)));
    return ids;
  };
  EXPECT_EQ(items(0), (std::vector<UINT>{3001, 3002, 3003, 3004, 3005}));
  EXPECT_EQ(items(1), (std::vector<UINT>{3000, 3002, 3003, 3004, 3005}));
  // 加入自选 on 000001: the file gains it, the row turns cyan at once, the
  // frame is told; again: nothing.
  page->SendMessage(WM_COMMAND, 3000, 0);
  EXPECT_TRUE(IsOwnStock(view->Engine(), "000001", 2));
  EXPECT_EQ(ColorOf(grid, 2, 1), kQuoteOwnStock);
  EXPECT_EQ(ColorOf(grid, 2, 2), kQuoteOwnStock);
  desk.RunUntilIdle();
  EXPECT_EQ(Saves(), (std::vector<std::pair<WPARAM, std::string>>{{1, "000001"}}));
  page->SendMessage(WM_COMMAND, 3000, 0);
  desk.RunUntilIdle();
  EXPECT_TRUE(Saves().empty());
  // 移出自选 turns it yellow and tells the frame once.
  page->SendMessage(WM_COMMAND, 3001, 0);
  page->SendMessage(WM_COMMAND, 3001, 0);
  desk.RunUntilIdle();
  EXPECT_FALSE(IsOwnStock(view->Engine(), "000001", 2));
  EXPECT_EQ(ColorOf(grid, 2, 1), kQuoteCode);
  EXPECT_EQ(Saves(), (std::vector<std::pair<WPARAM, std::string>>{{2, "000001"}}));
  FileBlob* blob = ReadDataFile("res\\own.data");
  ASSERT_NE(blob, nullptr);
  EXPECT_EQ(std::string(blob->data, static_cast<size_t>(blob->size)), std::string("600000") + char(1));
  FreeFileBlob(blob);

  // No current row: the box and nothing else.
  const size_t boxes = desk.Boxes().size();
  EXPECT_EQ(page->SendMessage(WM_GRID_CONTEXT_MENU, 0, static_cast<LPARAM>(-1)), 1);
  page->SendMessage(WM_COMMAND, 3002, 0);
  ASSERT_EQ(desk.Boxes().size(), boxes + 1);
  EXPECT_EQ(desk.Boxes().back().text, u"当前未选中任何证券！");
  EXPECT_EQ(desk.Boxes().back().caption, u"");
  EXPECT_NE(view->VisiblePage(), CQuoteView::kStockPage);
}

TEST_F(StockPool, OpeningRowsWithTheirModes) {
  Open();
  view->ShowPoolPage(1);
  ASSERT_TRUE(WaitForTable());
  const PoolTable table = page->ShownTable();
  // 查看K线 … 深度F9: the stock page on the chart, page or tab of the mode.
  struct Case {
    int command;
    int row;
    int mainTab;
  } const cases[] = {{3002, 1, 0}, {3003, 2, 1}, {3004, 3, 2}, {3005, 4, 3}};
  for (const Case& c : cases) {
    view->ShowPoolPage(1);
    ASSERT_TRUE(WaitForTable());
    desk.Then([&] { desk.Key(VK_ESCAPE); });
    page->SendMessage(WM_GRID_CONTEXT_MENU, 0, c.row);
    desk.RunUntilIdle();
    PlaceholderCalls().Clear();
    page->SendMessage(WM_COMMAND, static_cast<WPARAM>(c.command), 0);
    ASSERT_TRUE(WaitFor([&] { return view->VisiblePage() == CQuoteView::kStockPage; })) << c.command;
    EXPECT_EQ(page->RequestHandle(), 0);
    EXPECT_EQ(MainTabSelected(), c.mainTab) << c.command;
    EXPECT_EQ(std::string(Stock()->GetStockKey().code), page->ShownTable().Cell(c.row, page->CodeEntry()));
    EXPECT_EQ(view->BrowseIndex(), c.row);
    EXPECT_EQ(static_cast<int>(view->BrowsedList().size()), page->ShownTable().rows);
    EXPECT_EQ(view->BrowseEntryForm(), 7);
  }
  // Enter on row 5: minute chart, kind 14; PgDn asks the frame for row 6's code.
  view->ShowPoolPage(1);
  ASSERT_TRUE(WaitForTable());
  const std::string next = page->ShownTable().Cell(6, page->CodeEntry());
  PlaceholderCalls().Clear();
  EXPECT_EQ(page->SendMessage(WM_GRID_ACTIVATE, reinterpret_cast<WPARAM>(grid), 5), 0);
  ASSERT_TRUE(WaitFor([&] { return view->VisiblePage() == CQuoteView::kStockPage; }));
  EXPECT_EQ(MainTabSelected(), 1);
  EXPECT_EQ(EngineStockListInfo(view->Engine())->kind, kListPoolCells);
  main.Take();
  view->SendMessage(WM_KEY_COMMAND, 0, 34);
  desk.RunUntilIdle();
  std::string asked;
  for (const Posted& p : main.Take())
    if (p.msg == WM_FIND_STOCK_CODE) asked = p.key.code;
  EXPECT_EQ(asked, next);
  // A negative row opens nothing; wParam -1 lists without opening.
  EXPECT_EQ(page->SendMessage(WM_GRID_ACTIVATE, reinterpret_cast<WPARAM>(grid), -1), 1);
  (void)table;
}

TEST_F(StockPool, HorizontalScrollingByKeysAndBar) {
  Open();
  view->ShowPoolPage(1);
  ASSERT_TRUE(WaitForTable());
  desk.RunUntilIdle();  // the posted scroll range reached the bar
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  page->HScrollBar()->GetScrollInfo(&si, SIF_ALL);
  const int max = grid->GetScrollableColumnCount() - 1;
  ASSERT_EQ(si.nMax, max);
  ASSERT_GT(max, 2);
  struct Case {
    const char* name;
    bool key;
    UINT code;
    int track;
    int want;
  } const cases[] = {
      {"← at 0 stays", true, VK_LEFT, 0, 0},       {"→", true, VK_RIGHT, 0, 1},
      {"line right", false, SB_LINERIGHT, 0, 2},   {"page left", false, SB_PAGELEFT, 0, 1},
      {"right end", false, SB_RIGHT, 0, max},      {"→ at the end stays", true, VK_RIGHT, 0, max},
      {"thumb track", false, SB_THUMBTRACK, 1, 1}, {"thumb position ignored", false, SB_THUMBPOSITION, 2, 1},
      {"end scroll ignored", false, SB_ENDSCROLL, 0, 1}, {"left end", false, SB_LEFT, 0, 0},
  };
  for (const Case& c : cases) {
    if (c.key) {
      page->SendMessage(WM_KEYDOWN, c.code, 0);
    } else {
      page->SendMessage(WM_HSCROLL, MAKEWPARAM(c.code, c.track),
                        reinterpret_cast<LPARAM>(page->HScrollBar()->m_hWnd));
    }
    EXPECT_EQ(page->HorizontalPosition(), c.want) << c.name;
    EXPECT_EQ(grid->GetHScrollPos(), c.want) << c.name;
    EXPECT_EQ(page->HScrollBar()->GetScrollPos(), c.want) << c.name;
  }
  // Other keys go to the main window.
  main.Take();
  page->SendMessage(WM_KEYDOWN, '6', 0);
  desk.RunUntilIdle();
  bool relayed = false;
  for (const Posted& p : main.Take()) relayed |= p.msg == WM_KEY_COMMAND && p.lParam == '6';
  EXPECT_TRUE(relayed);
}

TEST_F(StockPool, Snapshot) {
  Open();
  view->ShowPoolPage(1);
  ASSERT_TRUE(WaitForTable());
  // A few market steps, until the picks have moved.
  for (int i = 0; i < 5; ++i) server->Tick();
  ASSERT_TRUE(WaitFor([&] { return page->ShownTable().rows > 0 && page->ShownTable().Cell(0, 6) != "0.00"; }));
  desk.RunUntilIdle();
  const std::string path = std::string(ORV_TEST_OUTPUT_DIR) + "/quote_pool.png";
  EXPECT_TRUE(desk.SavePng(main.m_hWnd, path));
}

}  // namespace
}  // namespace quoteview_test

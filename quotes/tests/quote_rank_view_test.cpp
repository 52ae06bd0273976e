// The ranking boards: the layout and frame of the page on the test desktop,
// the box cells from records, and the page inside the quote view against
// simbroker's market-data server (requests read back from its journal).
#include <QImage>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "marketdata/own_stocks.h"
#include "quotes/quote_formats.h"
#include "quotes/quote_pool_view.h"
#include "quotes/quote_rank_view.h"
#include "quotes/tests/quote_view_test_support.h"
#include "tools/simbroker/minute_tick_replies.h"
#include "tools/simbroker/quote_list_replies.h"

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

// --- The page alone --------------------------------------------------------

class RankBoardsLayout : public ::testing::Test {
 protected:
  TestDesktop desk;
};

TEST_F(RankBoardsLayout, GridsTitlesAndFramesBySize) {
  struct Case {
    int width, height;
  } const cases[] = {{906, 684}, {907, 685}, {1280, 780}};
  for (const Case& c : cases) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, c.width, c.height), nullptr, 0));
    CQuoteRankView page;
    ASSERT_TRUE(page.CreatePage(WS_CHILD | WS_VISIBLE, CRect(0, 0, c.width, c.height), &parent, 0));
    desk.RunUntilIdle();
    const int w = (c.width - 6) / 3;
    const int h = (c.height - 84) / 3;
    EXPECT_EQ(page.BoxWidth(), w);
    EXPECT_EQ(page.BoxHeight(), h);
    // Boxes go down the columns: box b in column b / 3, row b % 3.
    for (int b = 0; b < 9; ++b) {
      CRect rc;
      page.Box(b)->GetWindowRect(&rc);
      page.ScreenToClient(&rc);
      const int k = b / 3, r = b % 3;
      EXPECT_EQ(rc, CRect(1 + k * (w + 2), 27 + r * (h + 28), 1 + k * (w + 2) + w, 27 + r * (h + 28) + h))
          << c.width << " box " << b;
    }
    const QImage shot = desk.Snapshot(page.m_hWnd);
    ASSERT_FALSE(shot.isNull());
    if (c.width == 907) shot.save(QString::fromStdString(std::string(ORV_TEST_OUTPUT_DIR) + "/quote_rank_frame.png"));
    for (int b = 0; b < 9; ++b) {
      const int k = b / 3, r = b % 3;
      // Cyan title pixels inside the box's strip.
      int cyan = 0;
      for (int y = r * (h + 26); y < r * (h + 26) + 26; ++y)
        for (int x = k * (w + 2); x < (k + 1) * (w + 2); ++x) {
          const QColor px = QColor::fromRgb(shot.pixel(x, y));
          cyan += px.red() < 40 && px.green() > 200 && px.blue() > 200;  // edges are smoothed
        }
      EXPECT_GT(cyan, 20) << c.width << " title " << b;
      // The red frame: the left and right edges at mid height, top and bottom
      // edges at mid width.
      const int top = 26 + r * (h + 28);
      const int left = k * (w + 2), right = (k + 1) * (w + 2) - 1, bottom = top + h + 1;
      const QRgb red = qRgb(0xDD, 0, 0);
      EXPECT_EQ(shot.pixel(left, top + h / 2), red) << c.width << " box " << b;
      EXPECT_EQ(shot.pixel(right, top + h / 2), red) << c.width << " box " << b;
      EXPECT_EQ(shot.pixel(left + w / 2, bottom), red) << c.width << " box " << b;
      EXPECT_EQ(shot.pixel(left + w / 2, top), red) << c.width << " box " << b;
      // Black at the strip's left end, where no centred title reaches.
      EXPECT_EQ(shot.pixel(left + 2, r * (h + 26) + 2), qRgb(0, 0, 0)) << c.width << " box " << b;
    }
  }
}

TEST_F(RankBoardsLayout, FourthColumnByBox) {
  QuoteRecord r{};
  struct Case {
    const char* name;
    int box;
    void (*set)(QuoteRecord*);
    const char16_t* text;
    COLORREF color;
  } const cases[] = {
      {"change up", 0, [](QuoteRecord* q) { q->changePercent = 512; q->lastPrice = 10.5f; q->previousClose = 10.f; },
       u"5.12%", kQuoteRise},
      {"change down, colour by price", 1,
       [](QuoteRecord* q) { q->changePercent = -300; q->lastPrice = 9.7f; q->previousClose = 10.f; }, u"-3.00%",
       kQuoteFall},
      {"amplitude always orange", 2, [](QuoteRecord* q) { q->amplitude = 731; q->lastPrice = 9.f; q->previousClose = 10.f; },
       u"7.31%", 0x258CFF},
      {"five minutes up", 3, [](QuoteRecord* q) { q->fiveMinuteChange = 45; }, u"0.45%", kQuoteRise},
      {"five minutes flat", 4, [](QuoteRecord* q) { q->fiveMinuteChange = 0; }, u"0.00%", kQuoteFlat},
      {"five minutes down", 4, [](QuoteRecord* q) { q->fiveMinuteChange = -120; }, u"-1.20%", kQuoteFall},
      {"volume ratio 1.00 grey", 5, [](QuoteRecord* q) { q->volumeRatio = 10000; }, u"1.00", kQuoteFlat},
      {"volume ratio above", 5, [](QuoteRecord* q) { q->volumeRatio = 23456; }, u"2.35", kQuoteRise},
      {"volume ratio 0", 5, [](QuoteRecord* q) { q->volumeRatio = 0; }, u"-", kQuoteFall},
      {"order ratio up", 6, [](QuoteRecord* q) { q->orderRatio = 8800; }, u"88.00%", kQuoteRise},
      {"order ratio down", 7, [](QuoteRecord* q) { q->orderRatio = -4321; }, u"-43.21%", kQuoteFall},
      {"amount in 亿", 8, [](QuoteRecord* q) { q->amount = 1234567890; }, u"12.35亿", kQuoteFlat},
      {"amount in 万", 8, [](QuoteRecord* q) { q->amount = 56789; }, u"5.68万", kQuoteFlat},
      {"amount 0", 8, [](QuoteRecord* q) { q->amount = 0; }, u"-", kQuoteFlat},
  };
  for (const Case& c : cases) {
    r = QuoteRecord{};
    c.set(&r);
    char16_t text[64] = {};
    COLORREF color = 1;
    CQuoteRankView::BoxValue(c.box, r, text, 64, &color);
    EXPECT_EQ(std::u16string(text), c.text) << c.name;
    EXPECT_EQ(color, c.color) << c.name;
  }
}

// --- Inside the quote view against simbroker -------------------------------

// A type-41 request as the server read it.
struct RankAsk {
  int64_t board = -1;
  int64_t rows = -1;
  int parameter = -1;
};

class RankBoards : public QuoteViewFixture {
 protected:
  void Open(int ownStocks = 0, int pushMs = 0) {
    WriteDefaultFiles();
    simbroker::MarketServerOptions options;
    options.extraStocks = 120;  // more than 28 members of every A-share board
    if (pushMs > 0) options.pushIntervalMs = pushMs;
    server = StartServer(options);
    ASSERT_NE(server, nullptr);
    if (ownStocks > 0) {
      std::string own;
      for (const auto& s : server->Data().All()) {
        if (s.kind != 2 || ownStocks-- <= 0) continue;
        own += s.code.substr(0, 6);
        own += static_cast<char>(s.market);
        ownCodes.push_back(s.code);
      }
      ASSERT_TRUE(WriteDataFile("res\\own.data", own.data(), static_cast<int>(own.size())));
    }
    QuotePages pages = MakeQuotePagesWithPlaceholderBoards();
    // The stock page's calls are read from the placeholder's log.
    pages.stock = std::make_unique<PlaceholderStockPage>(&PlaceholderCalls());
    MakeWindows(server->Port(), std::move(pages));
    ASSERT_TRUE(ConnectAndWaitForTickers());
    page = static_cast<CQuoteRankView*>(view->PageAt(CQuoteView::kRankPage));
  }

  std::vector<RankAsk> Asks() {
    std::vector<RankAsk> asks;
    for (const auto& e : server->Journal()) {
      if (e.type != 41 || e.parsed.numbers.size() < 3) continue;
      asks.push_back(RankAsk{e.parsed.numbers[0], e.parsed.numbers[2], e.parameter});
    }
    return asks;
  }

  bool WaitForAsks(size_t count) {
    return WaitFor([&] { return Asks().size() >= count; });
  }

  bool WaitForFill() {
    return WaitFor([&] { return page->HasReply() && page->Box(8)->GetRowCount() > 1; });
  }

  int Cancels() {
    int n = 0;
    for (const auto& e : server->Journal()) n += e.type == 17;
    return n;
  }

  // Resizes the quote view (the page follows) and runs the queue.
  void Resize(int width, int height) {
    view->MoveWindow(0, 0, width, height, TRUE);
    desk.RunUntilIdle();
  }

  simbroker::MarketDataServer* server = nullptr;
  CQuoteRankView* page = nullptr;
  std::vector<std::string> ownCodes;
};

TEST_F(RankBoards, RowsPerBoxFollowTheFirstBoxAndTheStoredBoard) {
  Open();
  view->ShowRankPage(1102, 0);
  ASSERT_TRUE(WaitForAsks(1));
  const int fit = page->Box(0)->GetVisibleRowCount();
  ASSERT_GT(fit, 3);
  RankAsk ask = Asks().back();
  EXPECT_EQ(ask.board, 1102);
  EXPECT_EQ(ask.rows, std::min(fit, 28));
  EXPECT_EQ(ask.parameter, 1);
  ASSERT_TRUE(WaitForFill());

  // -1, -1 asks the stored board again.
  view->ShowRankPage(-1, -1);
  ASSERT_TRUE(WaitForAsks(2));
  EXPECT_EQ(Asks().back().board, 1102);

  // A page three thousand pixels high asks no more than the area holds.
  size_t before = Asks().size();
  Resize(1280, 3000);
  ASSERT_TRUE(WaitForAsks(before + 1));
  EXPECT_GT(page->Box(0)->GetVisibleRowCount(), 28);
  EXPECT_EQ(Asks().back().rows, 28);
  EXPECT_EQ(Asks().back().board, 1102);
  ASSERT_TRUE(WaitFor([&] { return page->HasReply() && page->ShownReply().perBox == 28; }));

  // Too small for one row: the resize asks nothing, showing the page asks
  // 0 rows and the answer fills nothing.
  before = Asks().size();
  Resize(1280, 120);
  EXPECT_EQ(page->Box(0)->GetVisibleRowCount(), 0);
  view->ShowRankPage(-1, -1);
  ASSERT_TRUE(WaitForAsks(before + 1));
  EXPECT_EQ(Asks().size(), before + 1);
  EXPECT_EQ(Asks().back().rows, 0);
  EXPECT_FALSE(page->HasReply());
  EXPECT_EQ(page->Box(0)->GetRowCount(), 1);
  // A reply of 0 rows per box (or with no records) fills nothing.
  RankingCopy empty;
  empty.records.resize(9);
  page->FillBoxes(empty);
  empty.perBox = 1;
  empty.records.clear();
  page->FillBoxes(empty);
  EXPECT_FALSE(page->HasReply());
  EXPECT_EQ(page->Box(0)->GetRowCount(), 1);

  // Shown: a resize that fits rows asks again. Hidden: a resize sends
  // nothing (the next ask is the one of showing the page).
  before = Asks().size();
  Resize(1280, 780);
  ASSERT_TRUE(WaitForAsks(before + 1));
  before = Asks().size();
  view->ShowQuoteTable();
  Resize(1200, 700);
  Resize(1280, 780);
  view->ShowRankPage(-1, -1);
  ASSERT_TRUE(WaitForAsks(before + 1));
  EXPECT_EQ(Asks().size(), before + 1);
}

TEST_F(RankBoards, NineBoxesRankTheBoardAndPushesRefillThem) {
  Open(3);
  view->ShowRankPage(1106, 0);
  ASSERT_TRUE(WaitForFill());
  const int perBox = page->ShownReply().perBox;
  std::vector<simbroker::SimStock> members;
  ASSERT_TRUE(simbroker::CatalogueList(server->Data().All(), 1106, &members));
  ASSERT_GT(members.size(), 0u);
  EXPECT_EQ(perBox, std::min<int>({page->Box(0)->GetVisibleRowCount(), 28, static_cast<int>(members.size())}));
  const char16_t* fourth[9] = {u"涨幅", u"涨幅", u"振幅", u"涨幅", u"涨幅", u"量比", u"委比", u"委比", u"金额"};
  for (int b = 0; b < 9; ++b) {
    CGridCtrl* grid = page->Box(b);
    EXPECT_EQ(grid->GetRowCount(), perBox + 1) << b;
    EXPECT_EQ(grid->GetColumnCount(), 4) << b;
    EXPECT_EQ(grid->GetColumnWidth(0), page->BoxWidth() / 4 - 1) << b;
    COLORREF color = 0;
    EXPECT_EQ(CellOf(grid, 0, 0, &color), u" 代码") << b;
    EXPECT_EQ(color, kQuoteHeader);
    EXPECT_EQ(CellOf(grid, 0, 1), u"名称");
    EXPECT_EQ(CellOf(grid, 0, 2), u"现价");
    EXPECT_EQ(CellOf(grid, 0, 3), fourth[b]) << b;
    for (int row = 1; row <= perBox; ++row) {
      const QuoteRecord& r = page->ShownReply().records[static_cast<size_t>(b * perBox + row - 1)];
      // Only the board's members (300xxx for 1106).
      EXPECT_EQ(CellOf(grid, row, 0).substr(0, 4), u" 300") << b << "," << row;
      char16_t text[64];
      COLORREF want = 0;
      CQuoteRankView::BoxValue(b, r, text, 64, &want);
      EXPECT_EQ(CellOf(grid, row, 3, &color), std::u16string(text)) << b << "," << row;
      EXPECT_EQ(color, want);
      FormatPriceCell(r.lastPrice, r.key.decimals, text, 64);
      EXPECT_EQ(CellOf(grid, row, 2, &color), std::u16string(text));
      EXPECT_EQ(color, QuoteColorAgainst(r.lastPrice, r.previousClose));
    }
  }
  // Box 0 largest change first, box 1 smallest first.
  const auto& recs = page->ShownReply().records;
  for (int row = 1; row < perBox; ++row) {
    EXPECT_GE(recs[static_cast<size_t>(row - 1)].changePercent, recs[static_cast<size_t>(row)].changePercent);
    EXPECT_LE(recs[static_cast<size_t>(perBox + row - 1)].changePercent,
              recs[static_cast<size_t>(perBox + row)].changePercent);
  }

  // A push refills every box.
  for (int b = 0; b < 9; ++b) page->Box(b)->SetCell(1, 3, u"x", 0, 0x24, 0);
  server->Tick();
  ASSERT_TRUE(WaitFor([&] {
    for (int b = 0; b < 9; ++b)
      if (CellOf(page->Box(b), 1, 3) == u"x") return false;
    return true;
  }));
}

// The five-minute boxes rank the server's five-minute change: the last
// price against the stock's minute chart five minutes earlier.
TEST_F(RankBoards, FiveMinuteBoxesShowTheChangeAgainstTheMinuteChart) {
  Open();
  view->ShowRankPage(1101, 0);
  ASSERT_TRUE(WaitForFill());
  for (int round = 0; round < 8; ++round) {
    for (int b = 3; b <= 4; ++b) page->Box(b)->SetCell(1, 3, u"x", 0, 0x24, 0);
    server->Tick();
    ASSERT_TRUE(WaitFor([&] { return CellOf(page->Box(3), 1, 3) != u"x" && CellOf(page->Box(4), 1, 3) != u"x"; }));
  }
  // What the server's minute chart says for a stock.
  auto fromChart = [&](const char* code, int market, int64_t* value) {
    simbroker::SimStock s;
    if (!server->Data().Find(std::string(code, strnlen(code, 6)), market, &s)) return false;
    const std::vector<simbroker::WireMinutePoint> chart = simbroker::TapeMinutePoints(server->Data(), s);
    if (chart.size() < 6) return false;
    const double base = static_cast<double>(chart[chart.size() - 6].price) / std::pow(10.0, s.decimals);
    *value = std::llround((s.last - base) / base * 10000.0);
    return true;
  };
  const RankingCopy& shown = page->ShownReply();
  const int perBox = shown.perBox;
  ASSERT_GT(perBox, 3);
  int moved = 0;
  for (int b = 3; b <= 4; ++b) {
    for (int row = 1; row <= perBox; ++row) {
      const QuoteRecord& r = shown.records[static_cast<size_t>(b * perBox + row - 1)];
      int64_t expected = 0;
      ASSERT_TRUE(fromChart(r.key.code, r.key.market, &expected)) << b << "," << row;
      EXPECT_EQ(r.fiveMinuteChange, expected) << b << "," << row;
      char16_t text[64];
      FormatPercentCell(static_cast<int32_t>(expected), text, 64);
      COLORREF color = 0;
      EXPECT_EQ(CellOf(page->Box(b), row, 3, &color), std::u16string(text)) << b << "," << row;
      EXPECT_EQ(color, QuoteColorBySign(static_cast<int32_t>(expected)));
      moved += expected != 0;
    }
  }
  EXPECT_GT(moved, 0);
  // Box 3 starts with the board's largest change, box 4 with its smallest.
  std::vector<simbroker::SimStock> members;
  ASSERT_TRUE(simbroker::CatalogueList(server->Data().All(), 1101, &members));
  int64_t largest = INT64_MIN, smallest = INT64_MAX;
  for (const auto& m : members) {
    int64_t v = 0;
    ASSERT_TRUE(fromChart(m.code.c_str(), m.market, &v)) << m.code;
    largest = std::max(largest, v);
    smallest = std::min(smallest, v);
  }
  EXPECT_EQ(shown.records[static_cast<size_t>(3 * perBox)].fiveMinuteChange, largest);
  EXPECT_EQ(shown.records[static_cast<size_t>(4 * perBox)].fiveMinuteChange, smallest);
}

TEST_F(RankBoards, WatchListStocksAreCyan) {
  Open(400);  // every stock of the board is in the watch list
  view->ShowRankPage(1101, 0);
  ASSERT_TRUE(WaitForFill());
  COLORREF code = 0, name = 0;
  CellOf(page->Box(3), 1, 0, &code);
  CellOf(page->Box(3), 1, 1, &name);
  EXPECT_EQ(code, kQuoteOwnStock);
  EXPECT_EQ(name, kQuoteOwnStock);
  // Off the list: yellow on the next fill, wherever the stock is ranked.
  const QuoteRecord r = page->ShownReply().records[0];
  ASSERT_EQ(RemoveOwnStock(view->Engine(), r.key.code, r.key.market), 0);
  std::u16string want = u" ";
  for (const char* p = r.key.code; *p; ++p) want += static_cast<char16_t>(*p);
  page->FillBoxes(page->ShownReply());
  int seen = 0;
  for (int b = 0; b < 9; ++b) {
    for (int row = 1; row < page->Box(b)->GetRowCount(); ++row) {
      COLORREF c = 0;
      const std::u16string text = CellOf(page->Box(b), row, 0, &c);
      EXPECT_EQ(c, text == want ? kQuoteCode : kQuoteOwnStock) << b << "," << row;
      seen += text == want;
    }
  }
  EXPECT_GT(seen, 0);
}

TEST_F(RankBoards, SelectionAndOpeningARow) {
  Open();
  view->ShowRankPage(1101, 0);
  ASSERT_TRUE(WaitForFill());
  // A reply of 12 rows per box, made from the server's stocks.
  page->CancelRequest();
  RankingCopy copy;
  copy.perBox = 12;
  std::vector<simbroker::SimStock> all;
  ASSERT_TRUE(simbroker::CatalogueList(server->Data().All(), 1101, &all));  // stocks, not indices
  for (int i = 0; i < 108; ++i) {
    QuoteRecord r{};
    const auto& s = all[static_cast<size_t>(i) % all.size()];
    r.key = MakeStockKey(s.code.c_str(), s.market, s.kind, 2);
    r.lastPrice = static_cast<float>(10 + i);
    copy.records.push_back(r);
  }
  page->FillBoxes(copy);
  EXPECT_EQ(page->Box(8)->GetRowCount(), 13);

  // Selecting in box 4 clears the current row of the other eight.
  for (int b = 0; b < 9; ++b) page->Box(b)->SetCurRow(3);
  EXPECT_EQ(page->SendMessage(WM_GRID_SELECT, reinterpret_cast<WPARAM>(page->Box(4)), 2), 0);
  for (int b = 0; b < 9; ++b) EXPECT_EQ(page->Box(b)->GetCurRow(), b == 4 ? 2 : -1) << b;

  // A negative row shows the box and keeps the boxes.
  const size_t boxes = desk.Boxes().size();
  EXPECT_EQ(page->SendMessage(WM_GRID_ACTIVATE, reinterpret_cast<WPARAM>(page->Box(4)), -1), 1);
  ASSERT_EQ(desk.Boxes().size(), boxes + 1);
  EXPECT_EQ(desk.Boxes().back().text, u"当前未选中任何证券！");
  EXPECT_EQ(desk.Boxes().back().caption, u"");
  EXPECT_TRUE(page->HasReply());

  // Row 2 of box 4: position 50 of the reply, with every record as the list.
  view->ShowRankPage(-1, -1);   // a live request to be cancelled
  ASSERT_TRUE(WaitForFill());
  page->CancelRequest();
  page->FillBoxes(copy);
  view->ShowRankPage(-1, -1);
  const int cancels = Cancels();
  page->FillBoxes(copy);
  EXPECT_EQ(page->SendMessage(WM_GRID_ACTIVATE, reinterpret_cast<WPARAM>(page->Box(4)), 2), 0);
  EXPECT_EQ(page->RequestHandle(), 0);
  EXPECT_FALSE(page->HasReply());
  EXPECT_EQ(page->Box(4)->GetRowCount(), 1);
  EXPECT_EQ(page->Box(4)->GetColumnCount(), 1);
  ASSERT_TRUE(WaitFor([&] { return Cancels() > cancels; }));
  ASSERT_TRUE(WaitFor([&] { return view->BrowsedList().size() == 108u; }));
  EXPECT_EQ(view->BrowseIndex(), 50);
  for (size_t i = 0; i < 108; ++i) EXPECT_STREQ(view->BrowsedList()[i].code, copy.records[i].key.code) << i;
  EXPECT_TRUE((view->VisiblePage() == CQuoteView::kStockPage));
  EXPECT_STREQ(Stock()->GetStockKey().code, copy.records[50].key.code);
  EXPECT_STREQ(page->ChosenStock().code, copy.records[50].key.code);
  // PgDn on the stock page shows position 51.
  view->SendMessage(WM_KEY_COMMAND, 0, 34);
  desk.RunUntilIdle();
  EXPECT_EQ(view->BrowseIndex(), 51);
  EXPECT_STREQ(Stock()->GetStockKey().code, copy.records[51].key.code);

  // Esc from the stock page asks the stored board again.
  const size_t asks = Asks().size();
  view->SendMessage(WM_KEY_COMMAND, 0, 27);
  ASSERT_TRUE(WaitForAsks(asks + 1));
  EXPECT_EQ(Asks().back().board, 1101);
  EXPECT_TRUE((view->VisiblePage() == CQuoteView::kRankPage));

  // A sender that is not one of the nine grids opens position 0.
  ASSERT_TRUE(WaitForFill());
  page->CancelRequest();
  page->FillBoxes(copy);
  EXPECT_EQ(page->SendMessage(WM_GRID_ACTIVATE, 0x1234, 7), 0);
  ASSERT_TRUE(WaitFor([&] { return view->BrowseIndex() == 0 && (view->VisiblePage() == CQuoteView::kStockPage); }))
      << view->BrowseIndex() << " page " << view->VisiblePage();
  EXPECT_STREQ(page->ChosenStock().code, copy.records[0].key.code);
  // Without a reply nothing opens.
  EXPECT_EQ(page->SendMessage(WM_GRID_ACTIVATE, reinterpret_cast<WPARAM>(page->Box(0)), 1), 0);
}

// The server pushes rankings and the pool every 10 ms while the UI thread
// selects, opens, sorts and resizes. Run under ThreadSanitizer by test.sh.
TEST_F(RankBoards, PushesEveryTenMillisecondsWhileTheUiThreadWorks) {
  Open(0, 10);
  auto* pool = static_cast<CQuotePoolView*>(view->PageAt(CQuoteView::kPoolPage));
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    view->ShowRankPage(1101, 0);
    ASSERT_TRUE(WaitForFill());
    EXPECT_EQ(page->SendMessage(WM_GRID_SELECT, reinterpret_cast<WPARAM>(page->Box(round % 9)), 1), 0);
    Resize(1100 + 60 * round, 760 - 20 * round);
    desk.RunUntil([] { return false; }, 30);  // replies keep arriving meanwhile
    ASSERT_TRUE(WaitForFill());
    // Opening a row: the stock page with the boxes' list, then back.
    EXPECT_EQ(page->SendMessage(WM_GRID_ACTIVATE, reinterpret_cast<WPARAM>(page->Box(1)), 0), 0);
    ASSERT_TRUE(WaitFor([&] { return view->VisiblePage() == CQuoteView::kStockPage; }));
    view->SendMessage(WM_KEY_COMMAND, 0, 27);
    ASSERT_TRUE(WaitFor([&] { return view->VisiblePage() == CQuoteView::kRankPage; }));

    view->ShowPoolPage(1);
    ASSERT_TRUE(WaitFor([&] { return pool->Grid()->GetRowCount() > 1 && pool->ShownTable().rows > 0; }));
    EXPECT_EQ(pool->SendMessage(WM_GRID_SORT, 3, round % 2 ? -1 : 1), 1);
    Resize(1280, 800);
    desk.RunUntil([] { return false; }, 30);
    ASSERT_TRUE(WaitFor([&] { return pool->Grid()->GetRowCount() > 1; }));
    pool->Grid()->SetCurRow(2);
    EXPECT_EQ(pool->SendMessage(WM_GRID_ACTIVATE, 0, 2), 0);
    ASSERT_TRUE(WaitFor([&] { return view->VisiblePage() == CQuoteView::kStockPage; }));
  }
}

TEST_F(RankBoards, KeysGoToTheMainWindowExceptLeftAndRight) {
  Open();
  view->ShowRankPage(1101, 0);
  main.Take();
  for (UINT key : {VK_LEFT, VK_RIGHT, UINT('6'), UINT(VK_F10)}) page->SendMessage(WM_KEYDOWN, key, 0);
  desk.RunUntilIdle();
  std::vector<LPARAM> keys;
  for (const Posted& p : main.Take())
    if (p.msg == WM_KEY_COMMAND) keys.push_back(p.lParam);
  EXPECT_EQ(keys, (std::vector<LPARAM>{'6', VK_F10}));
}

TEST_F(RankBoards, Snapshot) {
  Open(2);
  view->ShowRankPage(1101, 0);
  ASSERT_TRUE(WaitForFill());
  server->Tick();
  server->Tick();
  desk.RunUntilIdle();
  const std::string path = std::string(ORV_TEST_OUTPUT_DIR) + "/quote_rank_boards.png";
  EXPECT_TRUE(desk.SavePng(main.m_hWnd, path));
}

}  // namespace
}  // namespace quoteview_test

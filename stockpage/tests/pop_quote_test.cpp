// The pop-up quote against simbroker's market-data server (through the real
// engine) and its HTTP side (the news list): the requests of a stock and
// their cancelling, the title, the strip, the news list in its forms, double
// clicks, hiding, a resize that keeps the charts, sharing slot 8 with the
// multi-stock view, and pushes while the UI thread resizes and destroys.
#include "stockpage/pop_quote.h"

#include <QImage>

#include <chrono>
#include <filesystem>

#include "controls/control_messages.h"
#include "controls/grid_messages.h"
#include "foundation/http_request.h"
#include "foundation/server_directory.h"
#include "foundation/tests/temp_user_folders.h"
#include "foundation/user_folders.h"
#include "marketdata/code_dictionary.h"
#include "marketdata/tests/loopback_test_support.h"
#include "platform/window/win_desktop.h"
#include "quotes/multi_stock_view.h"
#include "stockpage/tests/board_test_support.h"
#include "stockpage/tests/popups_test_support.h"
#include "tools/simbroker/http/sim_http_services.h"

namespace pop_quote_test {

using namespace popup_test;

namespace {

constexpr uint32_t kGround = 0xECF4FF;

void UseDayHours(QuoteEngine* engine) {
  engine->tradingHours.count = 1;
  engine->tradingHours.entries[0] = {930, 1130, 1300, 1500, 0, 0, 1, 1130, 242};
}

std::u16string Cell(CGridCtrl* grid, int row, int column) {
  WString text;
  if (!grid->GetCell(row, column, &text, nullptr, nullptr)) return u"<none>";
  return std::u16string(text.c_str());
}

class PopQuoteTest : public engine_test::LoopbackFixture {
 protected:
  void Serve(int pushMs, const simhttp::SimHttpScenario& scenario = {}) {
    simhttp::SimHttpOptions httpOptions;
    httpOptions.port = 0;
    http = std::make_unique<simhttp::SimHttpServer>(httpOptions);
    http->SetScenario(scenario);
    ASSERT_EQ(http->Start(), 1);
    const std::string directory = "<JsonNewsList>" + http->BaseUrl() + "/newslist</JsonNewsList>";
    ASSERT_TRUE(WriteDataFile("res\\server.data", directory.data(), static_cast<int>(directory.size())));
    LoadServerList();

    simbroker::MarketServerOptions options;
    options.pushIntervalMs = pushMs;
    server = std::make_unique<simbroker::MarketDataServer>(options);
    ASSERT_TRUE(server->Start());
    UseOwner(&owner);
    Connect();
    ASSERT_TRUE(owner.WaitFor([&] { return owner.readyEvents > 0; }));
    UseDayHours(engine);
    desk = std::make_unique<TestDesktop>();
    board_test::UseProgramFonts();
    ASSERT_TRUE(frame.Make(0, 0, 800, 700));
    view = std::make_unique<CPopQuote>();
    view->SetEngine(engine);
    ASSERT_TRUE(view->CreatePopQuote(&frame));
    view->MoveWindow(400, 50, 310, 600);
    view->ShowWindow(SW_SHOW);
    desk->RunUntilIdle();
  }
  void TearDown() override {
    view.reset();
    multi.reset();
    CloseQuoteConnection(engine);
    if (server) server->Stop();
    if (http) http->Stop();
    if (frame.m_hWnd) frame.DestroyWindow();
    desk.reset();
    FreeServerList();
    engine_test::LoopbackFixture::TearDown();
  }
  StockKey Key() { return MakeStockKey("600000", 1, 2, 2); }
  std::u16string Title() {
    WCHAR text[128] = {};
    ::GetWindowTextW(view->m_hWnd, text, 128);
    return text;
  }
  int NewsRows() { return view->NewsGrid()->GetRowCount(); }
  bool Filled() {
    return view->HasFields() && view->MinuteChartHasData() && view->KLineChartHasData() && NewsRows() > 1 &&
           Title() != u"600000";
  }
  std::vector<simbroker::JournalEntry> Requests(int type) {
    std::vector<simbroker::JournalEntry> out;
    for (const auto& e : server->Journal())
      if (e.type == type) out.push_back(e);
    return out;
  }
  // The window's client area as painted.
  QImage Client() {
    const QImage shot = desk->Snapshot(view->m_hWnd);
    CRect window, client;
    view->GetWindowRect(&window);
    view->GetClientRect(&client);
    POINT origin{0, 0};
    ::ClientToScreen(view->m_hWnd, &origin);
    return shot.copy(origin.x - window.left, origin.y - window.top, client.Width(), client.Height());
  }
  // Pixels of a rectangle that are neither the ground nor white.
  static int Drawn(const QImage& img, const CRect& rc) {
    int n = 0;
    for (int y = rc.top; y < rc.bottom && y < img.height(); y += 2)
      for (int x = rc.left; x < rc.right && x < img.width(); x += 2) {
        const uint32_t c = img.pixel(x, y) & 0xFFFFFF;
        if (c != kGround && c != 0xFFFFFF) ++n;
      }
    return n;
  }
  // Delivers a news body as the HTTP worker would.
  void Deliver(int id, const std::string& body) {
    HttpRequest request;
    request.id = id;
    CPopQuote::NewsCallback(&request, view.get(), body.c_str(), static_cast<int>(body.size()), kHttpCompleted);
    desk->RunUntilIdle();
  }

  engine_test::LoopbackOwner owner;
  std::unique_ptr<simhttp::SimHttpServer> http;
  std::unique_ptr<TestDesktop> desk;
  FrameStandIn frame;
  std::unique_ptr<CPopQuote> view;
  std::unique_ptr<CMultiStockView> multi;
};

TEST_F(PopQuoteTest, AStocksRequestsTitleStripChartsAndNews) {
  Serve(200);
  view->ShowStock(Key());
  EXPECT_EQ(Title(), u"600000");
  ASSERT_TRUE(desk->RunUntil([&] { return Filled(); }, engine_test::kLoopbackWaitMs));
  EXPECT_EQ(Title(), u"浦发银行 (600000)");

  const auto fields = Requests(33);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0].parsed.code, "600000");
  EXPECT_EQ(fields[0].parameter, 1);
  const auto minute = Requests(48);
  ASSERT_EQ(minute.size(), 1u);
  EXPECT_EQ(minute[0].parameter, 1);
  const auto bars = Requests(49);
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0].parameter, 1);
  ASSERT_GE(bars[0].parsed.numbers.size(), 1u);
  EXPECT_EQ(bars[0].parsed.numbers[0], 33);
  EXPECT_NE(std::find(bars[0].parsed.numbers.begin(), bars[0].parsed.numbers.end(), 452),
            bars[0].parsed.numbers.end());
  const auto news = http->Requests("newslist");
  ASSERT_EQ(news.size(), 1u);
  EXPECT_EQ(news[0].method, "GET");
  EXPECT_EQ(news[0].query, "stockcode=600000&marketid=1");

  // The news rows: title, centred date, hidden address.
  CGridCtrl* grid = view->NewsGrid();
  ASSERT_EQ(grid->GetColumnCount(), 3);
  EXPECT_EQ(grid->GetColumnWidth(2), 0);
  WString title;
  COLORREF color = 0;
  UINT format = 0;
  ASSERT_TRUE(grid->GetCell(1, 0, &title, &color, &format));
  EXPECT_FALSE(title.empty());
  EXPECT_EQ(color, 0x282828u);
  EXPECT_TRUE(format & DT_END_ELLIPSIS);
  ASSERT_TRUE(grid->GetCell(1, 1, nullptr, nullptr, &format));
  EXPECT_TRUE(format & DT_CENTER);
  EXPECT_NE(Cell(grid, 1, 2).find(u"http://"), std::u16string::npos);

  // The served dates carry their time; the list shows each whole, its ink
  // clear of the date column's edges in every row on show.
  {
    desk->RunUntilIdle();
    const QImage list = desk->Snapshot(grid->m_hWnd);
    const int left = grid->GetColumnWidth(0), right = left + grid->GetColumnWidth(1);
    ASSERT_LE(right, list.width());
    for (int row = 1; row < NewsRows() && row * 26 <= list.height(); ++row) {
      int inkLeft = -1, inkRight = -1;
      for (int x = left; x < right; ++x)
        for (int y = (row - 1) * 26 + 3; y < row * 26 - 3; ++y)
          if (qGray(list.pixel(x, y)) < 0x90) {
            if (inkLeft < 0) inkLeft = x;
            inkRight = x;
            break;
          }
      EXPECT_GT(inkLeft, left + 1) << "row " << row << ": the date is cut on the left";
      EXPECT_LT(inkRight, right - 2) << "row " << row << ": the date is cut on the right";
    }
  }

  // The charts, the strip and the title bars as painted.
  desk->RunUntilIdle();
  QImage img = Client();
  EXPECT_GT(Drawn(img, view->MinuteChartRect()), 100);
  EXPECT_GT(Drawn(img, view->KLineChartRect()), 100);
  EXPECT_EQ(board_test::PixelRgb(img, 4, 4), 0x2E4C86u);
  const CRect bar = view->TitleBarRect(0);
  EXPECT_EQ(board_test::PixelRgb(img, bar.right - 10, bar.top + 3), 0xA1BBDDu);
  const std::string folder = std::string(ORV_TEST_OUTPUT_DIR) + "/stockpage_snapshots";
  std::filesystem::create_directories(folder);
  desk->SavePng(view->m_hWnd, folder + "/pop_quote.png");

  // A resize gives the kept data back to the charts at once: nothing pushes
  // in between (the server pushes only every 200 ms and the desktop does not
  // wait).
  view->MoveWindow(400, 50, 360, 640);
  view->UpdateWindow();
  img = Client();
  EXPECT_TRUE(view->MinuteChartHasData());
  EXPECT_TRUE(view->KLineChartHasData());
  EXPECT_GT(Drawn(img, view->MinuteChartRect()), 100);
  EXPECT_GT(Drawn(img, view->KLineChartRect()), 100);

  // Another stock cancels the three requests and abandons the news.
  const int firstNews = view->NewsRequest();
  view->ShowStock(MakeStockKey("600036", 1, 2, 2));
  EXPECT_NE(view->NewsRequest(), firstNews);
  EXPECT_EQ(Title(), u"600036");
  EXPECT_TRUE(desk->RunUntil(
      [&] {
        int cancels = 0;
        for (const auto& e : server->Journal()) cancels += e.type == 17 && e.sequence == 1;
        return cancels >= 3;
      },
      engine_test::kLoopbackWaitMs));
  ASSERT_TRUE(desk->RunUntil([&] { return Filled(); }, engine_test::kLoopbackWaitMs));
  EXPECT_EQ(Title(), u"招商银行 (600036)");
  EXPECT_EQ(view->MinuteCopyCode(), "600036");
}

// A web page's link gives only the code and the market: the name and the kind
// come from the code dictionary before the quote is shown, and the prices
// are printed with the stock's own two decimals, not three.
TEST_F(PopQuoteTest, AKeyFromALinkTakesNameKindAndDecimalsBeforeShown) {
  sqlite3* db = MakeDictionary({{"1", "2", "600000", "浦发银行", "PFYH"}});
  SetDictionaryDatabase(db);
  Serve(200);
  StockKey link{};
  std::memcpy(link.code, "600000", 6);
  link.market = 1;
  view->ShowStock(link);
  EXPECT_STREQ(view->Key().name, "浦发银行");
  EXPECT_EQ(view->Key().kind, 2);
  ASSERT_TRUE(desk->RunUntil([&] { return view->HasFields(); }, engine_test::kLoopbackWaitMs));
  EXPECT_EQ(view->Key().decimals, 2);
  const std::u16string price = CPopQuote::PriceText(12.5f, view->Key().decimals);
  EXPECT_EQ(price, u"12.50");
  // A key that came with its decimals keeps them and its own name.
  StockKey full = MakeStockKey("600000", 1, 2, 3);
  std::strcpy(full.name, "别名");
  view->ShowStock(full);
  EXPECT_STREQ(view->Key().name, "别名");
  EXPECT_EQ(view->Key().decimals, 3);
  SetDictionaryDatabase(nullptr);
  sqlite3_close(db);
}

TEST(PopQuoteStrip, TextsAndColours) {
  const struct {
    int32_t change;
    const char16_t* text;
    uint32_t color;
  } changes[] = {{-123, u"-1.23%", 0x00E600}, {0, u"0.00%", 0xFFFFFF}, {250, u"2.50%", 0xFF3232}};
  for (const auto& c : changes) {
    EXPECT_EQ(CPopQuote::ChangeText(c.change), c.text) << c.change;
    EXPECT_EQ(CPopQuote::CompareColor(c.change, 0), c.color) << c.change;
  }
  const struct {
    float price;
    int decimals;
    const char16_t* text;
  } prices[] = {{7.03f, 2, u"7.03"}, {7.03f, 0, u"7.030"}, {1.5f, 3, u"1.500"}, {0.0f, 2, u"-"}};
  for (const auto& p : prices) EXPECT_EQ(CPopQuote::PriceText(p.price, p.decimals), p.text) << p.price;
  EXPECT_EQ(CPopQuote::CompareColor(7.1, 7.03), 0xFF3232u);
  EXPECT_EQ(CPopQuote::CompareColor(7.0, 7.03), 0x00E600u);
}

TEST_F(PopQuoteTest, NewsRepliesInTheirForms) {
  simhttp::SimHttpScenario gz;
  gz.dataGzip = true;
  Serve(0, gz);
  view->ShowStock(Key());
  ASSERT_TRUE(desk->RunUntil([&] { return NewsRows() > 1; }, engine_test::kLoopbackWaitMs));
  EXPECT_NE(Cell(view->NewsGrid(), 1, 0), u"");
  const int id = view->NewsRequest();
  const int rows = NewsRows();

  // Unescaped titles; the day of a date with its time; a row without "url"
  // keeps an empty address.
  Deliver(id,
          R"({"data":[{"title":"\u6d66\u53d1 \"A\"","pubdate":"2026-12-10 09:30:15","url":"http://n/1"},)"
          R"({"title":"no link","pubdate":"2026-12-09"}]})");
  CGridCtrl* grid = view->NewsGrid();
  ASSERT_EQ(grid->GetRowCount(), 3);
  EXPECT_EQ(Cell(grid, 1, 0), u"浦发 \"A\"");
  EXPECT_EQ(Cell(grid, 1, 1), u"2026-12-10");
  EXPECT_EQ(Cell(grid, 2, 1), u"2026-12-09");
  EXPECT_EQ(Cell(grid, 2, 2), u"");

  // Activation sends the row's address (data rows count from 0).
  frame.heard.clear();
  view->SendMessage(WM_GRID_ACTIVATE, reinterpret_cast<WPARAM>(grid), 0);
  view->SendMessage(WM_GRID_ACTIVATE, reinterpret_cast<WPARAM>(grid), 1);
  EXPECT_EQ(view->SendMessage(WM_GRID_ACTIVATE, reinterpret_cast<WPARAM>(grid), -1), 1);
  auto pops = frame.Of(WM_POP_HTML);
  ASSERT_EQ(pops.size(), 2u);
  EXPECT_EQ(pops[0].text, u"http://n/1");
  EXPECT_EQ(pops[1].text, u"");
  EXPECT_EQ(pops[0].lParam, 0);

  // A reply of an earlier request changes nothing.
  Deliver(id - 1, R"({"data":[{"title":"old"}]})");
  EXPECT_EQ(grid->GetRowCount(), 3);
  EXPECT_EQ(Cell(grid, 1, 0), u"浦发 \"A\"");

  // A body that is not JSON leaves one empty row; so does a gzip body that
  // does not unpack to its stated size.
  Deliver(id, "<html>busy</html>");
  EXPECT_EQ(grid->GetRowCount(), 1);
  EXPECT_EQ(grid->GetColumnCount(), 0);
  Deliver(id, R"({"data":[{"title":"x"}]})");
  ASSERT_EQ(grid->GetRowCount(), 2);
  std::string broken = "\x1f\x8b\x08";
  broken += std::string(20, 'z');
  broken += std::string("\x10\x00\x00\x00", 4);
  Deliver(id, broken);
  EXPECT_EQ(grid->GetRowCount(), 1);
  std::string hostile = "\x1f\x8b\x08";
  hostile += std::string(20, 'z');
  hostile += std::string("\xff\xff\xff\x7f", 4);
  Deliver(id, hostile);
  EXPECT_EQ(grid->GetRowCount(), 1);
  EXPECT_GT(rows, 1);
}

TEST_F(PopQuoteTest, AFailedNewsRequestLeavesTheListEmpty) {
  simhttp::SimHttpScenario s;
  s.status["newslist"] = 500;
  Serve(0, s);
  view->ShowStock(Key());
  ASSERT_TRUE(desk->RunUntil(
      [&] {
        const auto log = http->Requests("newslist");
        return !log.empty() && log[0].status != 0 && CountHttpRequestsForTesting() == 0;
      },
      engine_test::kLoopbackWaitMs));
  desk->RunUntilIdle();
  EXPECT_EQ(NewsRows(), 0);
}

TEST_F(PopQuoteTest, DoubleClicksOpenTheStockFromTheChartsOnly) {
  Serve(0);
  view->ShowStock(Key());
  ASSERT_TRUE(desk->RunUntil([&] { return view->HasFields(); }, engine_test::kLoopbackWaitMs));
  const CRect minute = view->MinuteChartRect(), kline = view->KLineChartRect();
  const CRect strip = view->StripRect(), bar0 = view->TitleBarRect(0), bar1 = view->TitleBarRect(1),
              bar2 = view->TitleBarRect(2);
  const struct {
    CPoint at;
    int mode;  // 0: nothing posted
  } cases[] = {
      {minute.CenterPoint(), 1},
      {CPoint(minute.left + 5, minute.top + 5), 1},
      {kline.CenterPoint(), 2},
      {CPoint(kline.left + 20, kline.bottom - 5), 2},
      {strip.CenterPoint(), 0},
      {bar0.CenterPoint(), 0},
      {bar1.CenterPoint(), 0},
      {bar2.CenterPoint(), 0},
  };
  for (const auto& c : cases) {
    frame.heard.clear();
    desk->Advance(600);
    desk->DoubleClick(view->m_hWnd, c.at.x, c.at.y);
    desk->RunUntilIdle();
    const auto shows = frame.Of(WM_SHOW_STOCK);
    if (c.mode == 0) {
      EXPECT_TRUE(shows.empty()) << c.at.x << "," << c.at.y;
      continue;
    }
    ASSERT_EQ(shows.size(), 1u) << c.at.x << "," << c.at.y;
    EXPECT_EQ(shows[0].wParam, static_cast<WPARAM>(c.mode));
    ASSERT_TRUE(shows[0].hasKey);
    EXPECT_STREQ(shows[0].key.code, "600000");
    EXPECT_EQ(shows[0].key.market, 1);
  }
}

TEST_F(PopQuoteTest, OkEscAndCloseHideAndKeepTheWindow) {
  Serve(0);
  const struct {
    const char* how;
    std::function<void()> act;
  } cases[] = {
      {"Esc", [&] { desk->Key(VK_ESCAPE); }},
      {"Enter", [&] { desk->Key(VK_RETURN); }},
      {"close box", [&] { view->SendMessage(WM_CLOSE); }},
      {"OK", [&] { view->SendMessage(WM_COMMAND, IDOK); }},
  };
  for (const auto& c : cases) {
    view->ShowWindow(SW_SHOW);
    view->SetActiveWindow();
    view->ShowStock(Key());
    ASSERT_TRUE(desk->RunUntil([&] { return view->HasFields() && NewsRows() > 1; }, engine_test::kLoopbackWaitMs))
        << c.how << ": fields " << view->HasFields() << ", news rows " << NewsRows();
    c.act();
    desk->RunUntilIdle();
    EXPECT_TRUE(view->m_hWnd) << c.how;
    EXPECT_FALSE(view->IsWindowVisible()) << c.how;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(view->Handle(i), 0) << c.how;
    EXPECT_EQ(view->NewsRequest(), 0) << c.how;
    EXPECT_FALSE(view->HasFields()) << c.how;
    EXPECT_EQ(view->Key().code[0], 0) << c.how;
    EXPECT_EQ(NewsRows(), 0) << c.how;
  }
}

// A captioned window of the main window with a system menu: on screen the
// window manager frames it with a close box and keeps it above its owner.
TEST_F(PopQuoteTest, HasACaptionAndASystemMenuAndTheMainWindowAsOwner) {
  Serve(0);
  const LONG_PTR style = ::GetWindowLongPtrW(view->m_hWnd, GWL_STYLE);
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_EQ(::GetWindow(view->m_hWnd, GW_OWNER), frame.m_hWnd);
  // The close box posts WM_CLOSE: hidden, kept.
  view->PostMessage(WM_CLOSE);
  desk->RunUntilIdle();
  EXPECT_TRUE(view->m_hWnd);
  EXPECT_FALSE(view->IsWindowVisible());
}

TEST_F(PopQuoteTest, SharesItsSlotWithTheMultiStockView) {
  Serve(50);
  CWnd table;
  ASSERT_TRUE(table.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 700, 600), &frame, 0));
  multi = std::make_unique<CMultiStockView>();
  multi->SetEngine(engine);
  ASSERT_TRUE(multi->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 690, 590), &table, 0));
  std::vector<StockKey> page;
  for (const char* code :
       {"600004", "600009", "600010", "600011", "600015", "600016", "600018", "600019", "600036"})
    page.push_back(MakeStockKey(code, 1, 2));
  view->ShowStock(Key());
  multi->SetStockArray(page);
  ASSERT_TRUE(desk->RunUntil([&] { return Filled() && multi->ReplyCount() >= 9; }, engine_test::kLoopbackWaitMs));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  const int before = multi->ReplyCount();
  while (std::chrono::steady_clock::now() < until) {
    desk->RunUntil([] { return false; }, 100);
    EXPECT_EQ(view->MinuteCopyCode(), "600000");
  }
  // The ninth cell kept receiving in slot 8.
  EXPECT_TRUE(desk->RunUntil([&] { return multi->ReplyCount() > before + 9; }, engine_test::kLoopbackWaitMs));
  EXPECT_EQ(view->MinuteCopyCode(), "600000");
  EXPECT_TRUE(view->MinuteChartHasData());
  multi.reset();
  table.DestroyWindow();
}

TEST_F(PopQuoteTest, PushesWhileTheUiThreadResizesAndDestroys) {
  Serve(10);
  view->ShowStock(Key());
  ASSERT_TRUE(desk->RunUntil([&] { return Filled(); }, engine_test::kLoopbackWaitMs));
  for (int i = 0; i < 40; ++i) {
    view->MoveWindow(400, 50, 300 + (i % 4) * 20, 560 + (i % 3) * 40);
    view->UpdateWindow();
    desk->RunUntilIdle();
    if (i % 10 == 9) view->ShowStock(Key());
  }
  EXPECT_TRUE(desk->RunUntil([&] { return view->MinuteChartHasData() && view->KLineChartHasData(); },
                             engine_test::kLoopbackWaitMs));
  view->DestroyWindow();
  view.reset();  // no callback may reach the freed window while pushes continue
  desk->RunUntil([] { return false; }, 100);
}

}  // namespace

}  // namespace pop_quote_test

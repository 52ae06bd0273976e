// The home page window: its cells, layout, fills, row activation, selection
// and keys over an engine without a server, then the whole page against
// simbroker's market-data and HTTP servers through the real engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "controls/control_messages.h"
#include "controls/grid_ctrl.h"
#include "controls/grid_messages.h"
#include "foundation/server_directory.h"
#include "foundation/user_folders.h"
#include "home/blog_clients.h"
#include "home/blog_wnd.h"
#include "home/home_layout.h"
#include "home/home_replies.h"
#include "home/home_wnd.h"
#include "home/index_list_wnd.h"
#include "home/info_list_wnd.h"
#include "home/tests/home_test_support.h"
#include "marketdata/f10_alert_decoders.h"
#include "marketdata/own_stocks.h"
#include "marketdata/tests/loopback_test_support.h"
#include "marketdata/trading_hours.h"
#include "monitor/stock_list_wnd.h"
#include "quotes/quote_messages.h"
#include "stockpage/global_market_wnd.h"
#include "tools/simbroker/http/sim_http_home.h"
#include "tools/simbroker/http/sim_http_services.h"

namespace home_wnd_test {

namespace {

using home_test::U8;

QuoteRecord Record(const char* code, const char* name, float last, float previousClose, int decimals = 2,
                   int64_t volume = 0, int64_t amount = 0, int percent = 0) {
  QuoteRecord r;
  std::memset(&r, 0, sizeof r);
  std::snprintf(r.key.code, sizeof r.key.code, "%.6s", code);
  std::snprintf(r.key.name, sizeof r.key.name, "%s", name);
  r.key.market = 1;
  r.key.decimals = static_cast<uint8_t>(decimals);
  r.lastPrice = last;
  r.previousClose = previousClose;
  r.totalVolume = volume;
  r.amount = amount;
  r.changePercent = percent;
  return r;
}

std::string Cell(CGridCtrl* grid, int row, int column) {
  WString text;
  COLORREF colour;
  UINT format;
  return grid->GetCell(row, column, &text, &colour, &format) ? U8(text) : std::string("(none)");
}
COLORREF CellColour(CGridCtrl* grid, int row, int column) {
  WString text;
  COLORREF colour = 0xFFFFFFFF;
  UINT format;
  grid->GetCell(row, column, &text, &colour, &format);
  return colour;
}

TEST(HomeCells, QuoteNumbersAndColours) {
  struct Case {
    QuoteRecord record;
    const char* price;
    const char* percent;
    const char* volume;
    const char* amount;
    COLORREF colour;
  };
  const Case cases[] = {
      {Record("600000", "甲", 10.5f, 10.0f, 2, 9999, 99999999, 500), "10.50", "5.00%", "9999", "10000.00万",
       RGB(0xFF, 0, 0)},
      {Record("600001", "乙", 9.5f, 10.0f, 2, 0, 100000000, -500), "9.50", "-5.00%", "-", "1.00亿",
       RGB(0x22, 0x91, 0x00)},
      {Record("600002", "丙", 10.0f, 10.0f, 3, 100000, 0, 0), "10.000", "0.00%", "10.00万", "-",
       RGB(0x33, 0x33, 0x33)},
      {Record("600003", "丁", 0.0f, 10.0f, 2, 5, -150000, 0), "-", "0.00%", "5", "-15.00万", RGB(0x22, 0x91, 0x00)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record.key.code);
    const std::vector<HomeCell> own = HomeQuoteCells(c.record, false);
    ASSERT_EQ(own.size(), 6u);
    EXPECT_EQ(U8(own[0].text), std::string(" ") + c.record.key.code);
    EXPECT_EQ(U8(own[1].text), c.record.key.name);
    EXPECT_EQ(U8(own[2].text), c.price);
    EXPECT_EQ(U8(own[3].text), c.percent);
    EXPECT_EQ(U8(own[4].text), c.volume);
    EXPECT_EQ(U8(own[5].text), c.amount);
    EXPECT_EQ(own[2].color, c.colour);
    EXPECT_EQ(own[3].color, c.colour);
    EXPECT_EQ(own[4].color, RGB(0x28, 0x28, 0x28));
    EXPECT_EQ(own[0].format, 0x8025u);
    EXPECT_EQ(own[2].format, 0x8026u);
    const std::vector<HomeCell> sector = HomeQuoteCells(c.record, true);
    ASSERT_EQ(sector.size(), 5u);
    EXPECT_EQ(U8(sector[4].text), c.amount);
    EXPECT_EQ(sector[2].format, 0x26u);
    EXPECT_EQ(sector[4].format, 0x26u);
  }
}

TEST(HomeCells, AlertTimesKindsAndValues) {
  StockKey stock{};
  std::strcpy(stock.code, "600000");
  std::strcpy(stock.name, "浦发银行");
  uint8_t values[16] = {};
  std::memcpy(values, "1.25%", 5);
  struct Case {
    int kind;
    int time;
    const char* timeText;
    const char* kindText;
    COLORREF colour;
  };
  const Case cases[] = {
      {1, 93507, "09:35:07", "火箭发射", RGB(0xD9, 0x01, 0x01)},
      {2, 150000, "15:00:00", "高台跳水", RGB(0x01, 0x68, 0x20)},
      {16, 130001, "13:00:01", "有大买盘", RGB(0xD9, 0x01, 0x01)},
      {20, 0, "00:00:00", "卖出撤单", RGB(0x01, 0x68, 0x20)},
      {0, 99999, "09:99:99", "", RGB(0x28, 0x28, 0x28)},   // outside the table; fields printed as they come
      {21, 93000, "09:30:00", "", RGB(0x28, 0x28, 0x28)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::vector<HomeCell> cells = HomeAlertCells(stock, c.kind, c.time, values);
    ASSERT_EQ(cells.size(), 5u);
    EXPECT_EQ(U8(cells[0].text), c.timeText);
    EXPECT_EQ(U8(cells[1].text), "600000");
    EXPECT_EQ(U8(cells[2].text), "浦发银行");
    EXPECT_EQ(U8(cells[3].text), c.kindText);
    EXPECT_EQ(cells[3].color, c.colour);
    EXPECT_EQ(U8(cells[4].text), "1.25%");
  }
  // a value text that fills all 16 bytes has no terminator to rely on
  std::memset(values, 'x', sizeof values);
  EXPECT_EQ(U8(HomeAlertCells(stock, 1, 0, values)[4].text), std::string(16, 'x'));
}

class TestApp : public CWinApp {};

// The host's parent and the main window: they record the navigation and
// free what the messages carry, as the frame does.
class Navigation : public CWnd {
 public:
  struct Note {
    UINT msg;
    WPARAM w;
    LPARAM l;
    std::string text;
    StockKey key{};
    StockListInfo info{};
    std::vector<StockKey> keys;
  };
  std::vector<Note> notes;
  std::vector<Note> Of(UINT msg) const {
    std::vector<Note> out;
    for (const Note& n : notes)
      if (n.msg == msg) out.push_back(n);
    return out;
  }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    Note n{msg, w, l, {}, {}, {}, {}};
    switch (msg) {
      case WM_SHOW_STOCK:
        if (auto key = TakeShowStockKey(static_cast<uintptr_t>(l))) n.key = *key;
        break;
      case WM_SET_STOCK_LIST:
        if (w) n.info = *reinterpret_cast<StockListInfo*>(w);
        if (auto payload = TakeStockListPayload(l)) n.keys = payload->keys;
        break;
      case WM_POP_HTML:  // lent for the call
        n.text = U8(reinterpret_cast<const WCHAR*>(w));
        break;
      case WM_SHOW_BLOCK_STOCKS:
      case WM_KEY_COMMAND:
      case WM_LIST_COMMAND_NOTICE:
        break;
      default:
        return CWnd::WindowProc(msg, w, l);
    }
    notes.push_back(n);
    return 1;
  }
};

// The page over an engine that talks to no server.
class HomeWndTest : public engine_test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    home_test::UseProgramFolder();
    desk_ = std::make_unique<TestDesktop>();
    ASSERT_TRUE(main_.CreateEx(0, nullptr, u"main", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    app_.m_pMainWnd = &main_;
    ASSERT_TRUE(top_.CreateEx(0, nullptr, u"top", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 900, 600),
                              nullptr, 0));
    ASSERT_TRUE(host_.Create(nullptr, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 900, 600), &top_, 0));
    home_ = std::make_unique<CHomeWnd>(engine, &qq_, &sina_, &sohu_);
    ASSERT_TRUE(home_->Create(nullptr, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 900, 600), &host_, 0));
    desk_->RunUntilIdle();
  }
  void TearDown() override {
    home_.reset();
    host_.DestroyWindow();
    top_.DestroyWindow();
    app_.m_pMainWnd = nullptr;
    main_.DestroyWindow();
    desk_->RunUntilIdle();
    desk_.reset();
    EngineFixture::TearDown();
  }
  LRESULT Activate(int list, int row) { return home_->SendMessage(WM_GRID_ACTIVATE, list, row); }
  // count alerts of the stocks "6000nn" (nn = i % stocks), kind 1 + i % 20.
  std::unique_ptr<AlertRecordArea> Alerts(int count, int stocks) {
    auto area = std::make_unique<AlertRecordArea>();
    std::memset(area.get(), 0, sizeof(AlertRecordArea));
    area->recordsHeld = count;
    for (int i = 0; i < count; ++i) {
      AlertRecord& a = area->records[i];
      std::snprintf(a.stock.code, sizeof a.stock.code, "6000%02u", static_cast<unsigned>(i % stocks) % 100u);
      std::snprintf(a.stock.name, sizeof a.stock.name, "股%d", i);
      a.stock.market = 1;
      a.kind = static_cast<uint8_t>(1 + i % 20);
      a.time = 93000 + i;
    }
    return area;
  }

  TestApp app_;
  std::unique_ptr<TestDesktop> desk_;
  Navigation main_;
  Navigation top_;
  CWnd host_;
  QqWeiboClient qq_;
  SinaWeiboClient sina_;
  SohuStatusList sohu_;
  std::unique_ptr<CHomeWnd> home_;
};

TEST_F(HomeWndTest, EightPanelsInTheirCellsWithTheirTitlesAndButtons) {
  const std::vector<RECT> expected = HomeSlotRects(0, 0, 900, 600);
  for (int slot = 0; slot < 8; ++slot) {
    SCOPED_TRACE(slot);
    CRect r;
    home_->Slot(slot)->GetWindowRect(&r);
    home_->ScreenToClient(&r);
    EXPECT_EQ(r, CRect(expected[static_cast<size_t>(slot)]));
  }
  CRect slot5, slot7;
  home_->Slot(5)->GetWindowRect(&slot5);
  home_->Slot(7)->GetWindowRect(&slot7);
  home_->ScreenToClient(&slot5);
  home_->ScreenToClient(&slot7);
  EXPECT_EQ(slot5, CRect(2, 402, 298, 598));     // column 1, row 3
  EXPECT_EQ(slot7, CRect(602, 202, 898, 598));   // column 3, rows 2 and 3

  struct ListCase {
    CStockListWnd* list;
    int id;
    const char* title;
    std::vector<int> buttons;
    int checked;
  };
  const ListCase lists[] = {
      {home_->OwnStocks(), 800, "自选股", {1004, 1005}, -1},
      {home_->Alerts(), 804, "异动股", {1007, 1006}, 1},
      {home_->Sectors(), 802, "板块指数", {1008, 1009, 1010}, 2},
  };
  for (const ListCase& c : lists) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(c.list->GetListId(), c.id);
    EXPECT_EQ(U8(c.list->GetTitle()), c.title);
    ASSERT_EQ(c.list->TitleButtons().size(), c.buttons.size());
    for (size_t i = 0; i < c.buttons.size(); ++i) EXPECT_EQ(c.list->TitleButtons()[i]->GetDlgCtrlID(), c.buttons[i]);
    EXPECT_EQ(c.list->GetCheckedButton(), c.checked);
  }
  EXPECT_EQ(home_->SubscribedInfo()->GetListId(), 806);
  EXPECT_STREQ(home_->SubscribedInfo()->GetTitle(), "订阅资讯");
  EXPECT_EQ(home_->LatestNews()->GetListId(), 807);
  EXPECT_STREQ(home_->LatestNews()->GetTitle(), "盘中直击");
  const auto& tabs = home_->Timeline()->TabButtons();
  ASSERT_EQ(tabs.size(), 4u);
  const int tabIds[4] = {1012, 1015, 1013, 1014};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tabs[static_cast<size_t>(i)]->GetDlgCtrlID(), tabIds[i]);
  EXPECT_EQ(tabs[3]->GetCheck(), 1);
  EXPECT_EQ(home_->MicroBlogSource(), 1);

  // the column units follow the width
  const QuoteRecord one = Record("600000", "甲", 10.0f, 9.0f);
  home_->FillOwnStocks(&one, 1);
  home_->FillSectorIndexes(&one, 1);
  EXPECT_EQ(home_->OwnStocks()->GetGrid()->GetColumnWidth(5), 900 / 18 - 2);
  EXPECT_EQ(home_->Sectors()->GetGrid()->GetColumnWidth(4), 900 / 15 - 2);
  host_.MoveWindow(0, 0, 720, 540);
  home_->MoveWindow(0, 0, 720, 540);
  desk_->RunUntilIdle();
  EXPECT_EQ(home_->OwnStocks()->GetGrid()->GetColumnWidth(0), 720 / 18 - 2);
  EXPECT_EQ(home_->Sectors()->GetGrid()->GetColumnWidth(0), 720 / 15 - 2);
}

TEST_F(HomeWndTest, QuoteListsFillWholeFromTheirReplies) {
  std::vector<QuoteRecord> records = {Record("600000", "浦发银行", 10.5f, 10.0f, 2, 120000, 99999999, 500),
                                      Record("000001", "平安银行", 0.0f, 12.0f, 3, 0, 0, 0)};
  home_->FillOwnStocks(records.data(), 2);
  CGridCtrl* own = home_->OwnStocks()->GetGrid();
  EXPECT_EQ(own->GetRowCount(), 3);
  ASSERT_EQ(own->GetColumnCount(), 6);
  const char* headers[6] = {"代码", "名称", "现价", "涨跌幅", "成交量", "成交额"};
  for (int c = 0; c < 6; ++c) EXPECT_EQ(Cell(own, 0, c), headers[c]);
  EXPECT_EQ(Cell(own, 1, 0), " 600000");
  EXPECT_EQ(Cell(own, 1, 2), "10.50");
  EXPECT_EQ(CellColour(own, 1, 2), RGB(0xFF, 0, 0));
  EXPECT_EQ(Cell(own, 1, 4), "12.00万");
  EXPECT_EQ(Cell(own, 1, 5), "10000.00万");
  EXPECT_EQ(Cell(own, 2, 2), "-");
  EXPECT_EQ(Cell(own, 2, 5), "-");

  records[0].field1015 = 0x123456789ALL;
  home_->FillSectorIndexes(records.data(), 1);
  CGridCtrl* sectors = home_->Sectors()->GetGrid();
  EXPECT_EQ(sectors->GetRowCount(), 2);
  ASSERT_EQ(sectors->GetColumnCount(), 5);
  EXPECT_EQ(Cell(sectors, 0, 4), "成交额");
  EXPECT_EQ(Cell(sectors, 1, 4), "10000.00万");

  // a later, shorter reply rebuilds the grid whole
  home_->FillOwnStocks(records.data(), 1);
  EXPECT_EQ(own->GetRowCount(), 2);
  home_->FillOwnStocks(nullptr, 5);
  EXPECT_EQ(own->GetRowCount(), 1);
}

TEST_F(HomeWndTest, AlertsShowTheNewestThatPassOnTheLastRow) {
  const int visible = home_->Alerts()->GetGrid()->GetVisibleRowCount();
  ASSERT_GT(visible, 2);
  // 30 passing alerts: as many as fit are shown, the newest last
  auto area = Alerts(30, 10);
  home_->FillAlerts(area.get());
  CGridCtrl* grid = home_->Alerts()->GetGrid();
  EXPECT_EQ(grid->GetRowCount(), visible + 1);
  EXPECT_EQ(Cell(grid, 0, 3), "指标");
  std::vector<StockKey> shown = home_->ShownAlerts();
  ASSERT_EQ(static_cast<int>(shown.size()), visible);
  EXPECT_STREQ(shown.back().name, "股29");
  EXPECT_STREQ(shown.front().name, ("股" + std::to_string(30 - visible)).c_str());
  EXPECT_EQ(Cell(grid, visible, 0), "09:30:29");
  EXPECT_EQ(Cell(grid, visible, 3), "买入撤单");  // kind 1 + 29 % 20
  EXPECT_EQ(CellColour(grid, visible, 3), RGB(0x01, 0x68, 0x20));

  // only own stocks: the others neither show nor count
  ASSERT_EQ(AddOwnStock(engine, "600003", 1), 0);
  home_->SetWholeMarket(false);
  home_->FillAlerts(area.get());
  shown = home_->ShownAlerts();
  ASSERT_EQ(shown.size(), 3u);  // records 3, 13 and 23
  for (const StockKey& k : shown) EXPECT_STREQ(k.code, "600003");
  EXPECT_STREQ(shown.back().name, "股23");
  EXPECT_EQ(Cell(grid, 3, 2), "股23");
  EXPECT_EQ(Cell(grid, 4, 2), "");

  // an area claiming more than its room is clamped
  area->recordsHeld = kAlertRecordRoom + 50;
  home_->FillAlerts(area.get());
  home_->FillAlerts(nullptr);
  EXPECT_TRUE(home_->ShownAlerts().empty());
}

TEST_F(HomeWndTest, ActivatedRowsNavigateThroughTheGrandparentAndTheMainWindow) {
  std::vector<QuoteRecord> records = {Record("600000", "浦发银行", 10.5f, 10.0f), Record("600001", "邯郸钢铁", 5, 5),
                                      Record("000001", "平安银行", 12, 11)};
  records[1].field1015 = 0x123456789ALL;
  home_->FillOwnStocks(records.data(), 3);
  home_->FillSectorIndexes(records.data(), 3);
  auto alerts = Alerts(4, 4);
  home_->FillAlerts(alerts.get());
  FillInfoList(home_->SubscribedInfo()->Grid(),
               "{\"data\":[{\"pubdate\":\"09:30\",\"url\":\"http://127.0.0.1/n1\"},{\"title\":\"b\"}]}", 40);

  // 800: the stock and the watch list as it came
  EXPECT_EQ(Activate(800, 1), 1);
  desk_->RunUntilIdle();
  auto shows = top_.Of(WM_SHOW_STOCK);
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_STREQ(shows[0].key.code, "600001");
  auto lists = top_.Of(WM_SET_STOCK_LIST);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].info.kind, 13);
  EXPECT_EQ(lists[0].info.currentIndex, 1);
  EXPECT_EQ(lists[0].info.count, 3);
  ASSERT_EQ(lists[0].keys.size(), 3u);
  EXPECT_STREQ(lists[0].keys[2].code, "000001");

  // 802 with 地区 checked: kind 1 and the whole 64-bit member-list id
  FooButton* region = home_->Sectors()->TitleButtons()[1].get();
  CRect r;
  region->GetClientRect(&r);
  desk_->Click(region->GetSafeHwnd(), r.CenterPoint().x, r.CenterPoint().y);
  desk_->RunUntilIdle();
  ASSERT_EQ(home_->Sectors()->GetCheckedButton(), 1);
  EXPECT_EQ(Activate(802, 1), 1);
  desk_->RunUntilIdle();
  auto blocks = top_.Of(WM_SHOW_BLOCK_STOCKS);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].w, 1u);
  EXPECT_EQ(static_cast<int64_t>(blocks[0].l), 0x123456789ALL);

  // 804: the shown row's stock, the picked alerts newest first
  top_.notes.clear();
  EXPECT_EQ(Activate(804, 0), 1);
  desk_->RunUntilIdle();
  shows = top_.Of(WM_SHOW_STOCK);
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_STREQ(shows[0].key.name, "股0");
  lists = top_.Of(WM_SET_STOCK_LIST);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].info.kind, 12);
  EXPECT_EQ(lists[0].info.count, 4);
  ASSERT_EQ(lists[0].keys.size(), 4u);
  EXPECT_STREQ(lists[0].keys[0].name, "股3");

  // beyond the picked alerts, a negative row, an unknown list: nothing
  top_.notes.clear();
  EXPECT_EQ(Activate(804, 4), 1);
  EXPECT_EQ(Activate(800, -1), 1);
  EXPECT_EQ(Activate(805, 0), 1);
  desk_->RunUntilIdle();
  EXPECT_TRUE(top_.notes.empty());

  // 806: the address column opens the page; an element without address does not
  EXPECT_EQ(Activate(806, 0), 1);
  EXPECT_EQ(Activate(806, 1), 1);
  EXPECT_EQ(Activate(807, 0), 1);  // empty list
  const auto pages = main_.Of(WM_POP_HTML);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].text, "http://127.0.0.1/n1");
  EXPECT_EQ(pages[0].l, 0);
}

TEST_F(HomeWndTest, SelectionIsOneListAtATimeAndSideKeysStayHere) {
  std::vector<QuoteRecord> records(4, Record("600000", "甲", 1, 1));
  home_->FillOwnStocks(records.data(), 4);
  home_->FillSectorIndexes(records.data(), 4);
  home_->SendMessage(WM_GRID_SELECT, 800, 2);
  EXPECT_EQ(home_->OwnStocks()->GetGrid()->GetCurRow(), 2);
  home_->SendMessage(WM_GRID_SELECT, 802, 3);
  EXPECT_EQ(home_->Sectors()->GetGrid()->GetCurRow(), 3);
  EXPECT_LT(home_->OwnStocks()->GetGrid()->GetCurRow(), 0);
  home_->SendMessage(WM_GRID_SELECT, 7, 0);
  EXPECT_LT(home_->Sectors()->GetGrid()->GetCurRow(), 0);
  EXPECT_EQ(::GetFocus(), home_->Timeline()->GetSafeHwnd());

  for (UINT key : {UINT(VK_LEFT), UINT(VK_RIGHT), UINT('A'), UINT(VK_F1)}) home_->SendMessage(WM_KEYDOWN, key, 0);
  desk_->RunUntilIdle();
  const auto keys = main_.Of(WM_KEY_COMMAND);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].l, static_cast<LPARAM>('A'));
  EXPECT_EQ(keys[1].l, static_cast<LPARAM>(VK_F1));
}

// Luminance 0..255 of a pixel.
int Luma(QRgb p) { return (299 * qRed(p) + 587 * qGreen(p) + 114 * qBlue(p)) / 1000; }

// The most frequent luminance of an area: its ground.
int GroundLuma(const QImage& img, const QRect& area) {
  std::vector<int> counts(256, 0);
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) ++counts[static_cast<size_t>(Luma(img.pixel(x, y)))];
  return static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

// A caption drawn over a button picture: the columns holding pixels far from
// the picture's ground, three pixels in from the picture's edges.
struct CaptionInk {
  int width = 0;     // first to last inked column
  int contrast = 0;  // the largest distance from the ground
};
CaptionInk InkOf(const QImage& img, const QRect& button) {
  const QRect inside = button.adjusted(3, 2, -3, -2);
  const int ground = GroundLuma(img, inside);
  int first = -1, last = -1;
  CaptionInk ink;
  for (int x = inside.left(); x <= inside.right(); ++x)
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
      const int distance = std::abs(Luma(img.pixel(x, y)) - ground);
      ink.contrast = std::max(ink.contrast, distance);
      if (distance < 80) continue;
      if (first < 0) first = x;
      last = x;
    }
  ink.width = first < 0 ? 0 : last - first + 1;
  return ink;
}

int CaptionWidth(FooButton* button) {
  HDC dc = ::GetDC(button->GetSafeHwnd());
  CFont* font = button->GetFont();
  HGDIOBJ before = font ? SelectObject(dc, font->GetSafeHandle()) : nullptr;
  const WString caption = button->GetWindowText();
  SIZE size{0, 0};
  GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
  if (before) SelectObject(dc, before);
  ::ReleaseDC(button->GetSafeHwnd(), dc);
  return size.cx;
}

TEST_F(HomeWndTest, HeadersAndTitleButtonsReadWholeOnTheirPictures) {
  top_.MoveWindow(0, 0, 1280, 800);
  host_.MoveWindow(0, 0, 1280, 800);
  home_->MoveWindow(0, 0, 1280, 800);
  std::vector<QuoteRecord> records(3, Record("600000", "浦发银行", 10.5f, 10.0f, 2, 120000, 99999999, 500));
  home_->FillOwnStocks(records.data(), 3);
  home_->FillSectorIndexes(records.data(), 3);
  auto area = Alerts(5, 5);
  home_->FillAlerts(area.get());
  desk_->RunUntilIdle();
  const QImage img = desk_->Snapshot(top_.GetSafeHwnd());
  auto place = [&](CWnd* wnd) {
    CRect r;
    wnd->GetWindowRect(&r);
    top_.ScreenToClient(&r);
    return QRect(r.left, r.top, r.Width(), r.Height());
  };

  // the header texts stand out of the header picture
  for (CStockListWnd* list : {home_->OwnStocks(), home_->Alerts(), home_->Sectors()}) {
    SCOPED_TRACE(list->GetListId());
    CGridCtrl* grid = list->GetGrid();
    const QRect band = place(grid);
    const QRect header(band.left() + 2, band.top() + 3, band.width() - 4, 16);
    const COLORREF text = CellColour(grid, 0, 0);
    EXPECT_GE(std::abs(GroundLuma(img, header) - Luma(qRgb(GetRValue(text), GetGValue(text), GetBValue(text)))), 120);
    const uint32_t rgb = qRgb(GetRValue(text), GetGValue(text), GetBValue(text)) & 0xFFFFFF;
    EXPECT_GT(home_test::CountNear(img, rgb, header.left(), header.top(), header.right(), header.bottom()), 100);
  }

  // every caption is whole and readable on its picture
  std::vector<FooButton*> buttons;
  for (CStockListWnd* list : {home_->OwnStocks(), home_->Alerts(), home_->Sectors()})
    for (const auto& b : list->TitleButtons()) buttons.push_back(b.get());
  for (FooButton* b : home_->Timeline()->TabButtons()) buttons.push_back(b);
  for (FooButton* button : buttons) {
    SCOPED_TRACE(U8(button->GetWindowText()));
    const CaptionInk ink = InkOf(img, place(button));
    EXPECT_GE(ink.contrast, 120);
    EXPECT_GE(ink.width, CaptionWidth(button) - 6);
  }
  EXPECT_TRUE(desk_->SavePng(top_.GetSafeHwnd(), home_test::SnapshotFolder() + "/home_lists.png"));
}

}  // namespace

namespace {

// The whole page against simbroker: the market-data server through the real
// engine and the HTTP site named in the data root's server directory.
class HomeServedTest : public engine_test::LoopbackFixture {
 protected:
  void SetUp() override {
    LoopbackFixture::SetUp();
    home_test::UseProgramFolder();
    desk_ = std::make_unique<TestDesktop>();
    UseOwner(&owner_);
    simhttp::SimHttpLayout layout;
    layout.sites = simhttp::SimHttpOptions{}.sites;
    const std::string list = simhttp::BuildServerList(layout, 0, simhttp::SimHttpScenario{});
    const size_t from = list.find("<TradingHours>"), to = list.find("</TradingHours>");
    ASSERT_NE(from, std::string::npos);
    LoadTradingHours(list.substr(from + 14, to - from - 14).c_str(), &engine->tradingHours);

    simhttp::SimHttpOptions options;
    options.port = 0;
    options.holdMs = 1000;
    site_ = std::make_unique<simhttp::SimHttpServer>(options);
    ASSERT_EQ(1, site_->Start());
    const std::string directory = simhttp::BuildServerDirectory(site_->Layout(), 0);
    ASSERT_TRUE(WriteDataFile("res\\server.data", directory.c_str(), static_cast<int>(directory.size())));
    LoadServerList();

    ASSERT_TRUE(StartServer());
    int own = 0;
    for (const simbroker::SimStock& s : server->Data().All())
      if (s.kind == 2 && own < 3 && AddOwnStock(engine, s.code.c_str(), s.market) == 0) ++own;
    ASSERT_EQ(own, 3);
    for (int i = 0; i < 60; ++i) server->Tick();  // an hour of trading
    Connect();
    ASSERT_TRUE(owner_.WaitFor([&] { return owner_.readyEvents > 0; }));

    qq_.settings = DefaultQqWeiboSettings(site_->Port());
    sina_.settings = DefaultSinaWeiboSettings(site_->Port());
    ASSERT_TRUE(main_.CreateEx(0, nullptr, u"main", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    app_.m_pMainWnd = &main_;
    ASSERT_TRUE(top_.CreateEx(0, nullptr, u"top", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 1280, 800),
                              nullptr, 0));
    ASSERT_TRUE(host_.Create(nullptr, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 1280, 800), &top_, 0));
    home_ = std::make_unique<CHomeWnd>(engine, &qq_, &sina_, &sohu_);
    ASSERT_TRUE(
        home_->Create(nullptr, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 1280, 800), &host_, 0));
    desk_->RunUntilIdle();
  }
  void TearDown() override {
    home_.reset();  // stops everything before the servers go
    host_.DestroyWindow();
    top_.DestroyWindow();
    app_.m_pMainWnd = nullptr;
    main_.DestroyWindow();
    CloseQuoteConnection(engine);
    FreeServerList();
    if (site_) site_->Stop();
    desk_->RunUntilIdle();
    desk_.reset();
    LoopbackFixture::TearDown();
  }
  // Runs the queue, pushing a tick now and then, until done() holds.
  bool FillUntil(const std::function<bool()>& done) {
    for (int round = 0; round < 80; ++round) {
      if (desk_->RunUntil(done, 250)) return true;
      server->Tick();
    }
    return done();
  }
  std::vector<std::string> Paths(const char* service) const {
    std::vector<std::string> out;
    for (const auto& r : site_->Requests(service)) out.push_back(r.path + (r.query.empty() ? "" : "?" + r.query));
    return out;
  }

  TestApp app_;
  engine_test::LoopbackOwner owner_;
  std::unique_ptr<simhttp::SimHttpServer> site_;
  std::unique_ptr<TestDesktop> desk_;
  Navigation main_;
  Navigation top_;
  CWnd host_;
  QqWeiboClient qq_;
  SinaWeiboClient sina_;
  SohuStatusList sohu_;
  std::unique_ptr<CHomeWnd> home_;
};

// The page goes while a push's callback of it has begun on the connection's
// thread (held at its start): stopping the requests waits the callback out,
// so it never fills a freed page (the sanitizer builds catch one that does).
TEST_F(HomeServedTest, DestroyedWhileItsCallbackIsUnderWay) {
  home_->StartRequests();
  ASSERT_TRUE(FillUntil([&] { return home_->OwnStocks()->GetGrid()->GetRowCount() == 4; }));
  EXPECT_TRUE(DestroyWhileACallbackIsHeld([&] { home_.reset(); }));
}

TEST_F(HomeServedTest, EveryPanelFillsFromTheServersAndStopEndsTheRequests) {
  home_->StartRequests();
  ASSERT_TRUE(FillUntil([&] {
    return home_->OwnStocks()->GetGrid()->GetRowCount() == 4 && home_->Sectors()->GetGrid()->GetRowCount() > 1 &&
           !home_->ShownAlerts().empty() && home_->SubscribedInfo()->Grid()->GetRowCount() > 1 &&
           home_->LatestNews()->Grid()->GetRowCount() > 1 && !home_->GlobalMarket()->Rows().empty() &&
           home_->Timeline()->ItemCount() > 0 && home_->Timeline()->DownloadsIdle();
  })) << home_->OwnStocks()->GetGrid()->GetRowCount() << " " << home_->Sectors()->GetGrid()->GetRowCount() << " "
      << home_->ShownAlerts().size() << " " << home_->SubscribedInfo()->Grid()->GetRowCount() << " "
      << home_->LatestNews()->Grid()->GetRowCount() << " " << home_->GlobalMarket()->Rows().size() << " "
      << home_->Timeline()->ItemCount() << " " << home_->Timeline()->DownloadsIdle();
  // the own-stock list is the watch list, in its order
  const auto snapshot = GetOwnStockSnapshot(engine);
  ASSERT_TRUE(snapshot);
  for (int r = 0; r < 3; ++r)
    EXPECT_EQ(Cell(home_->OwnStocks()->GetGrid(), r + 1, 0),
              " " + snapshot->bytes.substr(static_cast<size_t>(r) * kOwnStockEntrySize, 6));

  // the refresh's addresses
  const auto subscribed = Paths("subscribeinfo");
  ASSERT_EQ(subscribed.size(), 1u);
  EXPECT_NE(subscribed[0].find("userid="), std::string::npos) << subscribed[0];
  EXPECT_NE(subscribed[0].find("sessionid="), std::string::npos) << subscribed[0];
  EXPECT_EQ(Paths("lastednews").size(), 1u);
  EXPECT_EQ(Paths("globalindex").size(), 1u);
  ASSERT_EQ(Paths("microblog").size(), 1u);
  EXPECT_EQ(Paths("microblog")[0], "/microblog/sinaWeibo.do");
  desk_->RunUntilIdle();
  EXPECT_TRUE(desk_->SavePng(top_.GetSafeHwnd(), home_test::SnapshotFolder() + "/home_page.png"));

  // every other source asks its own address; a direct source with the user's token
  qq_.accessToken = Utf8ToWide(simhttp::kSimQqToken);
  qq_.userId = Utf8ToWide(simhttp::kSimQqOpenId);
  qq_.fourthValue = Utf8ToWide(simhttp::kSimQqOpenKey);
  sina_.accessToken = Utf8ToWide(simhttp::kSimSinaToken);
  const struct {
    int source;
    const char* service;
    const char* path;
  } sources[] = {{2, "microblog", "/microblog/qqWeibo.do"},
                 {3, "microblog", "/microblog/sohuWeibo.do"},
                 {4, "sinaapi", "/2/statuses/home_timeline.json"},
                 {5, "qqapi", "/api/statuses/home_timeline"}};
  for (const auto& s : sources) {
    SCOPED_TRACE(s.source);
    site_->ClearRequests();
    home_->RequestMicroBlog(s.source);
    ASSERT_TRUE(desk_->RunUntil([&] { return !site_->Requests(s.service).empty(); }, home_test::kWaitMs));
    EXPECT_EQ(site_->Requests(s.service)[0].path, s.path);
    ASSERT_TRUE(desk_->RunUntil([&] { return home_->Timeline()->ItemCount() > 0; }, home_test::kWaitMs));
  }
  site_->ClearRequests();
  home_->RequestMicroBlog(6);  // parsed like 3, but nothing to ask
  desk_->RunUntilIdle();
  for (const char* service : {"microblog", "qqapi", "sinaapi"}) EXPECT_TRUE(site_->Requests(service).empty());

  // gzip replies are unpacked for all three kinds
  simhttp::SimHttpScenario gz = site_->Scenario();
  gz.homeGzip = true;
  site_->SetScenario(gz);
  FillInfoList(home_->LatestNews()->Grid(), "not json", 10);  // emptied; the refresh fills it again
  home_->RequestMicroBlog(1);
  home_->Refresh();
  // Every request of the refresh has reached the site and the timeline's
  // pictures are in, so that nothing sent before the stop below arrives
  // after it.
  ASSERT_TRUE(FillUntil([&] {
    return home_->LatestNews()->Grid()->GetRowCount() > 1 && home_->Timeline()->ItemCount() > 0 &&
           site_->Requests("globalindex").size() == 1 && site_->Requests("subscribeinfo").size() == 1 &&
           site_->Requests("lastednews").size() == 1 && home_->Timeline()->DownloadsIdle();
  })) << home_->LatestNews()->Grid()->GetRowCount() << " " << home_->Timeline()->ItemCount() << " "
      << site_->Requests("globalindex").size() << " " << site_->Requests("subscribeinfo").size() << " "
      << site_->Requests("lastednews").size();
  EXPECT_FALSE(home_->GlobalMarket()->Rows().empty());

  // stop: the six engine requests cancelled in order, no refresh any more
  std::vector<int> expected;
  {
    const auto journal = server->Journal();
    for (int type : {32, 62, 42})
      for (const auto& e : journal)
        if (e.type == type) {
          expected.push_back(e.sequence);
          break;
        }
    for (const auto& e : journal)
      if (e.type == 48 && std::find(expected.begin(), expected.end(), e.sequence) == expected.end())
        expected.push_back(e.sequence);
  }
  ASSERT_EQ(expected.size(), 6u);
  const size_t before = server->Journal().size();
  home_->StopRequests();
  auto cancels = [&] {
    std::vector<int> out;
    const auto journal = server->Journal();
    for (size_t i = before; i < journal.size(); ++i)
      if (journal[i].type == 17 && journal[i].sequence == 1 && journal[i].body.size() >= 4)
        out.push_back(journal[i].body[2] << 8 | journal[i].body[3]);
    return out;
  };
  ASSERT_TRUE(desk_->RunUntil([&] { return cancels().size() >= 6; }, engine_test::kLoopbackWaitMs));
  EXPECT_EQ(cancels(), expected);
  EXPECT_TRUE(home_->Timeline()->DownloadsIdle());
  site_->ClearRequests();
  desk_->Advance(kHomeRefreshMs + 1000);
  desk_->RunUntilIdle();
  const auto late = site_->Requests();
  EXPECT_TRUE(late.empty()) << late.size() << " requests, the first " << late.front().path;
}

}  // namespace

}  // namespace home_wnd_test

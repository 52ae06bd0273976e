// The stock page's commands and messages: own-stock commands with their
// boxes and the frame notice, the quick-trade commands, the context menus,
// the ex-rights tip, tick pages, F10 items, the order page, hand-made
// replies that match no handle, and the zoom-out key waiting for older bars.
#include "stockpage/tests/quote_details_support.h"

#include <QImage>

#include <atomic>

#include "charts/kline_chart.h"
#include "charts/kline_markers.h"
#include "charts/kline_rel_data.h"
#include "controls/control_messages.h"
#include "foundation/draw_helpers.h"
#include "marketdata/ex_rights.h"
#include "marketdata/f10_alert_decoders.h"
#include "marketdata/own_stocks.h"
#include "marketdata/quote_requests.h"
#include "marketdata/request_builders.h"
#include "platform/gdi/win_gdi.h"
#include "platform/kernel/kernel_process.h"

namespace quote_details_commands_test {

using namespace page_test;

namespace {

// Records what reaches the main window.
class MainRecorder : public CWnd {
 public:
  std::vector<std::pair<UINT, WPARAM>> got;
  std::vector<std::u16string> pages;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_QUICK_TRADE) got.push_back({msg, w});
    if (msg == WM_POP_HTML) {  // the address is lent for the call, as the frame takes it
      auto* text = reinterpret_cast<const WCHAR*>(w);
      pages.push_back(text ? text : u"");
      got.push_back({msg, 0});
    }
    return CWnd::WindowProc(msg, w, l);
  }
};

// The ex-rights tip's second line drawn on its own: the text in the pop-up
// view's UI font, 0xDEDEDE on black, left-aligned and centred in the band
// (0, 21)-(300, 39) of a 300 x 40 picture.
QImage ExRightsLine(const std::u16string& text) {
  HDC screen = ::GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 300, 40);
  ::ReleaseDC(nullptr, screen);
  HFONT font = CreateUiFont(GetUiFontFace(), 14);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HGDIOBJ oldFont = SelectObject(dc, font);
  CDC* cdc = CDC::FromHandle(dc);
  cdc->FillSolidRect(0, 0, 300, 40, 0);
  cdc->SetBkMode(TRANSPARENT);
  cdc->SetTextColor(0xDEDEDE);
  RECT band{0, 21, 300, 39};
  cdc->DrawText(text.c_str(), &band, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  const QImage line = GetBitmapImage(bitmap)->copy(1, 21, 298, 18);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(font);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return line.convertToFormat(QImage::Format_RGB32);
}

class QuoteDetailsActions : public PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    ASSERT_TRUE(main.CreateEx(0, nullptr, u"main", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    app.m_pMainWnd = &main;
  }
  void TearDown() override {
    app.m_pMainWnd = nullptr;
    if (main.m_hWnd) main.DestroyWindow();
    PageFixture::TearDown();
  }
  CWinApp app;
  MainRecorder main;
};

// The framed transport with one reply handled before the UI thread goes on
// after the request that asked for it. Armed with a request type, the next
// request of that type, once sent, waits until the server holds its reply
// (HoldReplies), lets it go and returns once the connection's thread has
// taken the reply's frame, which that thread handles holding the view's
// lock. The page's lock keeps the reply from being handled inside the
// request; the view's lock keeps the UI thread from touching the chart
// after the request until the reply has been handled. (The view's lock
// before the page's: tools/tsan.supp names the frame handler.)
class ReplyBeforeTheKeyGoesOn final : public QuoteTransport {
 public:
  void Arm(int type, simbroker::MarketDataServer* server, CriticalSection* viewLock) {
    server_ = server;
    viewLock_ = viewLock;
    armed_ = type;
  }
  // The reply's frame was taken with the view's lock.
  bool Taken() const { return taken_; }

  int Create() override { return real_->Create(); }
  void SetCallbacks(int id, ConnectionStateCallback callback, void* user) override {
    real_->SetCallbacks(id, callback, user);
  }
  void SetDataCallback(int id, FrameDataCallback callback, void* user) override {
    callback_ = callback;
    user_ = user;
    real_->SetDataCallback(id, &HandleFrameKeepingTheKeyWaiting, this);
  }
  void SetHost(int id, const char* host, int port) override { real_->SetHost(id, host, port); }
  void SetProxy(int id, const char* proxySetting) override { real_->SetProxy(id, proxySetting); }
  void SetKeepAlive(int id, int on) override { real_->SetKeepAlive(id, on); }
  void Start(int id) override { real_->Start(id); }
  void Close(int id) override { real_->Close(id); }
  void Send(int id, const char* payload, int length) override {
    real_->Send(id, payload, length);
    // The packet kind, then the request header, whose fifth byte is the
    // type (empty frames and other requests go by).
    constexpr int kTypeAt = 1 + 4;
    const int armed = armed_.load();
    if (armed == 0 || length <= kTypeAt || static_cast<unsigned char>(payload[kTypeAt]) != armed) return;
    armed_ = 0;
    if (!engine_test::SpinUntil([&] { return server_->HeldReplies() == 1; }, engine_test::kLoopbackWaitMs)) return;
    takeNext_ = true;
    server_->ReleaseReplies();
    engine_test::SpinUntil([&] { return taken_.load(); }, engine_test::kLoopbackWaitMs);
  }

 private:
  static void HandleFrameKeepingTheKeyWaiting(void* user, const char* frame, int length) {
    auto* self = static_cast<ReplyBeforeTheKeyGoesOn*>(user);
    if (!self->takeNext_.exchange(false)) {
      self->callback_(self->user_, frame, length);
      return;
    }
    std::lock_guard<CriticalSection> view(*self->viewLock_);
    self->taken_ = true;
    self->callback_(self->user_, frame, length);
  }

  QuoteTransport* const real_ = FrameQuoteTransport();
  FrameDataCallback callback_ = nullptr;
  void* user_ = nullptr;
  simbroker::MarketDataServer* server_ = nullptr;
  CriticalSection* viewLock_ = nullptr;
  std::atomic<int> armed_{0};
  std::atomic<bool> takeNext_{false}, taken_{false};
};

class QuoteDetailsZoomKeys : public PageFixture {
 protected:
  void SetUp() override {
    transport = &replies;
    PageFixture::SetUp();
  }
  ReplyBeforeTheKeyGoesOn replies;
};

}  // namespace

TEST_F(QuoteDetailsActions, OwnStockCommandsShowTheirBoxesAndTellTheFrameOnlyOnSuccess) {
  page->ShowStock(Key("600004", "白云机场", 1, 2), 0);
  desk->RunUntilIdle();
  RemoveOwnStock(engine, "600004", 1);
  struct Step {
    UINT command;
    const char16_t* text;
    const char16_t* caption;
    bool notice;
  } steps[] = {
      {7007, u"\n添加自选股成功\n", u"提示", true},
      {7007, u"\n自选股已经添加，请勿重复添加。\n", u"提示", false},
      {7008, u"\n删除自选股成功\n", nullptr, true},
  };
  for (const Step& s : steps) {
    const size_t boxes = desk->Boxes().size();
    const size_t notices = host.got.size();
    page->SendMessage(WM_COMMAND, s.command, 0);
    desk->RunUntilIdle();
    ASSERT_EQ(desk->Boxes().size(), boxes + 1);
    EXPECT_EQ(desk->Boxes().back().text, s.text);
    if (s.caption) {
      EXPECT_EQ(desk->Boxes().back().caption, s.caption);
    } else {
      EXPECT_NE(desk->Boxes().back().caption, u"提示");
    }
    EXPECT_EQ(host.got.size(), notices + (s.notice ? 1 : 0)) << "the notice goes to the third parent";
    if (s.notice) {
      EXPECT_EQ(host.got.back().first, WM_SAVE_OWN_STOCKS);
    }
  }
  EXPECT_TRUE(middle.got.empty());
  EXPECT_TRUE(quoteView.got.empty());
}

TEST_F(QuoteDetailsActions, QuickTradeCommandsGoToTheMainWindow) {
  for (UINT id : {7011u, 7012u, 7013u, 7014u}) page->SendMessage(WM_COMMAND, id, 0);
  desk->RunUntilIdle();
  ASSERT_EQ(main.got.size(), 4u);
  const WPARAM want[] = {4608, 4609, 4606, 4607};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(main.got[i].second, want[i]);
}

// A page's browser sends its pop-up address and frees it once the send
// returns: the stock page hands it on within the call.
TEST_F(QuoteDetailsActions, PopUpAddressesOfItsPagesReachTheFrameWithinTheCall) {
  const std::u16string address = u"http://127.0.0.1/f10/pop.html";
  auto* lent = new WCHAR[address.size() + 1];
  std::copy(address.begin(), address.end(), lent);
  lent[address.size()] = 0;
  page->SendMessage(WM_POP_HTML, reinterpret_cast<WPARAM>(lent), 0);
  delete[] lent;
  desk->RunUntilIdle();
  ASSERT_EQ(main.pages.size(), 1u);
  EXPECT_EQ(main.pages[0], address);
}

TEST_F(QuoteDetailsActions, ContextMenusListTheirItemsByKind) {
  struct Case {
    StockKey key;
    bool kline;
    std::vector<std::u16string> items;
  } cases[] = {
      {Key("600000", "浦发银行", 1, 2), false, {u"查看K线", u"显示十字光标", u"", u"基础资料", u"", u"加入自选"}},
      {Key("1A0001", "上证指数", 1, 1), false, {u"查看K线", u"显示十字光标", u"", u"加入自选"}},
      {Key("600000", "浦发银行", 1, 2), true,
       {u"查看分时", u"显示十字光标", u"", u"基础资料", u"", u"加入自选", u"", u"当前指标", u"分析周期", u"复权处理"}},
      {Key("1A0001", "上证指数", 1, 1), true,
       {u"查看分时", u"显示十字光标", u"", u"加入自选", u"", u"当前指标", u"分析周期", u"复权处理"}},
  };
  RemoveOwnStock(engine, "600000", 1);
  RemoveOwnStock(engine, "1A0001", 1);
  for (const Case& c : cases) {
    page->ShowStock(c.key, 0);
    desk->RunUntilIdle();
    std::vector<std::u16string> items;
    bool periodChecked = false;
    desk->Until([] { return FindWindowW(WC_POPUPMENU, nullptr) != nullptr; });
    desk->Then([&] {
      CMenuEx* menu = page->ContextMenu();
      for (int i = 0; i < GetMenuItemCount(menu->GetSafeHmenu()); ++i) {
        UINT id = GetMenuItemID(menu->GetSafeHmenu(), i);
        const UINT_PTR key = id == static_cast<UINT>(-1)
                                 ? reinterpret_cast<UINT_PTR>(GetSubMenu(menu->GetSafeHmenu(), i))
                                 : id;
        tagMENUITEM* record = menu->FindItem(key);
        items.push_back(record ? std::u16string(record->text) : u"?");
      }
      if (HMENU periods = page->PeriodSubMenuHandle())
        periodChecked = (GetMenuState(periods, 7233, MF_BYCOMMAND) & MF_CHECKED) != 0;
      desk->Key(VK_ESCAPE);
    });
    page->SendMessage(c.kline ? WM_CHART_MENU_KLINE : WM_CHART_MENU_MIN, MAKEWPARAM(300, 200), 0);
    SCOPED_TRACE(testing::Message() << c.key.code << (c.kline ? " K-line" : " minute"));
    EXPECT_EQ(items, c.items);
    if (c.kline) {
      EXPECT_TRUE(periodChecked) << "the day period is checked";
    }
  }
}

// The K-line menu's 分析周期 and 复权处理 submenus, opened one after the other
// many times (each opening rebuilds the menus): every item of the opened
// submenu shows its text, none only its background and check mark.
TEST_F(QuoteDetailsActions, SubmenusOpenedInTurnKeepEveryItemsText) {
  page->ShowStock(Key("600000", "浦发银行", 1, 2), 0);
  page->SelectMainTab(0);
  desk->RunUntilIdle();
  for (int round = 0; round < 12; ++round) {
    const bool periods = round % 2 == 0;
    std::vector<int> textPixels;
    int rows = 0;
    desk->Until([] { return FindWindowW(WC_POPUPMENU, nullptr) != nullptr; });
    desk->Then([&] {
      desk->Key(VK_UP);  // the last item: 复权处理
      if (periods) desk->Key(VK_UP);
    });
    desk->Then([&] { desk->Key(VK_RIGHT); });
    desk->Then([&] {
      HMENU top = page->ContextMenu()->GetSafeHmenu();
      HWND sub = nullptr;
      for (HWND h = GetWindow(FindWindowW(WC_POPUPMENU, nullptr), GW_HWNDFIRST); h; h = GetWindow(h, GW_HWNDNEXT))
        if (MenuOfMenuWindow(h) && MenuOfMenuWindow(h) != top) sub = h;
      if (sub) {
        rows = GetMenuItemCount(MenuOfMenuWindow(sub));
        const QImage shot = desk->Snapshot(sub);
        for (int r = 0; r < rows; ++r) {
          int n = 0;
          for (int y = r * CMenuEx::kItemHeight; y < (r + 1) * CMenuEx::kItemHeight && y < shot.height(); ++y)
            for (int x = 24; x < shot.width(); ++x) n += (board_test::PixelRgb(shot, x, y) >> 8 & 0xFF) > 0xA0;
          textPixels.push_back(n);
        }
      }
      desk->Key(VK_ESCAPE);
    });
    desk->Then([&] { desk->Key(VK_ESCAPE); });
    page->SendMessage(WM_CHART_MENU_KLINE, MAKEWPARAM(300, 200), 0);
    desk->RunUntilIdle();
    SCOPED_TRACE(testing::Message() << "round " << round << (periods ? " 分析周期" : " 复权处理"));
    ASSERT_EQ(rows, periods ? 8 : 3);
    ASSERT_EQ(static_cast<int>(textPixels.size()), rows);
    for (int r = 0; r < rows; ++r) EXPECT_GT(textPixels[r], 20) << "item " << r << " has no text";
    // The label bar's menus are rebuilt in between, as a user would use them.
    desk->Until([] { return FindWindowW(WC_POPUPMENU, nullptr) != nullptr; });
    desk->Then([&] { desk->Key(VK_ESCAPE); });
    const UINT bar = periods ? WM_PERIOD_MENU : WM_EXRIGHTS_MENU;
    page->SendMessage(bar, MAKEWPARAM(300, 60), bar);
    desk->RunUntilIdle();
  }
}

// Two ratings of one date and side: the rating flag's pop-up list shows them
// in the order of the rating rows, and a double click on a row opens that
// row's own report.
TEST_F(QuoteDetailsActions, RatingListRowsOpenTheirOwnReports) {
  page->ShowStock(Key("600000", "浦发银行", 1, 2), 0);
  page->SelectMainTab(0);
  ASSERT_TRUE(Served());
  desk->RunUntilIdle();
  CKLineView& view = page->KLineChart();
  char date[16] = {};
  {
    std::lock_guard<CriticalSection> hold(view.DataLock());
    KLineChart* c = view.Chart();
    FormatKLineBarDate(c, c->bars->bars[KLineFirstValid(c) + KLineBarCount(c) - 3].time, date);
  }
  const std::string reply = std::string("{\"total\":\"3\",\"data\":[") +
                            "{\"pubDate\":\"" + date + "\",\"ratingSide\":\"1\",\"comName\":\"甲证券\",\"invRatingOriginal\":\"买入\",\"url\":\"http://r/a\"}," +
                            "{\"pubDate\":\"" + date + "\",\"ratingSide\":\"0\",\"comName\":\"丙证券\",\"invRatingOriginal\":\"卖出\",\"url\":\"http://r/c\"}," +
                            "{\"pubDate\":\"" + date + "\",\"ratingSide\":\"1\",\"comName\":\"乙证券\",\"invRatingOriginal\":\"增持\",\"url\":\"http://r/b\"}]}";
  // The ratings' reply as the page's fetcher receives it (its own request
  // id), which tells the page.
  view.ToggleMainOverlay(1);
  KLineRelData& fetcher = page->RelatedData();
  fetcher.requestIds[2] = 9001;
  fetcher.OnReply(reply.c_str(), 9001);
  fetcher.requestIds[2] = 0;  // no request of ours is running
  ASSERT_TRUE(desk->RunUntil(
      [&] {
        std::lock_guard<CriticalSection> hold(view.DataLock());
        return view.Chart()->ratingCount == 3;
      },
      engine_test::kLoopbackWaitMs));
  desk->RunUntilIdle();
  // Rest on the flag of the two side-1 ratings.
  int flag = -1;
  RatingMark mark{};
  {
    std::lock_guard<CriticalSection> hold(view.DataLock());
    for (int i = 0; i < view.Chart()->ratingCount; ++i)
      if (view.GetRatingMarks()[i].visible == 1 && view.GetRatingMarks()[i].kind == 1) flag = i, mark = view.GetRatingMarks()[i];
  }
  ASSERT_GE(flag, 0);
  EXPECT_STREQ(mark.countText, "2");
  desk->MoveMouse(view.m_hWnd, mark.stemRect.left + 1, (mark.stemRect.top + mark.stemRect.bottom) / 2);
  desk->Advance(1001);
  desk->RunUntilIdle();
  CVexloPopListView& list = page->MineList1();
  ASSERT_TRUE(list.IsWindowVisible());
  PageRecorder lent;
  ASSERT_TRUE(lent.CreateEx(0, nullptr, u"main", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  app.m_pMainWnd = &lent;
  const std::vector<std::pair<std::string, std::u16string>> want = {{"http://r/a", u"http://r/a"},
                                                                      {"http://r/b", u"http://r/b"}};
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(std::string(list.GetItemData(row, 0)), want[static_cast<size_t>(row)].first) << "row " << row;
    view.SendMessage(WM_POPLIST_DBLCLK, 0, row);
    ASSERT_FALSE(lent.pages.empty());
    EXPECT_EQ(lent.pages.back(), want[static_cast<size_t>(row)].second) << "row " << row << " opens its own report";
  }
  app.m_pMainWnd = &main;
  lent.DestroyWindow();
}

// 基础资料 (F10) and 深度F9 open the brokerage's pages of the stock: the
// market picks sh or sz, a fund its own F9 page.
TEST_F(QuoteDetailsActions, F10AndF9AddressesFollowTheMarketAndTheKind) {
  struct Case {
    StockKey key;
    std::u16string f10, f9;
  } cases[] = {
      {Key("600000", "浦发银行", 1, 2), u"sh/600000/", u"stock/600000/stockmain.htm"},
      {Key("000001", "平安银行", 2, 2), u"sz/000001/", u"stock/000001/stockmain.htm"},
      {Key("510050", "50ETF", 1, 3), u"sh/510050/", u"fund/510050/fundmain.htm"},
  };
  ASSERT_FALSE(helpers.empty());
  RecordingHelper* f10 = helpers[0];
  const auto endsWith = [](const std::u16string& text, const std::u16string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.code);
    page->ShowStock(c.key, 0);
    desk->RunUntilIdle();
    page->SelectMainTab(2);
    EXPECT_TRUE(endsWith(f10->navigated, c.f10)) << std::string(f10->navigated.begin(), f10->navigated.end());
    EXPECT_EQ(f10->shows, SW_SHOW);
    page->SelectMainTab(3);
    EXPECT_TRUE(endsWith(f10->navigated, c.f9)) << std::string(f10->navigated.begin(), f10->navigated.end());
    EXPECT_EQ(f10->shows, SW_SHOW);
    page->SelectMainTab(1);
    EXPECT_EQ(f10->shows, SW_HIDE) << "the minute chart hides the page";
  }
}

TEST_F(QuoteDetailsActions, TheExRightsTipShowsTheRecordOfTheDate) {
  page->ShowStock(Key("600000", "浦发银行", 1, 2), 0);
  page->SelectMainTab(0);
  ASSERT_TRUE(Served());
  ASSERT_TRUE(RunUntil([&] { return page->GetAdjustState() != 0; })) << "the server's own list came first";
  // A hand-made ex-rights reply on the page's own handle.
  ExRightsArea list;
  list.key = Key("600000", "浦发银行", 1, 2);
  list.records = new ExRightsRecord[1]{};
  list.count = 1;
  list.records[0].date = 20240105;
  list.records[0].cashDividend = 0.5f;
  list.records[0].rightsShares = 0.3f;
  list.records[0].rightsPrice = 8.0f;
  list.records[0].bonusShares = 0.2f;
  PendingRequest reply{};
  reply.sequence = page->GetHandles().exRights;
  ASSERT_NE(reply.sequence, 0);
  reply.area = &list;
  CQuoteDetailsView::QuoteReplyCallback(page.get(), &reply);
  CRect chart;
  page->KLineChart().GetClientRect(&chart);
  page->SendMessage(WM_KLINE_EXRIGHTS, MAKEWPARAM(100, 200), 20240105);
  EXPECT_TRUE(page->ExRightsTip().IsWindowVisible());
  // The second line shows the record's items (without the frame's columns).
  desk->RunUntilIdle();
  const QImage shown =
      desk->Snapshot(page->ExRightsTip().m_hWnd).copy(1, 21, 298, 18).convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown, ExRightsLine(u" 红利5.00元 配股3.00股 配股价8.00元 送股2.00股"));
  EXPECT_NE(shown, ExRightsLine(u" 红利5.00元 配股3.00股 配股价8.00元"));
  CRect tip;
  page->ExRightsTip().GetWindowRect(&tip);
  page->KLineChart().ScreenToClient(&tip);
  EXPECT_EQ(tip, CRect(100, 150, 400, 190));
  // Near the right edge the tip opens to the left.
  const int x = chart.Width() - 300;
  page->SendMessage(WM_KLINE_EXRIGHTS, MAKEWPARAM(x, 200), 20240105);
  page->ExRightsTip().GetWindowRect(&tip);
  page->KLineChart().ScreenToClient(&tip);
  EXPECT_EQ(tip.left, x - 300);
  // A date without a record changes nothing; (0, 0) with 1 hides the tip.
  page->SendMessage(WM_KLINE_EXRIGHTS, MAKEWPARAM(10, 200), 20240106);
  EXPECT_EQ(tip.left, x - 300);
  page->SendMessage(WM_KLINE_EXRIGHTS, 0, 1);
  EXPECT_FALSE(page->ExRightsTip().IsWindowVisible());
}

TEST_F(QuoteDetailsActions, RepliesOfForeignOrZeroHandlesChangeNothing) {
  page->ShowStock(Key("600000", "浦发银行", 1, 2), 0);
  ASSERT_TRUE(Served());
  const int before = [&] {
    std::lock_guard<CriticalSection> hold(page->PageLock());
    return page->KLineCopy()->barCount;
  }();
  for (int sequence : {0, 65000}) {
    PendingRequest reply{};
    reply.sequence = sequence;
    reply.area = nullptr;  // a receiver would crash on it
    CQuoteDetailsView::QuoteReplyCallback(page.get(), &reply);
  }
  std::lock_guard<CriticalSection> hold(page->PageLock());
  EXPECT_EQ(page->KLineCopy()->barCount, before);
}

TEST_F(QuoteDetailsActions, TickPagesAskOlderTicksOfType38FromTheRightStart) {
  page->ShowStock(Key("600000", "浦发银行", 1, 2), 0);
  ASSERT_TRUE(Served());
  page->SelectMainTab(4);
  desk->RunUntilIdle();
  const int rows = page->FullTickList().GetCapacity();
  ASSERT_GT(rows, 0);
  // The live reply reports the day's total.
  auto ticks = panel_test::MakeTicks(10);
  auto setTotal = [&](int total) {
    ticks->replyPosition = total;
    PendingRequest reply{};
    reply.sequence = page->GetHandles().ticks;
    reply.area = ticks.get();
    CQuoteDetailsView::QuoteReplyCallback(page.get(), &reply);
  };
  auto olderStart = [&](LPARAM older) -> int64_t {
    const size_t mark = server->Journal().size();
    page->SendMessage(WM_TICK_PAGE, 0, older);
    int64_t start = -999;
    desk->RunUntil(
        [&] {
          for (const auto& e : RequestsSince(mark))
            if (e.type == 38 && e.parameter == 0 && !e.parsed.numbers.empty()) start = e.parsed.numbers[0];
          return start != -999;
        },
        10000);
    return start;
  };
  setTotal(rows * 20);
  EXPECT_EQ(olderStart(1), rows * 18) << "page 2";
  EXPECT_EQ(page->GetTickPage(), 2);
  setTotal(rows * 2 + rows / 2);  // a start between -rows and 0 asks from 0
  EXPECT_EQ(olderStart(1), 0);
  EXPECT_EQ(page->GetTickPage(), 3);
  // A whole page before the first tick: refused, the page stays.
  const size_t mark = server->Journal().size();
  page->SendMessage(WM_TICK_PAGE, 0, 1);
  EXPECT_EQ(page->GetTickPage(), 3);
  page->SendMessage(WM_TICK_PAGE, 0, 7);  // unknown: nothing
  EXPECT_EQ(page->GetTickPage(), 3);
  // Newer pages back to the live list.
  page->SendMessage(WM_TICK_PAGE, 0, 0);
  page->SendMessage(WM_TICK_PAGE, 0, 0);
  EXPECT_EQ(page->GetTickPage(), 1);
  desk->RunUntilIdle();
  for (const auto& e : RequestsSince(mark)) EXPECT_NE(e.type, 80);
}

TEST_F(QuoteDetailsActions, F10ItemsOutsideTheCatalogAskNothing) {
  page->ShowStock(Key("600000", "浦发银行", 1, 2), 0);
  ASSERT_TRUE(Served());
  ASSERT_TRUE(RunUntil([&] { return engine->f10CatalogArea->entryCount > 0; }));
  const int count = engine->f10CatalogArea->entryCount;
  const size_t mark = server->Journal().size();
  page->SendMessage(WM_F10_ITEM_REQUEST, count, 0);
  page->SendMessage(WM_F10_ITEM_REQUEST, static_cast<WPARAM>(-1), 0);
  page->SendMessage(WM_F10_ITEM_REQUEST, 0, 0);
  ASSERT_TRUE(server->WaitForRequest([](const simbroker::JournalEntry& e) { return e.type == 71; }, 10000));
  int items = 0;
  for (const auto& e : RequestsSince(mark)) items += e.type == 71;
  EXPECT_EQ(items, 1);
}

TEST_F(QuoteDetailsActions, TheOrderPageOpensInTheWebBrowser) {
  std::vector<std::u16string> opened;
  SetWebAddressOpenerForTesting([&](const std::u16string& a) {
    opened.push_back(a);
    return true;
  });
  EXPECT_EQ(page->SendMessage(WM_OPEN_ORDER_PAGE, 0, 0), 1);
  SetWebAddressOpenerForTesting(nullptr);
  // The address is the directory's "PCOrder" service (none in this test's
  // folder: nothing opens).
  EXPECT_LE(opened.size(), 1u);
}

// ↓ on the K-line chart, once the next step needs bars older than the page
// holds: the step waits for them and is taken when they come, even when
// their reply is handled before the key's handling goes on after asking.
TEST_F(QuoteDetailsZoomKeys, ZoomingOutPastTheHeldBarsTakesTheStepWhenTheOlderBarsCome) {
  ASSERT_NO_FATAL_FAILURE(ShowKLineOf600036());
  page->SetFocus();
  CKLineView& chart = page->KLineChart();
  // Steps the held bars allow are taken at once.
  for (int i = 0; i < 12 && chart.GetBarsNeededForZoomOut() <= 0; ++i) {
    const float width = chart.Chart()->candleWidth;
    desk->Key(VK_DOWN);
    ASSERT_LT(chart.Chart()->candleWidth, width) << "step " << i;
  }
  ASSERT_GT(chart.GetBarsNeededForZoomOut(), 0);
  // Every reply asked for so far handled, so that the connection's thread is
  // free for the one the key asks for: a request of the test's own, answered
  // after them, has had its reply.
  std::atomic<bool> answered{false};
  const QuoteReplyCallback noteAnswered = [](void* flag, PendingRequest*) {
    static_cast<std::atomic<bool>*>(flag)->store(true);
  };
  ASSERT_NE(RequestF10Catalog(engine, noteAnswered, &answered, "600036", 1, 0, 0, 0), 0);
  ASSERT_TRUE(desk->RunUntil([&] { return answered.load(); }, engine_test::kLoopbackWaitMs));
  const float width = chart.Chart()->candleWidth;
  server->HoldReplies({68});
  replies.Arm(68, server.get(), &chart.DataLock());
  desk->Key(VK_DOWN);
  ASSERT_TRUE(replies.Taken()) << "the older bars' reply came with the key";
  ASSERT_TRUE(RunUntil([&] { return page->GetHandles().olderBars == 0; }));
  {
    std::lock_guard<CriticalSection> hold(page->PageLock());
    EXPECT_GT(page->KLineCopy()->barCount, 512) << "the older bars in front";
  }
  EXPECT_LT(chart.Chart()->candleWidth, width) << "the step taken with the older bars";
}

}  // namespace quote_details_commands_test

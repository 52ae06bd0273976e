// The main frame with recording placeholders: creation, layout, tabs and
// pages, commands, keys, command codes and stocks.
#include <sqlite3.h>

#include <algorithm>
#include <cstring>

#include "controls/dialog_base.h"
#include "marketdata/code_dictionary.h"
#include "shell/about_box.h"
#include "shell/command_codes.h"
#include "shell/tests/frame/frame_fixture.h"
#include "stockpage/find_stock_view.h"
#include "stockpage/quote_details_view.h"

namespace frametest {
namespace {

// A program the frame starts getting as far as its first file.
constexpr DWORD kProgramStartMs = 60000;

StockKey Key(const char* code, int market, int kind) {
  StockKey k{};
  std::memcpy(k.code, code, std::min<size_t>(std::strlen(code), 6));
  k.market = static_cast<uint8_t>(market);
  k.kind = static_cast<uint8_t>(kind);
  return k;
}

char* HeapText(const std::string& text) {
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

const char* const kMenus = R"({"menus":[
 {"displayStyle":"1","resourceName":"首页","resourceCode":"100001","url":"goto::home::http://127.0.0.1:1/home.html"},
 {"displayStyle":"1","resourceName":"行情","resourceCode":"100002","url":"goto::quote::main"},
 {"displayStyle":"1","resourceName":"行情报价","resourceCode":"100002001","url":"goto::quote::main"},
 {"displayStyle":"1","resourceName":"资讯","resourceCode":"100003","url":"goto::info::http://127.0.0.1:1/news.html"},
 {"displayStyle":"1","resourceName":"财经新闻","resourceCode":"100003001","url":"goto::info::http://127.0.0.1:1/n1.html::userid,sessionid"},
 {"displayStyle":"1","resourceName":"先到的子项","resourceCode":"100009001","url":"goto::info::x"},
 {"displayStyle":"1","resourceName":"战术","resourceCode":"100009","url":"goto::quote::tactic"},
 {"displayStyle":"1","resourceName":"三位","resourceCode":"123","url":"goto::info::y"},
 {"displayStyle":"1","resourceName":"重复一","resourceCode":"100010","url":"goto::info::http://127.0.0.1:1/first.html"},
 {"displayStyle":"1","resourceName":"重复二","resourceCode":"100010","url":"goto::info::http://127.0.0.1:1/second.html"},
 {"displayStyle":"1","resourceName":"交易","resourceCode":"100011","url":"goto::trade"},
 {"displayStyle":"1","resourceName":"分析","resourceCode":"100012","url":"goto::quote::analyze"}
]})";

// ---------------------------------------------------------------------------

TEST_F(FrameTest, CreationShowsTheHomeTabAndBuildsTheMenus) {
  WriteMenu(kMenus);
  MakeFrame();
  ASSERT_NE(made_.quote, nullptr);
  EXPECT_EQ(frame_->TabBar().GetTabCount(), 1);
  EXPECT_EQ(frame_->TabBar().GetCurSel(), 0);
  EXPECT_EQ(SelectedTab(), "首页");
  EXPECT_FALSE(made_.quote->IsWindowVisible());
  EXPECT_FALSE(made_.trade->IsWindowVisible());
  // The engine was connected before the window existed, the home page's
  // browser started on about:blank, then navigated once to the pending home.
  EXPECT_EQ(made_.quote->calls.at(0).rfind("SetCredentials(10001,", 0), 0u);
  EXPECT_NE(std::find(made_.quote->calls.begin(), made_.quote->calls.end(), "ConnectEngine"), made_.quote->calls.end());
  EXPECT_EQ(Home()->calls.at(0), "StartBrowser(about:blank,0,0,0,0)");
  EXPECT_EQ(std::count(Home()->calls.begin(), Home()->calls.end(), "Navigate(http://127.0.0.1:1/home.html)"), 1);
  EXPECT_TRUE(frame_->PendingHomeAddress().empty());
  EXPECT_EQ(made_.notice->calls, (std::vector<std::string>{"SetUserName(demo)", "CreateNotice", "CheckMessages"}));
  EXPECT_NE(frame_->Database(), nullptr);
  EXPECT_EQ(GetDictionaryDatabase(), frame_->Database());

  // Buttons: 6-digit entries in order, the item before its top and the
  // 3-digit entry dropped, the system menu last.
  CNavigater& nav = frame_->Navigater();
  std::vector<UINT> ids;
  for (int i = 0; i < nav.GetMenuCount(); ++i) ids.push_back(nav.GetMenuId(i));
  EXPECT_EQ(ids, (std::vector<UINT>{100001, 100002, 100003, 100009, 100010, 100010, 100011, 100012, 5000}));
  EXPECT_EQ(nav.GetMenuButton(1)->GetButtonType(), 5);  // quote item: split button
  EXPECT_EQ(nav.GetMenuButton(2)->GetButtonType(), 3);  // info item: menu button
  EXPECT_EQ(nav.GetMenuButton(3)->GetButtonType(), 1);  // its item came first: dropped
  EXPECT_EQ(nav.GetMenu(3)->GetMenuItemCount(), 0);
  // No "修改密码" entry: site choice, day bars, repair, import, version, exit.
  CMenuEx* system = nav.GetMenu(8);
  ASSERT_EQ(system->GetMenuItemCount(), 6);
  const UINT expected[] = {5001, 5004, 5002, 5003, 5009, 5010};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(system->GetMenuItemID(i), expected[i]) << i;
  ASSERT_NE(system->FindItem(5001), nullptr);
  EXPECT_EQ(system->FindItem(5001)->text, u"选择最优行情主站");
  ASSERT_NE(system->FindItem(5004), nullptr);
  EXPECT_EQ(system->FindItem(5004)->text, u"数据管理中心");
}

TEST_F(FrameTest, ChangePasswordEntryAddsItsSystemItemAndTheLastItemDecidesTheType) {
  WriteMenu(R"({"menus":[
   {"resourceName":"行情","resourceCode":"200001","url":"goto::quote::main"},
   {"resourceName":"主表","resourceCode":"200001001","url":"goto::quote::main"},
   {"resourceName":"新闻","resourceCode":"200001002","url":"goto::info::http://x/"},
   {"resourceName":"修改密码","resourceCode":"200002","url":"goto::info::http://x/"}]})");
  MakeFrame();
  CNavigater& nav = frame_->Navigater();
  ASSERT_EQ(nav.GetMenuCount(), 2);
  EXPECT_EQ(nav.GetMenuButton(0)->GetButtonType(), 3);
  CMenuEx* system = nav.GetMenu(1);
  ASSERT_EQ(system->GetMenuItemCount(), 7);
  const UINT expected[] = {5001, 5004, 5002, 5003, 5011, 5009, 5010};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(system->GetMenuItemID(i), expected[i]) << i;
}

TEST_F(FrameTest, MissingOrBrokenMenuFileLeavesTheSystemMenuOnly) {
  for (const char* text : {"", "not json", R"({"menus":5})", R"({"other":[]})"}) {
    SCOPED_TRACE(text);
    if (text[0] != 0) WriteMenu(text);
    MakeFrame();
    EXPECT_EQ(frame_->Navigater().GetMenuCount(), 1);
    EXPECT_EQ(frame_->Navigater().GetMenuId(0), 5000u);
    frame_->OnMenuCommand(100001);  // nothing to carry out
    app_.m_pMainWnd = nullptr;
    frame_.reset();
    made_ = Made{};
  }
}

// A frame that keeps the size it was made at (1024 x 768, maximised on a
// screen of that size) gets no size change after its menus are built: the
// system menu, added last, has its share of the bar all the same, left of
// the back button.
TEST_F(FrameTest, TheSystemMenuHasItsRoomWithoutALaterSizeChange) {
  WriteMenu(R"({"menus":[
   {"resourceName":"首页","resourceCode":"100001","url":"goto::home::http://127.0.0.1:1/home.html"},
   {"resourceName":"行情","resourceCode":"100002","url":"goto::quote::main"},
   {"resourceName":"策略","resourceCode":"100003","url":"goto::quote::tactic"},
   {"resourceName":"资讯","resourceCode":"100004","url":"goto::info::http://127.0.0.1:1/news.html"},
   {"resourceName":"交易","resourceCode":"100005","url":"goto::trade"},
   {"resourceName":"服务","resourceCode":"100006","url":"goto::info::http://127.0.0.1:1/service.html"}]})");
  MakeFrame(1024, 768);
  CNavigater& nav = frame_->Navigater();
  ASSERT_EQ(nav.GetMenuCount(), 7);
  CRect bar;
  nav.GetClientRect(&bar);
  const int w = (bar.Width() - 7 - 383) / 7;
  ASSERT_GT(w, 0);
  for (int i = 0; i < 7; ++i) {
    CRect rc;
    nav.GetMenuButton(i)->GetWindowRect(&rc);
    nav.ScreenToClient(&rc);
    EXPECT_EQ(rc, CRect(213 + (w + 1) * i, 8, 213 + (w + 1) * i + w, 36)) << i;
  }
  CRect system, back;
  nav.GetMenuButton(6)->GetWindowRect(&system);
  nav.CaptionButton(ID_NAV_BACK).GetWindowRect(&back);
  EXPECT_LT(system.right, back.left);
  EXPECT_TRUE(nav.GetMenuButton(6)->IsWindowVisible());
}

// ---------------------------------------------------------------------------
// Layout.

TEST_F(FrameTest, LayoutPlacesTheBandsAndClipsTheTradePanel) {
  MakeFrame();
  CRect client;
  frame_->GetClientRect(&client);
  ASSERT_EQ(client.Width(), 1280);
  ASSERT_EQ(client.Height(), 1024);
  EXPECT_EQ(ChildRect(made_.quote), CRect(0, 71, 1280, 71 + 933));
  EXPECT_EQ(ChildRect(&frame_->StatusBar()), CRect(0, 1004, 1280, 1024));
  EXPECT_EQ(ChildRect(&frame_->Navigater()), CRect(0, 0, 1280, 40));
  EXPECT_EQ(ChildRect(&frame_->TabBar()), CRect(0, 40, 1280, 72));
  EXPECT_EQ(Home()->calls.back(), "MoveBrowser(0,71,1280,1004)");

  // A web tab ends above the trade panel, as the home page does.
  frame_->TabBar().AddTab(reinterpret_cast<std::uintptr_t>("http://127.0.0.1:1/w.html"), "网页");
  desk_->RunUntilIdle();
  PlaceholderBriselHelper* web = made_.helpers.back();
  made_.trade->SetPanelHeight(5000);
  made_.trade->ShowTrade(Key("600000", 1, 2), 0);
  frame_->MoveWindow(0, 0, 1288, 1032, TRUE);
  frame_->SendMessage(WM_SIZE, 0, MAKELPARAM(1280, 1024));
  EXPECT_EQ(made_.trade->GetPanelHeight(), 1004 - 72);
  EXPECT_EQ(ChildRect(made_.quote).Height(), 1);
  EXPECT_EQ(ChildRect(made_.trade), CRect(0, 71, 1280, 71 + 932));
  EXPECT_EQ(web->calls.back(), "MoveBrowser(0,71,1280,72)");

  // The trade view's relayout notice (its strip dragged): quote view, home
  // page and web tab above it.
  made_.trade->SetPanelHeight(300);
  frame_->SendMessage(WM_RELAYOUT_MAIN);
  EXPECT_EQ(ChildRect(made_.quote), CRect(0, 71, 1280, 71 + 1004 - 300 - 72 + 1));
  const std::string above = "MoveBrowser(0,71,1280," + std::to_string(72 + 1004 - 300 - 72) + ")";
  EXPECT_EQ(Home()->calls.back(), above);
  EXPECT_EQ(web->calls.back(), above);
  // A browser that became ready meanwhile (a page process started again)
  // gets the page area above the panel too; answered 1.
  EXPECT_EQ(frame_->SendMessage(WM_BROWSER_READY, reinterpret_cast<WPARAM>(static_cast<IBriselHelper*>(web))), 1);
  EXPECT_EQ(web->calls.back(), above);
  made_.trade->HideTrade();
  frame_->SendMessage(WM_RELAYOUT_MAIN);
  EXPECT_EQ(ChildRect(made_.quote), CRect(0, 71, 1280, 1004));
  EXPECT_EQ(web->calls.back(), "MoveBrowser(0,71,1280,1004)");

  // A browser that became ready gets the whole page area; answered 1.
  EXPECT_EQ(frame_->SendMessage(WM_BROWSER_READY, reinterpret_cast<WPARAM>(static_cast<IBriselHelper*>(web))), 1);
  EXPECT_EQ(web->calls.back(), "MoveBrowser(0,71,1280,1004)");

  // The trade view's show or hide notice, a size of (0, 0), lays the pages
  // out from the client area.
  made_.trade->ShowTrade(Key("600000", 1, 2), 0);
  frame_->SendMessage(WM_SIZE, 0, 0);
  EXPECT_EQ(ChildRect(made_.quote), CRect(0, 71, 1280, 71 + 1004 - 300 - 72 + 1));
  made_.trade->HideTrade();
  frame_->SendMessage(WM_SIZE, 0, 0);
  EXPECT_EQ(ChildRect(made_.quote), CRect(0, 71, 1280, 1004));

  // A client area without width or height: nothing moves.
  const size_t moves = Home()->calls.size();
  for (const CSize size : {CSize(8, 600), CSize(600, 8)}) {
    frame_->MoveWindow(0, 0, size.cx, size.cy, TRUE);
    frame_->SendMessage(WM_SIZE, 0, 0);
  }
  EXPECT_EQ(Home()->calls.size(), moves);
}

// While the trade window is shown it stands above every page window (a
// browser's window goes on top of its siblings when it is made), whichever
// tab is chosen and whenever one is opened; the web tabs end above it.
TEST_F(FrameTest, TradeWindowStandsAboveEveryPageWindow) {
  MakeFrame();
  const HWND trade = made_.trade->GetSafeHwnd();
  auto above = [](HWND a, HWND b) {
    for (HWND h = ::GetWindow(a, GW_HWNDFIRST); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
      if (h == a) return true;
      if (h == b) return false;
    }
    return false;
  };
  made_.trade->ShowTrade(Key("600000", 1, 2), 0);
  frame_->SendMessage(WM_SIZE, 0, 0);
  EXPECT_TRUE(above(trade, Home()->ViewWindow())) << "the home page";
  for (const char* title : {"网页一", "网页二"}) {
    frame_->TabBar().AddTab(reinterpret_cast<std::uintptr_t>("http://127.0.0.1:1/w.html"), title);
    desk_->RunUntilIdle();
    PlaceholderBriselHelper* web = made_.helpers.back();
    ASSERT_TRUE(::IsWindowVisible(web->ViewWindow())) << title;
    EXPECT_TRUE(above(trade, web->ViewWindow())) << title << " opened";
    EXPECT_EQ(web->calls.back(), "MoveBrowser(0,71,1280," + std::to_string(72 + 1004 - 280 - 72) + ")") << title;
  }
  frame_->TabBar().AddTab(0, "网页一");
  desk_->RunUntilIdle();
  for (size_t i = 1; i < made_.helpers.size(); ++i)
    EXPECT_TRUE(above(trade, made_.helpers[i]->ViewWindow())) << "page " << i << " after choosing 网页一";
  // A browser restarted (a dead page reopened) makes its window again.
  PlaceholderBriselHelper* first = made_.helpers[1];
  first->StartBrowserSized(u"about:blank", nullptr, 1280, 1024);
  desk_->RunUntilIdle();
  EXPECT_TRUE(above(trade, first->ViewWindow())) << "a page window made again";
}

TEST_F(FrameTest, MinimumSizeMaximisedAreaAndBorder) {
  MakeFrame();
  MINMAXINFO info{};
  frame_->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(info.ptMinTrackSize.x, 640);
  EXPECT_EQ(info.ptMinTrackSize.y, 480);
  EXPECT_EQ(info.ptMaxPosition.x, work.left);
  EXPECT_EQ(info.ptMaxSize.x, work.right - work.left);
  EXPECT_EQ(info.ptMaxSize.y, work.bottom - work.top);

  frame_->ShowWindow(SW_MAXIMIZE);
  desk_->RunUntilIdle();
  CRect rc;
  frame_->GetWindowRect(&rc);
  EXPECT_EQ(rc, CRect(work));
  EXPECT_TRUE(frame_->IsZoomed());

  // The 5-pixel border in RGB(32, 71, 139) at the window's edge.
  const QImage picture = desk_->Snapshot(frame_->GetSafeHwnd());
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.pixelColor(1, picture.height() / 2), QColor(32, 71, 139));
  EXPECT_EQ(picture.pixelColor(picture.width() / 2, 1), QColor(32, 71, 139));
}

// Made as the start-up makes it (maximised), the frame restored by a double
// click on the bar has the program's 1024 x 768 cut to the work area (here
// the screen less the test desktop's 40-pixel task bar), at the area's
// top-left corner, with its status bar along its bottom; never below the
// 640 x 480 minimum, which also holds maximised. A second double click
// maximises it again.
TEST_F(FrameTest, RestoredFrameFitsTheWorkArea) {
  const struct {
    SIZE screen;
    RECT restored, maximised;
  } cases[] = {
      {{1920, 1080}, {0, 0, 1024, 768}, {0, 0, 1920, 1040}}, {{1280, 720}, {0, 0, 1024, 680}, {0, 0, 1280, 680}},
      {{1024, 768}, {0, 0, 1024, 728}, {0, 0, 1024, 728}},   {{800, 600}, {0, 0, 800, 560}, {0, 0, 800, 560}},
      {{600, 400}, {0, 0, 640, 480}, {0, 0, 640, 480}},
  };
  const auto text = [](const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
  };
  const auto place = [&](CWnd& w) {
    CRect rc;
    w.GetWindowRect(&rc);
    return text(rc);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(text(RECT{0, 0, c.screen.cx, c.screen.cy}));
    frame_.reset();
    made_ = Made{};
    desk_->SetScreenSize(c.screen.cx, c.screen.cy);
    frame_ = std::make_unique<CMainFrame>(RecordingFactories(&made_));
    frame_->SetCredentials("10001", "0123456789abcdef0123456789abcdef");
    frame_->SetUserName(u"demo");
    app_.m_pMainWnd = frame_.get();
    ASSERT_TRUE(frame_->CreateFrame());
    frame_->ShowWindow(SW_MAXIMIZE);
    desk_->RunUntilIdle();
    EXPECT_EQ(place(*frame_), text(c.maximised)) << "maximised";

    HWND bar = frame_->Navigater().GetSafeHwnd();
    desk_->DoubleClick(bar, 120, 20);
    desk_->RunUntilIdle();
    EXPECT_FALSE(frame_->IsZoomed());
    EXPECT_EQ(place(*frame_), text(c.restored)) << "restored";
    CRect status;
    frame_->StatusBar().GetWindowRect(&status);
    EXPECT_EQ(status.bottom, c.restored.bottom - 4) << "the status bar inside the frame's border: " << text(status);

    desk_->Advance(1000);  // the next click is not a third of the double click
    desk_->DoubleClick(bar, 120, 20);
    desk_->RunUntilIdle();
    EXPECT_TRUE(frame_->IsZoomed());
    EXPECT_EQ(place(*frame_), text(c.maximised)) << "maximised again";
  }
}

// ---------------------------------------------------------------------------
// Tabs and pages.

TEST_F(FrameTest, MarketTabsShareTheQuoteViewAndCancelItsRequestsFirst) {
  MakeFrame();
  made_.log.clear();
  frame_->TabBar().AddTab(reinterpret_cast<std::uintptr_t>(made_.quote), "行情");
  frame_->TabBar().AddTab(reinterpret_cast<std::uintptr_t>(made_.quote), "行情");
  desk_->RunUntilIdle();
  int records = 0;
  for (const auto& t : frame_->Tabs()) records += std::string(t->title) == "行情";
  EXPECT_EQ(records, 1);
  EXPECT_EQ(SelectedTab(), "行情");
  EXPECT_TRUE(made_.quote->IsWindowVisible());
  EXPECT_EQ(made_.quote->Detail(), u"主表");
  // Each opening: requests cancelled before the table is asked to reload.
  std::vector<std::string> quoteCalls;
  for (const auto& e : made_.log)
    if (e.rfind("行情.", 0) == 0) quoteCalls.push_back(e);
  ASSERT_GE(quoteCalls.size(), 4u);
  EXPECT_EQ(quoteCalls[0], "行情.CancelAllRequests");
  EXPECT_EQ(quoteCalls[1], "行情.ShowQuoteTableReload(1)");

  frame_->TabBar().AddTab(reinterpret_cast<std::uintptr_t>(made_.quote), "战术看盘");
  desk_->RunUntilIdle();
  const auto tactical = std::find(made_.log.begin(), made_.log.end(), "行情.ShowTacticalBoard(1)");
  ASSERT_NE(tactical, made_.log.end());
  EXPECT_EQ(*(tactical - 1), "行情.CancelAllRequests");
}

TEST_F(FrameTest, WebTabsGetTheirOwnHelperAndCloseTheirProcess) {
  MakeFrame();
  frame_->TabBar().AddTab(reinterpret_cast<std::uintptr_t>("http://127.0.0.1:1/a.html"), "网页一");
  desk_->RunUntilIdle();
  ASSERT_EQ(made_.helpers.size(), 2u);
  PlaceholderBriselHelper* web = made_.helpers[1];
  EXPECT_EQ(web->calls.at(0), "StartBrowser(about:blank,0,0,1280,1024)");
  EXPECT_EQ(web->calls.at(1), "SetCookies(username=demo|)");
  EXPECT_EQ(web->calls.at(2), "Navigate(http://127.0.0.1:1/a.html)");
  // Kept until the (placeholder) browser reported ready, then sent in order.
  const std::vector<std::string> sent = {"cookies:username=demo|", "navigate:http://127.0.0.1:1/a.html",
                                        "move:0,71,1280,1004"};
  EXPECT_EQ(web->sent, sent);
  EXPECT_EQ(SelectedTab(), "网页一");
  EXPECT_TRUE(::IsWindowVisible(web->ViewWindow()));
  EXPECT_FALSE(::IsWindowVisible(Home()->ViewWindow()));

  // A web tab titled "首页" is the home page: no new helper.
  frame_->TabBar().AddTab(reinterpret_cast<std::uintptr_t>("http://127.0.0.1:1/b.html"), "首页");
  desk_->RunUntilIdle();
  EXPECT_EQ(made_.helpers.size(), 2u);
  EXPECT_EQ(SelectedTab(), "首页");

  // Closing the current web tab: its process ends, its helper window is
  // told to close, and the tab bar opens the neighbour.
  frame_->TabBar().AddTab(0, "网页一");
  desk_->RunUntilIdle();
  HWND helperWindow = web->GetSafeHwnd();
  const int index = frame_->TabBar().GetCurSel();
  frame_->TabBar().GetTabButton(index)->SendMessage(WM_USER + 2, 0, 0);  // the close box
  frame_->TabBar().SendMessage(WM_TABBUTTON_CLOSE, 0,
                               reinterpret_cast<LPARAM>(frame_->TabBar().GetTabButton(index)));
  desk_->RunUntilIdle();
  EXPECT_EQ(std::count(web->calls.begin(), web->calls.end(), "TerminateBrowser"), 1);
  EXPECT_FALSE(::IsWindow(helperWindow));
  EXPECT_EQ(frame_->TabBar().GetTabCount(), 1);
  EXPECT_EQ(SelectedTab(), "首页");
}

TEST_F(FrameTest, StockPagesMakeTheirWebAreasWithTheFramesHelpers) {
  MakeFrame();
  const size_t before = made_.helpers.size();
  {
    CQuoteDetailsView page;
    ASSERT_TRUE(page.CreatePage(WS_CHILD, CRect(0, 0, 1000, 700), frame_.get(), 0x7F00));
    // F10, news and research areas, each a helper of the frame's factory.
    EXPECT_EQ(made_.helpers.size(), before + 3);
    page.DestroyWindow();
  }
  // Without a frame a page has no web areas.
  frame_.reset();
  app_.m_pMainWnd = nullptr;
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, u"host", WS_POPUP, CRect(0, 0, 1000, 700), nullptr, 0));
  CQuoteDetailsView orphan;
  ASSERT_TRUE(orphan.CreatePage(WS_CHILD, CRect(0, 0, 1000, 700), &host, 0x7F00));
  EXPECT_EQ(made_.helpers.size(), before + 3);
  orphan.DestroyWindow();
  host.DestroyWindow();
}

TEST_F(FrameTest, ClosingHomeOnlyHidesItAndTheHomeAddressLoadsOnce) {
  WriteMenu(R"({"menus":[{"resourceName":"首页","resourceCode":"100001","url":"goto::home::http://127.0.0.1:1/h"}]})");
  MakeFrame();
  frame_->SendMessage(WM_CLOSE_TAB, 0, reinterpret_cast<LPARAM>("首页"));
  EXPECT_FALSE(::IsWindowVisible(Home()->ViewWindow()));
  EXPECT_EQ(std::count(Home()->calls.begin(), Home()->calls.end(), "TerminateBrowser"), 0);
  frame_->ShowHomePage();
  frame_->ShowHomePage();
  EXPECT_EQ(std::count(Home()->calls.begin(), Home()->calls.end(), "Navigate(http://127.0.0.1:1/h)"), 1);
  EXPECT_EQ(std::count(Home()->calls.begin(), Home()->calls.end(), "SetCookies(username=demo|)"), 3);
}

TEST_F(FrameTest, LongTitlesFindTheirRecord) {
  MakeFrame();
  std::string title;
  while (title.size() < 70) title += "资讯";  // 72 bytes, cut to 63 on a character boundary
  frame_->TabBar().AddTab(reinterpret_cast<std::uintptr_t>("http://127.0.0.1:1/l.html"), title.c_str());
  frame_->TabBar().AddTab(reinterpret_cast<std::uintptr_t>("http://127.0.0.1:1/l.html"), title.c_str());
  frame_->SendMessage(WM_OPEN_TAB, 0, reinterpret_cast<LPARAM>(title.c_str()));
  desk_->RunUntilIdle();
  EXPECT_EQ(frame_->Tabs().size(), 2u);
  EXPECT_EQ(made_.helpers.size(), 2u);
  EXPECT_EQ(std::string(frame_->Tabs().back()->title).size(), 63u);
  EXPECT_EQ(CutTabTitle(title.c_str()), title.substr(0, 63));
}

// ---------------------------------------------------------------------------
// Commands.

TEST_F(FrameTest, MenuEntriesCarryOutTheirUrls) {
  WriteMenu(kMenus);
  MakeFrame();
  frame_->SendMessage(WM_MENU_COMMAND, 100002);  // goto::quote::main under "行情"
  desk_->RunUntilIdle();
  EXPECT_EQ(SelectedTab(), "行情");

  frame_->SendMessage(WM_MENU_COMMAND, 100010);  // the first of two entries with this code
  desk_->RunUntilIdle();
  EXPECT_EQ(SelectedTab(), "重复一");
  EXPECT_EQ(made_.helpers.back()->calls.at(2), "Navigate(http://127.0.0.1:1/first.html)");

  frame_->SendMessage(WM_MENU_COMMAND, 100003001);  // parameters appended, starting the query
  desk_->RunUntilIdle();
  const std::string navigate = made_.helpers.back()->calls.at(2);
  EXPECT_NE(navigate.find("n1.html?userid="), std::string::npos) << navigate;
  EXPECT_NE(navigate.find("&sessionid="), std::string::npos) << navigate;

  frame_->SendMessage(WM_MENU_COMMAND, 100009);  // "战术" is no market title: the form's own
  desk_->RunUntilIdle();
  EXPECT_EQ(SelectedTab(), "战术看盘");

  made_.log.clear();
  frame_->SendMessage(WM_MENU_COMMAND, 100012);
  desk_->RunUntilIdle();
  EXPECT_EQ(SelectedTab(), "大盘分析");
  EXPECT_EQ(CountInLog("行情.ClearPendingIndexCode"), 1u);
  EXPECT_EQ(CountInLog("行情.message(20006,0,0)"), 1u);

  // goto::trade: the panel hides when shown; else, with no host terminal
  // beside the program, the built-in trade window opens without a stock.
  made_.trade->ShowTrade(Key("600000", 1, 2), 0);
  frame_->SendMessage(WM_MENU_COMMAND, 100011);
  EXPECT_FALSE(made_.trade->IsTradeShown());
  made_.trade->calls.clear();
  frame_->SendMessage(WM_MENU_COMMAND, 100011);
  EXPECT_TRUE(made_.trade->IsTradeShown());
  EXPECT_EQ(made_.trade->calls, (std::vector<std::string>{"ShowTrade(,0,0,0)"}));
  EXPECT_TRUE(desk_->Boxes().empty());
}

TEST_F(FrameTest, LongInfoAddressesAreCutWithoutOverrun) {
  const std::string address = "http://127.0.0.1:1/" + std::string(3000, 'a');
  WriteMenu(R"({"menus":[{"resourceName":"长","resourceCode":"300001","url":"goto::info::)" + address +
            R"(::userid,sessionid"}]})");
  MakeFrame();
  frame_->SendMessage(WM_MENU_COMMAND, 300001);
  desk_->RunUntilIdle();
  const std::string navigate = made_.helpers.back()->calls.at(2);
  EXPECT_EQ(navigate.size(), std::string("Navigate()").size() + 1023);
}

TEST_F(FrameTest, FixedCommandsAskTheirQuestions) {
  MakeFrame();
  struct Case {
    UINT id;
    int answer;
    const char16_t* text;
    const char16_t* dialog;  // the title of the dialog the command opens, or null
  };
  const Case cases[] = {{5002, IDCANCEL, u"是否修复数据字典?", nullptr},
                        {5002, IDOK, u"是否修复数据字典?", u"数据修正"},
                        {5003, IDOK, nullptr, u"导入自选股"},
                        {5004, IDOK, nullptr, u"数据管理中心"},
                        {5010, IDCANCEL, u"是否退出系统？", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const size_t boxes = desk_->Boxes().size();
    desk_->SetBoxAnswer(c.answer);
    // The dialogs run modally: closed with Escape.
    if (c.dialog) {
      desk_->Until([&c] { return ::FindWindowW(nullptr, c.dialog) != nullptr; });
      desk_->Then([&] { desk_->Key(VK_ESCAPE); });
    }
    OpenedWindows opened;
    frame_->SendMessage(WM_MENU_COMMAND, c.id);
    if (c.text != nullptr) {
      ASSERT_EQ(desk_->Boxes().size(), boxes + 1);
      EXPECT_EQ(desk_->Boxes().back().text, c.text);
    }
    EXPECT_EQ(opened.Titles(), c.dialog ? std::vector<std::u16string>{c.dialog} : std::vector<std::u16string>{});
    EXPECT_FALSE(desk_->StepsTimedOut());
  }
  // 5009: the about box, closed with Enter.
  {
    desk_->Then([&] { desk_->Key(VK_RETURN); });
    OpenedWindows opened;
    frame_->SendMessage(WM_MENU_COMMAND, 5009);
    EXPECT_EQ(opened.Titles(), std::vector<std::u16string>{AboutBoxCaption()});
  }
  // 5006 and 5012 to 5019 do nothing.
  {
    OpenedWindows opened;
    for (UINT id : {5006u, 5012u, 5015u, 5019u}) frame_->SendMessage(WM_MENU_COMMAND, id);
    desk_->RunUntilIdle();
    EXPECT_TRUE(opened.Titles().empty());
  }
  EXPECT_EQ(frame_->Tabs().size(), 1u);

  // 5010 with OK: WM_CLOSE ends the loop.
  desk_->SetBoxAnswer(IDOK);
  frame_->SendMessage(WM_MENU_COMMAND, 5010);
  MSG m{};
  bool quit = false;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) quit = quit || m.message == WM_QUIT;
  EXPECT_TRUE(quit);
  EXPECT_TRUE(::IsWindow(frame_->GetSafeHwnd()));
}

// 5004 runs the day-bar download dialog; deleting the day stores there has
// the stock page reload its data once the dialog is closed.
TEST_F(FrameTest, DayBarDialogDeletionRefreshesTheStockPage) {
  MakeFrame();
  auto dialog = [] { return ::FindWindowW(nullptr, u"数据管理中心"); };
  auto clickIn = [&](HWND window, int x, int y) { desk_->Click(window, x, y); };
  auto clickItem = [&](int id) {
    HWND item = ::GetDlgItem(dialog(), id);
    RECT r{};
    ::GetClientRect(item, &r);
    clickIn(item, r.right / 2, r.bottom / 2);
  };
  for (bool remove : {false, true}) {
    SCOPED_TRACE(remove);
    desk_->SetBoxAnswer(IDOK);
    const size_t boxes = desk_->Boxes().size();
    desk_->Until([&] { return dialog() != nullptr; });
    if (remove) {
      desk_->Then([&] {
        HWND tabs = ::GetDlgItem(dialog(), 1087);
        RECT r{};
        ::SendMessageW(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
        clickIn(tabs, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
      });
      desk_->Then([&] { clickItem(1081); });
    }
    desk_->Then([&] { clickItem(1094); });
    OpenedWindows opened;
    frame_->SendMessage(WM_MENU_COMMAND, 5004);
    EXPECT_EQ(opened.Titles().at(0), u"数据管理中心");
    EXPECT_EQ(desk_->PendingSteps(), 0u);
    const auto& calls = made_.quote->calls;
    const bool refreshed = std::find(calls.begin(), calls.end(), "RefreshStockPage") != calls.end();
    EXPECT_EQ(refreshed, remove);
    if (remove) {
      ASSERT_EQ(desk_->Boxes().size(), boxes + 2);
      EXPECT_EQ(desk_->Boxes().back().text, u"删除成功!");
    } else {
      EXPECT_EQ(desk_->Boxes().size(), boxes);
    }
  }
}

TEST_F(FrameTest, WebCommandsAndMalformedOnes) {
  MakeFrame();
  const size_t tabs = frame_->Tabs().size();
  {
    OpenedWindows opened;
    for (const char* text : {"goto::quote", "goto::quote::min", "goto::quote::min,600000", "goto::popwindow::a::b",
                             "http://x", "", "goto::", "goto::trade::hold,600000,1", "::::::", "goto::quote::x,1,1"}) {
      SCOPED_TRACE(text);
      frame_->SendMessage(WM_WEB_COMMAND, reinterpret_cast<WPARAM>(HeapText(text)));
    }
    desk_->RunUntilIdle();
    EXPECT_TRUE(opened.Titles().empty());
  }
  EXPECT_EQ(frame_->Tabs().size(), tabs);
  EXPECT_EQ(frame_->Popups().Find("a"), nullptr);
  EXPECT_TRUE(desk_->Boxes().empty());
  EXPECT_TRUE(made_.quote->received.empty());

  // min while the home page is in front: the quote view first, then the stock.
  made_.log.clear();
  frame_->SendMessage(WM_WEB_COMMAND, reinterpret_cast<WPARAM>(HeapText("goto::quote::min,600000,1")));
  desk_->RunUntilIdle();
  EXPECT_TRUE(made_.quote->IsWindowVisible());
  ASSERT_EQ(made_.quote->received.size(), 1u);
  EXPECT_EQ(made_.quote->received[0].wParam, 1u);
  EXPECT_EQ(made_.quote->received[0].code, "600000");
  EXPECT_EQ(made_.quote->received[0].market, 1);

  // market 0: a command code ("600000" is none: nothing reaches the view).
  frame_->SendMessage(WM_WEB_COMMAND, reinterpret_cast<WPARAM>(HeapText("goto::quote::kline,61,0")));
  desk_->RunUntilIdle();
  EXPECT_EQ(made_.quote->received.size(), 1u);
  EXPECT_EQ(CountInLog("行情.PostTableCommand(1001,1)"), 1u);

  // Pop-up pages and the buy notice.
  frame_->SendMessage(WM_WEB_COMMAND, reinterpret_cast<WPARAM>(HeapText("goto::popwindow::a::T1::http://p/")));
  CPopHtmlDlg* popup = frame_->Popups().Find("a");
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->IsWindowVisible());
  EXPECT_EQ(::GetWindowTextString(popup->GetSafeHwnd()), u"T1");
  EXPECT_EQ(popup->Helper().LastAddress(), u"http://p/");
  // Buy and sell from a page: the order page of the trade window for that
  // stock, no box.
  made_.trade->calls.clear();
  frame_->SendMessage(WM_WEB_COMMAND, reinterpret_cast<WPARAM>(HeapText("goto::trade::buy,600036,1")));
  frame_->SendMessage(WM_WEB_COMMAND, reinterpret_cast<WPARAM>(HeapText("goto::trade::sell,000001,2")));
  EXPECT_EQ(made_.trade->calls, (std::vector<std::string>{"ShowTrade(600036,1,0,0)", "ShowTrade(000001,2,0,1)"}));
  EXPECT_TRUE(desk_->Boxes().empty());
}

TEST_F(FrameTest, RelationOpensOnePopQuoteBesideAWindowOrCentred) {
  MakeFrame();
  frame_->SendMessage(WM_WEB_COMMAND, reinterpret_cast<WPARAM>(HeapText("goto::quote::relation,600000,1")));
  ASSERT_EQ(made_.popQuotes.size(), 1u);
  CRect rc;
  made_.popQuotes[0]->GetWindowRect(&rc);
  const int x = (GetSystemMetrics(SM_CXFULLSCREEN) - 310) / 2;
  const int y = (GetSystemMetrics(SM_CYFULLSCREEN) - 600) / 2;
  EXPECT_EQ(rc, CRect(x, y, x + 310, y + 600));
  EXPECT_EQ(made_.popQuotes[0]->calls.back(), "ShowStock(600000,1,0)");
  EXPECT_EQ(made_.popQuotes[0]->engine, made_.quote->Engine());

  CWnd page;
  ASSERT_TRUE(page.CreateEx(0, nullptr, u"page", WS_POPUP | WS_VISIBLE, CRect(100, 100, 900, 700), nullptr, 0));
  frame_->SendMessage(WM_WEB_COMMAND, reinterpret_cast<WPARAM>(HeapText("goto::quote::relation,000001,2")),
                      reinterpret_cast<LPARAM>(page.GetSafeHwnd()));
  ASSERT_EQ(made_.popQuotes.size(), 2u);
  EXPECT_EQ(frame_->PopQuote(), static_cast<IPopQuote*>(made_.popQuotes[1]));  // the first was replaced
  CRect pageRc, quoteRc;
  page.GetWindowRect(&pageRc);
  made_.popQuotes[1]->GetWindowRect(&quoteRc);
  EXPECT_EQ(quoteRc.left, pageRc.right);
  EXPECT_EQ(quoteRc.top, pageRc.top);
  EXPECT_EQ(quoteRc.Height(), pageRc.Height());
  EXPECT_EQ(pageRc.left + (pageRc.Width() + 310) / 2, GetSystemMetrics(SM_CXSCREEN) / 2);
  page.DestroyWindow();
}

// A pop-up page docks its companion on every move, as the pop-up page does.
class DockingPage : public VexloDialog {
 public:
  DockingPage() : VexloDialog(0, nullptr) {}

 protected:
  void OnMove(int x, int y) override {
    VexloDialog::OnMove(x, y);
    DockCompanion();
  }
};

TEST_F(FrameTest, APopQuoteBesideAPopUpPageFollowsItAndClosesWithIt) {
  MakeFrame();
  DockingPage page;
  ASSERT_TRUE(page.CreateEx(0, nullptr, u"page", WS_POPUP | WS_VISIBLE, CRect(100, 100, 900, 700), nullptr, 0));
  frame_->SendMessage(WM_WEB_COMMAND, reinterpret_cast<WPARAM>(HeapText("goto::quote::relation,600000,1")),
                      reinterpret_cast<LPARAM>(page.GetSafeHwnd()));
  ASSERT_EQ(made_.popQuotes.size(), 1u);
  CWnd* quote = made_.popQuotes[0];
  EXPECT_EQ(page.GetCompanion(), quote);

  // Dragged: the quote keeps to the page's right edge, its own width kept.
  page.MoveWindow(40, 30, 700, 500, TRUE);
  desk_->RunUntilIdle();
  CRect quoteRc;
  quote->GetWindowRect(&quoteRc);
  EXPECT_EQ(quoteRc, CRect(740, 30, 740 + 310, 530));

  // Closed: the quote goes with it.
  const HWND quoteWindow = quote->GetSafeHwnd();
  page.SendMessage(WM_CLOSE);
  desk_->RunUntilIdle();
  EXPECT_FALSE(::IsWindow(quoteWindow));
  if (page.GetSafeHwnd()) page.DestroyWindow();
}

TEST_F(FrameTest, PasswordPageOpensSmallAndLaterPopupsAtFullSize) {
  MakeFrame();
  frame_->SendMessage(WM_MENU_COMMAND, 5011);
  CPopHtmlDlg* popup = frame_->Popups().Find(PopupPages::kFramePopupName);
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->IsWindowVisible());
  CRect rc;
  popup->GetWindowRect(&rc);
  EXPECT_EQ(rc.Size(), CSize(350, 250));
  frame_->OnPopHtml(u"http://x/", nullptr);
  EXPECT_EQ(frame_->Popups().Find(PopupPages::kFramePopupName), popup);
  popup->GetWindowRect(&rc);
  EXPECT_EQ(rc.Size(), CSize(800, 600));
  EXPECT_EQ(popup->Helper().LastAddress(), u"http://x/");
  EXPECT_EQ(popup->Helper().LastNewsHtml(), u"");
}

TEST_F(FrameTest, TradingTerminalStartsWhenPresent) {
  MakeFrame();
  const std::string folder = TradeProgramFolder();
  ASSERT_EQ(folder.rfind(top_, 0), 0u) << "the test's own folder, never the program folder";
  const std::string marker = top_ + "qarn-started";
  std::filesystem::create_directories(folder);
  const std::string program = folder + "Qarn";
  ASSERT_TRUE(WriteWholeFile(program, "", 0));
  const std::string script = "#!/bin/sh\ntouch '" + marker + "'\n";
  ASSERT_TRUE(WriteWholeFile(program, script.data(), script.size()));
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  // Present: started, and the built-in trade window stays away (F12 too).
  frame_->StartTradeProgram();
  EXPECT_TRUE(desk_->Boxes().empty());
  desk_->RunUntil([&] { return std::filesystem::exists(marker); }, kProgramStartMs);
  EXPECT_TRUE(std::filesystem::exists(marker));
  std::filesystem::remove(marker);
  frame_->SendMessage(WM_KEY_COMMAND, 0, kKeyF12);
  desk_->RunUntil([&] { return std::filesystem::exists(marker); }, kProgramStartMs);
  EXPECT_TRUE(std::filesystem::exists(marker));
  EXPECT_TRUE(made_.trade->calls.empty());
  EXPECT_FALSE(made_.trade->IsTradeShown());
  // Present but not a program that starts: the box.
  std::filesystem::permissions(program, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  frame_->StartTradeProgram();
  ASSERT_EQ(desk_->Boxes().size(), 1u);
  EXPECT_EQ(desk_->Boxes()[0].text, u"未找到交易模块！");
  EXPECT_EQ(desk_->Boxes()[0].caption, u"调用交易程序失败");
  // Missing: the built-in trade window instead of the box; again, away.
  std::filesystem::remove_all(folder);
  frame_->StartTradeProgram();
  EXPECT_EQ(desk_->Boxes().size(), 1u);
  EXPECT_EQ(made_.trade->calls, (std::vector<std::string>{"ShowTrade(,0,0,0)"}));
  EXPECT_TRUE(made_.trade->IsTradeShown());
  frame_->SendMessage(WM_KEY_COMMAND, 0, kKeyF12);
  EXPECT_FALSE(made_.trade->IsTradeShown());
  EXPECT_EQ(made_.trade->calls.back(), "HideTrade");
}

// ---------------------------------------------------------------------------
// Keys and command codes.

TEST_F(FrameTest, LettersAndDigitsOpenTheWizardAtTheBottomRight) {
  MakeFrame();
  for (int key : {int{'6'}, 96 + 6, int{'A'}, int{'z'}}) {
    SCOPED_TRACE(key);
    frame_->SendMessage(WM_KEY_COMMAND, 0, key);
    PlaceholderFindStockView* wizard = made_.wizards.back();
    EXPECT_EQ(frame_->Wizard(), static_cast<IFindStockView*>(wizard));
    const char16_t typed = key == 96 + 6 ? u'6' : static_cast<char16_t>(key);
    EXPECT_EQ(wizard->searchText, std::u16string(1, typed));
    EXPECT_EQ(wizard->ownerFrame, frame_.get());
    EXPECT_EQ(wizard->database, frame_->Database());
    CRect frameRc, wizardRc;
    frame_->GetWindowRect(&frameRc);
    wizard->GetWindowRect(&wizardRc);
    EXPECT_EQ(wizardRc, CRect(frameRc.right - 240, frameRc.bottom - 240, frameRc.right, frameRc.bottom));
    EXPECT_TRUE(wizard->IsWindowVisible());
    wizard->ShowWindow(SW_HIDE);  // closed: the next key opens a new one
  }
  EXPECT_EQ(made_.wizards.size(), 4u);  // each key replaced the closed wizard
}

// A page of another process keeps the keyboard after its first key opened
// the search: the keys after it still come as commands, and each reaches
// the open search as typed there instead of opening a new one.
TEST_F(FrameTest, KeysThatComeAsCommandsWhileTheSearchIsOpenAreTypedIntoIt) {
  FrameFactories factories = RecordingFactories(&made_);
  std::vector<CFindStockView*> searches;
  factories.findStockView = [&searches] {
    auto search = std::make_unique<CFindStockView>();
    searches.push_back(search.get());
    return std::unique_ptr<IFindStockView>(std::move(search));
  };
  MakeFrameWith(std::move(factories));
  // The page sends each key once, letters as their virtual keys: each shows
  // once, whatever follows it (pinyin initials, digits, both).
  struct Case {
    const char* keys;
    std::u16string shown;
  } const cases[] = {{"PFYH", u"pfyh"}, {"601318", u"601318"}, {"GZMT", u"gzmt"}, {"ABCDEF", u"abcdef"},
                     {"Z0Y1", u"z0y1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const size_t made = searches.size();
    for (char key : std::string(c.keys)) frame_->PostMessage(WM_KEY_COMMAND, 0, key);
    desk_->RunUntilIdle();
    ASSERT_EQ(searches.size(), made + 1);
    EXPECT_EQ(searches.back()->Edit()->GetWindowText(), c.shown);
    EXPECT_TRUE(searches.back()->IsWindowVisible());
    // Once the search is closed, the next key opens a new one.
    searches.back()->ShowWindow(SW_HIDE);
  }
  frame_->SendMessage(WM_KEY_COMMAND, 0, 'B');
  ASSERT_EQ(searches.size(), std::size(cases) + 1);
  EXPECT_EQ(searches.back()->Edit()->GetWindowText(), u"b");
}

TEST_F(FrameTest, FunctionKeysAndEscape) {
  MakeFrame();
  // F12 away from the stock page: trading (here the built-in trade window).
  frame_->SendMessage(WM_KEY_COMMAND, 0, kKeyF12);
  EXPECT_TRUE(made_.trade->IsTradeShown());
  made_.trade->HideTrade();
  // F6 from the home page: "行情" first, then the key to the view.
  made_.log.clear();
  frame_->SendMessage(WM_KEY_COMMAND, 0, kKeyF6);
  desk_->RunUntilIdle();
  EXPECT_EQ(SelectedTab(), "行情");
  EXPECT_EQ(CountInLog("行情.message(4600,0,40117)"), 1u);
  // F12 on the stock page goes to the quote view.
  made_.quote->stockPageVisible = true;
  frame_->SendMessage(WM_KEY_COMMAND, 0, kKeyF12);
  desk_->RunUntilIdle();
  EXPECT_FALSE(made_.trade->IsTradeShown());
  EXPECT_TRUE(desk_->Boxes().empty());
  EXPECT_EQ(CountInLog("行情.message(4600,0,40123)"), 1u);
  // Esc only while the quote view is visible.
  frame_->SendMessage(WM_KEY_COMMAND, 0, VK_ESCAPE);
  desk_->RunUntilIdle();
  EXPECT_EQ(CountInLog("行情.message(4600,0,27)"), 1u);
  frame_->ShowHomePage();
  frame_->SendMessage(WM_KEY_COMMAND, 0, VK_ESCAPE);
  desk_->RunUntilIdle();
  EXPECT_EQ(CountInLog("行情.message(4600,0,27)"), 1u);
}

TEST_F(FrameTest, MainViewPostsFunctionKeysAndReplacesTheInputMethodKey) {
  MakeFrame();
  made_.quote->SetFocus();
  desk_->Key(VK_F1 + 2);  // F3
  desk_->RunUntilIdle();
  EXPECT_EQ(CountInLog("行情.message(4600,0,40114)"), 1u);
  // 229 is replaced by the input method's key (0 here: nothing is typed).
  MSG msg{made_.quote->GetSafeHwnd(), WM_KEYDOWN, VK_PROCESSKEY, 0, 0, {}};
  EXPECT_FALSE(frame_->MainView().PreTranslateMessage(&msg));
  EXPECT_EQ(msg.wParam, 0u);
  // Message 4001 is re-posted to the frame as a view switch.
  frame_->MainView().SendMessage(WM_TABLEBAR_SELECT, 0, 1);
  desk_->RunUntilIdle();
  EXPECT_TRUE(made_.quote->IsWindowVisible());
}

TEST_F(FrameTest, CommandCodes) {
  MakeFrame();
  struct Case {
    const char* code;
    const char* call;  // expected quote-view call, or a posted key
  };
  const Case cases[] = {{"60", "行情.PostTableCommand(1000,1)"},  {"3", "行情.PostTableCommand(1002,0)"},
                        {"03", "行情.message(4600,0,40114)"},
                        {"61", "行情.PostTableCommand(1001,1)"},  {"1", "行情.PostTableCommand(1001,0)"},
                        {"0", "行情.PostTableCommand(1003,0)"},   {"612", "行情.PostTableCommand(1004,1)"},
                        {"80", "行情.ShowRankPage(1101,0)"},      {"85", "行情.ShowRankPage(160103,0)"},
                        {"90", "行情.ShowRankPage(1106,0)"},      {"91", "行情.ShowKLinePeriod(34)"},
                        {"96", "行情.ShowKLinePeriod(33)"},       {"98", "行情.ShowKLinePeriod(40)"},
                        {"09", "frame:40120"},                    {"05", "frame:40124"}};
  made_.quote->stockPageVisible = true;  // the posted function keys reach the view
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    made_.log.clear();
    frame_->RunCodeCommand(c.code);
    desk_->RunUntilIdle();
    made_.quote->stockPageVisible = true;
    const std::string expected =
        std::string(c.call).rfind("frame:", 0) == 0 ? "行情.message(4600,0," + std::string(c.call + 6) + ")" : c.call;
    EXPECT_EQ(CountInLog(expected), 1u);
  }
  // Every code the wizard offers from the dictionary does something.
  for (const command_codes::Named& command : command_codes::AllCommandCodes()) {
    if (command.code == "21" || command.code == "23") continue;  // FlashAndQuickTradeRefusals
    SCOPED_TRACE(command.code);
    made_.log.clear();
    frame_->RunCodeCommand(command.code.c_str());
    desk_->RunUntilIdle();
    made_.quote->stockPageVisible = true;
    EXPECT_FALSE(made_.log.empty());
  }
  for (const char* code : {"99", "5", "abc", "", "6x", "99999999999999", "-1"}) {
    SCOPED_TRACE(code);
    made_.log.clear();
    frame_->RunCodeCommand(code);
    desk_->RunUntilIdle();
    EXPECT_TRUE(made_.log.empty());
  }
}

// A period code switches the stock page in front and keeps its stock, under
// any market tab; from another page it opens 行情 and the table's chosen row.
TEST_F(FrameTest, PeriodCodeKeepsTheStockPageInFront) {
  MakeFrame();
  struct Case {
    const char* name;
    const char* tab;     // the tab in front before the code; null: 首页
    bool stockPage;      // the quote view shows its stock page
    const char* code;
    const char* selectedAfter;
    bool tableShownAgain;  // 行情 opened first, which shows the quote table
  };
  const Case cases[] = {
      {"stock page under 行情", "行情", true, "91", "行情", false},
      {"stock page under the tactical board", "战术看盘", true, "95", "战术看盘", false},
      {"stock page under the stock pool", "股票池", true, "98", "股票池", false},
      {"quote table under 行情", "行情", false, "92", "行情", true},
      {"home page", nullptr, false, "93", "行情", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.tab != nullptr) {
      frame_->TabBar().AddTab(reinterpret_cast<std::uintptr_t>(made_.quote), c.tab);
    } else {
      frame_->TabBar().AddTab(0, "首页");
    }
    desk_->RunUntilIdle();
    made_.quote->stockPageVisible = c.stockPage;
    const size_t tabs = frame_->Tabs().size();
    made_.log.clear();
    frame_->RunCodeCommand(c.code);
    desk_->RunUntilIdle();
    EXPECT_EQ(SelectedTab(), c.selectedAfter);
    EXPECT_EQ(CountInLog("行情.ShowQuoteTableReload(1)"), c.tableShownAgain ? 1u : 0u);
    ASSERT_FALSE(made_.log.empty());
    EXPECT_EQ(made_.log.back().rfind("行情.ShowKLinePeriod(", 0), 0u) << made_.log.back();
    if (!c.tableShownAgain) {
      EXPECT_EQ(frame_->Tabs().size(), tabs);
    }
  }
}

TEST_F(FrameTest, FlashAndQuickTradeRefusals) {
  MakeFrame();
  struct Case {
    WPARAM request;  // 0: the command code
    const char* code;
    bool pageVisible;
    StockKey key;
    const char16_t* box;   // refusal, or null
    const char* tradeCall;
  };
  const Case cases[] = {
      {0, "21", false, Key("600000", 1, 2), u"当前界面不能操作闪电买入！", nullptr},
      {0, "23", false, Key("600000", 1, 2), u"当前界面不能操作闪电卖出！", nullptr},
      {0, "21", true, Key("600000", 1, 3), u"暂时不支持此类闪电买入！", nullptr},
      {0, "23", true, Key("600000", 5, 2), u"暂时不支持此类闪电卖出！", nullptr},
      {0, "21", true, Key("600000", 1, 2), nullptr, "QuickBuySell(0,600000,1,2)"},
      {0, "23", true, Key("000001", 2, 2), nullptr, "QuickBuySell(1,000001,2,2)"},
      {kQuickNormalBuy, nullptr, false, Key("600000", 1, 2), u"当前界面不能操作普通买入！", nullptr},
      {kQuickNormalSell, nullptr, false, Key("600000", 1, 2), u"当前界面不能操作普通卖出！", nullptr},
      {kQuickFlashBuy, nullptr, false, Key("600000", 1, 2), u"当前界面不能操作闪电买入！", nullptr},
      {kQuickFlashSell, nullptr, false, Key("600000", 1, 2), u"当前界面不能操作闪电卖出！", nullptr},
      {kQuickNormalBuy, nullptr, true, Key("600000", 1, 1), u"暂时不支持此类普通买入！", nullptr},
      {kQuickNormalSell, nullptr, true, Key("600000", 3, 2), u"暂时不支持此类普通卖出！", nullptr},
      {kQuickFlashBuy, nullptr, true, Key("600000", 1, 0), u"暂时不支持此类闪电买入！", nullptr},
      {kQuickFlashSell, nullptr, true, Key("600000", 0, 2), u"暂时不支持此类闪电卖出！", nullptr},
      {kQuickFlashBuy, nullptr, true, Key("510050", 1, 3), nullptr, "QuickBuySell(0,510050,1,3)"},
      {kQuickFlashSell, nullptr, true, Key("600000", 1, 2), nullptr, "QuickBuySell(1,600000,1,2)"},
      {kQuickNormalBuy, nullptr, true, Key("600000", 1, 2), nullptr, "ShowTrade(600000,1,2,0)"},
      {kQuickNormalSell, nullptr, true, Key("000001", 2, 2), nullptr, "ShowTrade(000001,2,2,1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.request << " " << (c.code ? c.code : ""));
    made_.quote->stockPageVisible = c.pageVisible;
    made_.quote->stockPageKey = c.key;
    const size_t boxes = desk_->Boxes().size();
    const size_t calls = made_.trade->calls.size();
    if (c.code != nullptr)
      frame_->RunCodeCommand(c.code);
    else
      frame_->SendMessage(WM_QUICK_TRADE, c.request);
    if (c.box != nullptr) {
      ASSERT_EQ(desk_->Boxes().size(), boxes + 1);
      EXPECT_EQ(desk_->Boxes().back().text, c.box);
      EXPECT_EQ(desk_->Boxes().back().caption, u"提示");
      EXPECT_EQ(made_.trade->calls.size(), calls);
    } else {
      EXPECT_EQ(desk_->Boxes().size(), boxes);
      ASSERT_EQ(made_.trade->calls.size(), calls + 1);
      EXPECT_EQ(made_.trade->calls.back(), c.tradeCall);
    }
  }
}

// ---------------------------------------------------------------------------
// Stocks.

TEST_F(FrameTest, ShowStockChoosesTheTabAndPostsACopy) {
  MakeFrame();
  // A stock with nothing open: "行情".
  {
    auto* key = new StockKey(Key("600000", 1, 2));
    frame_->PostMessage(WM_SHOW_STOCK, 1, reinterpret_cast<LPARAM>(key));
  }
  desk_->RunUntilIdle();  // the frame frees its copy, the view frees the one it was posted
  EXPECT_EQ(SelectedTab(), "行情");
  ASSERT_EQ(made_.quote->received.size(), 1u);
  EXPECT_EQ(made_.quote->received[0].code, "600000");

  // An index while the tactical board is in front keeps the tab.
  frame_->TabBar().AddTab(reinterpret_cast<std::uintptr_t>(made_.quote), "战术看盘");
  desk_->RunUntilIdle();
  frame_->OnShowStock(0, Key("000001", 1, 1));
  desk_->RunUntilIdle();
  EXPECT_EQ(SelectedTab(), "战术看盘");

  // A stock while a web tab is in front: "行情".
  frame_->TabBar().AddTab(reinterpret_cast<std::uintptr_t>("http://127.0.0.1:1/w"), "网页");
  desk_->RunUntilIdle();
  frame_->OnShowStock(0, Key("600036", 1, 2));
  desk_->RunUntilIdle();
  EXPECT_EQ(SelectedTab(), "行情");

  // Market 0, kind 0: a command code.
  made_.log.clear();
  frame_->OnShowStock(0, Key("61", 0, 0));
  desk_->RunUntilIdle();
  EXPECT_EQ(CountInLog("行情.PostTableCommand(1001,1)"), 1u);
  EXPECT_EQ(made_.quote->received.size(), 3u);
}

TEST_F(FrameTest, LookupStockKindUsesBoundParametersAndTheLastMatchingMarket) {
  MakeFrame();
  sqlite3* db = frame_->Database();
  ASSERT_NE(db, nullptr);
  ASSERT_EQ(sqlite3_exec(db,
                         "delete from qdic;"
                         "insert into qdic (marketid, type, code, name, abb) values (1, 2, '600000', 'A', 'PFYH');"
                         "insert into qdic (marketid, type, code, name, abb) values (1, 1, '600001', 'B', 'PFZS');"
                         "insert into qdic (marketid, type, code, name, abb) values (2, 3, '600002', 'C', 'X');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  struct Case {
    const char* name;
    const char* code;
    int market;
    int kind;
    const char* codeAfter;
  };
  const Case cases[] = {{"exact", "600000", 1, 2, "600000"},
                        {"prefix, last row of the market (ordered by type)", "6000", 1, 2, "6000"},
                        {"initials upper-cased", "pfyh", 1, 2, "PFYH"},
                        {"other market", "600002", 2, 3, "600002"},
                        {"no row", "999999", 1, 0, "999999"},
                        {"quote character harmless", "6'--", 1, 0, "6'--"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char code[16];
    std::snprintf(code, sizeof code, "%s", c.code);
    EXPECT_EQ(LookupStockKind(db, code, c.market), c.kind);
    EXPECT_STREQ(code, c.codeAfter);
  }
  char code[] = "600000";
  EXPECT_EQ(LookupStockKind(nullptr, code, 1), 0);
  int rows = 0;
  sqlite3_exec(db, "select count(*) from qdic", [](void* n, int, char** v, char**) {
    *static_cast<int*>(n) = std::atoi(v[0]);
    return 0;
  }, &rows, nullptr);
  EXPECT_EQ(rows, 3);

  // The quote view's look-up: its copy, the kind filled in, posted on.
  auto* key = new StockKey(Key("pfyh", 1, 0));
  frame_->PostMessage(WM_FIND_STOCK_CODE, reinterpret_cast<WPARAM>(key));
  desk_->RunUntilIdle();
  ASSERT_EQ(made_.quote->received.size(), 1u);
  EXPECT_EQ(made_.quote->received[0].code, "PFYH");
  EXPECT_EQ(made_.quote->received[0].kind, 2);
}

TEST_F(FrameTest, RelayedMessagesAndSmallHandlers) {
  MakeFrame();
  EXPECT_EQ(frame_->SendMessage(WM_NAV_BACK, 300), 1);
  EXPECT_EQ(frame_->SendMessage(WM_NAV_FORWARD, 301), 1);
  EXPECT_EQ(frame_->SendMessage(WM_LIST_COMMAND_NOTICE), 1);
  EXPECT_EQ(frame_->SendMessage(WM_SET_STOCK_LIST, 7, 8), 0);
  EXPECT_EQ(frame_->SendMessage(WM_SHOW_INDEX_LIST, 0, 0), 0);
  desk_->RunUntilIdle();
  EXPECT_EQ(made_.quote->calls.back(), "message(20006,0,0)");
  EXPECT_EQ(frame_->SendMessage(WM_SHOW_BLOCK_STOCKS, 2, 88), 1);
  EXPECT_EQ(SelectedTab(), "行情");
  EXPECT_EQ(made_.quote->calls.back(), "ShowBlockStocks(88,2)");
  EXPECT_EQ(frame_->SendMessage(WM_OPEN_ANALYSIS_TAB), 1);
  EXPECT_EQ(SelectedTab(), "大盘分析");
  // F6 on the market analysis shows the main quote table: the tab bar
  // highlights "行情" and nothing is shown again.
  const size_t callsBefore = made_.quote->calls.size();
  EXPECT_EQ(frame_->SendMessage(WM_QUOTE_TABLE_SHOWN), 1);
  EXPECT_EQ(SelectedTab(), "行情");
  ASSERT_GE(frame_->TabBar().GetCurSel(), 0);
  EXPECT_STREQ(frame_->TabBar().GetTabTitle(frame_->TabBar().GetCurSel()), "行情");
  for (int i = 0; i < frame_->TabBar().GetTabCount(); ++i)
    EXPECT_EQ(frame_->TabBar().GetTabButton(i)->selected != 0, i == frame_->TabBar().GetCurSel()) << i;
  EXPECT_EQ(made_.quote->calls.size(), callsBefore) << "the table is not shown again";
  // The status bar's index parts run "03" and "04".
  made_.quote->stockPageVisible = true;
  frame_->SendMessage(WM_STATUS_DBLCLK, 0, 0);
  frame_->SendMessage(WM_STATUS_DBLCLK, 1, 0);
  desk_->RunUntilIdle();
  EXPECT_EQ(made_.quote->calls.back(), "message(4600,0,40115)");
  // Focus goes to the quote view.
  frame_->SendMessage(WM_SETFOCUS);
  EXPECT_EQ(::GetFocus(), made_.quote->GetSafeHwnd());
}

}  // namespace
}  // namespace frametest

// The main frame with recording placeholders: creation and menus, layout,
// tabs and pages. Its commands are in frame_commands_test.cpp, its keys,
// command codes and stocks in frame_keys_test.cpp.
#include <algorithm>
#include <cstring>

#include "marketdata/code_dictionary.h"
#include "shell/tests/frame/frame_fixture.h"
#include "stockpage/quote_details_view.h"

namespace frametest {
namespace {

// ---------------------------------------------------------------------------

TEST_F(FrameTest, CreationShowsTheHomeTabAndBuildsTheMenus) {
  WriteMenu(kFrameMenus);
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

  // The trade view's relayout notice (its strip dragged): quote view and web
  // tab above it; the home page, hidden behind the tab, is placed there when
  // it is shown.
  made_.trade->SetPanelHeight(300);
  const std::vector<std::string> homeCalls = Home()->calls;
  frame_->SendMessage(WM_RELAYOUT_MAIN);
  EXPECT_EQ(ChildRect(made_.quote), CRect(0, 71, 1280, 71 + 1004 - 300 - 72 + 1));
  const std::string above = "MoveBrowser(0,71,1280," + std::to_string(72 + 1004 - 300 - 72) + ")";
  EXPECT_EQ(Home()->calls, homeCalls) << "the hidden home page was moved";
  EXPECT_EQ(web->calls.back(), above);
  frame_->TabBar().AddTab(0, "首页");
  desk_->RunUntilIdle();
  ASSERT_EQ(SelectedTab(), "首页");
  EXPECT_EQ(Home()->calls.back(), above) << "the home page shown is not above the trade panel";
  frame_->TabBar().AddTab(0, "网页");
  desk_->RunUntilIdle();
  ASSERT_EQ(SelectedTab(), "网页");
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
  // Kept until the (placeholder) browser reported ready, then sent in order
  // (the page area it was given when shown first); the ready report moves
  // it again.
  const std::vector<std::string> sent = {"move:0,71,1280,1004", "cookies:username=demo|",
                                        "navigate:http://127.0.0.1:1/a.html", "move:0,71,1280,1004"};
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

}  // namespace
}  // namespace frametest

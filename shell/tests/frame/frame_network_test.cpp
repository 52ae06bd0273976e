// The main frame against the simulated brokerage's HTTP side: menus, the
// rolling texts and the watch list.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "foundation/http_request.h"
#include "foundation/transport_timing.h"
#include "marketdata/own_stocks.h"
#include "marketdata/quote_engine.h"
#include "platform/kernel/kernel_utf.h"
#include "shell/login_chain.h"
#include "shell/tests/frame/frame_fixture.h"
#include "tools/simbroker/http/sim_http_services.h"

namespace frametest {
namespace {

class FrameNetworkTest : public FrameTest {
 protected:
  // A reply of the loopback server reaching the frame, or a sign-in there.
  static constexpr DWORD kWaitMs = 20000;
  // The requests' time-out, on the desktop's driven clock.
  static constexpr DWORD kHttpTimeoutMs = 2000;

  void SetUp() override {
    FrameTest::SetUp();
    simhttp::SimHttpOptions options;
    options.port = 0;
    options.holdMs = 3000;
    server_ = std::make_unique<simhttp::SimHttpServer>(options);
    ASSERT_EQ(server_->Start(), 1);
    const std::string directory = simhttp::BuildServerDirectory(server_->Layout(), 0);
    ASSERT_TRUE(WriteDataFile("res\\server.data", directory.c_str(), static_cast<int>(directory.size())));
    LoadServerList();
    WriteMenu(simhttp::BuildMenusJson(server_->BaseUrl()));
    saved_ = GetTransportTimings();
    TransportTimings t = saved_;
    t.httpTimeoutMs = kHttpTimeoutMs;
    SetTransportTimings(t);
  }
  void TearDown() override {
    app_.m_pMainWnd = nullptr;
    frame_.reset();  // abandons what is still running
    server_->Stop();
    SetTransportTimings(saved_);
    FrameTest::TearDown();
  }
  std::vector<std::u16string> Banner() {
    std::vector<std::u16string> texts;
    for (const auto& t : frame_->StatusBar().Banner().GetTexts()) texts.emplace_back(t.begin(), t.end());
    return texts;
  }
  std::string RollingFile() {
    FileBlob* blob = ReadDataFile("res\\rolling.json");
    std::string text = blob ? std::string(blob->data, static_cast<size_t>(blob->size)) : "<missing>";
    FreeFileBlob(blob);
    return text;
  }
  size_t Served(const char* service) {
    size_t n = 0;
    for (const auto& r : server_->Requests(service)) n += r.status != 0;
    return n;
  }

  std::unique_ptr<simhttp::SimHttpServer> server_;
  TransportTimings saved_{};
};

TEST_F(FrameNetworkTest, MenusFromTheBrokerageAndTheFirstRollingTexts) {
  MakeFrame();
  CNavigater& nav = frame_->Navigater();
  std::vector<std::u16string> names;
  for (int i = 0; i < nav.GetMenuCount(); ++i) {
    WCHAR text[64] = {};
    nav.GetMenuButton(i)->GetWindowText(text, 64);
    names.emplace_back(text);
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"首页", u"行情", u"策略", u"资讯", u"交易", u"服务", u"系统设置"}));
  EXPECT_EQ(nav.GetMenuButton(1)->GetButtonType(), 5);
  EXPECT_EQ(nav.GetMenuButton(2)->GetButtonType(), 5);
  EXPECT_EQ(nav.GetMenuButton(3)->GetButtonType(), 3);
  EXPECT_EQ(nav.GetMenuButton(5)->GetButtonType(), 3);
  // The home address was taken from the menus and navigated once.
  const std::string home = "Navigate(" + server_->BaseUrl() + "/home.html)";
  EXPECT_EQ(std::count(Home()->calls.begin(), Home()->calls.end(), home), 1) << testing::PrintToString(Home()->calls);
  EXPECT_EQ(std::count(Home()->calls.begin(), Home()->calls.end(), "SetCookies(username=demo|)"), 1);

  // The first rolling-text request went out while the window was made.
  ASSERT_TRUE(desk_->RunUntil([&] { return Banner().size() == 3; }, kWaitMs));
  EXPECT_EQ(Banner(), (std::vector<std::u16string>{u"公告一", u"关于春节休市安排的通知", u"系统升级公告"}));
  EXPECT_EQ(server_->Requests("marquee").size(), 1u);
  EXPECT_NE(RollingFile().find("\"result\":\"true\""), std::string::npos);
  EXPECT_EQ(SelectedTab(), "首页");
}

TEST_F(FrameNetworkTest, RefusedOrBrokenRollingTextsChangeNothing) {
  MakeFrame();
  ASSERT_TRUE(desk_->RunUntil([&] { return Banner().size() == 3; }, kWaitMs));
  const std::string accepted = RollingFile();
  struct Case {
    const char* name;
    simhttp::SimMarquee marquee;
    bool silent;
  };
  const Case cases[] = {{"not accepted", simhttp::SimMarquee::kNotAccepted, false},
                        {"not json", simhttp::SimMarquee::kNotJson, false},
                        {"silent", simhttp::SimMarquee::kNormal, true}};
  // A request's worker leaves the registry after its reply or its time-out
  // has been handled.
  auto settled = [&] { return desk_->RunUntil([] { return CountHttpRequestsForTesting() == 0; }, kWaitMs); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Nothing in flight: the clock moves only under requests that are over.
    ASSERT_TRUE(settled());
    simhttp::SimHttpScenario s;
    s.marquee = c.marquee;
    if (c.silent) s.silent.insert("marquee");
    server_->SetScenario(s);
    const size_t before = server_->Requests("marquee").size();
    desk_->Advance(300000);  // the timer's next request
    ASSERT_TRUE(desk_->RunUntil([&] { return server_->Requests("marquee").size() == before + 1; }, kWaitMs));
    if (c.silent) desk_->Advance(kHttpTimeoutMs + 1);  // the held request's time-out
    ASSERT_TRUE(settled());
    desk_->RunUntilIdle();
    EXPECT_EQ(RollingFile(), accepted);
    EXPECT_EQ(Banner().size(), 3u);
  }
}

TEST_F(FrameNetworkTest, RollingTextDoubleClicks) {
  MakeFrame();
  const std::string file = R"({"result":"true","marquee":[)"
                           R"({"url":"http://127.0.0.1:1/n.html","title":"T0","content":"C0","author":"A0","date":"D0"},)"
                           R"({"url":"","title":"T1","content":"C1","author":"A1","date":"D1"}]})";
  ASSERT_TRUE(desk_->RunUntil([&] { return Banner().size() == 3; }, kWaitMs));
  ASSERT_TRUE(WriteDataFile("res\\rolling.json", file.data(), static_cast<int>(file.size())));
  // The frame's pop-up page, at the frame's pop-up size, on the item's
  // address; an item without one shows the default page with the item.
  EXPECT_EQ(frame_->Popups().Find(PopupPages::kFramePopupName), nullptr);
  EXPECT_EQ(frame_->SendMessage(WM_STATUS_DBLCLK, 2, 0), 1);
  CPopHtmlDlg* popup = frame_->Popups().Find(PopupPages::kFramePopupName);
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->IsWindowVisible());
  CRect rc;
  popup->GetWindowRect(&rc);
  EXPECT_EQ(rc.Size(), CSize(800, 600));
  EXPECT_EQ(popup->Helper().LastAddress(), u"http://127.0.0.1:1/n.html");
  EXPECT_EQ(popup->Helper().LastNewsHtml(), u"");
  popup->ShowWindow(SW_HIDE);
  frame_->SendMessage(WM_STATUS_DBLCLK, 2, 1);
  EXPECT_TRUE(popup->IsWindowVisible());
  EXPECT_EQ(popup->Helper().LastAddress(), Utf8ToWide(InstallRoot() + "res\\default_html\\pop.html"));
  EXPECT_EQ(popup->Helper().LastNewsHtml(),
            u"<h1>T1</h1><h2>撰写作者:A1&nbsp;&nbsp;&nbsp;&nbsp;发布日期:D1</h2><h3>C1</h3>");
  // Past the list, a negative index, no file: nothing opens.
  popup->ShowWindow(SW_HIDE);
  frame_->SendMessage(WM_STATUS_DBLCLK, 2, 2);
  frame_->SendMessage(WM_STATUS_DBLCLK, 2, -1);
  DeleteDataFile("res\\rolling.json");
  frame_->SendMessage(WM_STATUS_DBLCLK, 2, 0);
  EXPECT_FALSE(popup->IsWindowVisible());
  EXPECT_EQ(popup->Helper().LastAddress(), Utf8ToWide(InstallRoot() + "res\\default_html\\pop.html"));
}

TEST_F(FrameNetworkTest, WatchListChangesReachTheBrokerage) {
  MakeFrame();
  QuoteEngine* engine = made_.quote->Engine();
  ASSERT_EQ(engine->userNumber, 10001);
  auto post = [&](WPARAM op, const char* code, int market) {
    StockKey* key = nullptr;
    if (code != nullptr) {
      key = new StockKey{};
      std::memcpy(key->code, code, std::min<size_t>(std::strlen(code), 6));
      key->market = static_cast<uint8_t>(market);
    }
    frame_->PostMessage(WM_SAVE_OWN_STOCKS, op, reinterpret_cast<LPARAM>(key));
  };
  server_->ClearRequests();
  post(1, "600036", 1);
  ASSERT_TRUE(desk_->RunUntil([&] { return Served("mystocks") == 1; }, kWaitMs));
  auto requests = server_->Requests("mystocks");
  EXPECT_EQ(requests[0].body,
            R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?><reqmsg><signature>10001</signature>)"
            R"(<action>savemystocks</action><operation>1</operation><sector>1</sector><mystocks>)"
            R"(<stock code="600036" marketid="1"/></mystocks></reqmsg>)");
  auto list = server_->WatchList("10001");
  EXPECT_TRUE(std::any_of(list.begin(), list.end(), [](const auto& e) { return e.code == "600036"; }));

  post(2, "600036", 1);
  ASSERT_TRUE(desk_->RunUntil([&] { return Served("mystocks") == 2; }, kWaitMs));
  list = server_->WatchList("10001");
  EXPECT_FALSE(std::any_of(list.begin(), list.end(), [](const auto& e) { return e.code == "600036"; }));

  post(0, nullptr, 0);  // the stock pool's notice: nothing is sent
  DeleteDataFile("res\\own.data");
  AddOwnStock(engine, "000001", 2);
  AddOwnStock(engine, "600000", 1);
  post(3, nullptr, 0);
  ASSERT_TRUE(desk_->RunUntil([&] { return Served("mystocks") == 3; }, kWaitMs));
  requests = server_->Requests("mystocks");
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_NE(requests[2].body.find(R"(<operation>3</operation><sector>1</sector><mystocks><stock code="000001" marketid="2"/>)"
                                  R"(<stock code="600000" marketid="1"/></mystocks>)"),
            std::string::npos)
      << requests[2].body;
  list = server_->WatchList("10001");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].code, "000001");
  EXPECT_EQ(list[0].market, 2);

  // The download rebuilds res\own.data from the server's list.
  DeleteDataFile("res\\own.data");
  frame_->PostMessage(WM_GET_OWN_STOCKS);
  ASSERT_TRUE(desk_->RunUntil([&] { return GetOwnStockCount(engine) == 2; }, kWaitMs));
  EXPECT_EQ(FindOwnStock(engine, "000001", 2), 0);
  EXPECT_EQ(FindOwnStock(engine, "600000", 1), 1);
}

// Menu 5001: 返回 changes nothing; choosing a site that is not the current
// one signs in there and the quote engine reconnects with the new session.
TEST_F(FrameNetworkTest, SiteChangeReconnectsTheQuoteEngineWithTheNewSession) {
  MakeFrame();
  auto dialog = [] { return ::FindWindowW(nullptr, u"选择最优行情主站"); };
  auto click = [&](HWND window, int x, int y) { desk_->Click(window, x, y); };
  auto clickItem = [&](int id) {
    RECT r;
    ::GetClientRect(::GetDlgItem(dialog(), id), &r);
    click(::GetDlgItem(dialog(), id), r.right / 2, r.bottom / 2);
  };
  desk_->Until([&] { return dialog() != nullptr; });
  desk_->Then([&] { clickItem(1041); });
  made_.log.clear();
  auto sessionCalls = [&] {
    std::vector<std::string> calls;
    for (const std::string& entry : made_.log)
      if (entry.find("Engine") != std::string::npos || entry.find("Credentials") != std::string::npos)
        calls.push_back(entry);
    return calls;
  };
  {
    OpenedWindows opened;
    frame_->SendMessage(WM_MENU_COMMAND, 5001);
    EXPECT_EQ(opened.Titles(), std::vector<std::u16string>{u"选择最优行情主站"});
  }
  EXPECT_EQ(desk_->PendingSteps(), 0u);
  EXPECT_TRUE(sessionCalls().empty());

  // No record is the current site: the first one is another site.
  SetConfig("host", "127.0.0.9");
  SaveConfig();
  LoginChainSettings settings;
  settings.serverListPort = server_->Port();
  SetLoginChainSettingsForTesting(settings);
  desk_->Until([&] { return dialog() != nullptr; });
  desk_->Then([&] {
    const HWND list = ::GetDlgItem(dialog(), 1042);
    RECT r{};
    ::SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    click(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  });
  desk_->Then([&] { clickItem(1043); });
  desk_->Until([&] { return dialog() == nullptr; }, kWaitMs);
  frame_->SendMessage(WM_MENU_COMMAND, 5001);
  SetLoginChainSettingsForTesting(LoginChainSettings());
  EXPECT_FALSE(desk_->StepsTimedOut());
  EXPECT_EQ(sessionCalls(), (std::vector<std::string>{"行情.DisconnectEngine",
                                                 "行情.SetCredentials(10001,5f2b9c0e7a1d4c3b8e6f0a9d2c4b7e1f)",
                                                 "行情.ConnectEngine"}));
  EXPECT_STREQ(GetConfig("host"), "127.0.0.1");
}

// The main window at 1,280 x 1,024 with the brokerage's menus, one of its
// dropped menus and the system settings menu, saved for the eye; the pixels
// probed are the bar's white button texts and a menu drawn below its button.
TEST_F(FrameNetworkTest, SnapshotsOfTheWindowAndItsMenus) {
  MakeFrame(1280, 1024);
  ASSERT_TRUE(desk_->RunUntil([&] { return Banner().size() == 3; }, kWaitMs));
  const std::string folder = std::string(ORV_TEST_OUTPUT_DIR) + "/snapshots/";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(desk_->SavePng(frame_->GetSafeHwnd(), folder + "main_frame_1280.png"));
  const QImage bar = desk_->Snapshot(frame_->Navigater().GetSafeHwnd());
  int white = 0;
  for (int x = 0; x < bar.width(); ++x)
    for (int y = 0; y < bar.height(); ++y) white += bar.pixelColor(x, y).lightness() > 230;
  EXPECT_GT(white, 100) << "the menu buttons' texts";

  CNavigater& nav = frame_->Navigater();
  struct Drop {
    int button;
    const char* file;
  };
  for (const Drop& d : {Drop{3, "main_frame_menu_info.png"}, Drop{6, "main_frame_menu_settings.png"}}) {
    CWnd* button = nav.GetMenuButton(d.button);
    ASSERT_NE(button, nullptr);
    CRect buttonRect;
    button->GetWindowRect(&buttonRect);
    RECT shown{};
    desk_->Until([] { return FindWindowW(WC_POPUPMENU, nullptr) != nullptr; });
    desk_->Then([&] {
      HWND menu = FindWindowW(WC_POPUPMENU, nullptr);
      GetWindowRect(menu, &shown);
      desk_->SavePng(menu, folder + d.file);
    });
    desk_->Then([&] { desk_->Key(VK_ESCAPE); });
    desk_->Click(button->GetSafeHwnd(), buttonRect.Width() / 2, buttonRect.Height() / 2);
    desk_->RunUntilIdle();
    EXPECT_FALSE(desk_->StepsTimedOut()) << d.file;
    EXPECT_GE(shown.top, buttonRect.bottom - 1) << d.file << ": the menu drops below its button";
    EXPECT_GT(shown.bottom - shown.top, 20) << d.file;
    desk_->Advance(600);
  }
}

}  // namespace
}  // namespace frametest

// The site dialog on the test desktop against three sites of the simulated
// brokerage (loads 闲, 忙 and 不可用): the list, the speed test with
// answering, refusing and held sites, the directory refresh, and the change
// of site with its sign-in there.
#include "shell/select_site_dialog.h"

#include <QImage>

#include <algorithm>

#include "foundation/config_store.h"
#include "foundation/http_request.h"
#include "foundation/server_directory.h"
#include "platform/kernel/kernel_utf.h"
#include "shell/tests/dialogs/dialog_test_support.h"
#include "shell/tests/login_test_support.h"

namespace select_site_dialog_test {

using namespace dialogtest;
using namespace select_site_ids;

namespace {

constexpr WCHAR kTitle[] = u"选择最优行情主站";

class SelectSiteTest : public ::testing::Test {
 protected:
  SelectSiteTest()
      : folders([](simhttp::SimHttpOptions& o) {
          o.sites = {{"127.0.0.1", "演示站", "本地", "1"},
                     {"127.0.0.2", "电信主站", "电信", "3"},
                     {"127.0.0.3", "联通主站", "联通", "-1"}};
          o.holdMs = 600000;  // a held site answers when the test releases it
        }) {}
  void SetUp() override {
    ASSERT_TRUE(folders.Ok());
    orvtest::UseProgramFonts();
    Host("127.0.0.1");
  }
  void TearDown() override {
    if (dlg.m_hWnd) dlg.DestroyWindow();
  }
  void Host(const std::string& host) {
    folders.WriteData("res\\config.data", "<SevLstVer>1</SevLstVer><CodeVer>1</CodeVer><host>" + host + "</host>");
    LoadConfig();
  }
  std::string SavedHost() {
    LoadConfig();
    const char* host = GetConfig("host");
    return host ? host : "(none)";
  }
  // res\server.data with the "PCQuote" list's text replaced.
  void SiteRecords(const std::function<std::string(const std::string&)>& change) {
    std::string directory = simhttp::BuildServerDirectory(folders.Server().Layout(), 0);
    const size_t open = directory.find("<PCQuote>") + 9;
    const size_t close = directory.find("</PCQuote>");
    directory.replace(open, close - open, change(directory.substr(open, close - open)));
    folders.WriteData("res\\server.data", directory);
  }
  void Scenario(const std::function<void(simhttp::SimHttpScenario&)>& change) {
    simhttp::SimHttpScenario s;
    change(s);
    folders.Server().SetScenario(s);
  }
  // Waits until the held site has logged the speed test's request (a loaded
  // machine may send it after the other sites have answered).
  void WaitForTheHeldSite() {
    const auto held = [&] {
      const auto requests = folders.Server().Requests("v2bin");
      return std::any_of(requests.begin(), requests.end(), [](const auto& r) { return r.site == 1; });
    };
    ASSERT_TRUE(desk.RunUntil(held, kWaitMs)) << "the held site was not asked";
  }
  void Open(CSelectSiteDialog& dialog) {
    ASSERT_TRUE(dialog.Create(kTemplate, nullptr));
    dialog.ShowWindow(SW_SHOW);
    desk.RunUntilIdle();
  }
  static WString Cell(HWND dialog, int row, int column) {
    WCHAR text[256] = {};
    LVITEMW item;
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 256;
    ::SendMessageW(::GetDlgItem(dialog, kList), LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&item));
    return text;
  }
  static std::vector<WString> Column(HWND dialog, int column) {
    std::vector<WString> cells;
    const int rows = static_cast<int>(::SendMessageW(::GetDlgItem(dialog, kList), LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) cells.push_back(Cell(dialog, row, column));
    return cells;
  }
  // Speed, load and carrier of a row.
  static std::vector<WString> Speed(HWND dialog, int row) {
    return {Cell(dialog, row, 2), Cell(dialog, row, 3), Cell(dialog, row, 5)};
  }
  static WString Status(HWND dialog) { return GetWindowTextString(::GetDlgItem(dialog, kStatus)); }
  static bool Enabled(HWND dialog, int id) { return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE; }
  void ClickRow(HWND dialog, int row) {
    const HWND list = ::GetDlgItem(dialog, kList);
    RECT r{};
    ::SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    desk.Click(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // Advances the driven clock (the requests' time-outs) until pred holds.
  bool AdvanceUntil(const std::function<bool()>& pred) {
    for (int i = 0; i < 200; ++i) {
      if (desk.RunUntil(pred, 50)) return true;
      desk.Advance(100);
    }
    return false;
  }

  shelltest::BrokerageFolders folders;
  TestApp app;
  TestDesktop desk;
  CSelectSiteDialog dlg;
};

TEST_F(SelectSiteTest, ListShowsEverySiteWithTheSavedOneSelected) {
  struct Case {
    const char* host;
    std::vector<WString> states;
  };
  const Case cases[] = {{"127.0.0.2", {u"未选中", u"选中", u"未选中"}},
                        {"10.9.9.9", {u"未选中", u"未选中", u"未选中"}},
                        {"", {u"未选中", u"未选中", u"未选中"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    Host(c.host);
    CSelectSiteDialog dialog;
    Open(dialog);
    EXPECT_EQ(Column(dialog.m_hWnd, 0), (std::vector<WString>{u"1", u"2", u"3"}));
    EXPECT_EQ(Column(dialog.m_hWnd, 1), (std::vector<WString>{u"演示站", u"电信主站", u"联通主站"}));
    EXPECT_EQ(Column(dialog.m_hWnd, 4), c.states);
    EXPECT_EQ(Column(dialog.m_hWnd, 2), (std::vector<WString>{u"", u"", u""}));
    dialog.DestroyWindow();
  }
  Host("127.0.0.1");
  Open(dlg);
  const HWND list = ::GetDlgItem(dlg.m_hWnd, kList);
  const int widths[] = {30, 120, 80, 70, 80, 80};
  for (int column = 0; column < 6; ++column)
    EXPECT_EQ(::SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0), widths[column]) << column;
  const DWORD extended = LVS_EX_GRIDLINES | LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT;
  EXPECT_EQ(static_cast<DWORD>(::SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0)) & extended, extended);
  desk.SavePng(dlg.m_hWnd, SnapshotFolder() + "select_site_first.png");
}

TEST_F(SelectSiteTest, SpeedTestTimesEverySiteFromTheRunsOneStart) {
  Open(dlg);
  const HWND d = dlg.m_hWnd;
  folders.Server().ClearRequests();
  Scenario([](simhttp::SimHttpScenario& s) { s.silentSites = {1}; });
  ClickItem(desk, d, kRetest);
  ASSERT_TRUE(desk.RunUntil([&] { return !Cell(d, 0, 2).empty() && !Cell(d, 2, 2).empty(); }, kWaitMs));
  EXPECT_EQ(Status(d), u"正在对所有站点测速，请等待一会儿...") << "the held site has not answered yet";
  EXPECT_TRUE(Enabled(d, kRetest)) << "every reply enables 重新测试";
  ASSERT_NO_FATAL_FAILURE(WaitForTheHeldSite());
  desk.Advance(2345);
  folders.Server().ReleaseHeld();
  ASSERT_TRUE(desk.RunUntil([&] { return !Cell(d, 1, 2).empty(); }, kWaitMs));
  EXPECT_EQ(Speed(d, 0), (std::vector<WString>{u"0秒0毫秒", u"闲", u"本地"}));
  EXPECT_EQ(Speed(d, 1), (std::vector<WString>{u"2秒345毫秒", u"忙", u"电信"}));
  EXPECT_EQ(Speed(d, 2), (std::vector<WString>{u"0秒0毫秒", u"不可用", u"联通"}));
  EXPECT_EQ(Status(d), u"测试完毕！");
  const auto requests = folders.Server().Requests("v2bin");
  ASSERT_EQ(requests.size(), 3u);
  for (const auto& r : requests) EXPECT_EQ(r.body, ServerListForm(GetClientVersion().c_str()));
  EXPECT_NE(requests[0].body.find("ver=" + GetClientVersion() + "&"), std::string::npos);
  desk.SavePng(d, SnapshotFolder() + "select_site_tested.png");
}

TEST_F(SelectSiteTest, RefusedAndHeldSitesAndRecordsWithoutAddress) {
  // A fourth record without an address is listed and not tested.
  SiteRecords([](const std::string& records) { return records + ",备用站"; });
  ASSERT_EQ(folders.Server().SetSiteListening(2, false), 1);
  Scenario([](simhttp::SimHttpScenario& s) { s.silentSites = {1}; });
  folders.ShortTimeouts(400);
  Open(dlg);
  const HWND d = dlg.m_hWnd;
  ASSERT_EQ(Column(d, 1).size(), 4u);
  folders.Server().ClearRequests();
  ClickItem(desk, d, kRetest);
  ASSERT_TRUE(desk.RunUntil([&] { return !Cell(d, 0, 2).empty() && !Cell(d, 2, 2).empty(); }, kWaitMs));
  EXPECT_NE(Status(d), u"测试完毕！");
  // The time-out runs from the request's start: the clock moves on only
  // once the held site has the request.
  ASSERT_NO_FATAL_FAILURE(WaitForTheHeldSite());
  ASSERT_TRUE(AdvanceUntil([&] { return !Cell(d, 1, 2).empty(); }));
  EXPECT_EQ(Speed(d, 0)[1], u"闲");
  EXPECT_EQ(Speed(d, 1), (std::vector<WString>{u"连接超时|不可用", u"", u""}));
  EXPECT_EQ(Speed(d, 2), (std::vector<WString>{u"连接失败|不可用", u"", u""}));
  EXPECT_EQ(Speed(d, 3), (std::vector<WString>{u"", u"", u""}));
  EXPECT_EQ(Status(d), u"测试完毕！") << "the record without an address does not hold the end back";
  EXPECT_EQ(folders.Server().Requests("v2bin").size(), 2u);
}

TEST_F(SelectSiteTest, RefreshReplacesTheListOrTellsWhyNot) {
  struct Case {
    const char* name;
    std::function<void(simhttp::SimHttpScenario&)> scenario;
    bool refused;
    bool held;
    WString status;
    size_t rows;
  };
  const Case cases[] = {
      {"served", [](simhttp::SimHttpScenario&) {}, false, false, u"获取服务器地址列表成功", 3},
      {"refused", [](simhttp::SimHttpScenario&) {}, true, false, u"获取服务器地址列表失败，请检查网络连接！", 0},
      {"held", [](simhttp::SimHttpScenario& s) { s.silent = {"v2bin"}; }, false, true,
       u"获取服务器地址列表超时，请检查网络连接！", 0},
      {"not a server list", [](simhttp::SimHttpScenario& s) { s.v2bin = simhttp::SimV2bin::kNoSevList; }, false,
       false, u"获取服务器地址列表出错，请重试！", 0},
  };
  folders.ShortTimeouts(400);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The stored directory knows only the first site.
    SiteRecords([](const std::string& records) { return records.substr(0, records.find(',')); });
    Scenario(c.scenario);
    ASSERT_EQ(folders.Server().SetSiteListening(0, !c.refused), 1);
    CSelectSiteDialog dialog;
    Open(dialog);
    const HWND d = dialog.m_hWnd;
    ASSERT_EQ(Column(d, 1).size(), 1u);
    ClickItem(desk, d, kRefresh);
    if (c.held) {
      // Until the time-out: the list is empty and the button disabled.
      EXPECT_EQ(Status(d), u"正在更新行情服务器列表，请稍候...");
      EXPECT_FALSE(Enabled(d, kRefresh));
      EXPECT_TRUE(Column(d, 1).empty());
    }
    // The driven clock runs the request's time-out: it moves only for the
    // held reply. A reply that comes is waited for in real time, however
    // slow the machine.
    const auto ended = [&] { return Enabled(d, kRefresh); };
    ASSERT_TRUE(c.held ? AdvanceUntil(ended) : desk.RunUntil(ended, kWaitMs));
    EXPECT_EQ(Status(d), c.status);
    EXPECT_EQ(Column(d, 1).size(), c.rows);
    dialog.DestroyWindow();
  }
  ASSERT_EQ(folders.Server().SetSiteListening(0, true), 1);
}

TEST_F(SelectSiteTest, TheCurrentOrABusySiteSignsInNowhere) {
  CSelectSiteDialog dialog;
  dialog.SetAccount("demo", "demo123");
  dialog.SetRelogin(TRUE);
  folders.Server().ClearRequests();
  desk.Until([&] { return dialog.m_hWnd != nullptr && ::IsWindowVisible(dialog.m_hWnd); });
  // The speed test fills the loads: the third site is 不可用.
  desk.Then([&] { ClickItem(desk, dialog.m_hWnd, kRetest); });
  desk.Until([&] { return dialog.StatusText() == u"测试完毕！"; }, kWaitMs);
  desk.Then([&] { ClickRow(dialog.m_hWnd, 2); });
  desk.Then([&] { ClickItem(desk, dialog.m_hWnd, kSelect); });
  // A site the test called 繁忙 (the brokerage has none).
  desk.Then([&] {
    LVITEMW item;
    item.iSubItem = 3;
    item.pszText = const_cast<WCHAR*>(u"繁忙");
    ::SendMessageW(::GetDlgItem(dialog.m_hWnd, kList), LVM_SETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&item));
    ClickRow(dialog.m_hWnd, 1);
  });
  desk.Then([&] { ClickItem(desk, dialog.m_hWnd, kSelect); });
  // The current site ends the dialog.
  desk.Then([&] {
    EXPECT_EQ(folders.Server().Requests().size(), 3u) << "only the speed test was sent";
    ClickRow(dialog.m_hWnd, 0);
  });
  desk.Then([&] { ClickItem(desk, dialog.m_hWnd, kSelect); });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_FALSE(desk.StepsTimedOut());
  ASSERT_EQ(desk.Boxes().size(), 2u);
  for (const auto& box : desk.Boxes()) {
    EXPECT_EQ(box.text, u"当前服务器状态是不可用或者繁忙");
    EXPECT_EQ(box.caption, u"提示信息");
  }
  EXPECT_EQ(folders.Server().Requests().size(), 3u);
  EXPECT_EQ(SavedHost(), "127.0.0.1");
}

TEST_F(SelectSiteTest, AnotherSiteSignsInThereAndBecomesTheHost) {
  struct Case {
    const char* name;
    std::function<void(simhttp::SimHttpScenario&)> scenario;
    WString waitFor;  // the status after which 返回 is pressed; empty: the dialog ends by itself
    INT_PTR result;
    WString status;
    bool fallback;
  };
  const Case cases[] = {
      {"signed in", [](simhttp::SimHttpScenario&) {}, u"", IDOK, u"认证成功！", false},
      {"fall-back", [](simhttp::SimHttpScenario& s) { s.iaLogin = simhttp::SimIaLogin::kNoLoginInfo; }, u"", IDOK,
       u"连接主站成功！", true},
      {"refused", [](simhttp::SimHttpScenario& s) { s.iaLogin = simhttp::SimIaLogin::kRefuse; }, u"验证码错误",
       IDCANCEL, u"验证码错误", false},
      {"back while signing in", [](simhttp::SimHttpScenario& s) { s.silent = {"ialogin"}; }, u"认证中……", IDCANCEL,
       u"认证中……", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host("127.0.0.1");
    LoadConfig();
    Scenario(c.scenario);
    folders.Server().ClearRequests();
    CSelectSiteDialog dialog;
    dialog.SetAccount("demo", "demo123");
    dialog.SetRelogin(TRUE);
    bool selectEnabled = false;
    desk.Until([&] { return dialog.m_hWnd != nullptr && ::IsWindowVisible(dialog.m_hWnd); });
    desk.Then([&] { ClickRow(dialog.m_hWnd, 1); });
    desk.Then([&] { ClickItem(desk, dialog.m_hWnd, kSelect); });
    if (!c.waitFor.empty()) {
      desk.Until([&] { return dialog.StatusText() == c.waitFor && folders.Server().Requests("ialogin").size() == 1; },
                 kWaitMs);
      desk.Then([&] {
        selectEnabled = Enabled(dialog.m_hWnd, kSelect);
        ClickItem(desk, dialog.m_hWnd, kBack);
      });
    }
    EXPECT_EQ(dialog.DoModal(), c.result);
    EXPECT_FALSE(desk.StepsTimedOut());
    EXPECT_EQ(dialog.StatusText(), c.status);
    // The directory came from the chosen site, the sign-in went there.
    const auto lists = folders.Server().Requests("v2bin");
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].site, 1);
    const auto signIns = folders.Server().Requests("ialogin");
    ASSERT_EQ(signIns.size(), 1u);
    EXPECT_EQ(signIns[0].site, 1);
    EXPECT_EQ(signIns[0].body, "username=demo&password=demo123&clientversion=" + GetClientVersion());
    EXPECT_EQ(folders.Server().Requests("login").size(), c.fallback ? 1u : 0u);
    if (c.result == IDOK) {
      EXPECT_STREQ(dialog.UserId(), "10001");
      EXPECT_STREQ(dialog.SessionId(), "5f2b9c0e7a1d4c3b8e6f0a9d2c4b7e1f");
      EXPECT_EQ(SavedHost(), "127.0.0.2");
    } else {
      EXPECT_STREQ(dialog.UserId(), "");
      EXPECT_EQ(SavedHost(), "127.0.0.1") << "the old site stays";
      EXPECT_EQ(selectEnabled, c.status != u"认证中……");
    }
  }
}

}  // namespace

}  // namespace select_site_dialog_test
